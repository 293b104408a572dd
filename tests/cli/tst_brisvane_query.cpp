// Runs the built brisvane-query against pages served from a loopback fixture server.
#include "FixtureServer.h"
#include "OverlongTextPages.h"
#include "ProductInfo.h"
#include "ProgramRun.h"
#include "RiskControlModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The snippet runs from 空气质量指数： up to 数据来源. Its opening words sit in a span of their own, and the
// script before it holds the same words, which must not be taken for the snippet.
const QByteArray FoundPage =
    "<html><head><title>北京空气质量指数_百度搜索</title></head><body>"
    "<div>相关结果约100个</div><script>var s = '空气质量指数：脚本里的不算';</script>"
    "<div><span>空气质量指数：</span>85 良</div><div>数据来源：中国环境监测总站</div>"
    "</body></html>";
// The snippet spans two blocks, so its text has a line break.
const QByteArray MultiLinePage = "<html><body><div>空气质量指数：85 良</div><div>PM2.5：62</div>"
                                 "<div>数据来源：中国环境监测总站</div></body></html>";
// Has the opening words but not the 数据来源 that closes a snippet, so the program must report that
// there is none.
const QByteArray NoSnippetPage = "<html><head><title>结果_百度搜索</title></head><body>"
                                 "<div>空气质量指数：85 良</div><div>没有来源</div></body></html>";
// The check page says nothing about a check in its visible text; only its title does.
const QByteArray VerificationTitlePage =
    "<html><head><title>百度安全验证</title></head><body><div>请稍候</div></body></html>";
// A result page for a search named after the check page: its title holds the check's words.
const QByteArray CheckWordsPage =
    "<html><head><title>百度安全验证空气质量指数_百度搜索</title></head><body>"
    "<div>空气质量指数：85 良</div><div>数据来源：中国环境监测总站</div></body></html>";
// Neither title nor text hints at a check. It is served behind the captcha redirect, so the
// redirect alone can give the verdict.
const QByteArray NeutralPage =
    "<html><head><title>请稍候</title></head><body><div>加载中</div></body></html>";

// Holds back the whole answer, head included, for the given time. Content-Length counts the bytes
// of the encoded page, not its characters: a Chinese character takes three in UTF-8.
FixtureResponse delayedPage(int ms, const QByteArray &html)
{
    return FixtureResponse().pause(ms).send(
        Fixture::head(200,
                      {"Content-Type: text/html; charset=utf-8",
                       "Content-Length: " + QByteArray::number(html.size()), "Connection: close"}) +
        html);
}

// Puts the city into the snippet itself, so an output line shows which page it came from: the page
// for 甲 yields 甲空气质量指数：甲 良, the first 甲 from the command line and the second from the page.
QByteArray cityPage(const QString &city)
{
    return "<html><body><p>空气质量指数：" + city.toUtf8() +
           " 良</p><p>数据来源：站</p></body></html>";
}

// The build passes in the path of the program under test.
const QString QueryProgram = QStringLiteral(BRISVANE_QUERY_PATH);
const QString NotTried = QStringLiteral("not tried: the search service asked for verification");

// The model as the command line meets it: on 127.0.0.1, its captcha a path there.
RiskControlModel::Rules loopbackRules(int burstSearches, int burstWindowMs)
{
    RiskControlModel::Rules rules;
    // No host in it, so the redirect stays on the loopback server the search went to.
    rules.captchaAddress = "/static/captcha/tuxing.html";
    // A cookie for a named domain is refused when it comes from 127.0.0.1. Without a domain it
    // belongs to the host that set it and is sent back there.
    rules.cookieDomain.clear();
    // With 1, one search gets its results and a second one inside the window is a burst.
    rules.burstSearches = burstSearches;
    rules.burstWindowMs = burstWindowMs;
    return rules;
}

// The lines expected on standard output for cities that cityPage() or the model answered, without
// their line ends: 北京 gives 北京空气质量指数：北京 良.
QStringList cityLines(const QStringList &cities)
{
    QStringList lines;
    for (const QString &city : cities)
        lines.append(city + QStringLiteral("空气质量指数：") + city + QStringLiteral(" 良"));
    return lines;
}

// The renderer processes the program started that are still there (Linux).
QStringList runningRenderers()
{
    // The renderer is looked for beside the query program. The path has to be the one the exe
    // links show, as the two are compared as strings.
    const QString renderer =
        QFileInfo(QueryProgram).dir().filePath(QStringLiteral("brisvane-renderer"));
    QStringList pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    // Entries that are no process, or whose exe link cannot be read, give an empty target and so
    // do not match.
    for (const QString &pid : entries) {
        if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == renderer)
            pids << pid;
    }
    return pids;
}

// For the tests that need just the program's end. searchesGoOutOneAtATime() looks at the server
// while the program runs and so starts a QProcess itself.
ProgramRun run(const QStringList &arguments)
{
    return runProgram(QueryProgram, arguments);
}

} // namespace

// Runs the program as a user would and judges it by exit code, output and the requests that
// arrive. The exit code is 0 when every city gave a line, 1 when one did not, and 2 for a usage
// error. Most tests share m_server and pick a page by the path before /s; those with a
// RiskControlModel start their own server, since the model takes / and /s for itself and counts
// what it gets.
class TestBrisvaneQuery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void lookup_data();
    void lookup();
    void cityIsSearchedAsTyped();
    void timeoutIsEnforcedWhateverTheServerDoes();
    void endsWithoutLeavingARender();
    void jsonParsesBack();
    void outputKeepsTheGivenOrder();
    void searchesGoOutOneAtATime();
    void pacingKeepsClearOfBursts_data();
    void pacingKeepsClearOfBursts();
    void stopsAfterVerificationAndProbesLater();
    void profileIsKeptOrNot();
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion();

private:
    QString searchAddress(const QByteArray &path) const;
    QByteArray routeTarget(const QByteArray &path, const QString &city) const;
    void routeSearch(const QByteArray &path, const QString &city, const FixtureResponse &response);

    // Routes stay in place from one test to the next, so a test that adds some uses a path of its
    // own, such as /order/s or /one/s.
    FixtureServer m_server;
    // A search address at which connections are refused, set by initTestCase().
    QString m_refusedAddress;
};

// Qt Test calls this once, before the first data function; lookup_data() needs the server's port
// and the refused address to build its rows.
void TestBrisvaneQuery::initTestCase()
{
    QVERIFY(m_server.start());
    // The site's home page, for the first visit.
    m_server.route("/", FixtureResponse::page("<html><body>home</body></html>"));
    m_server.route("/found/s", FixtureResponse::page(FoundPage));
    m_server.route("/multiline/s", FixtureResponse::page(MultiLinePage));
    m_server.route("/nosnippet/s", FixtureResponse::page(NoSnippetPage));
    m_server.route("/verify/s", FixtureResponse::page(VerificationTitlePage));
    m_server.route("/check-words/s", FixtureResponse::page(CheckWordsPage));
    // The address redirected to is on the same host, and the word captcha in its path marks it as
    // a check.
    m_server.route("/verify-redirect/s",
                   FixtureResponse::redirect(302, "/wappass/captcha/index.html"));
    m_server.route("/wappass/captcha/index.html", FixtureResponse::page(NeutralPage));
    // No title, no visible text, and a refresh to the home page. The refresh stands in a noscript
    // element, so it counts for a client that runs no scripts.
    m_server.route("/reload/s", FixtureResponse::page(
                                    "<html><head><script>location.replace(location.href)"
                                    "</script></head><body><noscript><meta http-equiv=\"refresh\" "
                                    "content=\"0; url=/\"></noscript></body></html>"));
    m_server.route("/forbidden/s", FixtureResponse::http(403, "no", {"Content-Type: text/plain"}));
    m_server.route("/too-many/s", FixtureResponse::http(429, "no", {"Content-Type: text/plain"}));
    m_server.route("/gone/s", FixtureResponse::http(503, "busy", {"Content-Type: text/plain"}));
    m_server.route("/hang/s", FixtureResponse().hang());
    // The charset names the path as well as the encoding. lookup_data() builds its addresses from
    // the same list, so the two must go on agreeing on this form.
    for (const OverlongTextPages::Page &page :
         OverlongTextPages::pages({}, OverlongTextPages::resultMarkup()))
        m_server.route("/" + page.charset + "/s",
                       FixtureResponse::page(page.html, "text/html; charset=" + page.charset));

    // A port that was just free: nothing listens there any more.
    QTcpServer closed;
    // Without a port given, the system picks a free one.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    // The port has to be read while the socket still listens. It closes when closed goes out of
    // scope at the end of this function, and connections are refused from then on.
    m_refusedAddress = QStringLiteral("http://127.0.0.1:%1/s?wd=").arg(closed.serverPort());
}

// Ends in "?wd=" because the program appends the city and the words 空气质量指数 to the address it is
// given.
QString TestBrisvaneQuery::searchAddress(const QByteArray &path) const
{
    return m_server.url(path).toString() + QStringLiteral("?wd=");
}

QByteArray TestBrisvaneQuery::routeTarget(const QByteArray &path, const QString &city) const
{
    // The request target exactly as the engine sends it: the query percent-encoded as UTF-8.
    const QUrl url(searchAddress(path) + city + QStringLiteral("空气质量指数"));
    // What is left is path and query, as in a request line: for 甲 on /one/s it begins
    // /one/s?wd=%E7%94%B2.
    return url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
}

// The route is set for the target with its query, so several cities can get different answers on
// one path.
void TestBrisvaneQuery::routeSearch(const QByteArray &path, const QString &city,
                                    const FixtureResponse &response)
{
    m_server.route(routeTarget(path, city), response);
}

// A row gives either a line for standard output or a piece of the reason for standard error, the
// other being empty.
void TestBrisvaneQuery::lookup_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("reason"); // a piece of the stderr line; empty: no stderr

    QTest::newRow("found") << searchAddress("/found/s") << 0
                           << QStringLiteral("北京空气质量指数：85 良\n") << QString();
    // The line break between the two blocks becomes a space, so that one city is one line of
    // output.
    QTest::newRow("snippet over several lines is one line")
        << searchAddress("/multiline/s") << 0
        << QStringLiteral("北京空气质量指数：85 良 PM2.5：62\n") << QString();
    QTest::newRow("no snippet") << searchAddress("/nosnippet/s") << 1 << QString()
                                << QStringLiteral("no air-quality snippet");
    QTest::newRow("verification page") << searchAddress("/verify/s") << 1 << QString()
                                       << QStringLiteral("the search service asked for "
                                                         "verification (the page titled "
                                                         "\"百度安全验证\")");
    QTest::newRow("result titled with the check page's words")
        << searchAddress("/check-words/s") << 0 << QStringLiteral("北京空气质量指数：85 良\n")
        << QString();
    // The page behind the redirect says nothing of a check, so the reason has to name the
    // redirect.
    QTest::newRow("verification page after a redirect")
        << searchAddress("/verify-redirect/s") << 1 << QString()
        << QStringLiteral("asked for verification (a redirect to a captcha page)");
    QTest::newRow("script-only reload page")
        << searchAddress("/reload/s") << 1 << QString()
        << QStringLiteral("asked for verification (a script-only reload page)");
    QTest::newRow("403 from the search host")
        << searchAddress("/forbidden/s") << 1 << QString()
        << QStringLiteral("asked for verification (HTTP 403)");
    QTest::newRow("429 from the search host")
        << searchAddress("/too-many/s") << 1 << QString()
        << QStringLiteral("asked for verification (HTTP 429)");
    QTest::newRow("refused connection")
        << m_refusedAddress << 1 << QString() << QStringLiteral("load failed: connection refused");
    // Unlike 403 and 429 from the same host, a 503 is reported as a failed load and not as a
    // demand for verification.
    QTest::newRow("HTTP status") << searchAddress("/gone/s") << 1 << QString()
                                 << QStringLiteral("load failed: HTTP 503");
    // The snippet comes after the text that overflows the renderer's reply: it is cut off,
    // and the page is not said to have none.
    for (const OverlongTextPages::Page &page : OverlongTextPages::pages({}, {}))
        QTest::newRow(page.name.constData())
            << searchAddress("/" + page.charset + "/s") << 1 << QString()
            << QStringLiteral("load failed: the page's text was longer than a page of its size "
                              "can show, and was cut: ");
}

void TestBrisvaneQuery::lookup()
{
    QFETCH(QString, address);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, reason);

    const ProgramRun result =
        run({QStringLiteral("--search-address"), address, QStringLiteral("北京")});
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(QString::fromUtf8(result.out), out);
    // A lookup that succeeds must leave standard error empty; no warning may slip in beside the
    // result.
    if (reason.isEmpty()) {
        QCOMPARE(result.err, QByteArray());
    } else {
        const QString err = QString::fromUtf8(result.err);
        QVERIFY2(err.startsWith(QStringLiteral("brisvane-query: 北京: ")), qPrintable(err));
        QVERIFY2(err.contains(reason), qPrintable(err));
        // One failed city is one line that names program and city, so the reason itself must be
        // free of line breaks.
        QVERIFY2(err.count(QLatin1Char('\n')) == 1, qPrintable(err));
    }
}

void TestBrisvaneQuery::cityIsSearchedAsTyped()
{
    // Characters that would end the query value or start a fragment travel encoded.
    const QString city = QStringLiteral(" 上海 & #1+%");
    const ProgramRun result =
        run({QStringLiteral("--search-address"), searchAddress("/found/s"), city});
    QCOMPARE(result.exitCode, 0);
    // The city is printed as typed, its leading space included.
    QCOMPARE(QString::fromUtf8(result.out), city + QStringLiteral("空气质量指数：85 良\n"));

    const QByteArray target = m_server.requests().constLast().target;
    // Decodes what arrived and compares it with the words meant to be searched. The host h merely
    // completes the URL for parsing. A # sent unencoded would have cut the query off at that
    // point, and the comparison would show it.
    const QByteArray query = QUrl(QStringLiteral("http://h") + QString::fromLatin1(target))
                                 .query(QUrl::FullyDecoded)
                                 .toUtf8();
    QCOMPARE(QString::fromUtf8(query),
             QStringLiteral("wd=") + city + QStringLiteral("空气质量指数"));
}

void TestBrisvaneQuery::timeoutIsEnforcedWhateverTheServerDoes()
{
    // The server accepts the request and then stays silent, so nothing but the program's own limit
    // can end the lookup.
    const ProgramRun result =
        run({QStringLiteral("--timeout"), QStringLiteral("1"), QStringLiteral("--search-address"),
             searchAddress("/hang/s"), QStringLiteral("北京")});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.contains("load failed: timed out after 1 s"), result.err.constData());
}

// A page of 1.6 million elements takes the renderer about a second of CPU, arriving over
// loopback in a small part of that; the lookup's time ends in the middle of the render.
void TestBrisvaneQuery::endsWithoutLeavingARender()
{
    // Each repeated piece is 22 bytes, about 17.6 million in all. The snippet stands at the very
    // end: a render that did finish in time would find it and exit with 0, so the exit code 1
    // below also shows that the render was cut short.
    const QByteArray bigPage = "<html><body>" +
                               QByteArray("<div><b>x</b> y</div>\n").repeated(800000) +
                               "空气质量指数：85 良 数据来源：站</body></html>";
    m_server.route("/big/s", FixtureResponse::page(bigPage));
    const ProgramRun result =
        run({QStringLiteral("--timeout"), QStringLiteral("0.5"), QStringLiteral("--search-address"),
             searchAddress("/big/s"), QStringLiteral("北京")});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("timed out after 0.5 s"), result.err.constData());
    // Looked up straight after the program's end, without waiting: the renderer has to be gone by
    // the time the program is.
    QCOMPARE(runningRenderers(), QStringList());
}

void TestBrisvaneQuery::jsonParsesBack()
{
    const QString found = searchAddress("/multiline/s");
    const QString none = m_refusedAddress;
    const ProgramRun first = run({QStringLiteral("--json"), QStringLiteral("--search-address"),
                                  found, QStringLiteral("北京")});
    const ProgramRun second = run({QStringLiteral("--json"), QStringLiteral("--search-address"),
                                   none, QStringLiteral("上海")});
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(second.exitCode, 1);

    // Both runs write one line, the failed one too, which without --json leaves standard output
    // empty. The split gives those two lines and the empty piece after the last line break, hence
    // 3.
    const QList<QByteArray> lines = (first.out + second.out).split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(2).isEmpty());

    QJsonParseError error;
    const QJsonObject ok = QJsonDocument::fromJson(lines.at(0), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The values are checked one at a time through value(), so the order of the keys does not
    // matter.
    QCOMPARE(ok.value(QStringLiteral("city")).toString(), QStringLiteral("北京"));
    QCOMPARE(ok.value(QStringLiteral("address")).toString(),
             found + QStringLiteral("北京空气质量指数"));
    // The result line as the page gave it, line break included.
    QCOMPARE(ok.value(QStringLiteral("result")).toString(),
             QStringLiteral("北京空气质量指数：85 良\nPM2.5：62"));
    QCOMPARE(ok.value(QStringLiteral("ok")), QJsonValue(true));
    // A missing key gives an undefined value, for which isNull() is false. So the key must be
    // present and hold null.
    QVERIFY(ok.value(QStringLiteral("error")).isNull());
    QVERIFY(ok.value(QStringLiteral("elapsed_ms")).isDouble());
    QVERIFY(ok.value(QStringLiteral("elapsed_ms")).toDouble() >= 0);

    const QJsonObject failed = QJsonDocument::fromJson(lines.at(1), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(failed.value(QStringLiteral("city")).toString(), QStringLiteral("上海"));
    QCOMPARE(failed.value(QStringLiteral("ok")), QJsonValue(false));
    QVERIFY(failed.value(QStringLiteral("result")).isNull());
    QVERIFY(failed.value(QStringLiteral("error"))
                .toString()
                .contains(QStringLiteral("connection refused")));
    // With --json the reason still goes to standard error as well.
    QVERIFY(second.err.contains("connection refused"));
}

// Checks that lines come out in the order of the arguments and that a city without a result leaves
// no gap.
void TestBrisvaneQuery::outputKeepsTheGivenOrder()
{
    // Later cities answer sooner, and one gives no line.
    const QStringList cities = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六")};
    for (qsizetype i = 0; i < cities.size(); ++i) {
        // From 900 ms for the first city down to 150 ms for the sixth, so printing by order of
        // arrival would turn the list round if the searches overlapped.
        const int delayMs = int(cities.size() - i) * 150;
        routeSearch("/order/s", cities.at(i),
                    delayedPage(delayMs, i == 2 ? NoSnippetPage : cityPage(cities.at(i))));
    }

    const ProgramRun result =
        run(QStringList{QStringLiteral("--interval"), QStringLiteral("0"),
                        QStringLiteral("--search-address"), searchAddress("/order/s")} +
            cities);
    // One city without a snippet is enough for 1, although the other five were found.
    QCOMPARE(result.exitCode, 1);
    QString expected;
    for (qsizetype i = 0; i < cities.size(); ++i) {
        // The third city got the page without a snippet, so it appears on standard error and not
        // here.
        if (i != 2)
            expected += cities.at(i) + QStringLiteral("空气质量指数：") + cities.at(i) +
                        QStringLiteral(" 良\n");
    }
    QCOMPARE(QString::fromUtf8(result.out), expected);
    const QString err = QString::fromUtf8(result.err);
    QVERIFY2(err.startsWith(QStringLiteral("brisvane-query: 三: ")), qPrintable(err));
    QCOMPARE(err.count(QLatin1Char('\n')), 1);
}

// Also shows that a timeout, unlike a verification, does not end the run: the second city is still
// looked up.
void TestBrisvaneQuery::searchesGoOutOneAtATime()
{
    // The first city never answers; the next must not be asked for until its time runs out.
    const QStringList cities = {QStringLiteral("甲"), QStringLiteral("乙")};
    routeSearch("/one/s", cities.at(0), FixtureResponse().hang());
    routeSearch("/one/s", cities.at(1), FixtureResponse::page(cityPage(cities.at(1))));

    QProcess process;
    // Connected before the start, so the end of the program cannot go unnoticed.
    QSignalSpy finished(&process, &QProcess::finished);
    startProgram(process, QueryProgram,
                 QStringList{QStringLiteral("--timeout"), QStringLiteral("3"),
                             QStringLiteral("--interval"), QStringLiteral("0"),
                             QStringLiteral("--search-address"), searchAddress("/one/s")} +
                     cities);
    // The first search has to be at the server before the wait below means anything; starting the
    // program takes a while of its own.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(routeTarget("/one/s", cities.at(0))), 1, 10000);
    // One second is well inside the 3 s the first city has, so a request for the second city by
    // now would mean the two ran side by side.
    QTest::qWait(1000);
    QCOMPARE(m_server.requestCount(routeTarget("/one/s", cities.at(1))), 0);

    QVERIFY(finished.wait(30000));
    QCOMPARE(process.exitCode(), 1);
    // Sent once the first city's time had run out.
    QCOMPARE(m_server.requestCount(routeTarget("/one/s", cities.at(1))), 1);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
             QStringLiteral("乙空气质量指数：乙 良\n"));
    QCOMPARE(process.readAllStandardError().count("timed out after 3 s"), 1);
}

// The column found holds how many of the three cities get a line before the model asks for
// verification.
void TestBrisvaneQuery::pacingKeepsClearOfBursts_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<int>("found");

    // The model takes a second search within 2 s for a burst.
    QTest::newRow("no pause: the second search is a burst") << QStringLiteral("0") << 1;
    // 2.5 s between searches against a window of 2 s: each search finds the one before it already
    // out of the window.
    QTest::newRow("a pause longer than the burst window") << QStringLiteral("2.5") << 3;
}

void TestBrisvaneQuery::pacingKeepsClearOfBursts()
{
    QFETCH(QString, interval);
    QFETCH(int, found);

    FixtureServer service;
    QVERIFY(service.start());
    // One search is let through in 2 s. The window has to stay shorter than the longer interval of
    // the table and longer than two searches take without a pause.
    RiskControlModel model(loopbackRules(1, 2000));
    model.install(service);
    // A new profile for each row, so that no verification remembered from the other row holds this
    // one back.
    QTemporaryDir profile;
    const QStringList cities = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
    const ProgramRun result =
        run(QStringList{QStringLiteral("--interval"), interval, QStringLiteral("--profile"),
                        profile.path(), QStringLiteral("--search-address"),
                        service.url("/s").toString() + QStringLiteral("?wd=")} +
            cities);
    QCOMPARE(result.exitCode, found == cities.size() ? 0 : 1);
    QCOMPARE(QString::fromUtf8(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             cityLines(cities.mid(0, found)));
    // Without a pause the model sees two searches, the one with results and the one it takes for a
    // burst; the third city is not tried. With the pause all three arrive.
    QCOMPARE(model.searches(), found == cities.size() ? 3 : 2);
}

// Follows one profile over two runs: a verification ends the first run's searches, and the second
// run sends a single search to see whether it is still asked for.
void TestBrisvaneQuery::stopsAfterVerificationAndProbesLater()
{
    FixtureServer service;
    QVERIFY(service.start());
    // A window of a minute, so that the second run's search still falls into it and meets the
    // verification again.
    RiskControlModel model(loopbackRules(1, 60000));
    model.install(service);
    QTemporaryDir profile;
    const QStringList arguments = {
        QStringLiteral("--interval"),       QStringLiteral("0"),
        QStringLiteral("--profile"),        profile.path(),
        QStringLiteral("--search-address"), service.url("/s").toString() + QStringLiteral("?wd=")};
    const QStringList cities = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"),
                                QStringLiteral("丁")};

    // The first search gets results, the second the verification page; no third goes out.
    const ProgramRun first = run(arguments + cities);
    QCOMPARE(first.exitCode, 1);
    QCOMPARE(QString::fromUtf8(first.out), cityLines({cities.at(0)}).constFirst() + u'\n');
    const QStringList reasons =
        QString::fromUtf8(first.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Four cities, one found: a line for the one that met the verification and one for each of the
    // two not tried.
    QCOMPARE(reasons.size(), 3);
    QVERIFY2(reasons.at(0).startsWith(QStringLiteral("brisvane-query: 乙: the search service "
                                                     "asked for verification")),
             qPrintable(reasons.at(0)));
    QCOMPARE(reasons.at(1), QStringLiteral("brisvane-query: 丙: ") + NotTried);
    QCOMPARE(reasons.at(2), QStringLiteral("brisvane-query: 丁: ") + NotTried);
    QCOMPARE(model.searches(), 2);
    // The time of the demand is kept in the profile as a number, through which a later run can
    // learn of it.
    QFile file(profile.filePath(QStringLiteral("profile.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(QJsonDocument::fromJson(file.readAll())
                .object()
                .value(QStringLiteral("verificationAskedAt"))
                .isDouble());

    // Still asked: the next run sends one search and stops again.
    const ProgramRun probe = run(arguments + cities.mid(0, 2));
    QCOMPARE(probe.exitCode, 1);
    QCOMPARE(probe.out, QByteArray());
    QVERIFY(probe.err.contains("甲: the search service asked for verification"));
    QVERIFY(probe.err.contains("乙: " + NotTried.toUtf8()));
    // Two searches from the first run and one from this, which shows that the second city was not
    // sent.
    QCOMPARE(model.searches(), 3);
}

// Counts visits to the home page, which a new visitor makes before the first search and a known
// one does not. The count goes 1 and 2 for the private runs, 3 for a new profile, stays 3 when
// that is used again, and reaches 4 once it is corrupt.
void TestBrisvaneQuery::profileIsKeptOrNot()
{
    FixtureServer service;
    QVERIFY(service.start());
    // The five runs below search once each, which stays under ten in a second, so no burst gets in
    // the way.
    RiskControlModel model(loopbackRules(10, 1000));
    model.install(service);
    const QString address = service.url("/s").toString() + QStringLiteral("?wd=");
    const QStringList city = {QStringLiteral("北京")};
    auto homeVisits = [&] { return service.requestCount("/"); };

    // Private: every run is a new visitor, and so visits the home page first.
    for (int i = 1; i <= 2; ++i) {
        const ProgramRun result = run(
            QStringList{QStringLiteral("--private"), QStringLiteral("--search-address"), address} +
            city);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(homeVisits(), i);
    }

    // A profile of its own: the second run carries the first one's cookies.
    QTemporaryDir profile;
    // The same arguments serve three runs, so the state of the profile is the one thing that
    // changes between them.
    const QStringList kept = QStringList{QStringLiteral("--profile"), profile.path(),
                                         QStringLiteral("--search-address"), address} +
                             city;
    QCOMPARE(run(kept).exitCode, 0);
    QCOMPARE(homeVisits(), 3);
    QCOMPARE(run(kept).exitCode, 0);
    QCOMPARE(homeVisits(), 3);
    // This run made no visit to the home page, so its cookie can only have come from the profile.
    QVERIFY(service.requests().constLast().header("Cookie").contains("BAIDUID="));

    // A corrupt profile: one warning, set aside, and the lookup works as a new visitor's.
    QFile file(profile.filePath(QStringLiteral("profile.json")));
    // Truncated first, so that nothing of the old profile is left behind the broken JSON.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{\"cookies\": [");
    // Writes out what is still buffered; the program must find the broken text on disk when it
    // starts.
    file.close();
    const ProgramRun corrupt = run(kept);
    QCOMPARE(corrupt.exitCode, 0);
    QCOMPARE(QString::fromUtf8(corrupt.out), cityLines(city).constFirst() + u'\n');
    QVERIFY2(corrupt.err.startsWith("brisvane-query: the browser profile "), corrupt.err);
    QVERIFY2(corrupt.err.contains("set aside"), corrupt.err);
    QCOMPARE(corrupt.err.count('\n'), 1);
    // The cookies were lost with the file set aside, so the program begins again at the home page.
    QCOMPARE(homeVisits(), 4);
    // The broken file is kept under a new name, which starts with profile.json.corrupt-, and there
    // must be exactly one.
    QCOMPARE(QDir(profile.path())
                 .entryList({QStringLiteral("profile.json.corrupt-*")}, QDir::Files)
                 .size(),
             1);
}

// A row holds a full argument list and a piece of the message. Most rows carry a city, so that the
// one mistake they are about is what gets refused.
void TestBrisvaneQuery::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("no city") << QStringList() << QStringLiteral("at least one city");
    // Cities are counted from 1 in the message, so the second argument is City 2.
    QTest::newRow("empty city") << QStringList{QStringLiteral("北京"), QString()}
                                << QStringLiteral("City 2 is empty");
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("--bogus"), QStringLiteral("北京")}
        << QStringLiteral("bogus");
    QTest::newRow("timeout not a number")
        << QStringList{QStringLiteral("--timeout"), QStringLiteral("soon"), QStringLiteral("北京")}
        << QStringLiteral("--timeout");
    // Refused for the timeout, while --interval accepts 0 as no pause.
    QTest::newRow("timeout zero") << QStringList{QStringLiteral("--timeout"), QStringLiteral("0"),
                                                 QStringLiteral("北京")}
                                  << QStringLiteral("--timeout");
    QTest::newRow("timeout without value")
        << QStringList{QStringLiteral("--timeout")} << QStringLiteral("timeout");
    QTest::newRow("search address not http")
        << QStringList{QStringLiteral("--search-address"), QStringLiteral("file:///etc/passwd?wd="),
                       QStringLiteral("北京")}
        << QStringLiteral("--search-address");
    QTest::newRow("interval below 0")
        << QStringList{QStringLiteral("--interval"), QStringLiteral("-1"), QStringLiteral("北京")}
        << QStringLiteral("--interval");
    QTest::newRow("interval not a number")
        << QStringList{QStringLiteral("--interval"), QStringLiteral("nan"), QStringLiteral("北京")}
        << QStringLiteral("--interval");
    QTest::newRow("profile and private")
        << QStringList{QStringLiteral("--profile"), QStringLiteral("/tmp/x"),
                       QStringLiteral("--private"), QStringLiteral("北京")}
        << QStringLiteral("exclude each other");
    // The scheme is right but the host is empty, so checking the scheme alone would let it
    // through.
    QTest::newRow("search address without host")
        << QStringList{QStringLiteral("--search-address"), QStringLiteral("http:///s?wd="),
                       QStringLiteral("北京")}
        << QStringLiteral("--search-address");
}

void TestBrisvaneQuery::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const qsizetype requestsBefore = m_server.requests().size();
    const ProgramRun result = run(arguments);
    // 2 sets a wrong command line apart from the 1 of a lookup that failed.
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QByteArray());
    // The message goes to standard error under the program's name, as a lookup's reason does, and
    // standard output stays empty for whoever reads the results.
    const QString err = QString::fromUtf8(result.err);
    QVERIFY2(err.startsWith(QStringLiteral("brisvane-query: ")), qPrintable(err));
    QVERIFY2(err.contains(message), qPrintable(err));
    QCOMPARE(m_server.requests().size(), requestsBefore);
}

void TestBrisvaneQuery::helpAndVersion()
{
    const ProgramRun version = run({QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(QString::fromUtf8(version.out),
             QStringLiteral("brisvane-query %1\n").arg(ProductVersion));
    // Fixes the version itself, as the comparison above would follow whatever ProductVersion says.
    // A new version has to be entered here too.
    QCOMPARE(ProductVersion, QStringLiteral("1.02.20160109"));

    const ProgramRun help = run({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    // The option doubles as the failure text, so a failed check names the one absent from the
    // help.
    for (const char *option : {"--json", "--timeout", "--interval", "--search-address", "--profile",
                               "--private", "--version"})
        QVERIFY2(help.out.contains(option), option);
}

// Needs an event loop for the fixture server and the processes, but no display.
QTEST_GUILESS_MAIN(TestBrisvaneQuery)
#include "tst_brisvane_query.moc"
