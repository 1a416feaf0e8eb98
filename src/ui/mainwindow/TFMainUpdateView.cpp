// TFMain as the update's view: the status and total lines, the bars, the start and check
// buttons, and the messages that tell how a run went.
#include "ui/mainwindow/TFMain.h"

#include "startup/InterfaceTexts.h"

namespace kaldoria::mainwindow {

void TFMain::showMessage(const QString& text) {
    if (m_probingPick && m_settings && m_settings->isVisible())
        m_settings->showNotice(text);
    else
        m_msgPanel->showError(text);
}

void TFMain::reportFailure(const QString& subject, const QString&) {
    m_failures.add(subject);
}

void TFMain::showRunEnd(const update::RunEnd& end) {
    m_runEnd = end;
    m_failures.setCause(end.diskFull);
    showStartButton();
}

// The workflow has put its count (or a full disk) in the status line. The status says plainly
// that the update is incomplete, unless a full disk is the cause to tell; the total line
// keeps the count, and a message that stays gives the names and a way to try again, and
// the full check to repair with.
void TFMain::showFailures() {
    if (m_workflow->listMissing()) {
        m_msgPanel->showError(startup::interfaceText(startup::TextEntry::NoUpdateServer),
                              startup::interfaceTextOrDefault(startup::TextEntry::RetryButton));
        return;
    }
    if (m_failures.isEmpty())
        return;
    const QString configured = startup::interfaceText(startup::TextEntry::FilesFailed);
    if (!m_runEnd.complete() && m_runEnd.diskFull.isEmpty())
        setStatusText(startup::interfaceTextOrDefault(startup::TextEntry::UpdateIncomplete));
    m_msgPanel->showError(m_failures.message(configured),
                          startup::interfaceTextOrDefault(startup::TextEntry::RetryButton));
    setTotalText(startup::interfaceText(startup::TextEntry::TotalPrefix) + m_failures.countText(configured));
    setCheckAllVisible(true);
    setCheckAllEnabled(true);
}

void TFMain::styleMessagePanel() {
    m_msgPanel->setStyle(MessageStyle::fromSkin(*m_textStatus, m_skin.BackGroundImage.image, m_msgPanel->geometry()));
}

void TFMain::setStatusText(const QString& value) {
    m_textStatus->setText(value);
    m_textStatus->repaint();
}

void TFMain::setTotalText(const QString& value) {
    m_totalText = value;
    showTotalLine();
}

void TFMain::setFileProgress(qint64 received, qint64 length) {
    m_bars.showFile(received, length);
    m_transfer.update(received, length);
    showTotalLine();
}

void TFMain::setStepProgress(int done, int count) {
    m_bars.showStep(done, count);
    m_transfer.update(0, 0);
    showTotalLine();
}

void TFMain::showTotalLine() {
    const QString transfer = m_transfer.text();
    const QString line = transfer.isEmpty() ? m_totalText : m_totalText + QStringLiteral("   ") + transfer;
    if (line == m_textStatusTotal->text())
        return;
    m_textStatusTotal->setText(line);
    m_textStatusTotal->repaint();
}

void TFMain::setProgressMaximum(ProgressControl control, int maximum) {
    withProgressControl(control, [maximum](auto* c) {
        c->setMin(0);
        c->setStep(1);
        c->setMax(maximum);
    });
}

void TFMain::setProgressPosition(ProgressControl control, int position) {
    withProgressControl(control, [position](auto* c) { c->setPosition(position); });
}

int TFMain::progressWidth(ProgressControl control) const {
    int width = 0;
    withProgressControl(control, [&width](auto* c) { width = c->width(); });
    return width;
}

void TFMain::setStartButtonEnabled(bool enabled) {
    m_startOffered = enabled;
    showStartButton();
}

void TFMain::showStartButton() {
    const bool usable = m_startOffered && m_runningWork == 0;
    m_buttonStartGame->setEnabled(usable);
    m_buttonStartGame->setCursor(usable ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    m_buttonStartGame->setSubdued(!m_runEnd.complete());
    m_buttonStartGame->setToolTip(m_runEnd.complete()
                                      ? startup::interfaceText(startup::TextEntry::StartGameHint)
                                      : startup::interfaceTextOrDefault(startup::TextEntry::UpdateIncomplete));
}

void TFMain::setCheckAllVisible(bool visible) {
    m_checkAllOffered = visible;
    showCheckAllButton();
}

void TFMain::setCheckAllEnabled(bool enabled) {
    m_buttonCheckAllFiles->setEnabled(enabled && m_runningWork == 0);
}

void TFMain::showCheckAllButton() {
    // Hidden until the start-up cycle has ended; greyed while a full check runs, and
    // usable again after it.
    m_buttonCheckAllFiles->setVisible(m_checkAllOffered && (!m_cycleStarted || m_cycleEnded));
    m_buttonCheckAllFiles->setEnabled(m_runningWork == 0);
}

} // namespace kaldoria::mainwindow
