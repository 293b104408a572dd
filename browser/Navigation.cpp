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

Navigation::Navigation(QNetworkCookieJar *cookies, const BrowserSettings &settings, const QUrl &url,
                       QObject *parent)
    : QObject(parent), m_fetch(new PageFetch(cookies, settings, this)),
      m_maxBodyBytes(settings.maxBodyBytes), m_url(url)
{
    connect(m_fetch, &PageFetch::requesting, this, [this](const QUrl &address) {
        emit statusText(QStringLiteral("正在打开网页 %1...").arg(address.toDisplayString()));
    });
    connect(m_fetch, &PageFetch::finished, this, &Navigation::fetched);
}

Navigation::~Navigation()
{
    cancel();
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
        m_fetch->start(m_url);
        return;
    }
}

void Navigation::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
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
