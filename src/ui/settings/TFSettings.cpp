/*
 * Builds a frameless, modal settings dialog from the skin and the launcher's configuration, then
 * fills it from MainWindowValues each time it opens. The constructor creates the labelled rows and
 * wires the combo boxes and the fade timer, and FormCreate applies the background, the window
 * outline and the language list. On every non-spontaneous show, FormShow re-applies the locks, the
 * texts and the values from m_main, and can start the unroll animation. Only the language acts at
 * once, through Box_LanguageChange. chosen() and limitRate() read the controls back against m_main
 * after the dialog closes.
 */
#include "ui/settings/TFSettings.h"

#include "launch/ProxyLine.h"
#include "skin/TkucButton.h"
#include "skin/TkucConfigWindow.h"
#include "startup/InterfaceTexts.h"
#include "startup/tConfigData.h"
#include "ui/controls/TElComboBox.h"
#include "ui/skinapply/WindowOutline.h"
#include "update/settings/CheckModeNames.h"

#include "platform/IntegerText.h"

#include <QPalette>
#include <QShowEvent>

#include <algorithm>

namespace kaldoria::settings {

namespace {

constexpr QSize kDesignSize{520, 360};
constexpr int kRowTop = 70;
constexpr int kRowStep = 40;
constexpr qint64 kKiB = 1024;
// Between the title and a notice on its line, and after the notice.
constexpr int kNoticeGap = 24;
// The largest download limit the window offers: 1 GB/s.
constexpr int kMostKiBPerSecond = 1024 * 1024;

// A rate in whole KB/s, rounded up so that a limit never shows as none.
int kibPerSecond(qint64 bytesPerSecond) {
    // Rounding up means 1500 B/s shows as 2 KB/s and 1 B/s as 1, while 0 stays 0 ("no limit").
    // Results above 1,048,576 are capped at the spin box's maximum.
    return int(std::min<qint64>(kMostKiBPerSecond, (bytesPerSecond + kKiB - 1) / kKiB));
}

using startup::TextEntry;

// The check modes as the main window keeps them, in the order of the box.
const QStringList& checkModes() {
    // FormShow and chosen() treat a check box index as a position in this list.
    return update::CheckModeNames::all();
}

// What the player sees of the fixed choices, in the order of their boxes.
constexpr TextEntry kDriveTypeTexts[] = {TextEntry::DiskHdd, TextEntry::DiskSsd};
// Position i here labels the check mode at position i of checkModes(), because the box's index is
// read back through that list.
constexpr TextEntry kCheckModeTexts[] = {TextEntry::CheckHard, TextEntry::CheckMedium, TextEntry::CheckLight};

// Shows the current language's texts of `entries` as the items of `box`, which keeps its
// selection (the items are filled when the box is empty).
template <size_t N> void showChoices(QComboBox* box, const TextEntry (&entries)[N]) {
    // Existing items are renamed in place so the current index survives a change of language. Only
    // missing items are appended.
    for (size_t i = 0; i < N; ++i) {
        const QString text = startup::interfaceTextOrDefault(entries[i]);
        if (static_cast<int>(i) < box->count())
            box->setItemText(static_cast<int>(i), text);
        else
            box->addItem(text);
    }
}

// A caption that reads right to left: its text ends just left of its control.
QLabel* rowLabel(QWidget* parent, int row) {
    auto* label = new QLabel(parent);
    // Rows are 40 pixels apart from y = 70, so row 5 sits at y = 270. Labels end at x = 230, just
    // left of the fields.
    label->setGeometry(30, kRowTop + row * kRowStep, 200, 24);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

template <typename Control> Control* rowField(QWidget* parent, int row) {
    auto* control = new Control(parent);
    // Fields start at x = 246, leaving a 16-pixel gap after the right-aligned label.
    control->setGeometry(246, kRowTop + row * kRowStep, 232, 26);
    return control;
}

} // namespace

TFSettings::TFSettings(startup::tConfigData& config, const skin::TkucConfigWindow& skin, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_config(config) {
    // The black palette below is what shows when the skin has no background image.
    setModal(true);
    resize(kDesignSize);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    setPalette(black);
    setAutoFillBackground(true);

    m_backgroundImage = new QLabel(this);
    // Stays hidden. The background is drawn through the window palette's brush in FormCreate, and
    // this label only goes to the skin through controls().
    m_backgroundImage->hide();
    m_textTitle = new QLabel(this);
    m_textTitle->setGeometry(30, 20, 300, 24);
    m_textNotice = new QLabel(this);
    // Plain text stops a notice's text from being read as markup.
    m_textNotice->setTextFormat(Qt::PlainText);
    m_textNotice->hide();
    m_textLanguage = rowLabel(this, 0);
    m_textAutoclose = rowLabel(this, 1);
    m_textProxy = rowLabel(this, 2);
    m_textDriveType = rowLabel(this, 3);
    m_textCheckType = rowLabel(this, 4);
    m_boxLanguage = rowField<controls::TElComboBox>(this, 0);
    m_checkAutoclose = rowField<QCheckBox>(this, 1);
    m_boxProxy = rowField<controls::TElComboBox>(this, 2);
    m_boxDriveType = rowField<controls::TElComboBox>(this, 3);
    showChoices(m_boxDriveType, kDriveTypeTexts);
    m_boxCheckType = rowField<controls::TElComboBox>(this, 4);
    showChoices(m_boxCheckType, kCheckModeTexts);
    m_textRateLimit = rowLabel(this, 5);
    m_boxRateLimit = rowField<QSpinBox>(this, 5);
    // The upper bound equals kibPerSecond's cap, so setValue never clamps a rounded rate. At 0 the
    // spin box shows the "no limit" text set in SetLanguage.
    m_boxRateLimit->setRange(0, kMostKiBPerSecond);
    m_boxRateLimit->setSuffix(QStringLiteral(" KB/s"));
    m_boxRateLimit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_boxRateLimit->setGroupSeparatorShown(false);
    m_buttonOk = new PlateButton(startup::interfaceTextOrDefault(TextEntry::OkButton), this);
    m_buttonOk->setGeometry(200, 316, 120, 32);
    // The dialog closes only through accept. The caller reads chosen() afterwards.
    connect(m_buttonOk, &QPushButton::clicked, this, &QDialog::accept);

    m_fadeIn.setInterval(kFadeInInterval);
    connect(&m_fadeIn, &QTimer::timeout, this, &TFSettings::FadeInTimer);
    // activated is emitted only for the user's choices, so the setCurrentIndex calls in FormShow
    // never switch the language.
    connect(m_boxLanguage, &QComboBox::activated, this, &TFSettings::Box_LanguageChange);
    connect(m_boxProxy, &QComboBox::activated, this, [this](int index) {
        // A locked box or a cleared selection sends nothing. A new pick hides the notice that
        // belonged to the previous one.
        if (!m_boxProxy->isEnabled() || index < 0)
            return;
        m_textNotice->hide();
        Q_EMIT proxyPicked(index);
    });

    // Runs last because it fills m_boxLanguage and applies the locks to controls created above.
    FormCreate(skin);
}

// Hands the skin code every styled widget by role. The notice label and the fade timer are not
// among them.
skin::ConfigWindowControls TFSettings::controls() {
    skin::ConfigWindowControls c;
    c.BackgroundImage = m_backgroundImage;
    c.Text_Title = m_textTitle;
    c.Text_Language = m_textLanguage;
    c.Text_Autoclose = m_textAutoclose;
    c.Text_Proxy = m_textProxy;
    c.Text_DriveType = m_textDriveType;
    c.Text_CheckType = m_textCheckType;
    c.Box_Language = m_boxLanguage;
    c.Check_Autoclose = m_checkAutoclose;
    c.Box_Proxy = m_boxProxy;
    c.Box_DriveType = m_boxDriveType;
    c.Box_CheckType = m_boxCheckType;
    c.Button_Ok = m_buttonOk;
    c.Text_RateLimit = m_textRateLimit;
    c.Box_RateLimit = m_boxRateLimit;
    return c;
}

void TFSettings::dressOkButton(const skin::TkucButton& look) {
    // The title's font and colour are read once here and not followed later, so calling this after
    // the title has its final look keeps the two matching.
    QFont caption = m_textTitle->font();
    caption.setBold(true);
    m_buttonOk->setFont(caption);
    m_buttonOk->setPlates({look.common, look.over, look.down, look.disabled},
                          m_textTitle->palette().color(QPalette::WindowText));
}

void TFSettings::FormCreate(const skin::TkucConfigWindow& skin) {
    const QImage& background = skin.BackGroundImage.image;
    // Without a background the window stays a plain black rectangle: an outline cut from
    // nothing would leave no pixel of the dialog on the screen.
    if (!background.isNull()) {
        QPalette brush = palette();
        // The image becomes the window brush, so it is painted behind every child from the
        // dialog's top-left corner.
        brush.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(background)));
        setPalette(brush);
        // Also resizes the dialog to the image's height and masks it to the image's outline.
        skin::applyColorKeyOutline(*this, background);
    }
    for (const startup::tMyCollection::Entry& language : m_config.LanguageCollection.List)
        m_boxLanguage->addItem(language.object ? language.object->Item : QString());
    // No language is selected until FormShow matches m_main.langConst.
    m_boxLanguage->setCurrentIndex(-1);
    applyLocks();
}

void TFSettings::applyLocks() {
    const startup::tConfigRecord& c = m_config.Config;
    m_boxLanguage->setEnabled(c.UserCan_ChangeLanguage);
    // The configured default. FormShow replaces it with the main window's value only while the box
    // is enabled.
    m_checkAutoclose->setChecked(c.DefaultAutoClose);
    m_checkAutoclose->setEnabled(c.UserCan_ChangeAutoClose);
    m_boxProxy->setEnabled(c.UserCan_ChangeProxy);
    m_boxDriveType->setEnabled(c.UserCan_ChangeDriveType);
    if (!c.UserCan_ChangeDriveType)
        m_boxDriveType->setCurrentIndex(0);
    m_boxCheckType->setEnabled(c.UserCan_ChangeCheckMethod);
    if (!c.UserCan_ChangeCheckMethod)
        m_boxCheckType->setCurrentIndex(0);
}

void TFSettings::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restore, so only the
    // application's own show resets the controls.
    if (!event->spontaneous())
        FormShow();
}

void TFSettings::showNotice(const QString& text) {
    // On the title's line, after the title, in its colour and font: the row of this window
    // that holds no control.
    const int left = m_textTitle->x() + m_textTitle->fontMetrics().horizontalAdvance(m_textTitle->text()) + kNoticeGap;
    // During the unroll width() is still growing, so the full width kept in m_formWidth bounds the
    // notice. With width 520 the right edge is 496.
    const int right = std::max(width(), m_formWidth) - kNoticeGap;
    // Clamped to 0 so that a title wider than the window cannot give a negative width.
    m_textNotice->setGeometry(left, m_textTitle->y(), std::max(0, right - left), m_textTitle->height());
    m_textNotice->setAlignment(m_textTitle->alignment());
    m_textNotice->setFont(m_textTitle->font());
    m_textNotice->setPalette(m_textTitle->palette());
    // A warning sign marks it as news rather than a second title.
    const QString marked = QStringLiteral("\u26A0 ") + text;
    const QString shown = m_textNotice->fontMetrics().elidedText(marked, Qt::ElideRight, m_textNotice->width());
    m_textNotice->setText(shown);
    // The full text goes into the tooltip only when eliding cut it.
    m_textNotice->setToolTip(shown == marked ? QString() : text);
    m_textNotice->show();
    // Raised above its siblings so no control added later covers it.
    m_textNotice->raise();
}

void TFSettings::FormShow() {
    m_textNotice->hide();
    const QRect& main = m_main.geometry;
    // Centres the dialog on the main window. Example: a main window at (100, 100) sized 800×600
    // and a 520×360 dialog give (240, 220).
    move(main.left() + main.width() / 2 - width() / 2, main.top() + main.height() / 2 - height() / 2);
    // Locks and their defaults come first, so the values below only touch controls the player may
    // change.
    applyLocks();
    SetLanguage();
    if (m_config.SettingsWindow.FadeEffect) {
        // The full width is saved before collapsing to zero. FadeInTimer grows the dialog back to
        // it.
        m_formWidth = width();
        resize(0, height());
    }
    if (m_boxLanguage->isEnabled()) {
        const QString id = QString::number(m_main.langConst);
        const auto& languages = m_config.LanguageCollection.List;
        // The entry's text is compared with the decimal language id. There is no break, so the
        // last match wins, and no match leaves the box empty.
        for (size_t i = 0; i < languages.size(); ++i) {
            if (languages[i].text == id)
                m_boxLanguage->setCurrentIndex(static_cast<int>(i));
        }
    }
    if (m_checkAutoclose->isEnabled())
        m_checkAutoclose->setChecked(m_main.autoClose);
    fillProxyBox();
    // The saved limit is in bytes per second and the box shows whole KB/s, rounded up.
    m_boxRateLimit->setValue(kibPerSecond(m_main.limitRate));
    if (m_boxDriveType->isEnabled())
        m_boxDriveType->setCurrentIndex(m_main.driveType.toLower() == u"hdd" ? 0 : 1);
    if (m_boxCheckType->isEnabled()) {
        const QString mode = m_main.checkMode.toLower();
        // A mode that is not in the list leaves the box on its previous item.
        for (qsizetype i = 0; i < checkModes().size(); ++i) {
            if (checkModes().at(i).toLower() == mode)
                m_boxCheckType->setCurrentIndex(static_cast<int>(i));
        }
    }
    if (m_config.SettingsWindow.FadeEffect)
        m_fadeIn.start();
    // The keyboard starts on the first choice the player may change, or on "Ok".
    for (QWidget* control : std::initializer_list<QWidget*>{m_boxLanguage, m_checkAutoclose, m_boxProxy, m_boxDriveType,
                                                            m_boxCheckType, m_boxRateLimit, m_buttonOk}) {
        // Focus goes to the first enabled control in tab order, reached through the list above.
        if (control->isEnabled()) {
            control->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

// "Auto", then, when the user may choose, every configured proxy; the last one whose name
// matches the saved choice is selected.
void TFSettings::fillProxyBox() {
    // Rebuilt on each opening, so proxies added to the configuration show up and old items go.
    m_boxProxy->clear();
    m_boxProxy->addItem(startup::interfaceTextOrDefault(TextEntry::AutomaticProxy));
    if (!m_boxProxy->isEnabled()) {
        // A locked box holds only the automatic item.
        m_boxProxy->setCurrentIndex(0);
        return;
    }
    int selected = 0;
    for (const QString& line : m_config.ProxyServers.Servers) {
        const QString name = launch::ProxyLine::parse(line).name;
        m_boxProxy->addItem(name);
        // The comparison ignores case, and the last match wins. With servers A and B and a saved
        // "b", the index is count() − 1 = 2.
        if (name.compare(m_main.selProxy, Qt::CaseInsensitive) == 0)
            selected = m_boxProxy->count() - 1;
    }
    m_boxProxy->setCurrentIndex(selected);
}

void TFSettings::SetLanguage() {
    m_textTitle->setText(startup::interfaceText(TextEntry::SettingsTitle));
    m_textLanguage->setText(startup::interfaceText(TextEntry::LanguageLabel));
    m_textAutoclose->setText(startup::interfaceText(TextEntry::AutoCloseLabel));
    m_textProxy->setText(startup::interfaceText(TextEntry::GameServerLabel));
    m_textDriveType->setText(startup::interfaceText(TextEntry::DiskTypeLabel));
    m_textCheckType->setText(startup::interfaceText(TextEntry::CheckMethodLabel));
    m_textRateLimit->setText(startup::interfaceTextOrDefault(TextEntry::RateLimitLabel));
    // The special text replaces the number at the minimum value, 0.
    m_boxRateLimit->setSpecialValueText(startup::interfaceTextOrDefault(TextEntry::NoRateLimit));
    m_buttonOk->setText(startup::interfaceTextOrDefault(TextEntry::OkButton));
    showChoices(m_boxDriveType, kDriveTypeTexts);
    showChoices(m_boxCheckType, kCheckModeTexts);
    // Only the first proxy item is translated. The others are server names.
    if (m_boxProxy->count() > 0)
        m_boxProxy->setItemText(0, startup::interfaceTextOrDefault(TextEntry::AutomaticProxy));
}

qint64 TFSettings::limitRate() const {
    const int shown = m_boxRateLimit->value();
    // An untouched box hands back the exact original byte rate. Example: 1500 B/s shows as 2, and
    // leaving it at 2 returns 1500, while 3 returns 3 × 1024 = 3072.
    return shown == kibPerSecond(m_main.limitRate) ? m_main.limitRate : shown * kKiB;
}

MainWindowValues TFSettings::chosen() const {
    // Starts from the values the window opened with, so fields the player cannot change come back
    // unchanged.
    MainWindowValues values = m_main;
    if (m_checkAutoclose->isEnabled())
        values.autoClose = m_checkAutoclose->isChecked();
    if (m_boxProxy->isEnabled()) {
        const int index = m_boxProxy->currentIndex();
        values.proxyIndex = index;
        // The automatic item is stored as "Auto" whatever language its caption is in. The other
        // items store their shown server name.
        values.selProxy = index == 0 ? QStringLiteral("Auto") : m_boxProxy->currentText();
    } else {
        values.proxyIndex.reset();
        values.selProxy = QStringLiteral("Auto");
    }
    values.limitRate = limitRate();
    if (m_boxDriveType->isEnabled())
        values.driveType = m_boxDriveType->currentIndex() == 1 ? QStringLiteral("SSD") : QStringLiteral("HDD");
    const int check = m_boxCheckType->currentIndex();
    // The range check keeps an empty selection or an out-of-range index from reading past
    // checkModes().
    if (m_boxCheckType->isEnabled() && check >= 0 && check < checkModes().size())
        values.checkMode = checkModes().at(check);
    return values;
}

void TFSettings::Box_LanguageChange(int index) {
    const auto& languages = m_config.LanguageCollection.List;
    // Ignores a locked box, a cleared selection and an index past the language list.
    if (!m_boxLanguage->isEnabled() || index < 0 || static_cast<size_t>(index) >= languages.size())
        return;
    const qint32 id = platform::integer32Or0(languages[static_cast<size_t>(index)].text);
    m_main.langConst = id;
    // The texts are switched before SetLanguage reads them and before the signal, as
    // languageChanged promises.
    m_config.SetLanguageArray(id, startup::InterfaceTexts);
    SetLanguage();
    Q_EMIT languageChanged(id);
}

void TFSettings::FadeInTimer() {
    // Each tick adds 10 pixels. For a 520-pixel dialog, ticks 1 to 51 set widths 10 to 510 and
    // tick 52 finishes, about 1.04 s at 20 ms.
    const int next = width() + kFadeInStep;
    if (next < m_formWidth) {
        resize(next, height());
        return;
    }
    m_fadeIn.stop();
    // Setting m_formWidth exactly covers a last step that would overshoot the full width.
    resize(m_formWidth, height());
}

} // namespace kaldoria::settings
