#include "PageFetch.h"

#include "BodyDecoder.h"
#include "BrowserAddress.h"
#include "BrowserRequest.h"
#include "ContentType.h"
#include "ProxyEnvironment.h"
#include "VerificationCheck.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QSslError>
#include <QThread>

namespace {

// Qt stops reading the socket while this much is unread, so a burst cannot pile up unseen.
constexpr qint64 ReadBufferBytes = 1024 * 1024;
// Small reads are joined up to this size, so that a server sending a byte at a time cannot
// make millions of pieces, each costing more than the byte it holds.
constexpr qsizetype PieceBytes = 64 * 1024;

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString seconds(int milliseconds)
{
    return QString::number(milliseconds / 1000.0);
}

QString shown(const QUrl &url)
{
    return url.toDisplayString();
}

// The proxy of one request. DefaultProxy leaves the choice to Qt's system configuration.
struct RequestProxy
{
    QNetworkProxy proxy{QNetworkProxy::DefaultProxy};
    QUrl address;        // the proxy with its user and password; empty when none or not known
    LoadFailure failure; // the environment names a proxy that cannot be used
};

RequestProxy proxyForRequest(const ProxyChoice &choice,
                             const QHash<QString, QString> &proxyVariables, const QUrl &url)
{
    switch (choice.kind) {
    case ProxyChoice::Kind::Direct:
        return {QNetworkProxy::NoProxy, {}, {}};
    case ProxyChoice::Kind::Address:
        return {networkProxy(choice.address), choice.address, {}};
    case ProxyChoice::Kind::System:
        break;
    }
    const EnvironmentProxy chosen = proxyFromEnvironment(proxyVariables, url);
    switch (chosen.kind) {
    case EnvironmentProxy::Kind::Unset:
        return {};
    case EnvironmentProxy::Kind::Direct:
        return {QNetworkProxy::NoProxy, {}, {}};
    case EnvironmentProxy::Kind::Address:
        return {networkProxy(chosen.address), chosen.address, {}};
    case EnvironmentProxy::Kind::Unusable:
        break;
    }
    return {{},
            {},
            {LoadFailure::Kind::ProxyUnavailable,
             QStringLiteral("proxy in %1 not usable: %2").arg(chosen.variable, chosen.problem)}};
}

// Deletes dropped network managers, away from the UI thread. A child of the application: when
// the application goes, it deletes the managers still queued and then stops.
class ManagerReaper : public QThread
{
public:
    using QThread::QThread;
    ~ManagerReaper() override
    {
        quit();
        wait();
    }
};

QThread *managerReaper()
{
    static QPointer<QThread> reaper;
    if (!reaper) {
        reaper = new ManagerReaper(QCoreApplication::instance());
        reaper->start();
    }
    return reaper;
}

// ~QNetworkAccessManager waits up to 5 s for the manager's HTTP thread to stop, and Qt 6.4's
// HTTP thread does not get round to stopping while a server keeps sending a response head: it
// reads the head a byte at a time, with no limit, for as long as bytes are there. Deleted on
// the UI thread, such a manager would freeze the window; so managers are deleted on the
// reaper's thread. The hand-over waits for the event loop, as the reply may be in the middle
// of the signal that dropped it.
void deleteOffTheUiThread(QNetworkAccessManager *network, QNetworkReply *reply)
{
    QMetaObject::invokeMethod(
        network,
        [network, reply] {
            reply->abort(); // nothing more of it is wanted
            // The shared jar stays on this thread; a dropped reply's cookies are not kept.
            network->setCookieJar(new QNetworkCookieJar(network));
            network->setParent(nullptr);
            network->moveToThread(managerReaper()); // the reply and the new jar go along
            network->deleteLater();
        },
        Qt::QueuedConnection);
}

} // namespace

PageFetch::PageFetch(QNetworkCookieJar *cookies, const BrowserSettings &settings, QObject *parent)
    : QObject(parent), m_cookies(cookies), m_settings(settings),
      m_proxyVariables(systemProxyVariables())
{
    m_stallTimer.setSingleShot(true);
    m_stallTimer.setInterval(m_settings.stallTimeoutMs);
    connect(&m_stallTimer, &QTimer::timeout, this, [this] {
        fail({LoadFailure::Kind::Timeout,
              QStringLiteral("no progress for %1 s: %2")
                  .arg(seconds(m_settings.stallTimeoutMs), shown(m_url))});
    });
    m_loadTimer.setSingleShot(true);
    m_loadTimer.setInterval(m_settings.loadTimeoutMs);
    connect(&m_loadTimer, &QTimer::timeout, this, [this] {
        fail({LoadFailure::Kind::Timeout,
              QStringLiteral("not loaded within %1 s: %2")
                  .arg(seconds(m_settings.loadTimeoutMs), shown(m_url))});
    });
}

PageFetch::~PageFetch()
{
    release();
}

void PageFetch::start(const NavigationRequest &navigation)
{
    m_navigation = navigation;
    const QUrl url = m_navigation.urls.takeLast();
    m_loadTimer.start();
    request(url);
}

void PageFetch::cancel()
{
    release();
}

void PageFetch::request(const QUrl &url)
{
    m_url = url;
    m_charset.clear();
    m_sslErrors.clear();
    m_body.clear();
    m_bodyBytes = 0;
    m_hasHeaders = false;
    m_proxyAnswered = false;
    const RequestProxy proxy = proxyForRequest(m_settings.proxy, m_proxyVariables, url);
    if (proxy.failure.failed()) {
        fail(proxy.failure);
        return;
    }
    m_proxy = proxy.address;
    m_network = new QNetworkAccessManager(this);
    if (proxy.proxy.type() != QNetworkProxy::DefaultProxy)
        m_network->setProxy(proxy.proxy);
    connect(m_network, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            &PageFetch::answerProxy);
    QObject *jarOwner = m_cookies->parent();
    m_network->setCookieJar(m_cookies);
    m_cookies->setParent(jarOwner); // shared: the manager must not delete it
    m_navigation.urls.append(url);
    m_reply = m_network->get(browserRequest(m_navigation));
    QNetworkReply *reply = m_reply;
    reply->setReadBufferSize(ReadBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply == m_reply && !m_hasHeaders)
            acceptHeaders(reply);
    });
    connect(reply, &QIODevice::readyRead, this, [this, reply] {
        if (reply == m_reply && m_hasHeaders)
            readBody(reply);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply == m_reply)
            replyFinished(reply);
    });
    // Recorded for the message only: certificate errors are never ignored.
    connect(reply, &QNetworkReply::sslErrors, this, [this, reply](const QList<QSslError> &errors) {
        if (reply != m_reply)
            return;
        QStringList texts;
        for (const QSslError &error : errors)
            texts << error.errorString();
        m_sslErrors = texts.join(QStringLiteral("; "));
    });
    m_stallTimer.start();
    emit requesting(url);
}

// False when the fetch moved on (redirect) or ended; the caller then returns at once.
bool PageFetch::acceptHeaders(QNetworkReply *reply)
{
    m_stallTimer.start();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (isRedirectStatus(status) && reply->hasRawHeader("Location")) {
        const QUrl location(QString::fromUtf8(reply->rawHeader("Location")), QUrl::TolerantMode);
        return redirect(m_url.resolved(location));
    }
    if (status == 407) {
        fail(proxyAuthenticationFailure());
        return false;
    }
    // Through a proxy, an http address's 502 and 504 are the proxy's (a tunnel's come as errors).
    if ((status == 502 || status == 504) && !m_proxy.isEmpty() && m_url.scheme() == u"http") {
        fail({LoadFailure::Kind::ProxyGateway,
              QStringLiteral("proxy could not reach the site (HTTP %1)%2: %3")
                  .arg(QString::number(status), viaProxy(), shown(m_url))});
        return false;
    }
    if (status >= 400) {
        const LoadFailure verification =
            verificationByStatus(status, m_url, m_navigation.urls.constFirst());
        if (verification.failed()) {
            fail(verification);
            return false;
        }
        const QString reason =
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        fail({LoadFailure::Kind::HttpStatus,
              QStringLiteral("HTTP %1 %2: %3").arg(status).arg(reason, shown(m_url))});
        return false;
    }
    const QByteArray encoding = reply->rawHeader("Content-Encoding");
    const auto coding = BodyDecoder::codingFor(encoding);
    if (!coding) {
        fail({LoadFailure::Kind::ContentDecoding,
              QStringLiteral("unsupported Content-Encoding \"%1\": %2")
                  .arg(QString::fromLatin1(encoding), shown(m_url))});
        return false;
    }
    bool known = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length > m_settings.maxBodyBytes) {
        fail(tooLarge());
        return false;
    }
    m_charset = charsetParameter(reply->rawHeader("Content-Type"));
    m_coding = *coding;
    m_hasHeaders = true;
    return true;
}

bool PageFetch::redirect(const QUrl &target)
{
    if (++m_redirects > m_settings.maxRedirects) {
        fail({LoadFailure::Kind::TooManyRedirects, QStringLiteral("more than %1 redirects: %2")
                                                       .arg(m_settings.maxRedirects)
                                                       .arg(shown(m_url))});
        return false;
    }
    const LoadFailure verification = verificationByRedirect(target);
    if (verification.failed()) {
        fail(verification);
        return false;
    }
    switch (addressKind(target)) {
    case AddressKind::Web:
        break;
    case AddressKind::Invalid:
        fail({LoadFailure::Kind::InvalidAddress,
              QStringLiteral("redirect to an invalid address from %1").arg(shown(m_url))});
        return false;
    case AddressKind::Blank:
    case AddressKind::Refused:
        fail({LoadFailure::Kind::SchemeRefused,
              QStringLiteral("redirect to %1 refused: %2").arg(target.scheme(), shown(m_url))});
        return false;
    }
    if (m_url.scheme() == u"https" && target.scheme() == u"http") {
        fail({LoadFailure::Kind::InsecureRedirect,
              QStringLiteral("redirect from https to http refused: %1").arg(shown(target))});
        return false;
    }
    dropReply(); // the load's deadline runs on across redirects
    request(target);
    return false;
}

bool PageFetch::readBody(QNetworkReply *reply)
{
    m_stallTimer.start();
    // A compressed body is limited as it comes too; unpacked, it can only grow.
    if (reply->bytesAvailable() > m_settings.maxBodyBytes - m_bodyBytes) {
        fail(tooLarge());
        return false;
    }
    // read() of all that is there hands over the reply's own piece when it holds one, as it
    // does at each readyRead; readAll() would copy it into fresh memory.
    QByteArray piece = reply->read(reply->bytesAvailable());
    m_bodyBytes += piece.size();
    if (!m_body.isEmpty() && m_body.constLast().size() < PieceBytes && piece.size() < PieceBytes)
        m_body.last() += piece;
    else if (!piece.isEmpty())
        m_body.append(std::move(piece));
    return true;
}

void PageFetch::replyFinished(QNetworkReply *reply)
{
    const bool gotHeaders = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (!m_hasHeaders && gotHeaders && !acceptHeaders(reply))
        return;
    if (m_hasHeaders && !readBody(reply))
        return;
    if (reply->error() != QNetworkReply::NoError || !m_hasHeaders) {
        fail(replyFailure(*reply));
        return;
    }
    succeed();
}

LoadFailure PageFetch::tooLarge() const
{
    return {LoadFailure::Kind::TooLarge, QStringLiteral("page larger than %1 bytes: %2")
                                             .arg(m_settings.maxBodyBytes)
                                             .arg(shown(m_url))};
}

// The user and password from the proxy's address, given once: a proxy that refuses them then
// ends the request with ProxyAuthenticationRequiredError instead of asking again and again.
// A proxy of the system's own settings may carry its user and password itself.
void PageFetch::answerProxy(const QNetworkProxy &proxy, QAuthenticator *authenticator)
{
    const QString user = m_proxy.isEmpty() ? proxy.user() : m_proxy.userName(QUrl::FullyDecoded);
    if (m_proxyAnswered || user.isEmpty())
        return;
    m_proxyAnswered = true;
    authenticator->setUser(user);
    authenticator->setPassword(m_proxy.isEmpty() ? proxy.password()
                                                 : m_proxy.password(QUrl::FullyDecoded));
}

QString PageFetch::viaProxy() const
{
    return m_proxy.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(shownProxy(m_proxy));
}

LoadFailure PageFetch::proxyAuthenticationFailure() const
{
    return {LoadFailure::Kind::ProxyAuthentication,
            (m_proxyAnswered ? QStringLiteral("proxy needs authentication: it refused the user "
                                              "and password in its address%1: %2")
                             : QStringLiteral("proxy needs authentication: give the user and "
                                              "password in its address%1: %2"))
                .arg(viaProxy(), shown(m_url))};
}

LoadFailure PageFetch::replyFailure(const QNetworkReply &reply) const
{
    const QString address = shown(m_url);
    // Through a known proxy, Qt 6.4 names some of the proxy's failures as the site's. The
    // connection of an http address is the proxy's, so its errors are the proxy's. A tunnel
    // (https) that fails ends as UnknownNetworkError whatever went wrong, told apart only by
    // QHttpSocketEngine's message; a CONNECT that the proxy does not grant is one of them.
    if (!m_proxy.isEmpty()) {
        const bool tunnel = m_url.scheme() == u"https";
        const bool refused =
            tunnel ? reply.error() == QNetworkReply::UnknownNetworkError &&
                         reply.errorString() == QCoreApplication::translate(
                                                    "QHttpSocketEngine", "Proxy connection refused")
                   : reply.error() == QNetworkReply::ConnectionRefusedError;
        if (refused)
            return {LoadFailure::Kind::ProxyUnavailable,
                    QStringLiteral("proxy refused the connection%1: %2").arg(viaProxy(), address)};
        if (reply.error() == QNetworkReply::HostNotFoundError && !tunnel)
            return {LoadFailure::Kind::ProxyUnavailable,
                    QStringLiteral("proxy host not found%1: %2").arg(viaProxy(), address)};
        if (reply.error() == QNetworkReply::UnknownNetworkError && tunnel)
            return {LoadFailure::Kind::ProxyGateway,
                    QStringLiteral("proxy could not reach the site (%1)%2: %3")
                        .arg(reply.errorString(), viaProxy(), address)};
    }
    switch (reply.error()) {
    case QNetworkReply::ProxyConnectionRefusedError:
        return {LoadFailure::Kind::ProxyUnavailable,
                QStringLiteral("proxy refused the connection%1: %2").arg(viaProxy(), address)};
    case QNetworkReply::ProxyNotFoundError:
        return {LoadFailure::Kind::ProxyUnavailable,
                QStringLiteral("proxy host not found%1: %2").arg(viaProxy(), address)};
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return proxyAuthenticationFailure();
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
        return {LoadFailure::Kind::ProxyGateway,
                QStringLiteral("proxy could not reach the site (%1)%2: %3")
                    .arg(reply.errorString(), viaProxy(), address)};
    case QNetworkReply::HostNotFoundError:
        return {LoadFailure::Kind::Dns, QStringLiteral("host not found: %1").arg(m_url.host())};
    case QNetworkReply::ConnectionRefusedError:
        return {LoadFailure::Kind::ConnectionRefused,
                QStringLiteral("connection refused: %1").arg(address)};
    case QNetworkReply::SslHandshakeFailedError:
        return {LoadFailure::Kind::Tls,
                QStringLiteral("TLS failed (%1): %2")
                    .arg(m_sslErrors.isEmpty() ? reply.errorString() : m_sslErrors, address)};
    case QNetworkReply::TimeoutError:
        return {LoadFailure::Kind::Timeout,
                QStringLiteral("timed out (%1): %2").arg(reply.errorString(), address)};
    default:
        return {LoadFailure::Kind::Network,
                QStringLiteral("network error (%1): %2").arg(reply.errorString(), address)};
    }
}

void PageFetch::fail(LoadFailure failure)
{
    release();
    m_body.clear();
    m_failure = std::move(failure);
    emit finished();
}

void PageFetch::succeed()
{
    release();
    emit finished();
}

void PageFetch::release()
{
    m_stallTimer.stop();
    m_loadTimer.stop();
    dropReply();
}

void PageFetch::dropReply()
{
    m_hasHeaders = false;
    if (!m_network)
        return;
    m_reply->disconnect(this);
    m_network->disconnect(this);              // a dropped manager's questions are nobody's
    deleteOffTheUiThread(m_network, m_reply); // takes the reply and its connections along
    m_network = nullptr;
    m_reply = nullptr;
}
