#include "PageEngine.h"

#include "BrowserAddress.h"
#include "BrowserError.h"
#include "BrowserProfile.h"
#include "BrowserRequest.h"
#include "Navigation.h"
#include "PageDocument.h"
#include "ProfileCookieJar.h"
#include "VerificationCheck.h"

namespace {

// The status text that ends every navigation.
const QString DoneText = QStringLiteral("完成");

QUrl homePageOf(const QUrl &url)
{
    return url
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                  QUrl::RemoveUserInfo)
        .resolved(QUrl(QStringLiteral("/")));
}

} // namespace

PageEngine::PageEngine(const BrowserSettings &settings, QObject *parent, BrowserProfile *profile)
    : QObject(parent), m_settings(settings),
      m_profile(profile ? profile : new BrowserProfile(settings.profileDirectory, this))
{
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        ++m_refreshes;
        // The page asked for it, not the person: no user activation, the page as referrer.
        load({m_document ? m_document->url() : QUrl(), false, {m_refreshUrl}}, false);
    });
}

PageEngine::~PageEngine()
{
    dropNavigation();
}

void PageEngine::navigate(const QString &address)
{
    m_refreshes = 0;
    load({{}, true, {urlFromAddress(address)}}, true);
}

void PageEngine::stop()
{
    m_refreshTimer.stop();
    if (!m_navigation)
        return;
    Navigation *navigation = m_navigation;
    dropNavigation();
    keepOutcome(*navigation);
    m_profile->save(); // cookies that came before the stop
}

const PageDocument &PageEngine::document() const
{
    if (!m_document)
        throw BrowserError(m_navigation ? "the page is still loading" : "no page has been loaded");
    return *m_document;
}

void PageEngine::load(const NavigationRequest &request, bool mayVisitFirst)
{
    m_refreshTimer.stop();
    dropNavigation();
    m_document.reset();
    m_failure = {};
    const QUrl &url = request.urls.constFirst();
    auto *navigation = new Navigation(m_profile->cookieJar(), m_settings, request, this);
    m_navigation = navigation;
    const QUrl homePage = homePageOf(url);
    if (mayVisitFirst && m_settings.firstVisit && addressKind(url) == AddressKind::Web &&
        url != homePage && m_profile->wantsFirstVisit(url))
        navigation->visitFirst(homePage);
    connect(navigation, &Navigation::visited, this, [this](const QUrl &home, bool answered) {
        // Remembered only when the site answered, so that a dropped connection is tried again.
        if (answered)
            m_profile->recordVisit(home);
    });
    connect(navigation, &Navigation::statusText, this, [this, navigation](const QString &text) {
        if (navigation == m_navigation)
            emit statusTextChanged(text);
    });
    connect(navigation, &Navigation::finished, this,
            [this, navigation] { navigationFinished(navigation); });
    QMetaObject::invokeMethod(navigation, &Navigation::start, Qt::QueuedConnection);
}

void PageEngine::dropNavigation()
{
    if (!m_navigation)
        return;
    // Deleted later: the stop may come from a slot that this navigation's signal is running.
    m_navigation->disconnect(this);
    m_navigation->cancel();
    m_navigation->deleteLater();
    m_navigation = nullptr;
}

void PageEngine::navigationFinished(Navigation *navigation)
{
    if (navigation != m_navigation)
        return;
    m_navigation = nullptr;
    navigation->deleteLater();
    keepOutcome(*navigation);
    if (!m_failure.failed()) {
        const RenderedPage &page = navigation->page();
        const QUrl refreshUrl = refreshTarget(page, navigation->url());
        const LoadFailure verification = verificationByPage(page, navigation->url(), refreshUrl);
        if (verification.failed()) {
            m_failure = verification;
            RenderedPage nothing;
            nothing.hasBody = true; // like any failed load: an empty document
            m_document = std::make_unique<PageDocument>(navigation->url(), nothing);
        } else if (!refreshUrl.isEmpty()) {
            m_refreshUrl = refreshUrl;
            m_refreshTimer.start(page.refreshDelaySeconds * 1000);
        }
    }
    m_profile->save();
    // Last: a receiver may navigate again from here, which also cancels the refresh just set.
    emit statusTextChanged(DoneText);
}

bool PageEngine::isLastPageDone(const QString &statusText) const
{
    return statusText == DoneText && !isRefreshPending();
}

void PageEngine::keepOutcome(const Navigation &navigation)
{
    m_failure = navigation.failure();
    m_document = std::make_unique<PageDocument>(navigation.url(), navigation.page());
}

QUrl PageEngine::refreshTarget(const RenderedPage &page, const QUrl &pageUrl) const
{
    if (!page.hasRefresh || page.refreshDelaySeconds > m_settings.maxRefreshDelaySeconds ||
        m_refreshes >= m_settings.maxRefreshes)
        return {};
    // The base is resolved against the page first: a relative one such as "../" only means
    // something there.
    const QUrl base = pageUrl.resolved(QUrl(page.baseHref.trimmed(), QUrl::TolerantMode));
    return page.refreshUrl.isEmpty()
               ? pageUrl
               : base.resolved(QUrl(page.refreshUrl.trimmed(), QUrl::TolerantMode));
}
