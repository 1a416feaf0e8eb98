/*
 * Builds the launcher's frameless main window, hands its controls to the skin, and drives the
 * update workflow from its buttons, timers, tray icon and settings window. The constructor creates
 * the widgets, then the workflow, then FormCreate sizes the window to the skin's background. The
 * first showing runs FormShow, which places the window and loads the first news page; that load,
 * its failure or the news wait timer calls firstPageLoaded. Update work runs synchronously through
 * runUpdateWork, which counts running work in m_runningWork so buttons, the total line and
 * failures are refreshed around each run, and a start or a check is refused while work runs. Most
 * handlers that run workflow steps call quitIfRequested afterwards.
 */
#include "ui/mainwindow/TFMain.h"

#include "launch/GameLauncher.h"
#include "platform/TerminateRequest.h"
#include "skin/TkucMainWindow.h"
#include "startup/InterfaceTexts.h"
#include "startup/LanguageFolderChoice.h"
#include "startup/tConfigData.h"
#include "ui/mainwindow/LauncherIcon.h"
#include "ui/skinapply/ElementApply.h"
#include "ui/skinapply/WindowOutline.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>

namespace kaldoria::mainwindow {

namespace {

// The window design before the skin moves its controls.
constexpr QSize kDesignSize{800, 560};
// The news panel's place before the skin moves it in FormCreate.
constexpr QRect kWebPanel{8, 120, 782, 424};
constexpr int kMessageTop = 60;
// The placeholder's top margin is twice this, 44 pixels, so its centred text sits 22 pixels below
// the middle.
constexpr int kPlaceholderDrop = 22;
// Wide enough for a failure's count and a few file names; narrower windows keep a margin.
constexpr int kMessageWidth = 420;
// An 800-pixel window gives a 420-pixel panel; a 400-pixel one gives 400 − 40 = 360.
constexpr int kMessageMargin = 20;

} // namespace

TFMain::TFMain(startup::tConfigData& config, const skin::TkucMainWindow& skin, startup::tDebugFile* debugFile,
               const QStringList& arguments, const QString& programPath, Options options)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_config(config), m_skin(skin),
      m_options(std::move(options)) {
    // The window itself can hold the keyboard, so keyPressEvent sees Enter and Escape.
    setFocusPolicy(Qt::StrongFocus);
    if (!m_options.makeNewsBrowser)
        m_options.makeNewsBrowser = &NewsBrowser::create;
    // The controls come first; FormCreate comes last because it calls the workflow's prepare and
    // fills the controls made here.
    createControls();
    m_workflow = std::make_unique<update::TUpdateWorkflow>(*this, config, debugFile, arguments, programPath);
    FormCreate();
}

TFMain::~TFMain() = default;

void TFMain::createControls() {
    resize(kDesignSize);
    m_backGroundImage = new QLabel(this);
    m_backGroundImage->hide();
    m_webPanel = new QWidget(this);
    m_webPanel->setGeometry(kWebPanel);
    m_webPanel->hide();
    // Under the browser: seen while no page is shown.
    m_newsPlaceholder = new QLabel(m_webPanel);
    m_newsPlaceholder->setAlignment(Qt::AlignCenter);
    // Below the middle, where a skin may draw an emblem.
    m_newsPlaceholder->setContentsMargins(0, 2 * kPlaceholderDrop, 0, 0);
    QPalette muted = m_newsPlaceholder->palette();
    muted.setColor(QPalette::WindowText, QColor(168, 176, 204, 150));
    m_newsPlaceholder->setPalette(muted);
    // Created after the placeholder, the browser is stacked above it inside the panel.
    m_webBrowser = m_options.makeNewsBrowser(m_webPanel);
    placeBrowser();
    m_textTitle = new QLabel(this);
    m_textStatus = new controls::TRxLabel(this);
    m_textStatusTotal = new controls::TRxLabel(this);
    m_textLangBoxDescription = new controls::TRxLabel(this);
    m_progressOneFile = new controls::TXiProgressBar(this);
    m_progressTotal = new controls::TXiProgressBar(this);
    m_gaugeOneFile = new controls::TXiGauge(this);
    m_gaugeTotal = new controls::TXiGauge(this);
    m_boxLangFolder = new controls::TElComboBox(this);
    m_buttonStartGame = new controls::TImageButton(this);
    m_buttonCancel = new controls::TImageButton(this);
    m_buttonCheckAllFiles = new controls::TImageButton(this);
    m_buttonClose = new controls::TImageButton(this);
    m_buttonMinimize = new controls::TImageButton(this);
    m_buttonConfig = new controls::TImageButton(this);
    m_hiddenButton = new QPushButton(this);
    // A zero-size button: a place for the focus to go without showing anything.
    m_hiddenButton->setGeometry(0, 0, 0, 0);
    // It takes the focus only when given it; Tab never lands on it.
    m_hiddenButton->setFocusPolicy(Qt::NoFocus);
    // Tab goes through these controls in this order; the hidden button and the message panel are
    // not in it.
    QWidget* tabOrder[] = {m_buttonStartGame, m_buttonCheckAllFiles, m_boxLangFolder, m_buttonConfig,
                           m_buttonMinimize,  m_buttonClose,         m_buttonCancel};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // Made after the other children, the message panel is stacked above them.
    m_msgPanel = new MessagePanel(this, m_options.timings.message);
    m_fade = new WindowFadeIn(*this, m_options.timings.fade);
    m_tray = new QSystemTrayIcon(this);
    // Both timers fire once per start.
    m_mainTimer.setSingleShot(true);
    m_mainTimer.setInterval(m_options.timings.mainTimer);
    m_newsWait.setSingleShot(true);
    m_newsWait.setInterval(m_options.timings.newsWait);

    connect(&m_mainTimer, &QTimer::timeout, this, &TFMain::MainTimerTimer);
    connect(&m_newsWait, &QTimer::timeout, this, &TFMain::firstPageLoaded);
    connect(m_buttonStartGame, &controls::TImageButton::OnClick, this, &TFMain::Button_StartGameClick);
    connect(m_buttonCheckAllFiles, &controls::TImageButton::OnClick, this, &TFMain::Button_CheckAllFilesClick);
    connect(m_buttonConfig, &controls::TImageButton::OnClick, this, &TFMain::Button_ConfigClick);
    connect(m_buttonClose, &controls::TImageButton::OnClick, this, &TFMain::Button_CloseClick);
    connect(m_buttonCancel, &controls::TImageButton::OnClick, this, &TFMain::Button_CloseClick);
    connect(m_buttonMinimize, &controls::TImageButton::OnClick, this, &TFMain::MinimizeButtonClick);
    connect(m_msgPanel, &MessagePanel::actionClicked, this, &TFMain::retryUpdate);
    connect(m_tray, &QSystemTrayIcon::activated, this, &TFMain::RxTrayIcon1Click);
    connect(m_boxLangFolder, &QComboBox::activated, this, &TFMain::Box_LangFolderChange);
    m_boxLangFolder->installEventFilter(this);
    // The filter watches the box for clicks and the popup window of its list for hiding.
    m_boxLangFolder->view()->window()->installEventFilter(this);
    // The first page load, finished or failed, lets the update cycle start. The window's
    // own reactions to page loads are attached separately, since they are detached later.
    connect(m_webBrowser, &NewsBrowser::navigateComplete, this, &TFMain::firstPageLoaded);
    connect(m_webBrowser, &NewsBrowser::navigateError, this, &TFMain::firstPageLoaded);
    connect(m_webBrowser, &NewsBrowser::navigateComplete, this, &TFMain::WebBrowser1NavigateComplete2);
    connect(m_webBrowser, &NewsBrowser::navigateError, this, &TFMain::WebBrowser1NavigateError);
}

skin::MainWindowControls TFMain::controls() {
    // Only the controls the skin places and paints are handed over; the hidden button, message
    // panel, placeholder and tray icon are not.
    skin::MainWindowControls c;
    c.BackGroundImage = m_backGroundImage;
    c.Button_StartGame = m_buttonStartGame;
    c.Button_Cancel = m_buttonCancel;
    c.Button_CheckAllFiles = m_buttonCheckAllFiles;
    c.Button_Close = m_buttonClose;
    c.Button_Minimize = m_buttonMinimize;
    c.Button_Config = m_buttonConfig;
    c.ProgressBar_OneFile = m_progressOneFile;
    c.ProgressBar_Total = m_progressTotal;
    c.Text_Title = m_textTitle;
    c.Text_Status = m_textStatus;
    c.Text_StatusTotal = m_textStatusTotal;
    c.WebPanel = m_webPanel;
    c.Gauge_OneFile = m_gaugeOneFile;
    c.Gauge_Total = m_gaugeTotal;
    c.Box_LangFolder = m_boxLangFolder;
    c.Text_LangBoxDescription = m_textLangBoxDescription;
    return c;
}

void TFMain::FormCreate() {
    const QImage& background = m_skin.BackGroundImage.image;
    // The background image gives the window its size.
    resize(background.size());
    m_workflow->prepare();
    // The language comes from the configuration before SetLanguage fills the texts.
    m_langConst = m_config.LangNum;
    SetLanguage();
    if (!m_config.MainWindow.Caption.isEmpty())
        m_textTitle->setText(m_config.MainWindow.Caption);
    if (m_config.MainWindow.FadeEffect)
        m_fade->makeTransparent();
    m_textLangBoxDescription->setText(startup::interfaceText(startup::TextEntry::LanguageFolderLabel));

    m_backGroundImage->setPixmap(QPixmap::fromImage(background));
    QPalette brush = palette();
    // The background also becomes the window's brush, so automatic filling paints it behind every
    // control.
    brush.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(background)));
    setPalette(brush);
    setAutoFillBackground(true);
    skin::applyRegionOutline(*this, m_skin.BackGroundImage);
    resize(background.size());

    skin::SaveToForm(m_skin.WebPanel, *m_webPanel);
    placeBrowser();
    // The message panel is centred at the top, at y 60.
    m_msgPanel->setPanelWidth(std::min(kMessageWidth, width() - 2 * kMessageMargin));
    m_msgPanel->move((width() - m_msgPanel->width()) / 2, kMessageTop);
    m_tray->setToolTip(QStringLiteral("Kaldoria"));
}

void TFMain::SetLanguage() {
    showStartButton();
    m_buttonCheckAllFiles->setToolTip(startup::interfaceText(startup::TextEntry::CheckAllHint));
    m_newsPlaceholder->setText(startup::interfaceTextOrDefault(startup::TextEntry::NewsPlaceholder));
    // From here on, the shown lines count as written in this language, and a later languagePicked
    // carries them over from it.
    m_shownTexts.remember();
}

void TFMain::setSettingsWindow(settings::TFSettings* settingsWindow) {
    m_settings = settingsWindow;
    m_settings->dressOkButton(m_skin.Button_Config);
    connect(m_settings, &settings::TFSettings::languageChanged, this, &TFMain::languagePicked);
    connect(m_settings, &settings::TFSettings::proxyPicked, this, &TFMain::proxyPicked);
}

// The interface texts are already in the new language: every text of this window follows.
void TFMain::languagePicked(qint32 langid) {
    m_langConst = langid;
    // Translating has to come before SetLanguage, whose remember would replace the texts the lines
    // were written in.
    m_textStatus->setText(m_shownTexts.translate(m_textStatus->text()));
    m_totalText = m_shownTexts.translate(m_totalText);
    showTotalLine();
    m_msgPanel->relabel(m_shownTexts.translate(m_msgPanel->MsgLabel()->text()),
                        startup::interfaceTextOrDefault(startup::TextEntry::RetryButton));
    SetLanguage();
    m_textLangBoxDescription->setText(startup::interfaceText(startup::TextEntry::LanguageFolderLabel));
    showNewsOfLanguage();
}

// Probes a picked proxy at once; the probe keeps the windows live. A proxy picked while a
// probe runs is probed when it returns, so the newest pick is the one kept.
void TFMain::proxyPicked(int index) {
    m_proxyPick = index;
    // A call made while a probe runs only records the pick; the running loop takes it.
    if (m_probingPick)
        return;
    m_probingPick = true;
    while (m_proxyPick && m_settings && !m_closing && !platform::TerminateRequest::isRequested()) {
        // Emptying the pending pick before probing lets a pick made during the probe run the loop
        // once more.
        const int pick = *std::exchange(m_proxyPick, std::nullopt);
        m_probedProxy = pick;
        // Index 0 is the automatic choice, sent as "Auto"; any other index sends the settings
        // box's item text.
        m_workflow->chooseProxy(pick, pick == 0 ? QStringLiteral("Auto") : m_settings->Box_Proxy()->itemText(pick));
    }
    m_probingPick = false;
}

void TFMain::setTrayHint(const QString& hint) {
    m_tray->setToolTip(hint);
}

void TFMain::fillLanguageFolderBox() {
    update::UserSettings& s = m_workflow->settings();
    const startup::LanguageFolderChoice choice =
        startup::LanguageFolderChoice::choose(m_config.Config.LangFolder, s.langFolder);
    m_config.Config.LangFolder = choice.configLangFolder;
    m_boxLangFolder->clear();
    m_boxLangFolder->addItems(choice.items);
    m_boxLangFolder->setCurrentIndex(static_cast<int>(choice.selected));
    if (!choice.enabled)
        m_boxLangFolder->setEnabled(false);
    s.langFolder = choice.langFolder;
}

void TFMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // FormShow runs only on the first showing; later showings, such as from the tray, skip it.
    if (!m_oneshot) {
        m_oneshot = true;
        FormShow();
    }
}

void TFMain::FormShow() {
    styleMessagePanel();
    // Drawn in the skin's text colour, which the skin gives after the window is made.
    m_tray->setIcon(QIcon(
        QPixmap::fromImage(launcherIcon(m_textTitle->text(), m_textStatus->palette().color(QPalette::WindowText)))));
    // Without a system tray the icon stays hidden, and minimising then goes to the taskbar.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();
    // The fade keeps its own clock from the first showing on, whatever the cycle does.
    if (m_config.MainWindow.FadeEffect)
        m_fade->start();
    showCheckAllButton();
    const update::UserSettings& s = m_workflow->settings();
    // -1 marks no stored position; the window is then centred, e.g. at (560, 260) for an 800×560
    // window on a 1920×1080 screen.
    if (s.mainLeft != -1 && s.mainTop != -1) {
        move(s.mainLeft, s.mainTop);
    } else if (const QScreen* display = screen()) {
        const QRect area = display->geometry();
        move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
    }
    // The window itself holds the keyboard until Tab moves it to a control: Enter starts the
    // game, and no button is pressed by a key the player did not aim at it.
    setFocus(Qt::ActiveWindowFocusReason);
    loadFirstNewsPage();
}

void TFMain::MainTimerTimer() {
    // The update cycle runs at most once, however often the timer fires.
    if (m_cycleStarted)
        return;
    m_cycleStarted = true;
    runUpdateWork([this] { m_workflow->MainTimerTimer(); });
    // Only after this does retryUpdate accept a retry.
    m_cycleEnded = true;
    showCheckAllButton();
    quitIfRequested();
    Q_EMIT cycleFinished();
}

void TFMain::Button_ConfigClick() {
    if (!m_settings || m_closing)
        return;
    // Cleared so that after the dialog it tells whether a proxy was probed while it was open.
    m_probedProxy.reset();
    m_settings->setMainWindowValues(settingsValues());
    // The values before the dialog, for undoing on cancel.
    const qint32 langBefore = m_langConst;
    const int proxyBefore = m_workflow->proxyIdx();
    const QString selProxyBefore = m_workflow->settings().selProxy;
    const int answer = m_settings->exec();
    // exec runs a nested event loop, in which the window may start closing.
    if (!m_settings || m_closing)
        return;
    if (answer != QDialog::Accepted) {
        cancelSettings(langBefore, proxyBefore, selProxyBefore);
        return;
    }
    const settings::MainWindowValues chosen = m_settings->chosen();
    update::UserSettings& s = m_workflow->settings();
    m_langConst = chosen.langConst;
    s.autoClose = chosen.autoClose;
    if (chosen.proxyIndex) {
        // A proxy picked in the window was probed then; one left as it was is probed now.
        if (m_probedProxy != *chosen.proxyIndex)
            m_workflow->chooseProxy(*chosen.proxyIndex, chosen.selProxy);
        // When the program is ending, the remaining settings are not stored.
        if (platform::TerminateRequest::isRequested())
            return;
    } else {
        // With no proxy index chosen, only the name is kept.
        s.selProxy = chosen.selProxy;
    }
    s.limitRate = chosen.limitRate;
    s.driveType = chosen.driveType;
    s.checkMode = chosen.checkMode;
    m_textLangBoxDescription->setText(startup::interfaceText(startup::TextEntry::LanguageFolderLabel));
    showNewsOfLanguage();
}

void TFMain::cancelSettings(qint32 langBefore, int proxyBefore, const QString& selProxyBefore) {
    if (m_langConst != langBefore) {
        // The interface texts go back to the old language before the window's texts follow them.
        m_config.SetLanguageArray(langBefore, startup::InterfaceTexts);
        languagePicked(langBefore);
    }
    // No proxy was probed in the dialog, so the proxy is unchanged and nothing needs undoing.
    if (!m_probedProxy)
        return;
    // The game server is chosen again as it was: a configured one is probed again, the
    // automatic choice probes them all.
    m_workflow->chooseProxy(proxyBefore, selProxyBefore);
    if (proxyBefore == 0 && !platform::TerminateRequest::isRequested())
        m_workflow->LoadProxyList();
}

settings::MainWindowValues TFMain::settingsValues() {
    const update::UserSettings& s = m_workflow->settings();
    // The values go in the order of the struct's members.
    return {geometry(), m_langConst, s.autoClose, s.selProxy, s.driveType, s.checkMode, s.limitRate};
}

void TFMain::Button_StartGameClick() {
    // A start is refused while work runs, while closing, or when the game program is missing.
    if (m_runningWork > 0 || m_closing || !gameProgramPresent())
        return;
    m_workflow->Button_StartGameClick();
    quitIfRequested();
}

bool TFMain::gameProgramPresent() {
    const std::optional<QString> missing = m_workflow->gameProgramMissing();
    // The workflow returns the text to show when the program is missing; it shows as an error that
    // stays.
    if (missing)
        m_msgPanel->showError(*missing);
    return !missing;
}

void TFMain::Button_CheckAllFilesClick() {
    // The downloader serves one check or update at a time.
    if (m_runningWork > 0 || m_closing)
        return;
    runUpdateWork([this] { m_workflow->Button_CheckAllFilesClick(); });
    quitIfRequested();
}

void TFMain::retryUpdate() {
    // A retry waits until the first cycle has ended, and never runs beside other work.
    if (!m_cycleEnded || m_runningWork > 0 || m_closing)
        return;
    runUpdateWork([this] { m_workflow->RunUpdate(); });
    quitIfRequested();
}

void TFMain::runUpdateWork(const std::function<void()>& work) {
    // Only the first of any overlapping runs clears the failures, so failures from nested runs add
    // up.
    if (m_runningWork++ == 0)
        m_failures.clear();
    // The buttons are refreshed before the work, so they show that it is running.
    showCheckAllButton();
    showStartButton();
    work();
    --m_runningWork;
    // The transfer figures reset only when the last run ends.
    if (m_runningWork == 0)
        m_transfer.update(0, 0);
    showTotalLine();
    showCheckAllButton();
    showStartButton();
    // No failures are shown when the program is ending.
    if (!platform::TerminateRequest::isRequested())
        showFailures();
}

void TFMain::Button_CloseClick() {
    if (m_closing)
        return;
    // Set before the shutdown, so handlers reached during it return at once.
    m_closing = true;
    m_workflow->shutdown();
    quitIfRequested();
}

void TFMain::quitIfRequested() {
    if (!platform::TerminateRequest::isRequested())
        return;
    m_closing = true;
    QCoreApplication::quit();
}

void TFMain::closeEvent(QCloseEvent* event) {
    Button_CloseClick();
    // The event is accepted whether or not the program quits now.
    event->accept();
}

void TFMain::MinimizeButtonClick() {
    // It hides into the tray only when the tray icon shows; otherwise it minimises so the window
    // stays reachable.
    if (m_tray->isVisible())
        hide();
    else
        showMinimized();
}

void TFMain::RxTrayIcon1Click() {
    bringForward();
}

void TFMain::bringForward() {
    showNormal();
    raise();
    activateWindow();
}

void TFMain::mousePressEvent(QMouseEvent* event) {
    m_draging = true;
    // The window is frameless, so a press on its background starts a drag; the press point is kept
    // in window coordinates.
    m_dragStart = event->position().toPoint();
}

void TFMain::mouseMoveEvent(QMouseEvent* event) {
    // Moving by the offset from the press point keeps that point under the cursor: pressed at
    // (100,50) and moved to (110,55), the window shifts by (10,5).
    if (m_draging)
        move(pos() + event->position().toPoint() - m_dragStart);
}

void TFMain::mouseReleaseEvent(QMouseEvent*) {
    m_draging = false;
}

void TFMain::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter starts the game only while the start button is enabled.
        if (m_buttonStartGame->isEnabled())
            Button_StartGameClick();
        return;
    case Qt::Key_Escape:
        // Escape closes a showing message first, through its button so the usual close slot runs;
        // otherwise it minimises.
        if (m_msgPanel->isVisible())
            m_msgPanel->MsgCloseBtn()->click();
        else
            MinimizeButtonClick();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TFMain::Box_LangFolderChange(int) {
    m_workflow->settings().langFolder = m_boxLangFolder->currentText();
    // The chosen folder is stored at once as the player's setting.
    takeFocusFromBox();
}

// The box never keeps the keyboard focus: after a click and after its list closes the
// focus goes to the invisible button.
void TFMain::takeFocusFromBox() {
    // Deferred to the event loop, so the focus moves after the box has finished handling the
    // event.
    QTimer::singleShot(0, m_hiddenButton, [button = m_hiddenButton] { button->setFocus(Qt::OtherFocusReason); });
}

bool TFMain::eventFilter(QObject* watched, QEvent* event) {
    const bool boxClicked = watched == m_boxLangFolder && event->type() == QEvent::MouseButtonRelease;
    // Any other watched object is the list's popup window; its hiding means the list closed.
    const bool listClosed = watched != m_boxLangFolder && event->type() == QEvent::Hide;
    if (boxClicked || listClosed)
        takeFocusFromBox();
    // Events are passed on, never eaten.
    return QWidget::eventFilter(watched, event);
}

} // namespace kaldoria::mainwindow
