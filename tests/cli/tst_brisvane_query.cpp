// Runs the built brisvane-query against pages served from a loopback fixture server.
#include "FixtureServer.h"
#include "ProductInfo.h"
#include "ProgramRun.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

namespace {

const QByteArray FoundPage =
    "<html><head><title>北京空气质量指数_百度搜索</title></head><body>"
    "<div>相关结果约100个</div><script>var s = '空气质量指数：脚本里的不算';</script>"
    "<div><span>空气质量指数：</span>85 良</div><div>数据来源：中国环境监测总站</div>"
    "</body></html>";
// The snippet spans two blocks, so its text has a line break.
const QByteArray MultiLinePage = "<html><body><div>空气质量指数：85 良</div><div>PM2.5：62</div>"
                                 "<div>数据来源：中国环境监测总站</div></body></html>";
const QByteArray NoSnippetPage = "<html><head><title>结果_百度搜索</title></head><body>"
                                 "<div>空气质量指数：85 良</div><div>没有来源</div></body></html>";
// The check page says nothing about a check in its visible text; only its title does.
const QByteArray VerificationTitlePage =
    "<html><head><title>百度安全验证</title></head><body><div>请稍候</div></body></html>";
const QByteArray NeutralPage =
    "<html><head><title>请稍候</title></head><body><div>加载中</div></body></html>";

FixtureResponse delayedPage(int ms, const QByteArray &html)
{
    return FixtureResponse().pause(ms).send(
        Fixture::head(200,
                      {"Content-Type: text/html; charset=utf-8",
                       "Content-Length: " + QByteArray::number(html.size()), "Connection: close"}) +
        html);
}

QByteArray cityPage(const QString &city)
{
    return "<html><body><p>空气质量指数：" + city.toUtf8() +
           " 良</p><p>数据来源：站</p></body></html>";
}

const QString QueryProgram = QStringLiteral(BRISVANE_QUERY_PATH);

// The renderer processes the program started that are still there (Linux).
QStringList runningRenderers()
{
    const QString renderer =
        QFileInfo(QueryProgram).dir().filePath(QStringLiteral("brisvane-renderer"));
    QStringList pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : entries) {
        if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == renderer)
            pids << pid;
    }
    return pids;
}

ProgramRun run(const QStringList &arguments)
{
    return runProgram(QueryProgram, arguments);
}

} // namespace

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
    void atMostFourLoadsAtOnce();
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion();

private:
    QString searchAddress(const QByteArray &path) const;
    void routeSearch(const QByteArray &path, const QString &city, const FixtureResponse &response);

    FixtureServer m_server;
    QString m_refusedAddress;
};

void TestBrisvaneQuery::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.route("/found/s", FixtureResponse::page(FoundPage));
    m_server.route("/multiline/s", FixtureResponse::page(MultiLinePage));
    m_server.route("/nosnippet/s", FixtureResponse::page(NoSnippetPage));
    m_server.route("/verify/s", FixtureResponse::page(VerificationTitlePage));
    m_server.route("/verify-redirect/s",
                   FixtureResponse::redirect(302, "/wappass/captcha/index.html"));
    m_server.route("/wappass/captcha/index.html", FixtureResponse::page(NeutralPage));
    m_server.route("/gone/s", FixtureResponse::http(503, "busy", {"Content-Type: text/plain"}));
    m_server.route("/hang/s", FixtureResponse().hang());

    // A port that was just free: nothing listens there any more.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    m_refusedAddress = QStringLiteral("http://127.0.0.1:%1/s?wd=").arg(closed.serverPort());
}

QString TestBrisvaneQuery::searchAddress(const QByteArray &path) const
{
    return m_server.url(path).toString() + QStringLiteral("?wd=");
}

void TestBrisvaneQuery::routeSearch(const QByteArray &path, const QString &city,
                                    const FixtureResponse &response)
{
    // The request target exactly as the engine sends it: the query percent-encoded as UTF-8.
    const QUrl url(searchAddress(path) + city + QStringLiteral("空气质量指数"));
    m_server.route(url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority), response);
}

void TestBrisvaneQuery::lookup_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("reason"); // a piece of the stderr line; empty: no stderr

    QTest::newRow("found") << searchAddress("/found/s") << 0
                           << QStringLiteral("北京空气质量指数：85 良\n") << QString();
    QTest::newRow("snippet over several lines is one line")
        << searchAddress("/multiline/s") << 0
        << QStringLiteral("北京空气质量指数：85 良 PM2.5：62\n") << QString();
    QTest::newRow("no snippet") << searchAddress("/nosnippet/s") << 1 << QString()
                                << QStringLiteral("no air-quality snippet");
    QTest::newRow("verification page") << searchAddress("/verify/s") << 1 << QString()
                                       << QStringLiteral("verification page (百度安全验证)");
    QTest::newRow("verification page after a redirect")
        << searchAddress("/verify-redirect/s") << 1 << QString()
        << QStringLiteral("verification page (百度安全验证)");
    QTest::newRow("refused connection")
        << m_refusedAddress << 1 << QString() << QStringLiteral("load failed: connection refused");
    QTest::newRow("HTTP status") << searchAddress("/gone/s") << 1 << QString()
                                 << QStringLiteral("load failed: HTTP 503");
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
    if (reason.isEmpty()) {
        QCOMPARE(result.err, QByteArray());
    } else {
        const QString err = QString::fromUtf8(result.err);
        QVERIFY2(err.startsWith(QStringLiteral("brisvane-query: 北京: ")), qPrintable(err));
        QVERIFY2(err.contains(reason), qPrintable(err));
        QCOMPARE(err.count(QLatin1Char('\n')), 1);
    }
}

void TestBrisvaneQuery::cityIsSearchedAsTyped()
{
    // Characters that would end the query value or start a fragment travel encoded.
    const QString city = QStringLiteral(" 上海 & #1+%");
    const ProgramRun result =
        run({QStringLiteral("--search-address"), searchAddress("/found/s"), city});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(QString::fromUtf8(result.out), city + QStringLiteral("空气质量指数：85 良\n"));

    const QByteArray target = m_server.requests().constLast().target;
    const QByteArray query = QUrl(QStringLiteral("http://h") + QString::fromLatin1(target))
                                 .query(QUrl::FullyDecoded)
                                 .toUtf8();
    QCOMPARE(QString::fromUtf8(query),
             QStringLiteral("wd=") + city + QStringLiteral("空气质量指数"));
}

void TestBrisvaneQuery::timeoutIsEnforcedWhateverTheServerDoes()
{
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
    const QByteArray bigPage = "<html><body>" +
                               QByteArray("<div><b>x</b> y</div>\n").repeated(800000) +
                               "空气质量指数：85 良 数据来源：站</body></html>";
    m_server.route("/big/s", FixtureResponse::page(bigPage));
    const ProgramRun result =
        run({QStringLiteral("--timeout"), QStringLiteral("0.5"), QStringLiteral("--search-address"),
             searchAddress("/big/s"), QStringLiteral("北京")});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("timed out after 0.5 s"), result.err.constData());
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

    const QList<QByteArray> lines = (first.out + second.out).split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(2).isEmpty());

    QJsonParseError error;
    const QJsonObject ok = QJsonDocument::fromJson(lines.at(0), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(ok.value(QStringLiteral("city")).toString(), QStringLiteral("北京"));
    QCOMPARE(ok.value(QStringLiteral("address")).toString(),
             found + QStringLiteral("北京空气质量指数"));
    // The result line as the page gave it, line break included.
    QCOMPARE(ok.value(QStringLiteral("result")).toString(),
             QStringLiteral("北京空气质量指数：85 良\nPM2.5：62"));
    QCOMPARE(ok.value(QStringLiteral("ok")), QJsonValue(true));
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
    QVERIFY(second.err.contains("connection refused"));
}

void TestBrisvaneQuery::outputKeepsTheGivenOrder()
{
    // Later cities answer sooner, more cities than load at once, and one gives no line.
    const QStringList cities = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六")};
    for (qsizetype i = 0; i < cities.size(); ++i) {
        const int delayMs = int(cities.size() - i) * 150;
        routeSearch("/order/s", cities.at(i),
                    delayedPage(delayMs, i == 2 ? NoSnippetPage : cityPage(cities.at(i))));
    }

    const ProgramRun result =
        run(QStringList{QStringLiteral("--search-address"), searchAddress("/order/s")} + cities);
    QCOMPARE(result.exitCode, 1);
    QString expected;
    for (qsizetype i = 0; i < cities.size(); ++i) {
        if (i != 2)
            expected += cities.at(i) + QStringLiteral("空气质量指数：") + cities.at(i) +
                        QStringLiteral(" 良\n");
    }
    QCOMPARE(QString::fromUtf8(result.out), expected);
    const QString err = QString::fromUtf8(result.err);
    QVERIFY2(err.startsWith(QStringLiteral("brisvane-query: 三: ")), qPrintable(err));
    QCOMPARE(err.count(QLatin1Char('\n')), 1);
}

void TestBrisvaneQuery::atMostFourLoadsAtOnce()
{
    // Four cities that never answer hold every slot until their time runs out; the fifth
    // must not be asked for before then.
    const QStringList cities = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"),
                                QStringLiteral("丁"), QStringLiteral("戊")};
    for (qsizetype i = 0; i < cities.size(); ++i)
        routeSearch("/limit/s", cities.at(i),
                    i < 4 ? FixtureResponse().hang()
                          : FixtureResponse::page(cityPage(cities.at(i))));

    const qsizetype before = m_server.requests().size();
    QProcess process;
    QSignalSpy finished(&process, &QProcess::finished);
    startProgram(process, QueryProgram,
                 QStringList{QStringLiteral("--timeout"), QStringLiteral("5"),
                             QStringLiteral("--search-address"), searchAddress("/limit/s")} +
                     cities);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requests().size() - before, 4, 10000);
    QTest::qWait(500);
    QCOMPARE(m_server.requests().size() - before, 4);

    QVERIFY(finished.wait(30000));
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(m_server.requests().size() - before, 5);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
             QStringLiteral("戊空气质量指数：戊 良\n"));
    QCOMPARE(process.readAllStandardError().count("timed out after 5 s"), 4);
}

void TestBrisvaneQuery::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("no city") << QStringList() << QStringLiteral("at least one city");
    QTest::newRow("empty city") << QStringList{QStringLiteral("北京"), QString()}
                                << QStringLiteral("City 2 is empty");
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("--bogus"), QStringLiteral("北京")}
        << QStringLiteral("bogus");
    QTest::newRow("timeout not a number")
        << QStringList{QStringLiteral("--timeout"), QStringLiteral("soon"), QStringLiteral("北京")}
        << QStringLiteral("--timeout");
    QTest::newRow("timeout zero") << QStringList{QStringLiteral("--timeout"), QStringLiteral("0"),
                                                 QStringLiteral("北京")}
                                  << QStringLiteral("--timeout");
    QTest::newRow("timeout without value")
        << QStringList{QStringLiteral("--timeout")} << QStringLiteral("timeout");
    QTest::newRow("search address not http")
        << QStringList{QStringLiteral("--search-address"), QStringLiteral("file:///etc/passwd?wd="),
                       QStringLiteral("北京")}
        << QStringLiteral("--search-address");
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
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QByteArray());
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
    QCOMPARE(ProductVersion, QStringLiteral("1.02.20160109"));

    const ProgramRun help = run({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    for (const char *option : {"--json", "--timeout", "--search-address", "--version"})
        QVERIFY2(help.out.contains(option), option);
}

QTEST_GUILESS_MAIN(TestBrisvaneQuery)
#include "tst_brisvane_query.moc"
