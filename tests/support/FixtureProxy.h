#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QUrl>

#include <optional>

// An HTTP proxy for tests, on 127.0.0.1 at a port the system picks. It forwards requests in
// absolute form and tunnels CONNECT to the loopback port routed to the host and port asked for,
// so that a test can give a fixture server any host name; anything not routed gets 502, as a
// proxy that cannot reach the site answers. With credentials set it answers 407 (Basic) to
// each request that does not carry them.
class FixtureProxy : public QTcpServer
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray target;        // as sent: absolute form, or host:port for CONNECT
        QByteArray authorization; // the Proxy-Authorization header as sent
    };

    explicit FixtureProxy(QObject *parent = nullptr);

    bool start();
    void route(const QByteArray &hostAndPort, quint16 loopbackPort);
    void requireCredentials(const QByteArray &user, const QByteArray &password);
    // "http://[user:password@]127.0.0.1:port"
    QUrl address(const QString &user = {}, const QString &password = {}) const;

    const QList<Request> &requests() const { return m_requests; }
    int challenges() const { return m_challenges; } // 407s sent

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    bool admit(const Request &request); // false: the request was challenged
    std::optional<quint16> routeFor(const QByteArray &hostAndPort) const;

    QHash<QByteArray, quint16> m_routes;
    QByteArray m_credentials; // "Basic ..." that a request must carry; empty: none
    QList<Request> m_requests;
    int m_challenges = 0;
};
