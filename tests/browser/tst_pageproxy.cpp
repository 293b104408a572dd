// The engine through a proxy of its settings: plain http forwarded, https tunnelled with CONNECT
// to the TLS fixture server, the proxy's password given once, and each way a proxy can fail.
#include "Emulation.h"
#include "FixtureProxy.h"
#include "FixtureServer.h"
#include "FixtureTls.h"
#include "PageEngine.h"
#include "RendererPool.h"
#include "StatusTexts.h"

#include <QSignalSpy>
#include <QTest>

// Column data travels through QVariant, so the enum has to be known to Qt's metatype system before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(LoadFailure::Kind)

namespace {

const QByteArray Page = "<html><body>through the proxy</body></html>";
const QString Password = QStringLiteral("right-password");
// It differs from Password only in front: both end in "password", so a search for "password@"
// finds either one inside an address.
const QString WrongPassword = QStringLiteral("wrong-password");

} // namespace

// initTestCase starts two sites and two proxies once, and every row of the table then runs one
// load against them. The proxies keep their request log and challenge count across rows, so the
// test notes both before a load and judges only what was added.
class TestPageProxy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadsThroughProxy_data();
    void loadsThroughProxy();

private:
    RendererPool m_renderers; // as a front end keeps one, for the whole run
    FixtureServer m_site;
    FixtureServer m_tlsSite;
    FixtureProxy m_proxy;
    FixtureProxy m_passwordProxy; // wants user and Password
    // Serves two ends: as the address of a proxy that refuses, and as a site the open proxy has no
    // route to.
    quint16 m_closedPort = 0;
};

void TestPageProxy::initTestCase()
{
    FixtureTls::trustTestAuthority();
    // The servers start first because the routes below, and the addresses in the table, are built
    // from their ports. A QVERIFY that fails here keeps QTest from running the rows.
    QVERIFY(m_site.start());
    QVERIFY(m_tlsSite.startTls(FixtureTls::trustedServer()));
    m_site.route("/page", FixtureResponse::page(Page));
    m_tlsSite.route("/page", FixtureResponse::page(Page));
    // Both proxies get the same two routes, so a row on one differs from a row on the other only
    // by the demand for credentials.
    for (FixtureProxy *proxy : {&m_proxy, &m_passwordProxy}) {
        QVERIFY(proxy->start());
        // The TLS server's certificate is for localhost.
        proxy->route("localhost:" + QByteArray::number(m_site.serverPort()), m_site.serverPort());
        proxy->route("localhost:" + QByteArray::number(m_tlsSite.serverPort()),
                     m_tlsSite.serverPort());
    }
    m_passwordProxy.requireCredentials("user", Password.toUtf8());
    QTcpServer closed; // a port that was just free: nothing listens there any more
    // With no port given the system picks a free one. The local server closes when this function
    // returns, so the port refuses connections by the time a row runs.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    m_closedPort = closed.serverPort();
}

// QTest calls this after initTestCase, so the ports put into the addresses are already known.
void TestPageProxy::loadsThroughProxy_data()
{
    QTest::addColumn<QString>("proxy"); // which of the test's proxies, and how
    QTest::addColumn<QString>("address");
    QTest::addColumn<LoadFailure::Kind>("kind");
    QTest::addColumn<QByteArray>("sent"); // the first request the proxy saw; empty: none
    QTest::addColumn<int>("challenges");  // 407s the proxy sent
    QTest::addColumn<QString>("message"); // a piece of the failure's message

    using Kind = LoadFailure::Kind;
    const QString plain = QStringLiteral("http://localhost:%1/page").arg(m_site.serverPort());
    const QString tls = QStringLiteral("https://localhost:%1/page").arg(m_tlsSite.serverPort());
    // A tunnel request names host and port only. The path /page travels inside the TLS connection,
    // where the proxy does not see it.
    const QByteArray tunnel = "CONNECT localhost:" + QByteArray::number(m_tlsSite.serverPort());
    // Kept without a scheme so that the http and https rows can each put their own in front.
    const QString unrouted = QStringLiteral("localhost:%1/page").arg(m_closedPort);

    QTest::newRow("http forwarded")
        << "open" << plain << Kind::None << "GET " + plain.toUtf8() << 0 << QString();
    QTest::newRow("https through CONNECT")
        << "open" << tls << Kind::None << tunnel << 0 << QString();
    QTest::newRow("no proxy") << "none" << plain << Kind::None << QByteArray() << 0 << QString();
    // One 407 is expected even with the right password: the first request goes out without
    // credentials, and they follow only when the proxy asks.
    QTest::newRow("password, http")
        << "password" << plain << Kind::None << "GET " + plain.toUtf8() << 1 << QString();
    QTest::newRow("password, https") << "password" << tls << Kind::None << tunnel << 1 << QString();
    // Given once: a proxy that refuses it ends the load instead of asking again and again.
    QTest::newRow("wrong password, http")
        << "wrong password" << plain << Kind::ProxyAuthentication << "GET " + plain.toUtf8() << 2
        << "proxy needs authentication: it refused the user and password";
    // Two 407s: one for the bare CONNECT, one for the CONNECT that carried the wrong password. A
    // third would mean the engine had offered it again.
    QTest::newRow("wrong password, https")
        << "wrong password" << tls << Kind::ProxyAuthentication << tunnel << 2
        << "proxy needs authentication: it refused the user and password";
    // With nothing to answer the first 407 the load ends there, and the message asks for
    // credentials instead of saying they were refused.
    QTest::newRow("no password, https")
        << "no password" << tls << Kind::ProxyAuthentication << tunnel << 1
        << "proxy needs authentication: give the user and password";
    // The settings point at the closed port, so neither fixture proxy may see a request.
    QTest::newRow("proxy refuses, http") << "refusing" << plain << Kind::ProxyUnavailable
                                         << QByteArray() << 0 << "proxy refused the connection";
    QTest::newRow("proxy refuses, https") << "refusing" << tls << Kind::ProxyUnavailable
                                          << QByteArray() << 0 << "proxy refused the connection";
    QTest::newRow("proxy cannot reach the site, http")
        << "open"
        << "http://" + unrouted << Kind::ProxyGateway << "GET http://" + unrouted.toUtf8() << 0
        << "proxy could not reach the site";
    // The CONNECT target is cut at the first slash: "localhost:40000/page" becomes
    // "localhost:40000".
    QTest::newRow("proxy cannot reach the site, https")
        << "open"
        << "https://" + unrouted << Kind::ProxyGateway
        << "CONNECT " + unrouted.left(unrouted.indexOf(u'/')).toUtf8() << 0
        << "proxy could not reach the site";
}

void TestPageProxy::loadsThroughProxy()
{
    QFETCH(QString, proxy);
    QFETCH(QString, address);
    QFETCH(LoadFailure::Kind, kind);
    QFETCH(QByteArray, sent);
    QFETCH(int, challenges);
    QFETCH(QString, message);
    if (RunningUnderWine() && address.startsWith(QLatin1String("https")))
        QSKIP("Wine's Schannel cannot serve TLS, which the test server does");

    // Rows named "none" and "refusing" also land on m_passwordProxy, which then only witnesses
    // that no request reached it.
    FixtureProxy &used = proxy == u"open" ? m_proxy : m_passwordProxy;
    BrowserSettings settings;
    settings.proxy.kind = ProxyChoice::Kind::Address;
    if (proxy == u"none")
        settings.proxy.kind = ProxyChoice::Kind::Direct;
    else if (proxy == u"password")
        settings.proxy.address = used.address(QStringLiteral("user"), Password);
    else if (proxy == u"wrong password")
        settings.proxy.address = used.address(QStringLiteral("user"), WrongPassword);
    else if (proxy == u"refusing")
        settings.proxy.address = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_closedPort));
    else
        settings.proxy.address = used.address();
    const qsizetype requestsBefore = used.requests().size();
    const int challengesBefore = used.challenges();

    PageEngine engine(&m_renderers, settings);
    // The spy is attached before navigate(), so no status text of this load can be missed.
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(address);
    QTRY_COMPARE(doneCount(status), 1);

    const LoadFailure &failure = engine.lastLoad()->failure;
    QVERIFY2(failure.kind == kind, qPrintable(failure.message));
    // Checked both ways: a good load must show the page, and a failed one must not show its text.
    QCOMPARE(engine.lastLoad()->text.contains(QLatin1String("through the proxy")),
             kind == LoadFailure::Kind::None);
    // Rows that expect success pass an empty piece, which every string contains.
    QVERIFY2(failure.message.contains(message), qPrintable(failure.message));
    QVERIFY2(!failure.message.contains(QLatin1String("password@")), qPrintable(failure.message));
    QVERIFY2(!failure.message.contains(WrongPassword), qPrintable(failure.message));
    // If the proxy had logged 3 requests before this row, mid(3) leaves just the ones this load
    // caused.
    const QList<FixtureProxy::Request> requests = used.requests().mid(requestsBefore);
    if (sent.isEmpty()) {
        QCOMPARE(requests.size(), 0);
    } else {
        QVERIFY(!requests.isEmpty());
        const FixtureProxy::Request &first = requests.constFirst();
        // Only the first request is compared; a repeat with credentials shows up in the challenge
        // count below.
        QCOMPARE(first.method + ' ' + first.target, sent);
    }
    QCOMPARE(used.challenges() - challengesBefore, challenges);
}

QTEST_GUILESS_MAIN(TestPageProxy)
#include "tst_pageproxy.moc"
