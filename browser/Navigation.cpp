/*
 * Takes one address to a finished page: an optional visit to a home page for its cookies, the
 * fetch, unpacking on a worker thread if the body is compressed, then rendering in a separate
 * process. Each stage starts from the signal or callback of the one before. The result or the
 * failure gathers in m_load, and finished tells the owner to read it. A cancel stops whichever
 * stage is running and emits nothing itself.
 */
#include "Navigation.h"

#include "BrowserAddress.h"
#include "PageFetch.h"
#include "RendererPool.h"
#include "RendererProcess.h"

#include <QtConcurrent/QtConcurrentRun>

Navigation::Navigation(RendererPool *renderers, QNetworkCookieJar *cookies,
                       const BrowserSettings &settings, NavigationRequest navigation,
                       QObject *parent)
    : QObject(parent), m_renderers(renderers), m_settings(settings),
      m_fetch(new PageFetch(cookies, settings, this)),
      m_visit(new PageFetch(cookies, settings, this)), m_navigation(std::move(navigation))
{
    // The list of addresses must not be empty, as its first entry is taken unchecked.
    m_load.url = m_navigation.urls.constFirst();
    connect(m_visit, &PageFetch::finished, this, [this] {
        const LoadFailure &failure = m_visit->failure();
        // A home page that replies with an error status or a verification page has still answered.
        const bool answered = !failure.failed() || failure.kind == LoadFailure::Kind::HttpStatus ||
                              failure.kind == LoadFailure::Kind::Verification;
        m_visit->takeBody(); // only its cookies were wanted
        emit visited(m_homePage, answered);
        // A slot connected to visited may have cancelled this navigation. Otherwise the fetch goes
        // ahead, even if the visit failed.
        if (m_cancelled)
            return;
        // Then the address, as if typed into the home page's search box.
        m_navigation.initiator = m_homePage;
        fetch();
    });
    connect(m_fetch, &PageFetch::requesting, this, [this](const QUrl &address) {
        emit statusText(QStringLiteral("正在打开网页 %1...").arg(address.toDisplayString()));
    });
    connect(m_fetch, &PageFetch::finished, this, &Navigation::fetched);
}

Navigation::~Navigation()
{
    cancel();
}

void Navigation::visitFirst(const QUrl &homePage)
{
    // Has to be set before start, which picks between the visit and the direct fetch by it.
    m_homePage = homePage;
}

void Navigation::fetch()
{
    m_fetch->start(m_navigation);
}

void Navigation::start()
{
    if (m_cancelled)
        return;
    const QUrl &url = m_load.url;
    switch (addressKind(url)) {
    case AddressKind::Blank:
        // Blank, invalid and refused addresses emit finished from within start, so listeners must
        // be connected before the call.
        emit finished();
        return;
    case AddressKind::Invalid:
        fail({LoadFailure::Kind::InvalidAddress,
              QStringLiteral("invalid address: %1").arg(url.toDisplayString())});
        return;
    case AddressKind::Refused:
        fail({LoadFailure::Kind::SchemeRefused,
              QStringLiteral("scheme %1 refused: %2").arg(url.scheme(), url.toDisplayString())});
        return;
    case AddressKind::Web:
        // Taken before the request goes out, so that it is at hand when the body arrives. It may
        // be null, which renderBody handles.
        m_renderer = m_renderers->takeIfFree(m_settings.rendererProgram);
        if (m_homePage.isEmpty())
            fetch();
        else
            m_visit->start({{}, true, {m_homePage}});
        return;
    }
}

void Navigation::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_visit->cancel();
    m_fetch->cancel();
    // A request still waiting in the pool holds a callback that captures this object, and the
    // destructor relies on this call too.
    m_renderers->cancelRequests(this);
    if (m_unpack) {
        // An unpacking already running cannot be stopped. Without the disconnect its result would
        // still reach unpacked.
        m_unpack->disconnect(this);
        m_unpack->cancel(); // an unpacking not started yet never runs
    }
    releaseRenderer();
    // Only the address survives; a title and text already loaded are dropped as well.
    m_load = {m_load.url,
              {},
              {},
              {LoadFailure::Kind::Stopped,
               QStringLiteral("stopped: %1").arg(m_load.url.toDisplayString())}};
    m_refresh.reset();
}

qint64 Navigation::renderingProcessId() const
{
    return m_renderer ? m_renderer->renderingProcessId() : 0;
}

void Navigation::fetched()
{
    // From here on, messages and relative refresh addresses use the address the fetch reports, not
    // the one first asked for.
    m_load.url = m_fetch->url();
    if (m_fetch->failure().failed()) {
        fail(m_fetch->failure());
        return;
    }
    if (m_fetch->coding() == BodyDecoder::Coding::Identity) {
        renderBody(m_fetch->takeBody(), m_fetch->charset());
        return;
    }
    m_unpack = new QFutureWatcher<UnpackedBody>(this);
    // Connected before setFuture, so that a very short unpacking cannot finish unnoticed.
    connect(m_unpack, &QFutureWatcherBase::finished, this, &Navigation::unpacked);
    m_unpack->setFuture(QtConcurrent::run(&unpackBody, m_fetch->takeBody(), m_fetch->coding(),
                                          m_settings.maxBodyBytes));
}

void Navigation::unpacked()
{
    UnpackedBody unpacked = m_unpack->result();
    switch (unpacked.status) {
    case BodyDecoder::Status::Ok:
        renderBody({std::move(unpacked.body)}, m_fetch->charset());
        return;
    case BodyDecoder::Status::TooLarge:
        fail({LoadFailure::Kind::TooLarge, QStringLiteral("page larger than %1 bytes unpacked: %2")
                                               .arg(m_settings.maxBodyBytes)
                                               .arg(m_load.url.toDisplayString())});
        return;
    case BodyDecoder::Status::Corrupt:
        fail({LoadFailure::Kind::ContentDecoding,
              QStringLiteral("corrupt compressed page: %1").arg(m_load.url.toDisplayString())});
        return;
    }
}

void Navigation::renderBody(const QList<QByteArray> &body, const QByteArray &charset)
{
    if (m_renderer && m_renderer->isIdle()) {
        renderOn(m_renderer, body, charset);
        return;
    }
    // None was free when the request went out, or the one taken then has ended since: the
    // page waits for a fresh one.
    releaseRenderer();
    // The callback may run after this function has returned, so it keeps its own copies of the
    // body and the charset.
    m_renderers->request(
        m_settings.rendererProgram, this,
        [this, body, charset](RendererProcess *renderer) { renderOn(renderer, body, charset); });
}

void Navigation::renderOn(RendererProcess *renderer, const QList<QByteArray> &body,
                          const QByteArray &charset)
{
    m_renderer = renderer;
    // Connected before render is called, so no outcome can be missed.
    connect(m_renderer, &RendererProcess::rendered, this, &Navigation::rendered);
    m_renderer->render(charset, body, m_settings.renderTimeoutMs);
}

void Navigation::rendered(const RenderOutcome &outcome)
{
    if (outcome.failure.failed()) {
        fail({outcome.failure.kind,
              outcome.failure.message + QStringLiteral(": ") + m_load.url.toDisplayString()});
        return;
    }
    releaseRenderer();
    const RenderedPage &page = outcome.page;
    m_load.title = page.title;
    m_load.text = page.bodyText;
    if (page.hasRefresh) {
        // The base is resolved against the page first: a relative one such as "../" only
        // means something there.
        const QUrl base = m_load.url.resolved(QUrl(page.baseHref.trimmed(), QUrl::TolerantMode));
        // For a page at /a/b/c.html with base "../", the base becomes /a/, and a refresh to
        // "x.html" leads to /a/x.html. A refresh without an address reloads the page itself.
        m_refresh =
            PageRefresh{page.refreshDelaySeconds,
                        page.refreshUrl.isEmpty()
                            ? m_load.url
                            : base.resolved(QUrl(page.refreshUrl.trimmed(), QUrl::TolerantMode))};
    }
    emit finished();
}

// A renderer that is not rendering goes back to the pool; one that is, is killed.
void Navigation::releaseRenderer()
{
    if (!m_renderer)
        return;
    // The renderer may serve another navigation next, whose outcome must not arrive here.
    m_renderer->disconnect(this);
    m_renderers->giveBack(m_renderer);
    m_renderer = nullptr;
}

void Navigation::fail(LoadFailure failure)
{
    // The failure is passed by value, so it does not depend on the renderer given back here. The
    // renderer is returned before finished is emitted, so a listener that starts another load can
    // find it in the pool.
    releaseRenderer();
    m_load = {m_load.url, {}, {}, std::move(failure)};
    emit finished();
}
