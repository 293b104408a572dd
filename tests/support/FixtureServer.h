#pragma once

#include "FixtureResponse.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QUrl>

#include <functional>

// What a client sent: the request line's parts and the raw head.
struct FixtureRequest
{
    QByteArray method;
    QByteArray target; // path and query, as sent (also when sent to a proxy in absolute form)
    QByteArray host;   // the host name asked for, without the port
    QByteArray head;   // everything up to the empty line

    QByteArray header(QByteArrayView name) const; // the first such header's value, or empty
};

// A small HTTP(S) server for tests, on 127.0.0.1 at a port the system picks. It answers each
// request target with the script routed to it, else with the handler's answer (404 without
// one), and then closes the connection, so no test depends on keep-alive. As an engine's HTTP
// proxy it answers for any host name, which so resolves to loopback inside the test only.
class FixtureServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit FixtureServer(QObject *parent = nullptr);

    bool start(); // plain HTTP
    bool startTls(const QSslConfiguration &configuration);

    // `target` is a path, with or without a query; a query-less route also answers the same
    // path with any query.
    void route(const QByteArray &target, const FixtureResponse &response);
    using Handler = std::function<FixtureResponse(const FixtureRequest &)>;
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    QUrl proxyAddress() const; // "http://127.0.0.1:port", for an engine's ProxyChoice
    QUrl url(const QByteArray &target = "/") const;

    const QList<FixtureRequest> &requests() const { return m_requests; }
    int requestCount(const QByteArray &target) const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    FixtureResponse answer(const FixtureRequest &request);

    QHash<QByteArray, FixtureResponse> m_routes;
    Handler m_handler;
    QList<FixtureRequest> m_requests;
    QSslConfiguration m_tls;
    bool m_useTls = false;
};
