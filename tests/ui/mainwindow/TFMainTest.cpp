/*
 * Drives the launcher's main window TFMain through the fixture's makeWindows(), which builds it
 * from a configuration text, a skin and optional timings. Each test then acts on it the way a user
 * would: clicks, mouse drags, keys, the settings window and language changes. It checks what
 * results: the position, shape and labels, the fade, the update cycle's end state, messages, the
 * news panel, and the settings lines written when the window closes. The settings window is modal,
 * so actions in it are queued with a zero-delay single shot that runs inside its event loop before
 * the click that opens it returns.
 */
#include "WindowFixture.h"

#include "HangingListener.h"

#include "platform/TerminateRequest.h"
#include "startup/InterfaceTexts.h"
#include "ui/skinapply/ElementApply.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSet>
#include <QTcpServer>
#include <QTest>
#include <QTextBrowser>

namespace kaldoria::mainwindow {

namespace {

// Integer halving: a 1920x1080 screen and a 401x300 window give (960-200, 540-150) = (760, 390),
// matching the window's default placement.
QPoint centredOnScreen(const QWidget& window) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return {screen.width() / 2 - window.width() / 2, screen.height() / 2 - window.height() / 2};
}

// Pixels of `image` inside `area` within a small distance of `colour`.
int pixelsNear(const QImage& image, const QRect& area, const QColor& colour) {
    // Counts pixels whose summed absolute RGB difference from the colour is below 60; both edges
    // of the rectangle are included, since top..bottom and left..right run inclusively.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                60)
                ++count;
        }
    }
    return count;
}

void sendMouse(QWidget& window, QEvent::Type type, Qt::MouseButton button, QPoint local) {
    // A release reports no buttons held, while a press or a move holds the given button; the
    // event's own button is NoButton for moves.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, window.mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&window, &event);
}

} // namespace

class TFMainTest : public WindowFixture {
protected:
    // Same as idleTimings, so the update cycle stays idle, but with short message panel timings so
    // messages open and close quickly.
    static TFMain::Timings fastTimings() {
        TFMain::Timings timings = idleTimings();
        timings.message = {1, 50};
        return timings;
    }
};

// Each of the three ways of closing must request program termination and write the same nine
// settings lines, with the window's centred start position as Left and Top.
TEST_F(TFMainTest, EveryCloseActionSavesTheSettingsLinesAndEndsTheProgram) {
    const std::pair<const char*, std::function<void(TFMain&)>> paths[] = {
        {"close button", [](TFMain& w) { QTest::mouseClick(w.Button_Close(), Qt::LeftButton); }},
        {"cancel button", [](TFMain& w) { QTest::mouseClick(w.Button_Cancel(), Qt::LeftButton); }},
        {"window closed", [](TFMain& w) { w.close(); }},
    };
    for (const auto& [name, closeWindow] : paths) {
        // Removes the saved settings so the window starts centred and the written lines show the
        // defaults.
        QFile::remove(clientFile(QStringLiteral("updater/Kaldoria.ini")));
        // The terminate request outlives a single window, so it is cleared for each path to prove
        // its own request.
        platform::TerminateRequest::reset();
        TFMain& window = makeWindows(configText());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QPoint at = centredOnScreen(window);
        EXPECT_EQ(window.pos(), at) << name;
        closeWindow(window);
        EXPECT_TRUE(platform::TerminateRequest::isRequested()) << name;
        EXPECT_EQ(settingsLines(),
                  (QStringList{QStringLiteral("Left = %1").arg(at.x()), QStringLiteral("Top = %1").arg(at.y()),
                               QStringLiteral("Language = English"), QStringLiteral("AutoClose = False"),
                               QStringLiteral("SelProxy = auto"), QStringLiteral("DriveType = HDD"),
                               QStringLiteral("CheckMode = Hard: MD5 Hash"), QStringLiteral("LangFolder = default"),
                               QStringLiteral("LimitRate = 0")}))
            << name;
    }
}

// Only "Left" and "Top" spelled this way and both holding integers move the window; the lowercase
// key or a non-integer Top leaves it centred, even though Left is valid.
TEST_F(TFMainTest, SavedPositionIsUsedOnlyWhenBothHalvesAreIntegers) {
    const std::pair<QByteArray, std::optional<QPoint>> cases[] = {
        {"Left = 100\r\nTop = 50\r\n", QPoint(100, 50)},
        {"left = 100\r\n", std::nullopt},
        {"Left = 100\r\nTop = x\r\n", std::nullopt},
    };
    for (const auto& [file, expected] : cases) {
        writeClient(QStringLiteral("updater/Kaldoria.ini"), file);
        TFMain& window = makeWindows(configText());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.pos(), expected.value_or(centredOnScreen(window))) << file.constData();
    }
}

// The mask is neither empty nor the full rectangle, so the skin's background cuts the window's
// outline.
TEST_F(TFMainTest, SkinShapesTheWindowAndTheConfigurationLabelsIt) {
    TFMain& window = makeWindows(configText(QStringLiteral("[mainwindow]\ncaption=Kaldoria Online")));
    EXPECT_EQ(window.size(), m_skin->MainWindow.BackGroundImage.image.size());
    EXPECT_FALSE(window.mask().isEmpty());
    EXPECT_NE(window.mask(), QRegion(window.rect()));
    EXPECT_EQ(window.Text_Title()->text(), QStringLiteral("Kaldoria Online"));
    EXPECT_EQ(window.Text_LangBoxDescription()->text(), QStringLiteral("Client language EN"));
    EXPECT_EQ(window.Button_StartGame()->toolTip(), QStringLiteral("Start the game EN"));
    EXPECT_FALSE(window.Button_StartGame()->isEnabled());
    // The browser is larger than its panel and shows only its inner part.
    EXPECT_EQ(window.WebBrowser1()->geometry(), QRect(QPoint(0, -19), window.WebPanel()->size() + QSize(32, 32)));
}

// The panel keeps the skin's place and size; the page is laid out over exactly the part of the
// browser that the panel shows, so no text runs under the panel's edges.
TEST_F(TFMainTest, NewsPageIsLaidOutInsideTheVisiblePartOfThePanel) {
    // Builds a page of 400 'x's with each run of eight replaced by "news of ", giving that phrase
    // 50 times, enough to wrap and reach the panel's edges.
    const QString page = m_root.filePath(QStringLiteral("news.html"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body><p>" + QByteArray(400, 'x').replace("xxxxxxxx", "news of ") + "</p></body></html>");
    file.close();
    TFMain& window = makeWindows(configText({}, {}, QUrl::fromLocalFile(page).toString()));
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.WebBrowser1()->isVisible(); }));

    // A plain widget laid out from the skin's panel entry by SaveToForm gives the geometry the
    // window's panel must keep.
    QWidget skinWindow;
    QWidget skinPanel(&skinWindow);
    skin::SaveToForm(m_skin->MainWindow.WebPanel, skinPanel);
    EXPECT_EQ(window.WebPanel()->geometry(), skinPanel.geometry());
    const QWidget* view = window.WebBrowser1()->findChild<QTextBrowser*>();
    ASSERT_NE(view, nullptr);
    // The inner text view, mapped into the panel's coordinates, must cover exactly the panel's
    // rectangle.
    EXPECT_EQ(QRect(view->mapTo(window.WebPanel(), QPoint(0, 0)), view->size()), window.WebPanel()->rect());
}

// A press at (10,20) and a move to (40,35) must shift the window by (30,15) with each button; once
// released, further moves must not drag it.
TEST_F(TFMainTest, DraggingWithAnyMouseButtonMovesTheWindow) {
    TFMain& window = makeWindows(configText());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        const QPoint start = window.pos();
        sendMouse(window, QEvent::MouseButtonPress, button, QPoint(10, 20));
        sendMouse(window, QEvent::MouseMove, button, QPoint(40, 35));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.pos() == start + QPoint(30, 15); })) << button;
        sendMouse(window, QEvent::MouseButtonRelease, button, QPoint(40, 35));
        const QPoint dropped = window.pos();
        sendMouse(window, QEvent::MouseMove, Qt::NoButton, QPoint(90, 90));
        QTest::qWait(20);
        EXPECT_EQ(window.pos(), dropped) << "moving after the release does not drag";
    }
}

// The fade has a clock of its own: it starts when the window is first shown, before the
// update cycle (which here never starts).
TEST_F(TFMainTest, FadeInStartsWhenTheWindowIsShownAndStepsBy30) {
    // A one-day interval keeps the fade timer from firing on its own, so the loop below alone
    // advances it through FadeTimerTimer().
    TFMain::Timings timings = idleTimings();
    timings.fade = 24 * 3600 * 1000;
    TFMain& window = makeWindows(configText(QStringLiteral("[mainwindow]\nfadeeffect=true")), timings);
    EXPECT_EQ(window.windowOpacity(), 0.0);
    EXPECT_EQ(window.fade().alpha(), 0);
    EXPECT_FALSE(window.fade().isActive());
    window.show();
    EXPECT_TRUE(window.fade().isActive());

    QList<int> steps;
    // The loop stops after 20 steps in case the fade never ends; 240+30 would overshoot, so the
    // last step stops at 255 and the window is fully opaque.
    while (window.fade().isActive() && steps.size() < 20) {
        window.fade().FadeTimerTimer();
        steps << window.fade().alpha();
    }
    EXPECT_EQ(steps, (QList<int>{30, 60, 90, 120, 150, 180, 210, 240, 255}));
    EXPECT_EQ(window.windowOpacity(), 1.0);
}

TEST_F(TFMainTest, WithoutServersTheCycleEndsWithTheMessageAndAUsableStartButton) {
    // Default timings with mainTimer zero let the update cycle run, unlike idleTimings; with no
    // servers configured it ends with an error.
    TFMain::Timings timings;
    timings.mainTimer = 0;
    TFMain& window = makeWindows(configText(), timings);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.cycleEnded(); }, 30000));
    EXPECT_TRUE(window.Button_StartGame()->isEnabled());
    EXPECT_EQ(window.Button_StartGame()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(window.Text_Status()->text(), QStringLiteral("No update server EN"));
    EXPECT_EQ(window.MsgPanel()->MsgLabel()->text(), QStringLiteral("No update server EN"));
}

// The message about the missing server reads in the skin's status font and colour, has a close
// button drawn in that colour, and stays until it is closed.
TEST_F(TFMainTest, ErrorMessageTakesTheSkinsLookAndStaysUntilClosed) {
    TFMain::Timings timings;
    timings.mainTimer = 0;
    timings.message = {1, 50};
    TFMain& window = makeWindows(configText(), timings);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.cycleEnded(); }, 30000));
    MessagePanel* panel = window.MsgPanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible() && !panel->isOpening(); }));
    // Waiting six times the open period gives a notice time to close by itself, so a panel still
    // visible after that shows that an error stays.
    QTest::qWait(timings.message.open * 6);
    ASSERT_TRUE(panel->isVisible()) << "an error outlasts the period after which a notice closes";

    const QColor skinText = window.Text_Status()->palette().color(QPalette::WindowText);
    EXPECT_EQ(panel->MsgLabel()->palette().color(QPalette::WindowText), skinText);
    EXPECT_EQ(panel->MsgLabel()->font().pixelSize(), window.Text_Status()->font().pixelSize());
    EXPECT_EQ(panel->MsgLabel()->font().pointSize(), window.Text_Status()->font().pointSize());
    const QImage drawn = panel->grab().toImage();
    // At least 20 pixels of the close button area must be near the status text colour.
    EXPECT_GE(pixelsNear(drawn, panel->MsgCloseBtn()->geometry(), skinText), 20) << "the close mark is drawn clearly";
    EXPECT_GE(panel->MsgCloseBtn()->width(), 20);

    QTest::mouseClick(panel->MsgCloseBtn(), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(TFMainTest, NewsPageThatFailsHidesThePanelAndTheCycleStillStarts) {
    TFMain::Timings timings;
    timings.mainTimer = 0;
    // Port 1 on the local host refuses the connection, so the page load fails, while NewsURL keeps
    // the configured address.
    TFMain& window = makeWindows(configText({}, {}, QStringLiteral("http://127.0.0.1:1/news.html")), timings);
    EXPECT_TRUE(window.WebPanel()->isVisibleTo(&window)) << "the skin shows the panel";
    window.show();
    EXPECT_FALSE(window.WebBrowser1()->isVisibleTo(window.WebPanel())) << "hidden while the page loads";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.cycleEnded(); }, 30000));
    EXPECT_FALSE(window.WebPanel()->isVisibleTo(&window));
    EXPECT_EQ(window.NewsURL(), QStringLiteral("http://127.0.0.1:1/news.html"));
}

// A news server that accepts the connection and never answers holds the update cycle only
// for the news wait.
TEST_F(TFMainTest, SilentNewsServerHoldsTheCycleOnlyForTheNewsWait) {
    QTcpServer silent;
    // Port 0 lets the system pick a free port; the server accepts connections but never replies.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    TFMain::Timings timings;
    timings.mainTimer = 0;
    // The update cycle waits at most 300 ms for the news page before it goes on to report that no
    // update server answers.
    timings.newsWait = 300;
    const QString news = QStringLiteral("http://127.0.0.1:%1/news.html").arg(silent.serverPort());
    TFMain& window = makeWindows(configText({}, {}, news), timings);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.cycleEnded(); }, 20000));
    EXPECT_TRUE(silent.hasPendingConnections()) << "the page was asked for";
    EXPECT_EQ(window.Text_Status()->text(), QStringLiteral("No update server EN"));
}

TEST_F(TFMainTest, NewsPanelKeepsOnlyTheNewsAddress) {
    TextNewsBrowser browser;
    QList<QUrl> opened;
    browser.setExternalOpener([&](const QUrl& url) { opened << url; });
    browser.setNewsUrl(QStringLiteral("http://news.example/Kaldoria/index.html"));
    // The news address is accepted even with its host and path in different letter case; only
    // other addresses are handed to the external opener, and BeforeNavigate returns false for
    // them.
    EXPECT_TRUE(browser.BeforeNavigate(QUrl(QStringLiteral("http://news.example/Kaldoria/index.html"))));
    EXPECT_TRUE(browser.BeforeNavigate(QUrl(QStringLiteral("HTTP://NEWS.EXAMPLE/kaldoria/INDEX.HTML"))));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(browser.BeforeNavigate(QUrl(QStringLiteral("http://news.example/Kaldoria/shop.html"))));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("http://news.example/Kaldoria/shop.html"))}));
}

TEST_F(TFMainTest, LanguageFolderBoxFollowsTheSavedChoiceAndNeverKeepsTheFocus) {
    writeClient(QStringLiteral("updater/Kaldoria.ini"), "LangFolder = Deutsch\r\n");
    // Entries are "name;folder" pairs separated by '|'; the saved LangFolder "Deutsch" selects the
    // second of the two.
    TFMain& window =
        makeWindows(configText(QStringLiteral("[config]\nlanguage_folder=English;system|Deutsch;system_de")));
    controls::TElComboBox* box = window.Box_LangFolder();
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentText(), QStringLiteral("Deutsch"));
    EXPECT_TRUE(box->isEnabled());

    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    box->setCurrentIndex(0);
    Q_EMIT box->activated(0);
    // Picking an entry updates the workflow settings, and the focus then moves to the hidden
    // button.
    EXPECT_EQ(window.workflow().settings().langFolder, QStringLiteral("English"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.HiddenButton()->hasFocus(); }));

    // Without language_folder entries the box holds only "default" and is disabled.
    TFMain& plain = makeWindows(configText());
    EXPECT_EQ(plain.Box_LangFolder()->count(), 1);
    EXPECT_EQ(plain.Box_LangFolder()->currentText(), QStringLiteral("default"));
    EXPECT_FALSE(plain.Box_LangFolder()->isEnabled());
}

TEST_F(TFMainTest, MinimiseWithoutATrayAndComeBackFromIt) {
    TFMain& window = makeWindows(configText());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Without a tray, minimising must still leave a way back, which the tray click handler gives
    // here.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the offscreen platform has no tray";
    QTest::mouseClick(window.Button_Minimize(), Qt::LeftButton);
    EXPECT_TRUE(window.isMinimized());
    window.RxTrayIcon1Click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
}

// The settings window opened by the click blocks the main window, so the button never sees
// the pointer leave; it must not keep its hover image once the window has closed.
TEST_F(TFMainTest, SettingsButtonDropsItsHoverImageWhenTheSettingsWindowCloses) {
    TFMain& window = makeWindows(configText());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    controls::TImageButton* button = window.Button_Config();
    // The test needs different normal and hover images, or the check at the end would pass in any
    // case.
    ASSERT_NE(button->bitmapOver(), button->bitmap()) << "the skin has a hover image";
    QEnterEvent enter(QPointF(5, 5), button->mapTo(&window, QPointF(5, 5)), button->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(button, &enter);
    ASSERT_EQ(button->currentImage(), button->bitmapOver());

    bool shown = false;
    // Queued before the click, this runs inside the settings window's modal loop, records that the
    // window is shown and closes it with OK.
    QTimer::singleShot(0, m_settings, [&] {
        shown = m_settings->isVisible();
        QTest::mouseClick(m_settings->Button_Ok(), Qt::LeftButton);
    });
    // The click returns only after the settings window has closed, so the button's image can be
    // checked right after.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(shown);
    EXPECT_EQ(button->currentImage(), button->bitmap());
}

TEST_F(TFMainTest, SettingsWindowChoicesAreTakenOverWhenItCloses) {
    // Nothing listens on port 1, so picking the proxy "Silent" leads to the failure reported
    // below.
    TFMain& window = makeWindows(configText(QStringLiteral("[gameproxys]\nuseproxy=true\nport=1\n"
                                                           "proxy=Silent|127.0.0.1|silent.ini\n")));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    bool shown = false;
    QTimer::singleShot(0, m_settings, [&] {
        shown = m_settings->isVisible();
        m_settings->Box_Language()->setCurrentIndex(1);
        Q_EMIT m_settings->Box_Language()->activated(1);
        m_settings->Check_Autoclose()->setChecked(true);
        // Index 1 of the proxy box is the configured proxy and index 2 of the check box is "Light:
        // Previous List"; index 0 of the proxy box is the automatic choice.
        m_settings->Box_Proxy()->setCurrentIndex(1);
        m_settings->Box_DriveType()->setCurrentIndex(1);
        m_settings->Box_CheckType()->setCurrentIndex(2);
        QTest::mouseClick(m_settings->Button_Ok(), Qt::LeftButton);
    });
    window.Button_ConfigClick();
    EXPECT_TRUE(shown);
    const update::UserSettings& s = window.workflow().settings();
    EXPECT_TRUE(s.autoClose);
    EXPECT_EQ(s.selProxy, QStringLiteral("Silent"));
    EXPECT_EQ(window.workflow().proxyIdx(), 1);
    EXPECT_EQ(s.driveType, QStringLiteral("SSD"));
    EXPECT_EQ(s.checkMode, QStringLiteral("Light: Previous List"));
    // The language picked in the settings window is applied and kept after OK, together with the
    // relabelled status line.
    EXPECT_EQ(window.LangConst(), 1031);
    EXPECT_EQ(window.Text_LangBoxDescription()->text(), QStringLiteral("Client language DE"));
    // The chosen proxy was probed at once and did not answer.
    EXPECT_EQ(window.Text_Status()->text(), QStringLiteral("Proxy silent DE"));
    EXPECT_EQ(window.MsgPanel()->MsgLabel()->text(), QStringLiteral("Proxy silent DE"));

    // Closing writes the settings, so the picked language and AutoClose appear in the saved lines.
    window.close();
    EXPECT_TRUE(settingsLines().contains(QStringLiteral("Language = Deutsch")));
    EXPECT_TRUE(settingsLines().contains(QStringLiteral("AutoClose = True")));
}

TEST_F(TFMainTest, PickingALanguageRelabelsTheMainWindowBeforeTheSettingsClose) {
    // Only German has a news page and a news placeholder: their lines follow the German
    // section, the last one.
    TFMain& window =
        makeWindows(configText() + QStringLiteral("0=http://127.0.0.1:1/de.html\n35=Neuigkeiten folgen\n"));
    // The status and total lines are set in English first, so the values read while the settings
    // window is open show the switch carried them over.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.setStatusText(QStringLiteral("Client is up to date EN"));
    window.setTotalText(QStringLiteral("Total:  EN42%"));
    // English has no news page here, and its placeholder reads "News".
    EXPECT_EQ(window.NewsURL(), QString());
    EXPECT_EQ(window.NewsPlaceholder()->text(), QStringLiteral("News"));
    QStringList whileOpen;
    QTimer::singleShot(0, m_settings, [&] {
        m_settings->Box_Language()->setCurrentIndex(1);
        Q_EMIT m_settings->Box_Language()->activated(1);
        // Read inside the settings window's loop, before OK, to prove the main window is
        // relabelled as soon as the language is picked.
        whileOpen = {window.Text_Status()->text(),
                     window.Text_StatusTotal()->text(),
                     window.Text_LangBoxDescription()->text(),
                     window.Button_StartGame()->toolTip(),
                     window.NewsURL(),
                     window.NewsPlaceholder()->text()};
        QTest::mouseClick(m_settings->Button_Ok(), Qt::LeftButton);
    });
    window.Button_ConfigClick();
    EXPECT_EQ(whileOpen,
              (QStringList{QStringLiteral("Client is up to date DE"), QStringLiteral("Total:  DE42%"),
                           QStringLiteral("Client language DE"), QStringLiteral("Start the game DE"),
                           QStringLiteral("http://127.0.0.1:1/de.html"), QStringLiteral("Neuigkeiten folgen")}));
    EXPECT_EQ(window.LangConst(), 1031);
}

// A game server picked in the settings window is probed at once while both windows keep
// running; that it does not answer is told in the settings window, in front, not behind it.
TEST_F(TFMainTest, PickedProxyIsProbedAtOnceAndItsSilenceToldInTheSettingsWindow) {
    testsupport::HangingListener silent;
    ASSERT_NE(silent.port(), 0);
    TFMain& window = makeWindows(configText(QStringLiteral("[gameproxys]\nuseproxy=true\nport=%1\n"
                                                           "proxy=Silent|127.0.0.1|silent.ini\n")
                                                .arg(silent.port())));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QString statusWhileOpen;
    QString noticeWhileOpen;
    bool noticeShown = false;
    // Starts as true, so the check fails unless the queued code runs and finds no message in the
    // main window.
    bool mainMessageShown = true;
    bool settingsOpen = false;
    int ticksDuringProbe = 0;
    QTimer::singleShot(0, m_settings, [&] {
        QTimer tick;
        // Ticks can only be counted if the event loop keeps running while the proxy probe inside
        // the activated signal is in progress.
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticksDuringProbe; });
        tick.start(50);
        m_settings->Box_Proxy()->setCurrentIndex(1);
        Q_EMIT m_settings->Box_Proxy()->activated(1);
        tick.stop();
        statusWhileOpen = window.Text_Status()->text();
        noticeWhileOpen = m_settings->Text_Notice()->text();
        noticeShown = m_settings->Text_Notice()->isVisibleTo(m_settings);
        // A message that is still opening counts as shown as well.
        mainMessageShown = window.MsgPanel()->isVisible() || window.MsgPanel()->isOpening();
        settingsOpen = m_settings->isVisible();
        QTest::mouseClick(m_settings->Button_Ok(), Qt::LeftButton);
    });
    window.Button_ConfigClick();
    EXPECT_TRUE(settingsOpen);
    EXPECT_EQ(statusWhileOpen, QStringLiteral("Proxy silent EN"));
    EXPECT_TRUE(noticeShown);
    EXPECT_EQ(noticeWhileOpen, QStringLiteral("\u26A0 Proxy silent EN"));
    EXPECT_FALSE(mainMessageShown) << "nothing opens behind the settings window";
    // The selection is kept after OK, together with its proxy index.
    EXPECT_GT(ticksDuringProbe, 0) << "the windows kept running while the proxy was probed";
    EXPECT_EQ(window.workflow().settings().selProxy, QStringLiteral("Silent"));
    EXPECT_EQ(window.workflow().proxyIdx(), 1);
}

// The window takes the keyboard: Tab moves among its buttons, the box and an open message's
// buttons (never to the invisible button), Escape closes a message, Enter starts the game when
// it can be started (here there is none to start, which it says).
TEST_F(TFMainTest, TabEnterAndEscapeWorkTheMainWindow) {
    // Opens an error message first so its action button is in the Tab chain.
    TFMain& window = makeWindows(configText(), fastTimings());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.MsgPanel()->showError(QStringLiteral("a message"), QStringLiteral("Retry"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.MsgPanel()->isOpen(); }));
    QSet<QWidget*> reached;
    // Twelve Tab presses are enough to go round every control; each one is sent to the current
    // focus widget, or to the window if nothing has focus yet.
    for (int i = 0; i < 12; ++i) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        reached << QApplication::focusWidget();
    }
    EXPECT_FALSE(reached.contains(window.HiddenButton()));
    for (QWidget* control : std::initializer_list<QWidget*>{window.Button_Config(), window.Button_Minimize(),
                                                            window.Button_Close(), window.MsgPanel()->actionButton()})
        EXPECT_TRUE(reached.contains(control)) << control->metaObject()->className();

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.MsgPanel()->isVisible());

    // Enter starts the game only when the start button is enabled; with no game file present it
    // shows a message and does not request termination.
    window.setStartButtonEnabled(true);
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.MsgPanel()->isVisible(); }));
    EXPECT_EQ(window.MsgPanel()->MsgLabel()->text(),
              QStringLiteral("There is no game to start: system/kd.exe is missing."));
    EXPECT_FALSE(platform::TerminateRequest::isRequested());
}

// The settings window opens with the keyboard on its first choice, and Escape closes it
// without its choices: a language picked in it is taken back in both windows.
TEST_F(TFMainTest, EscapeCancelsTheSettingsAndTakesThePickedLanguageBack) {
    // Checks that Escape rejects the dialog: the language picked in it, already applied to the
    // main window's labels while it was open, is undone, and the AutoClose change is dropped.
    TFMain& window = makeWindows(configText());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const bool autoCloseBefore = window.workflow().settings().autoClose;
    bool focusShown = false;
    QString labelWhileOpen;
    QTimer::singleShot(0, m_settings, [&] {
        focusShown = m_settings->focusWidget() == m_settings->Box_Language();
        m_settings->Box_Language()->setCurrentIndex(1);
        Q_EMIT m_settings->Box_Language()->activated(1);
        m_settings->Check_Autoclose()->setChecked(!autoCloseBefore);
        labelWhileOpen = window.Text_LangBoxDescription()->text();
        QTest::keyClick(m_settings, Qt::Key_Escape);
    });
    window.Button_ConfigClick();
    EXPECT_TRUE(focusShown);
    EXPECT_EQ(labelWhileOpen, QStringLiteral("Client language DE"));
    EXPECT_EQ(m_settings->result(), QDialog::Rejected);
    EXPECT_EQ(window.LangConst(), 1033);
    EXPECT_EQ(window.Text_LangBoxDescription()->text(), QStringLiteral("Client language EN"));
    EXPECT_EQ(window.Button_StartGame()->toolTip(), QStringLiteral("Start the game EN"));
    EXPECT_EQ(window.workflow().settings().autoClose, autoCloseBefore);
}

// A language switch carries the status, the total line and an open message, failure texts
// from the launcher's English defaults included, into the new language and back; back in a
// language that leaves its own texts out, the settings window shows the English defaults.
TEST_F(TFMainTest, LanguageSwitchCarriesFailureLinesAndTheOpenMessageBothWays) {
    // The appended lines give German only these three texts; the rest falls back to the English
    // defaults, and the checks below follow that.
    TFMain& window = makeWindows(configText() + QStringLiteral("26=%1 Dateien fehlen.\n29=Automatisch\n36=Nochmal\n"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.setStatusText(QStringLiteral("3 files could not be updated."));
    window.setTotalText(QStringLiteral("Total:  EN3 files could not be updated."));
    window.MsgPanel()->showError(QStringLiteral("3 files could not be updated.\n\\data\\a.dat"),
                                 QStringLiteral("Retry"));
    // Queues the choice and OK, then opens the settings window; it returns once the window has
    // closed with the choice applied.
    const auto pick = [&](int index) {
        QTimer::singleShot(0, m_settings, [&, index] {
            m_settings->Box_Language()->setCurrentIndex(index);
            Q_EMIT m_settings->Box_Language()->activated(index);
            QTest::mouseClick(m_settings->Button_Ok(), Qt::LeftButton);
        });
        window.Button_ConfigClick();
    };
    pick(1);
    EXPECT_EQ(window.Text_Status()->text(), QStringLiteral("3 Dateien fehlen."));
    EXPECT_EQ(window.Text_StatusTotal()->text(), QStringLiteral("Total:  DE3 Dateien fehlen."));
    EXPECT_EQ(window.MsgPanel()->MsgLabel()->text(), QStringLiteral("3 Dateien fehlen.\n\\data\\a.dat"));
    EXPECT_EQ(window.MsgPanel()->actionButton()->text(), QStringLiteral("Nochmal"));
    EXPECT_EQ(m_settings->Box_Proxy()->itemText(0), QStringLiteral("Automatisch"));

    // Going back to English restores every line exactly, including the path line after the message
    // and the button text "Retry".
    pick(0);
    EXPECT_EQ(window.Text_Status()->text(), QStringLiteral("3 files could not be updated."));
    EXPECT_EQ(window.Text_StatusTotal()->text(), QStringLiteral("Total:  EN3 files could not be updated."));
    EXPECT_EQ(window.MsgPanel()->MsgLabel()->text(), QStringLiteral("3 files could not be updated.\n\\data\\a.dat"));
    EXPECT_EQ(window.MsgPanel()->actionButton()->text(), QStringLiteral("Retry"));
    EXPECT_EQ(m_settings->Box_Proxy()->itemText(0), QStringLiteral("Auto"));
}

// The total line carries the bytes of the file in download and their rate, as the terminal
// shows them, until the download ends.
TEST_F(TFMainTest, TotalLineShowsTheBytesAndRateOfTheDownload) {
    TFMain& window = makeWindows(configText());
    window.setTotalText(QStringLiteral("Total:  EN10%"));
    // 1 MiB of 4 MiB gives "1.0 MiB / 4.0 MiB" added to the total line, with a rate of "0 B/s"
    // while no time has passed.
    window.setFileProgress(1024 * 1024, 4 * 1024 * 1024);
    EXPECT_EQ(window.Text_StatusTotal()->text(), QStringLiteral("Total:  EN10%   1.0 MiB / 4.0 MiB  0 B/s"));
    // A step progress of (0, 0) ends the download, and the total line goes back to its plain text.
    window.setStepProgress(0, 0);
    EXPECT_EQ(window.Text_StatusTotal()->text(), QStringLiteral("Total:  EN10%"));
}

// The tray shows a clear icon of its own, not the whole window shrunk.
TEST_F(TFMainTest, TrayIconIsNotTheWindowShrunk) {
    TFMain& window = makeWindows(configText());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The icon is drawn at 64x64 in ARGB so it can be compared with the scaled background and its
    // alpha values read.
    const QImage icon = window.TrayIcon()->icon().pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(icon.isNull());
    const QImage shrunk = m_skin->MainWindow.BackGroundImage.image.scaled(64, 64, Qt::KeepAspectRatio)
                              .convertToFormat(QImage::Format_ARGB32);
    EXPECT_NE(icon, shrunk);
    // A transparent corner and an opaque centre show a round icon, not the scaled rectangular
    // background.
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "a disc, not a picture";
    EXPECT_EQ(qAlpha(icon.pixel(32, 32)), 255);
}

} // namespace kaldoria::mainwindow
