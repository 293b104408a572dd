/*
 * Accepts loopback clients, reads each one's request heads and joins it to a local port looked up
 * by host and port. Each accepted socket gets a ProxyConnection, which calls back into the
 * server's admit() and routeFor(), so routes, credentials and the request log are shared by all
 * connections. Client bytes gather in one buffer, which is parsed as heads until a request is
 * admitted and routed, and from then on is relayed unparsed. Routes and credentials are looked up
 * at each request, so they must be set before the request arrives.
 */
#include "FixtureProxy.h"

#include "FixtureServer.h"

#include <QTcpSocket>

#include <functional>

namespace {

constexpr qsizetype MaxRequestHeadBytes = 64 * 1024;

// The head without the proxy's own headers, for the site.
QByteArray siteHead(const QByteArray &head, const QByteArray &requestLine)
{
    QByteArray out = requestLine;
    const QList<QByteArray> lines = head.split('\n');
    // Starts at 1 because the client's request line, with its absolute target, is replaced by
    // `requestLine`.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Splitting at '\n' leaves a '\r' at the end of the line, which trimmed() removes.
        const QByteArray line = lines.at(i).trimmed();
        if (!line.toLower().startsWith("proxy-"))
            out += "\r\n" + line;
    }
    return out + "\r\n\r\n";
}

} // namespace

// One client of the proxy: reads a request head, then answers it or relays bytes both ways
// between the client and the routed port until either side closes. A child of the client's
// socket, so it goes with the client.
class ProxyConnection : public QObject
{
public:
    using Admit = std::function<bool(const FixtureProxy::Request &)>;
    using Route = std::function<std::optional<quint16>(const QByteArray &)>;

    ProxyConnection(QTcpSocket *client, Admit admit, Route route)
        : QObject(client), m_admit(std::move(admit)), m_route(std::move(route)), m_client(client)
    {
        connect(client, &QIODevice::readyRead, this, &ProxyConnection::read);
        connect(client, &QAbstractSocket::disconnected, this, [this] {
            if (!m_site)
                return;
            // abort() can emit disconnected, and the site's handler for it would then write to a
            // client that has gone.
            m_site->disconnect(this); // nothing more to relay
            m_site->abort();
        });
    }

private:
    // `m_site` is the switch: while it is null the buffer is read as a request head, afterwards it
    // is passed on as it is. A partial head stays buffered until more arrives.
    void read()
    {
        m_buffer += m_client->readAll();
        if (m_site) {
            relayToSite();
            return;
        }
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_buffer.size() > MaxRequestHeadBytes)
                m_client->abort();
            return;
        }
        const QByteArray head = m_buffer.left(end);
        // What follows the blank line stays in the buffer: a body, the first bytes of a tunnel, or
        // another request.
        m_buffer.remove(0, end + 4);
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        FixtureRequest asSent;
        asSent.head = head;
        const FixtureProxy::Request request{requestLine.value(0), requestLine.value(1),
                                            asSent.header("Proxy-Authorization")};
        if (!m_admit(request)) {
            // The connection stays open for the request again, as a proxy keeps it.
            m_client->write("HTTP/1.1 407 Proxy Authentication Required\r\n"
                            "Proxy-Authenticate: Basic realm=\"fixture\"\r\n"
                            "Content-Length: 0\r\n\r\n");
            // Those bytes are already out of the socket, so readyRead may not come again for them.
            // Each pass removes one head, so the recursion ends when no complete head is left.
            read(); // a request already sent after this one
            return;
        }
        const bool tunnel = request.method == "CONNECT";
        QByteArray authority = request.target;
        QByteArray path;
        if (!tunnel) {
            const QByteArray scheme = "http://";
            const qsizetype slash = request.target.indexOf('/', scheme.size());
            authority = request.target.mid(scheme.size(), slash < 0 ? -1 : slash - scheme.size());
            path = slash < 0 ? QByteArray("/") : request.target.mid(slash);
            if (!authority.contains(':'))
                authority += ":80";
        }
        const std::optional<quint16> port = m_route(authority);
        if (!port) {
            m_client->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n"
                            "Connection: close\r\n\r\n");
            m_client->disconnectFromHost();
            return;
        }
        // Set before the connection is up, so that client bytes arriving meanwhile wait in
        // `m_buffer` and are not parsed as a new head.
        m_site = new QTcpSocket(this);
        if (!tunnel)
            m_buffer.prepend(siteHead(head, request.method + ' ' + path + " HTTP/1.1"));
        // The client must see the 200 before any byte from the site, so it is written before the
        // waiting bytes are relayed.
        connect(m_site, &QAbstractSocket::connected, this, [this, tunnel] {
            if (tunnel)
                m_client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            relayToSite();
        });
        connect(m_site, &QIODevice::readyRead, this,
                [this] { m_client->write(m_site->readAll()); });
        connect(m_site, &QAbstractSocket::disconnected, this, [this] {
            // Takes the last bytes before closing; disconnectFromHost() still sends what is
            // waiting to be written.
            m_client->write(m_site->readAll());
            m_client->disconnectFromHost();
        });
        m_site->connectToHost(QHostAddress::LocalHost, *port);
    }

    void relayToSite()
    {
        if (m_site->state() != QAbstractSocket::ConnectedState || m_buffer.isEmpty())
            return;
        m_site->write(m_buffer);
        m_buffer.clear();
    }

    Admit m_admit;
    Route m_route;
    QTcpSocket *m_client;
    QTcpSocket *m_site = nullptr;
    QByteArray m_buffer; // from the client, not yet handled or relayed
};

FixtureProxy::FixtureProxy(QObject *parent) : QTcpServer(parent) {}

bool FixtureProxy::start()
{
    return listen(QHostAddress::LocalHost, 0);
}

void FixtureProxy::route(const QByteArray &hostAndPort, quint16 loopbackPort)
{
    // The match is exact and needs the port, even for plain requests: "site.test:80", not
    // "site.test".
    m_routes.insert(hostAndPort, loopbackPort);
}

void FixtureProxy::requireCredentials(const QByteArray &user, const QByteArray &password)
{
    // Kept in the form of the header value, so admit() can compare whole strings: user "u" and
    // password "p" give "Basic dTpw".
    m_credentials = "Basic " + (user + ':' + password).toBase64();
}

QUrl FixtureProxy::address(const QString &user, const QString &password) const
{
    // serverPort() is 0 until start() has succeeded.
    QUrl url(QStringLiteral("http://127.0.0.1:%1").arg(serverPort()));
    url.setUserName(user);
    url.setPassword(password);
    return url;
}

bool FixtureProxy::admit(const Request &request)
{
    // Logged before the check, so a client that is challenged once and then admitted leaves two
    // requests and one challenge.
    m_requests.append(request);
    if (m_credentials.isEmpty() || request.authorization == m_credentials)
        return true;
    ++m_challenges;
    return false;
}

std::optional<quint16> FixtureProxy::routeFor(const QByteArray &hostAndPort) const
{
    const auto route = m_routes.constFind(hostAndPort);
    return route == m_routes.cend() ? std::nullopt : std::optional<quint16>(*route);
}

void FixtureProxy::incomingConnection(qintptr descriptor)
{
    auto *client = new QTcpSocket(this);
    if (!client->setSocketDescriptor(descriptor)) {
        delete client;
        return;
    }
    // Deleting the socket also deletes its ProxyConnection and, through that, the socket to the
    // site.
    connect(client, &QAbstractSocket::disconnected, client, &QObject::deleteLater);
    new ProxyConnection(
        client, [this](const Request &request) { return admit(request); },
        [this](const QByteArray &hostAndPort) { return routeFor(hostAndPort); });
}
