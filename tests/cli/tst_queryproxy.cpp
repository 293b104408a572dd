// brisvane-query behind a proxy, run as a user runs it: the proxy from the environment's
// variables (read by the program as it starts, so each row is a program of its own), from
// --proxy, or none with --no-proxy, and what it says when the proxy fails. The site is served
// as 0.0.0.0, which reaches the loopback fixture server directly but, unlike 127.0.0.1, is not
// kept from the environment's proxy.
#include "Emulation.h"
#include "FixtureProxy.h"
#include "FixtureServer.h"
#include "FixtureTls.h"
#include "ProgramRun.h"

#include <QTcpServer>
#include <QTest>

namespace {

const QString QueryProgram = QStringLiteral(BRISVANE_QUERY_PATH);
// The label and the value sit in different nodes, so a lookup has to join text across the span's
// end to find the reading.
const QByteArray FoundPage = "<html><head><title>北京空气质量指数_百度搜索</title></head><body>"
                             "<div><span>空气质量指数：</span>85 良</div>"
                             "<div>数据来源：中国环境监测总站</div></body></html>";
// The city, then the label and value from FoundPage, without the data source line that follows
// them there.
const QString FoundLine = QStringLiteral("北京空气质量指数：85 良\n");
// Neither password occurs in the pages served here, so finding one in the program's output means
// that it came from the proxy address.
const QString Password = QStringLiteral("Pr0xy-Secret");
const QString WrongPassword = QStringLiteral("Wr0ng-Secret");

} // namespace

// The tests run the query program as a separate process and judge it by its exit code and output,
// and where a proxy is involved also by the requests that the fixture proxies recorded. Servers
// and proxies are set up once and shared, so their request lists grow from run to run: a test has
// to note the length before its run and look only at what came after.
class TestQueryProxy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lookupThroughProxy_data();
    void lookupThroughProxy();
    void eachRequestGetsItsOwnProxy();
    void badProxyOption_data();
    void badProxyOption();
    void helpNamesTheOptions();

private:
    QString siteAddress(quint16 port, const char *scheme = "http") const;

    FixtureServer m_site;
    FixtureServer m_tlsSite;
    FixtureProxy m_proxy;
    FixtureProxy m_passwordProxy; // wants "user" and Password
    // Set by initTestCase. It serves both as a proxy that refuses connections and as a site that a
    // working proxy cannot reach.
    quint16 m_closedPort = 0;
};

QString TestQueryProxy::siteAddress(quint16 port, const char *scheme) const
{
    return QStringLiteral("%1://0.0.0.0:%2/s?wd=").arg(QLatin1String(scheme)).arg(port);
}

// QTest runs this before the data functions, which build their rows from the ports chosen here. A
// row built before the servers listen would hold useless addresses.
void TestQueryProxy::initTestCase()
{
    QVERIFY(m_site.start());
    // The program does not trust the test authority: a tunnel reaches the handshake only.
    QVERIFY(m_tlsSite.startTls(FixtureTls::trustedServer()));
    // Both servers need the home page as well as the result page, because the program visits "/"
    // before it searches.
    for (FixtureServer *site : {&m_site, &m_tlsSite}) {
        site->route("/", FixtureResponse::page("<html><body>home</body></html>"));
        site->route("/s", FixtureResponse::page(FoundPage));
    }
    // The redirect leads back to the same server under its loopback address. Only the host
    // changes, which is enough to change the choice of proxy; eachRequestGetsItsOwnProxy depends
    // on that.
    m_site.route("/hop/s", FixtureResponse::redirect(
                               302, "http://127.0.0.1:" + QByteArray::number(m_site.serverPort()) +
                                        "/s?wd=hop"));
    const QByteArray site = QByteArray::number(m_site.serverPort());
    // Both proxies get the same routes, so a row can switch between them and differ only in the
    // credentials wanted. The closed port gets no route, and the rows for an unreachable site
    // expect a failure there.
    for (FixtureProxy *proxy : {&m_proxy, &m_passwordProxy}) {
        QVERIFY(proxy->start());
        proxy->route("0.0.0.0:" + site, m_site.serverPort());
        proxy->route("127.0.0.1:" + site, m_site.serverPort());
        proxy->route("0.0.0.0:" + QByteArray::number(m_tlsSite.serverPort()),
                     m_tlsSite.serverPort());
    }
    m_passwordProxy.requireCredentials("user", Password.toUtf8());
    QTcpServer closed; // a port that was just free: nothing listens there any more
    // The system picks a free port. The listener goes away with the local variable at the end of
    // this function, and only the number is kept.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    m_closedPort = closed.serverPort();
}

// Each row gives the environment, the proxy options and the search address, then the expected exit
// code, stdout, piece of stderr and first request at the watched proxy. The https rows through a
// working proxy expect exit code 1: the handshake fails on the test certificate, and the recorded
// CONNECT is what proves that the tunnel was used.
void TestQueryProxy::lookupThroughProxy_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("reason");     // a piece of the stderr line; empty: no stderr
    QTest::addColumn<bool>("passwordProxy"); // which proxy is watched
    QTest::addColumn<QByteArray>("sent");    // how its first request starts; empty: it got none

    const QString proxy = m_proxy.address().toString();
    // Host and port with no scheme, which both the variables and the option must accept as an HTTP
    // proxy.
    const QString bare = QStringLiteral("127.0.0.1:%1").arg(m_proxy.serverPort());
    // The encoded form keeps the address parseable if a user name or password ever contains a
    // reserved character such as "@" or ":".
    const QString right =
        m_passwordProxy.address(QStringLiteral("user"), Password).toString(QUrl::FullyEncoded);
    const QString wrong =
        m_passwordProxy.address(QStringLiteral("user"), WrongPassword).toString(QUrl::FullyEncoded);
    // The expected message repeats this string in parentheses, so its spelling matters: a trailing
    // slash here would have to appear in the program's message too.
    const QString refusing = QStringLiteral("http://127.0.0.1:%1").arg(m_closedPort);
    const QString plain = siteAddress(m_site.serverPort());
    const QString tls = siteAddress(m_tlsSite.serverPort(), "https");
    const QString loopback = QStringLiteral("http://127.0.0.1:%1/s?wd=").arg(m_site.serverPort());
    // A plain request through a proxy carries the whole URL in its request line. The text stops at
    // the port because the first request is the visit to the home page, not the search.
    const QByteArray forwarded = "GET http://0.0.0.0:" + QByteArray::number(m_site.serverPort());
    // For https the proxy sees just the host and port of the tunnel, never the path.
    const QByteArray tunnel = "CONNECT 0.0.0.0:" + QByteArray::number(m_tlsSite.serverPort());
    const QString tlsFailed = QStringLiteral("load failed: TLS failed");
    const QString needsAuthentication = QStringLiteral("load failed: proxy needs authentication");
    const QString refused =
        QStringLiteral("load failed: proxy refused the connection (%1)").arg(refusing);

    // The variables, in both cases, as Qt reads them too.
    QTest::newRow("http_proxy") << QStringList{"http_proxy=" + proxy} << QStringList() << plain << 0
                                << FoundLine << QString() << false << forwarded;
    QTest::newRow("HTTP_PROXY") << QStringList{"HTTP_PROXY=" + proxy} << QStringList() << plain << 0
                                << FoundLine << QString() << false << forwarded;
    QTest::newRow("https_proxy, CONNECT") << QStringList{"https_proxy=" + proxy} << QStringList()
                                          << tls << 1 << QString() << tlsFailed << false << tunnel;
    QTest::newRow("HTTPS_PROXY, CONNECT") << QStringList{"HTTPS_PROXY=" + proxy} << QStringList()
                                          << tls << 1 << QString() << tlsFailed << false << tunnel;
    // With no https variable set, the http one serves https addresses too, still by way of
    // CONNECT.
    QTest::newRow("https through http_proxy")
        << QStringList{"http_proxy=" + proxy} << QStringList() << tls << 1 << QString() << tlsFailed
        << false << tunnel;
    // An empty last column demands that the proxy saw no request at all. Together with the found
    // line it shows that the program went to the site directly.
    QTest::newRow("loopback never through the variables")
        << QStringList{"http_proxy=" + proxy} << QStringList() << loopback << 0 << FoundLine
        << QString() << false << QByteArray();
    // The list is split at commas, and the match is its second entry, so a reader that stops at
    // the first entry fails this row.
    QTest::newRow("no_proxy names the host")
        << QStringList{"http_proxy=" + proxy, "no_proxy=example.com,0.0.0.0"} << QStringList()
        << plain << 0 << FoundLine << QString() << false << QByteArray();
    QTest::newRow("no_proxy names another host")
        << QStringList{"http_proxy=" + proxy, "no_proxy=example.com"} << QStringList() << plain << 0
        << FoundLine << QString() << false << forwarded;
    // What Qt (libproxy) ignores, read here as curl reads it.
    QTest::newRow("all_proxy") << QStringList{"all_proxy=" + proxy} << QStringList() << plain << 0
                               << FoundLine << QString() << false << forwarded;
    QTest::newRow("ALL_PROXY, CONNECT") << QStringList{"ALL_PROXY=" + proxy} << QStringList() << tls
                                        << 1 << QString() << tlsFailed << false << tunnel;
    QTest::newRow("proxy without scheme")
        << QStringList{"http_proxy=" + bare} << QStringList() << plain << 0 << FoundLine
        << QString() << false << forwarded;
    QTest::newRow("NO_PROXY star")
        << QStringList{"http_proxy=" + proxy, "NO_PROXY=*"} << QStringList() << plain << 0
        << FoundLine << QString() << false << QByteArray();
    // A variable that cannot be used fails the lookup instead of being passed over for a direct
    // connection. The message names the variable and the scheme but must not show the password in
    // the address.
    QTest::newRow("unusable proxy variable")
        << QStringList{"http_proxy=https://user:" + Password + "@127.0.0.1:1"} << QStringList()
        << plain << 1 << QString()
        << "load failed: proxy in http_proxy not usable: proxy scheme \"https\" is not supported"
        << false << QByteArray();
    // The user and password in the address, and the proxy's failures.
    QTest::newRow("password") << QStringList{"http_proxy=" + right} << QStringList() << plain << 0
                              << FoundLine << QString() << true << forwarded;
    // The proxy records a request even when it turns the credentials down, so the first request is
    // expected here as well.
    QTest::newRow("wrong password") << QStringList{"http_proxy=" + wrong} << QStringList() << plain
                                    << 1 << QString() << needsAuthentication << true << forwarded;
    QTest::newRow("wrong password, CONNECT")
        << QStringList{"https_proxy=" + wrong} << QStringList() << tls << 1 << QString()
        << needsAuthentication << true << tunnel;
    // The watched proxy is not the refusing one, so its list must stay empty; the proof of the
    // attempt is the address in the message.
    QTest::newRow("proxy refuses") << QStringList{"http_proxy=" + refusing} << QStringList()
                                   << plain << 1 << QString() << refused << false << QByteArray();
    QTest::newRow("proxy refuses, https")
        << QStringList{"https_proxy=" + refusing} << QStringList() << tls << 1 << QString()
        << refused << false << QByteArray();
    // Here the proxy itself answers, so the expected message carries its HTTP status. The CONNECT
    // row below asks for the same words without a status.
    QTest::newRow("proxy cannot reach the site")
        << QStringList{"http_proxy=" + proxy} << QStringList() << siteAddress(m_closedPort) << 1
        << QString() << "load failed: proxy could not reach the site (HTTP 502)" << false
        << "GET http://0.0.0.0:" + QByteArray::number(m_closedPort);
    QTest::newRow("proxy cannot reach the site, https")
        << QStringList{"https_proxy=" + proxy} << QStringList()
        << siteAddress(m_closedPort, "https") << 1 << QString()
        << "load failed: proxy could not reach the site" << false
        << "CONNECT 0.0.0.0:" + QByteArray::number(m_closedPort);

    // The command line over the system's settings.
    QTest::newRow("--proxy") << QStringList() << QStringList{"--proxy", proxy} << plain << 0
                             << FoundLine << QString() << false << forwarded;
    QTest::newRow("-x without scheme") << QStringList() << QStringList{"-x", bare} << plain << 0
                                       << FoundLine << QString() << false << forwarded;
    QTest::newRow("--proxy, CONNECT") << QStringList() << QStringList{"--proxy", proxy} << tls << 1
                                      << QString() << tlsFailed << false << tunnel;
    // An explicit option covers loopback addresses, which the variables leave alone in the row
    // above that uses the same address.
    QTest::newRow("--proxy takes loopback too")
        << QStringList() << QStringList{"--proxy", proxy} << loopback << 0 << FoundLine << QString()
        << false << "GET http://127.0.0.1:" + QByteArray::number(m_site.serverPort());
    // Either variable would show if it were still read: the first would end in a refused
    // connection, the second would leave the proxy without a request.
    QTest::newRow("--proxy over the variables")
        << QStringList{"http_proxy=" + refusing, "no_proxy=0.0.0.0"}
        << QStringList{"--proxy", proxy} << plain << 0 << FoundLine << QString() << false
        << forwarded;
    // Both variables point to the closed port, not to the watched proxy, so here the exit code and
    // the found line prove that they were ignored; the empty request list alone would not.
    QTest::newRow("--no-proxy over the variables")
        << QStringList{"http_proxy=" + refusing, "all_proxy=" + refusing}
        << QStringList{"--no-proxy"} << plain << 0 << FoundLine << QString() << false
        << QByteArray();
    QTest::newRow("--proxy with password")
        << QStringList() << QStringList{"--proxy", right} << plain << 0 << FoundLine << QString()
        << true << forwarded;
    QTest::newRow("--proxy with wrong password")
        << QStringList() << QStringList{"--proxy", wrong} << tls << 1 << QString()
        << needsAuthentication << true << tunnel;
    QTest::newRow("--proxy refuses") << QStringList() << QStringList{"--proxy", refusing} << plain
                                     << 1 << QString() << refused << false << QByteArray();
}

// Runs the program once for the row, checks exit code and stdout, then stderr, and at last
// compares what the watched proxy received during this run.
void TestQueryProxy::lookupThroughProxy()
{
    QFETCH(QStringList, variables);
    QFETCH(QStringList, options);
    QFETCH(QString, address);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, reason);
    QFETCH(bool, passwordProxy);
    QFETCH(QByteArray, sent);
#ifdef Q_OS_WIN
    // Rows that pass an option still run on Windows, even those that set variables too, because
    // the option must win there as well.
    if (options.isEmpty() && !variables.isEmpty())
        QSKIP("Windows takes no proxy from the variables: its settings are Internet Options, "
              "which the install test sets");
#endif
    if (RunningUnderWine() && address.startsWith(QLatin1String("https")))
        QSKIP("Wine's Schannel cannot serve TLS, which the test server does");

    FixtureProxy &watched = passwordProxy ? m_passwordProxy : m_proxy;
    // The proxy's list still holds the requests of earlier rows, so the length before the run
    // marks where this row's begin.
    const qsizetype before = watched.requests().size();
    // A fresh profile each time: the first visit to the site is always made.
    const ProgramRun result = runProgram(
        QueryProgram,
        options + QStringList{"--private", "--interval", "0", "--search-address", address, "北京"},
        environmentFrom(variables));
    const QString err = QString::fromUtf8(result.err);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(QString::fromUtf8(result.out), out);
    // Needs a branch of its own: contains() is true for an empty string, so an unexpected message
    // would pass the other checks.
    if (reason.isEmpty()) {
        QCOMPARE(err, QString());
    } else {
        // A failure is reported as one line that names the program and the city, and the single
        // newline count rules out further warnings.
        QVERIFY2(err.startsWith(QStringLiteral("brisvane-query: 北京: ")), qPrintable(err));
        QVERIFY2(err.contains(reason), qPrintable(err));
        QVERIFY2(err.count(u'\n') == 1, qPrintable(err));
    }
    // Both passwords are looked for in both streams on every row, whether or not the row uses one.
    for (const QString &password : {Password, WrongPassword})
        QVERIFY2(!(result.out + result.err).contains(password.toUtf8()), qPrintable(err));

    const QList<FixtureProxy::Request> requests = watched.requests().mid(before);
    if (sent.isEmpty()) {
        QCOMPARE(requests.size(), 0);
    } else {
        QVERIFY(!requests.isEmpty());
        // Method and target are joined again as in a request line, so that one prefix can cover
        // both forwarded requests and tunnels.
        const QByteArray first = requests.constFirst().method + ' ' + requests.constFirst().target;
        QVERIFY2(first.startsWith(sent), first.constData());
    }
}

// Shows that the proxy is chosen anew for a redirect's target and not kept from the request that
// led to it.
void TestQueryProxy::eachRequestGetsItsOwnProxy()
{
#ifdef Q_OS_WIN
    QSKIP("Windows takes no proxy from the variables");
#endif
    // Through the proxy to 0.0.0.0, whose redirect to 127.0.0.1 goes around it.
    const qsizetype before = m_proxy.requests().size();
    const QString address = QStringLiteral("http://0.0.0.0:%1/hop/s?wd=").arg(m_site.serverPort());
    const ProgramRun result =
        runProgram(QueryProgram, {"--private", "--search-address", address, "北京"},
                   environmentFrom({"http_proxy=" + m_proxy.address().toString()}));
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(QString::fromUtf8(result.out), FoundLine);
    QStringList targets;
    for (const FixtureProxy::Request &request : m_proxy.requests().mid(before))
        targets << QString::fromUtf8(request.target);
    const QString site = QStringLiteral("http://0.0.0.0:%1").arg(m_site.serverPort());
    // The program makes three requests, but the redirected one must be missing here: it goes to
    // the loopback address, which the variables do not cover. A third entry would mean that the
    // first choice of proxy was reused.
    QCOMPARE(targets.size(), 2);
    QCOMPARE(targets.at(0), site + u'/'); // the first visit
    // Only the start is compared, as the encoded city follows it.
    QVERIFY2(targets.at(1).startsWith(site + QStringLiteral("/hop/s?wd=")),
             qPrintable(targets.at(1)));
}

void TestQueryProxy::badProxyOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("https proxy")
        << QStringList{"--proxy", "https://user:" + Password + "@proxy.example:3128", "北京"}
        << "--proxy wants [protocol://]host[:port]: proxy scheme \"https\" is not supported";
    // The expected text ends after the colon, so the row fixes the general form of the message and
    // leaves the detail open.
    QTest::newRow("no host") << QStringList{"--proxy", "http://:3128", "北京"}
                             << "--proxy wants [protocol://]host[:port]: ";
    // The port is above 65535, the highest there is.
    QTest::newRow("bad port") << QStringList{"--proxy", "user:" + Password + "@proxy:99999", "北京"}
                              << "bad host or port";
    // Everything before "://" would pass for the protocol, password included, so a message that
    // quotes an unknown protocol would give it away.
    QTest::newRow("password before ://")
        << QStringList{"--proxy", "user:" + Password + "@proxy://x", "北京"}
        << "not a proxy address";
    QTest::newRow("empty") << QStringList{"--proxy", "", "北京"} << "no proxy address";
    QTest::newRow("both") << QStringList{"--proxy", "proxy:3128", "--no-proxy", "北京"}
                          << "--proxy and --no-proxy exclude each other";
    QTest::newRow("no value") << QStringList{"--proxy"} << "Missing value after '--proxy'";
}

// Wrong usage ends with exit code 2, where a failed lookup gives 1. Nothing may reach stdout, and
// the message must not repeat the password even when it rejects the argument that holds it.
void TestQueryProxy::badProxyOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const ProgramRun result = runProgram(QueryProgram, arguments);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QByteArray());
    const QString err = QString::fromUtf8(result.err);
    QVERIFY2(err.startsWith(QStringLiteral("brisvane-query: ")), qPrintable(err));
    QVERIFY2(err.contains(message), qPrintable(err));
    QVERIFY2(!err.contains(Password), qPrintable(err));
}

void TestQueryProxy::helpNamesTheOptions()
{
    const ProgramRun help = runProgram(QueryProgram, {QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    // The help wraps its lines to the terminal's width.
    const QString text = QString::fromUtf8(help.out).simplified();
    // Since runs of whitespace have become single spaces, a piece is found even where the help
    // broke it across two lines.
    for (const char *piece : {"-x, --proxy <[protocol://]host[:port]>", "--no-proxy",
                              "(Not curl's --noproxy", "never shown", "http_proxy"})
        QVERIFY2(text.contains(QLatin1String(piece)), piece);
}

QTEST_GUILESS_MAIN(TestQueryProxy)
#include "tst_queryproxy.moc"
