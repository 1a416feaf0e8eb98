/*
 * Builds the sliding message panel: a wrapped label, a close button and an optional action button
 * inside a rounded frame drawn in the style's colours. present takes each new message; while the
 * panel is hidden it starts the step timer, whose ticks grow the height by kStepHeight until
 * fullHeight is reached, after which a notice starts the single-shot close timer. The close
 * button, the action button and the close timer all end in MsgCloseBtnClick, which resets the step
 * count, the error flag and both timers. layoutContent and fullHeight must run again whenever the
 * text, width or action button change.
 */
#include "ui/mainwindow/MessagePanel.h"

#include <QPainter>

#include <algorithm>

namespace kaldoria::mainwindow {

namespace {

constexpr int kMargin = 8;
constexpr int kCloseSize = 22;
constexpr int kActionHeight = 24;
constexpr int kAccentWidth = 4;
constexpr int kBackgroundAlpha = 235;

// Formats a colour as a style-sheet rgba() value; the alpha defaults to opaque, and lower values
// give the faint hover and pressed fills.
QString rgb(const QColor& c, int alpha = 255) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// A button drawn in the message's own colours: a clear outline, filled when pointed at, and
// twice as thick while it has the keyboard focus.
QString buttonSheet(const MessageStyle& style) {
    return QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %1; border-radius: 3px;"
                          " padding: 0 10px; font-weight: bold; }"
                          "QPushButton:hover { background: %3; }"
                          "QPushButton:focus { border-width: 2px; }"
                          "QPushButton:pressed { background: %4; }")
        .arg(rgb(style.text), rgb(style.background), rgb(style.text, 70), rgb(style.text, 120));
}

} // namespace

MessagePanel::MessagePanel(QWidget* parent, Timings timings) : QFrame(parent) {
    m_label = new QLabel(this);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setTextFormat(Qt::PlainText);
    m_closeButton = new QPushButton(QStringLiteral("\u2715"), this);
    m_closeButton->setFocusPolicy(Qt::TabFocus);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setToolTip(QStringLiteral("Close"));
    m_actionButton = new QPushButton(this);
    m_actionButton->setFocusPolicy(Qt::TabFocus);
    m_actionButton->setCursor(Qt::PointingHandCursor);
    m_actionButton->hide();
    connect(m_closeButton, &QPushButton::clicked, this, &MessagePanel::MsgCloseBtnClick);
    // The panel closes before the signal goes out, so a receiver that shows a new message finds it
    // hidden and it unrolls from the top again.
    connect(m_actionButton, &QPushButton::clicked, this, [this] {
        MsgCloseBtnClick();
        Q_EMIT actionClicked();
    });

    // The step timer repeats, one opening step per tick; the open timer fires once to close a
    // notice.
    m_msgTimer.setInterval(timings.step);
    m_msgTimer2.setInterval(timings.open);
    m_msgTimer2.setSingleShot(true);
    connect(&m_msgTimer, &QTimer::timeout, this, &MessagePanel::MsgTimerTimer);
    connect(&m_msgTimer2, &QTimer::timeout, this, &MessagePanel::MsgCloseBtnClick);
    applyStyle();
    // Starts hidden at the minimum height; the first message opens it.
    resize(m_width, kMinHeight);
    hide();
}

void MessagePanel::setStyle(const MessageStyle& style) {
    m_style = style;
    applyStyle();
}

void MessagePanel::applyStyle() {
    QPalette colours = m_label->palette();
    colours.setColor(QPalette::WindowText, m_style.text);
    m_label->setPalette(colours);
    m_label->setFont(m_style.font);
    const QString sheet = buttonSheet(m_style);
    // The close button drops the horizontal padding so its glyph fits the 22-pixel square.
    m_closeButton->setStyleSheet(sheet + QStringLiteral("QPushButton { padding: 0; }"));
    m_actionButton->setStyleSheet(sheet);
    m_actionButton->setFont(m_style.font);
    // The font may change the label's height, so the children are placed again.
    layoutContent();
    update();
}

void MessagePanel::setPanelWidth(int width) {
    m_width = width;
    layoutContent();
    // While opening, the height reached so far is kept and the ticks go on from there; an open
    // panel jumps to the height its text needs at the new width.
    if (isVisible())
        resize(m_width, isOpening() ? height() : fullHeight());
}

void MessagePanel::MsgShow(const QString& s) {
    present(s, false, QString());
}

void MessagePanel::showError(const QString& s, const QString& actionText) {
    present(s, true, actionText);
}

void MessagePanel::present(const QString& s, bool error, const QString& actionText) {
    // An error outranks a notice: it stays, with its action, until the player closes it.
    if (!error && m_error && !isHidden())
        return;
    m_error = error;
    m_label->setText(s);
    m_actionButton->setText(actionText);
    m_actionButton->setVisible(!actionText.isEmpty());
    layoutContent();
    // An error stops a pending close, so an error that replaces an open notice stays.
    if (m_error)
        m_msgTimer2.stop();
    update();
    // Hidden explicitly, not merely off the screen with a minimised window.
    if (isHidden()) {
        // m_tag was zeroed on the last close, so the panel unrolls from the top.
        m_msgTimer.start();
        return;
    }
    // An opening panel reaches the new height through its ticks; an open one is resized now, and a
    // notice's close timer is not restarted.
    if (!isOpening())
        resize(m_width, fullHeight());
}

void MessagePanel::relabel(const QString& s, const QString& actionText) {
    m_label->setText(s);
    // A hidden action button stays hidden and keeps its text, so relabelling a notice gives it no
    // button.
    if (!m_actionButton->isHidden())
        m_actionButton->setText(actionText);
    layoutContent();
    if (isVisible() && !isOpening())
        resize(m_width, fullHeight());
}

int MessagePanel::fullHeight() const {
    // With the default width: 239 − 16 − 4 − 22 − 8 = 189 pixels for the text.
    const int textWidth = m_width - 2 * kMargin - kAccentWidth - kCloseSize - kMargin;
    int content = m_label->heightForWidth(textWidth);
    // A negative answer means the label knows no height for this width; its size hint's height is
    // used instead.
    if (content < 0)
        content = m_label->sizeHint().height();
    // One line of 15 pixels gives 8 + 22 + 8 = 38, raised to kMinHeight 45; with an action button,
    // 38 + 32 = 70.
    int height = kMargin + std::max(content, kCloseSize) + kMargin;
    if (!m_actionButton->isHidden())
        height += kActionHeight + kMargin;
    return std::max(height, kMinHeight);
}

void MessagePanel::layoutContent() {
    const int left = kMargin + kAccentWidth;
    const int textWidth = m_width - left - kMargin - kCloseSize - kMargin;
    const int actionSpace = m_actionButton->isHidden() ? 0 : kActionHeight + kMargin;
    const int full = fullHeight();
    // The label's height leaves room under it for the action button when one shows.
    m_label->setGeometry(left, kMargin, textWidth, full - 2 * kMargin - actionSpace);
    m_closeButton->setGeometry(m_width - kMargin - kCloseSize, kMargin / 2 + 2, kCloseSize, kCloseSize);
    // The action button is at least 80 pixels wide, set against the right and bottom margins.
    const int actionWidth = std::max(m_actionButton->sizeHint().width(), 80);
    m_actionButton->setGeometry(m_width - kMargin - actionWidth, full - kMargin - kActionHeight, actionWidth,
                                kActionHeight);
}

void MessagePanel::MsgTimerTimer() {
    // Each tick is one step: a 45-pixel panel is fully open on the ninth tick (9 × 5 = 45).
    ++m_tag;
    QWidget::show();
    // Raising on every tick keeps the panel above the parent's other children.
    raise();
    const int full = fullHeight();
    const int height = std::min(m_tag * kStepHeight, full);
    resize(m_width, height);
    if (height >= full) {
        m_msgTimer.stop();
        // Only a notice starts its close timer; an error stays until closed.
        if (!m_error)
            m_msgTimer2.start();
    }
}

void MessagePanel::MsgCloseBtnClick() {
    m_tag = 0;
    // Clearing the error flag lets the next notice through after an error is closed.
    m_error = false;
    m_msgTimer.stop();
    m_msgTimer2.stop();
    hide();
}

void MessagePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel outline on whole pixels inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(m_style.text, 1));
    QColor fill = m_style.background;
    fill.setAlpha(kBackgroundAlpha);
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, 4, 4);
    if (m_error) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_style.errorAccent);
        // The error accent sits in the left margin, starting half a margin from the top and ending
        // half a margin from the bottom: at height 45 it runs from y 4 to y 41.
        painter.drawRect(QRectF(kMargin / 2.0, kMargin / 2.0, kAccentWidth, height() - kMargin));
    }
}

} // namespace kaldoria::mainwindow
