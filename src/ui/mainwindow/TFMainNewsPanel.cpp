// TFMain's news panel: the first page load that lets the update cycle start, the panel's
// reactions to page loads, and the page of the current language.
#include "ui/mainwindow/TFMain.h"

#include "skin/TkucMainWindow.h"
#include "startup/InterfaceTexts.h"
#include "ui/skinapply/ElementApply.h"

namespace kaldoria::mainwindow {

namespace {

// The browser sits higher and larger than its panel, which shows only its inner part.
constexpr QPoint kBrowserOffset{0, -19};
constexpr int kBrowserGrowth = 32;

} // namespace

void TFMain::loadFirstNewsPage() {
    m_newsUrl = startup::interfaceText(startup::TextEntry::NewsPage);
    m_webBrowser->setNewsUrl(m_newsUrl);
    m_webBrowser->hide();
    if (m_newsUrl.isEmpty()) {
        m_mainTimer.start();
        return;
    }
    // A news server that does not answer holds the update only for a while.
    m_waitingForFirstPage = true;
    m_newsWait.start();
    m_webBrowser->navigate(m_newsUrl);
}

void TFMain::firstPageLoaded() {
    if (!m_waitingForFirstPage)
        return;
    m_waitingForFirstPage = false;
    m_newsWait.stop();
    m_mainTimer.start();
}

void TFMain::WebBrowser1NavigateComplete2() {
    m_webBrowser->show();
    m_webPanel->show();
    skin::SaveToForm(m_skin.WebPanel, *m_webPanel);
    placeBrowser();
    repaint();
}

void TFMain::WebBrowser1NavigateError() {
    m_webBrowser->show();
    m_webPanel->hide();
    repaint();
}

void TFMain::showNewsOfLanguage() {
    // From now on page loads no longer move or hide the news panel; the link check stays,
    // so the panel keeps showing only the news page.
    disconnect(m_webBrowser, &NewsBrowser::navigateComplete, this, &TFMain::WebBrowser1NavigateComplete2);
    disconnect(m_webBrowser, &NewsBrowser::navigateError, this, &TFMain::WebBrowser1NavigateError);
    if (m_newsUrl != startup::interfaceText(startup::TextEntry::NewsPage)) {
        m_newsUrl = startup::interfaceText(startup::TextEntry::NewsPage);
        m_webBrowser->setNewsUrl(m_newsUrl);
        if (!m_newsUrl.isEmpty())
            m_webBrowser->navigate(m_newsUrl);
    }
}

void TFMain::placeBrowser() {
    m_newsPlaceholder->setGeometry(m_webPanel->rect());
    m_webBrowser->setGeometry(QRect(kBrowserOffset, m_webPanel->size() + QSize(kBrowserGrowth, kBrowserGrowth)));
}

} // namespace kaldoria::mainwindow
