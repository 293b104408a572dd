#include "Navigation.h"

#include "BrowserAddress.h"
#include "PageFetch.h"
#include "PageRenderer.h"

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
    : QObject(parent), m_fetch(new PageFetch(cookies, settings, this)), m_url(url)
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
    m_cancelled = true;
    m_fetch->cancel();
    if (m_render) {
        m_render->disconnect(this);
        m_render->cancel(); // a render not started yet never runs
    }
}

void Navigation::fetched()
{
    m_url = m_fetch->url();
    if (m_fetch->failure().failed()) {
        fail(m_fetch->failure());
        return;
    }
    m_render = new QFutureWatcher<RenderedPage>(this);
    connect(m_render, &QFutureWatcherBase::finished, this, &Navigation::rendered);
    m_render->setFuture(QtConcurrent::run(&renderPage, m_fetch->takeBody(), m_fetch->charset()));
}

void Navigation::rendered()
{
    if (m_cancelled)
        return;
    m_page = m_render->result();
    emit finished();
}

void Navigation::fail(LoadFailure failure)
{
    m_failure = std::move(failure);
    m_page = emptyPage();
    emit finished();
}
