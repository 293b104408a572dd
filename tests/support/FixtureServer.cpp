/*
 * Plays one script per accepted socket. incomingConnection() wraps the descriptor in a plain or
 * TLS socket and gives it a FixtureConnection, which buffers bytes up to the empty line, parses
 * them into a FixtureRequest and fetches a script through answer(), where the request is also
 * logged. play() then walks the steps, leaving whenever it must wait and re-entered by a timer or
 * by the drained write buffer. The port is known only after start() or startTls() has succeeded,
 * so url() and proxyAddress() come after that.
 */
#include "FixtureServer.h"

#include <QSslSocket>
#include <QTimer>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include <functional>

namespace {

constexpr qsizetype MaxRequestHeadBytes = 64 * 1024;

} // namespace

// Reads one request from its socket and plays the routed script back. A child of the socket,
// so a client that goes away takes it along.
class FixtureConnection : public QObject
{
public:
    using Answer = std::function<FixtureResponse(const FixtureRequest &)>;

    // The socket is the parent, and `this` is the context of every connection and timer, so none
    // of them fires after the socket is deleted.
    FixtureConnection(QTcpSocket *socket, Answer answer)
        : QObject(socket), m_answer(std::move(answer)), m_socket(socket)
    {
        connect(socket, &QIODevice::readyRead, this, &FixtureConnection::readRequest);
        connect(socket, &QIODevice::bytesWritten, this, [this] {
            // bytesWritten also reports partial progress; the script resumes only once the whole
            // buffer is out.
            if (m_waitingForDrain && m_socket->bytesToWrite() == 0) {
                m_waitingForDrain = false;
                play();
            }
        });
    }

private:
    void readRequest()
    {
        // One request per connection: whatever follows the head, such as a body, is left unread.
        if (m_playing)
            return;
        m_buffer += m_socket->readAll();
        // A head may arrive in pieces, so the gathered buffer is searched again on each read.
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_buffer.size() > MaxRequestHeadBytes)
                m_socket->abort();
            return;
        }
        FixtureRequest request;
        request.head = m_buffer.left(end);
        const QList<QByteArray> requestLine =
            request.head.left(request.head.indexOf("\r\n")).split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        QByteArray authority = request.header("Host");
        if (request.target.startsWith("http://")) { // absolute form, as sent to a proxy
            const qsizetype path = request.target.indexOf('/', 7);
            authority = request.target.mid(7, path < 0 ? -1 : path - 7);
            request.target = path < 0 ? QByteArray("/") : request.target.mid(path);
        }
        // A colon starts a port only when it follows any closing bracket: "a.test:80" gives
        // "a.test", while "[::1]" stays whole.
        request.host = authority.left(authority.lastIndexOf(':') > authority.lastIndexOf(']')
                                          ? authority.lastIndexOf(':')
                                          : authority.size());
        // The copy keeps the steps alive after the temporary response is gone.
        m_steps = m_answer(request).steps();
        m_playing = true;
        play();
    }

    // Resumes at m_step and m_repeated, so each branch that returns must first leave them at the
    // point to continue from.
    void play()
    {
        while (m_step < m_steps.size()) {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                return; // the client has gone; the socket is on its way out
            const FixtureResponse::Step &step = m_steps.at(m_step);
            switch (step.kind) {
            case FixtureResponse::Step::Kind::Send:
                ++m_step;
                m_socket->write(step.bytes);
                if (waitForDrain())
                    return;
                break;
            case FixtureResponse::Step::Kind::Pause:
                ++m_step;
                QTimer::singleShot(step.ms, this, [this] { play(); });
                return;
            case FixtureResponse::Step::Kind::Repeat:
                // With times 3, the visits at 0, 1 and 2 send and the fourth moves on; 0 sends
                // nothing. The counter is cleared for the next Repeat.
                if (step.times >= 0 && m_repeated >= step.times) {
                    ++m_step;
                    m_repeated = 0;
                    break;
                }
                ++m_repeated;
                m_socket->write(step.bytes);
                // A timed repeat is paced by the clock, not the client, and also waits after its
                // last send.
                if (step.ms > 0) {
                    QTimer::singleShot(step.ms, this, [this] { play(); });
                    return;
                }
                // Waiting here keeps an endless body from piling up in memory when the client
                // reads slowly.
                if (waitForDrain())
                    return;
                break;
            case FixtureResponse::Step::Kind::Reset:
                // m_step stays put, so play() comes back here after the drain; abort() would
                // discard unsent bytes.
                if (waitForDrain())
                    return;
                resetConnection();
                return;
            case FixtureResponse::Step::Kind::Hang:
                return;
            }
        }
        // Unlike abort(), this still delivers what is buffered before closing.
        m_socket->disconnectFromHost();
    }

    // True means the caller must return and let bytesWritten resume it. The flush comes before the
    // flag is set, so a bytesWritten it emits cannot re-enter play().
    bool waitForDrain()
    {
        m_socket->flush();
        m_waitingForDrain = m_socket->bytesToWrite() > 0;
        return m_waitingForDrain;
    }

    // A zero linger time makes close() send RST instead of FIN.
    void resetConnection()
    {
        const linger noLinger{1, 0};
#ifdef Q_OS_WIN
        setsockopt(SOCKET(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                   reinterpret_cast<const char *>(&noLinger), sizeof noLinger);
#else
        setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger,
                   sizeof noLinger);
#endif
        m_socket->abort();
    }

    Answer m_answer;
    QTcpSocket *m_socket;
    QByteArray m_buffer;
    QList<FixtureResponse::Step> m_steps;
    qsizetype m_step = 0;
    qint64 m_repeated = 0;
    bool m_playing = false;
    bool m_waitingForDrain = false;
};

// Skips the request line and splits at the first colon, so "Host: a.test:80" keeps its port. Names
// compare without regard to case.
QByteArray FixtureRequest::header(QByteArrayView name) const
{
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

FixtureServer::FixtureServer(QObject *parent) : QTcpServer(parent) {}

bool FixtureServer::start()
{
    m_useTls = false;
    return listen(QHostAddress::LocalHost, 0);
}

bool FixtureServer::startTls(const QSslConfiguration &configuration)
{
    m_tls = configuration;
    m_useTls = true;
    return listen(QHostAddress::LocalHost, 0);
}

void FixtureServer::route(const QByteArray &target, const FixtureResponse &response)
{
    m_routes.insert(target, response);
}

QUrl FixtureServer::proxyAddress() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(serverPort()));
}

QUrl FixtureServer::url(const QByteArray &target) const
{
    const QByteArray scheme = m_useTls ? "https" : "http";
    return QUrl::fromEncoded(scheme + "://127.0.0.1:" + QByteArray::number(serverPort()) + target);
}

// Counts exact targets: "/a" does not include "/a?x=1".
int FixtureServer::requestCount(const QByteArray &target) const
{
    return int(std::count_if(m_requests.cbegin(), m_requests.cend(),
                             [&](const FixtureRequest &r) { return r.target == target; }));
}

void FixtureServer::incomingConnection(qintptr descriptor)
{
    QTcpSocket *socket = nullptr;
    if (m_useTls) {
        auto *tlsSocket = new QSslSocket(this);
        tlsSocket->setSslConfiguration(m_tls);
        socket = tlsSocket;
    } else {
        socket = new QTcpSocket(this);
    }
    // No signal is connected yet, so the socket can be deleted directly.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // These signals come from inside the socket's own code, hence deleteLater; a second call for
    // the same socket does no harm.
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QAbstractSocket::errorOccurred, socket, &QObject::deleteLater);
    new FixtureConnection(socket,
                          [this](const FixtureRequest &request) { return answer(request); });
    if (m_useTls)
        static_cast<QSslSocket *>(socket)->startServerEncryption();
}

// Logs before looking up, so unrouted requests count too. "/s?wd=x" tries that exact route, then
// "/s", then the handler, then 404.
FixtureResponse FixtureServer::answer(const FixtureRequest &request)
{
    m_requests.append(request);
    auto route = m_routes.constFind(request.target);
    if (route == m_routes.cend())
        route = m_routes.constFind(request.target.left(request.target.indexOf('?')));
    if (route != m_routes.cend())
        return *route;
    if (m_handler)
        return m_handler(request);
    return FixtureResponse::http(404, "<html><body>not here</body></html>",
                                 {"Content-Type: text/html"});
}
