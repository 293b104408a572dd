#include "Navigation.h"

#include "BrowserAddress.h"
#include "PageFetch.h"

#include <QtConcurrent/QtConcurrentRun>

namespace {

// What about:blank and a failed load leave: a document with an empty body.
RenderedPage emptyPage()
{
    RenderedPage page;
    page.hasBody = true;
    return page;
}

} // namespace

Navigation::Navigation(QNetworkCookieJar *cookies, const BrowserSettings &settings,
                       NavigationRequest navigation, QObject *parent)
    : QObject(parent), m_fetch(new PageFetch(cookies, settings, this)),
      m_visit(new PageFetch(cookies, settings, this)), m_navigation(std::move(navigation)),
      m_maxBodyBytes(settings.maxBodyBytes), m_url(m_navigation.urls.constFirst())
{
    connect(m_visit, &PageFetch::finished, this, [this] {
        const LoadFailure &failure = m_visit->failure();
        const bool answered = !failure.failed() || failure.kind == LoadFailure::Kind::HttpStatus ||
                              failure.kind == LoadFailure::Kind::Verification;
        m_visit->takeBody(); // only its cookies were wanted
        emit visited(m_homePage, answered);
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
    m_homePage = homePage;
}

void Navigation::start()
{
    if (m_cancelled)
        return;
    switch (addressKind(m_url)) {
    case AddressKind::Blank:
        m_page = emptyPage();
        emit finished();
        return;
    case AddressKind::Invalid:
        fail({LoadFailure::Kind::InvalidAddress,
              QStringLiteral("invalid address: %1").arg(m_url.toDisplayString())});
        return;
    case AddressKind::Refused:
        fail(
            {LoadFailure::Kind::SchemeRefused,
             QStringLiteral("scheme %1 refused: %2").arg(m_url.scheme(), m_url.toDisplayString())});
        return;
    case AddressKind::Web:
        if (m_homePage.isEmpty())
            fetch();
        else
            m_visit->start({{}, true, {m_homePage}});
        return;
    }
}

void Navigation::fetch()
{
    m_fetch->start(m_navigation);
}

void Navigation::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_visit->cancel();
    m_fetch->cancel();
    if (m_render) {
        m_render->disconnect(this);
        m_render->cancel(); // a render not started yet never runs
    }
    m_failure = {LoadFailure::Kind::Stopped,
                 QStringLiteral("stopped: %1").arg(m_url.toDisplayString())};
    m_page = emptyPage();
}

void Navigation::fetched()
{
    m_url = m_fetch->url();
    if (m_fetch->failure().failed()) {
        fail(m_fetch->failure());
        return;
    }
    m_render = new QFutureWatcher<RenderedBody>(this);
    connect(m_render, &QFutureWatcherBase::finished, this, &Navigation::rendered);
    m_render->setFuture(QtConcurrent::run(&renderBody, m_fetch->takeBody(), m_fetch->coding(),
                                          m_fetch->charset(), m_maxBodyBytes));
}

void Navigation::rendered()
{
    if (m_cancelled)
        return;
    const RenderedBody rendered = m_render->result();
    switch (rendered.status) {
    case BodyDecoder::Status::Ok:
        m_page = rendered.page;
        emit finished();
        return;
    case BodyDecoder::Status::TooLarge:
        fail({LoadFailure::Kind::TooLarge, QStringLiteral("page larger than %1 bytes unpacked: %2")
                                               .arg(m_maxBodyBytes)
                                               .arg(m_url.toDisplayString())});
        return;
    case BodyDecoder::Status::Corrupt:
        fail({LoadFailure::Kind::ContentDecoding,
              QStringLiteral("corrupt compressed page: %1").arg(m_url.toDisplayString())});
        return;
    }
}

void Navigation::fail(LoadFailure failure)
{
    m_failure = std::move(failure);
    m_page = emptyPage();
    emit finished();
}
