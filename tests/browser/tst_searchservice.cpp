// The engine against a model of the search service's risk control, reached under its own host
// names through the fixture server as the engine's proxy.
#include "BrowserProfile.h"
#include "FixtureServer.h"
#include "PageEngine.h"
#include "RendererPool.h"
#include "RiskControlModel.h"
#include "StatusTexts.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Test data columns and QFETCH carry their values by metatype, so the kind must be one before
// outcomes_data() can have a column of it.
Q_DECLARE_METATYPE(LoadFailure::Kind)

namespace {

// The city's words stand here unencoded; on the wire they are percent-encoded UTF-8, as the
// expected requests in firstVisit_data() show.
const QString Search = QStringLiteral("http://www.baidu.com/s?wd=北京空气质量指数");

// What one navigation came to. The engine is gone when lookUp() returns, so the tests read its
// result from here.
struct Lookup
{
    LoadFailure failure;
    QString text;
    QList<QByteArray> targets; // what reached the server, "host target"
};

} // namespace

class TestSearchService : public QObject
{
    Q_OBJECT

private slots:
    void outcomes_data();
    void outcomes();
    void firstVisit_data();
    void firstVisit();
    void cityNamedAfterTheCheck();

private:
    Lookup lookUp(FixtureServer &server, const BrowserSettings &settings,
                  const QString &address = Search);

    RendererPool m_renderers; // as a front end keeps one, for the whole run
};

// Loads one address in a new engine, waits for the end, and returns the result with the requests
// the server saw meanwhile.
Lookup TestSearchService::lookUp(FixtureServer &server, const BrowserSettings &settings,
                                 const QString &address)
{
    // The server's list also holds the requests of earlier lookups. If the first made two, before
    // is 2 for the second, and the loop below starts at index 2.
    const qsizetype before = server.requests().size();
    PageEngine engine(&m_renderers, settings);
    // Connected before navigate(), or a status sent during that call would be missed.
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(address);
    // On a timeout the QTRY macro executes a bare return, which would not compile in a function
    // that returns a Lookup; the lambda gives it a void function to leave. A finished status alone
    // does not end the wait: a page may still have a refresh pending, and its outcome is not
    // settled until then.
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(
            doneCount(status) > 0 && !engine.isLoading() && !engine.isRefreshPending(), 20000);
    }();
    Lookup lookup;
    lookup.failure = engine.lastLoad()->failure;
    lookup.text = engine.lastLoad()->text;
    // The space between host and target is relied on by the tests: a target ending in " /" is a
    // home page, whatever the host.
    for (qsizetype i = before; i < server.requests().size(); ++i)
        lookup.targets.append(server.requests().at(i).host + ' ' + server.requests().at(i).target);
    return lookup;
}

// A row bends the model's rules or replaces its answer for /s, and names the failure kind and a
// piece of the message to expect.
void TestSearchService::outcomes_data()
{
    QTest::addColumn<QByteArray>("captchaAddress");
    QTest::addColumn<int>("minimumChromeVersion");
    QTest::addColumn<int>("searchesBefore");     // made just before, by the same visitor
    QTest::addColumn<QByteArray>("searchRoute"); // a canned answer for /s instead of the model
    QTest::addColumn<LoadFailure::Kind>("kind");
    QTest::addColumn<QString>("message");

    // The model's default address, for the rows in which the place of the captcha page makes no
    // difference or its host is the point.
    const QByteArray captcha = RiskControlModel::Rules().captchaAddress;
    using Kind = LoadFailure::Kind;
    // The engine's version satisfies a minimum of 120, as this row's results show; 999 further
    // down is one it does not reach.
    QTest::newRow("results") << captcha << 120 << 0 << QByteArray() << Kind::None << QString();
    // The two searches before must succeed, so the third is the one that meets the verification
    // page.
    QTest::newRow("a burst earns the verification page")
        << captcha << 120 << 2 << QByteArray() << Kind::Verification
        << QStringLiteral("the page titled \"百度安全验证\"");
    QTest::newRow("an unknown client gets the script-only page")
        << captcha << 999 << 0 << QByteArray() << Kind::Verification
        << QStringLiteral("a script-only reload page");
    // The captcha lies on the search host itself here, so the path has to give it away and not the
    // host.
    QTest::newRow("redirect to a captcha path on the search host")
        << QByteArray("http://www.baidu.com/static/captcha/tuxing.html") << 120 << 0
        << QByteArray("captcha") << Kind::Verification
        << QStringLiteral("a redirect to a captcha page");
    // The captcha page's connection is reset. A verdict of Verification, and not of a failed
    // connection, shows that the redirect alone decided it.
    QTest::newRow("redirect to the captcha host, which does not answer")
        << captcha << 120 << 0 << QByteArray("captcha, dead") << Kind::Verification
        << QStringLiteral("a redirect to wappass.baidu.com");
    QTest::newRow("403 from the search host") << captcha << 120 << 0 << QByteArray("403")
                                              << Kind::Verification << QStringLiteral("HTTP 403");
    QTest::newRow("429 from the search host") << captcha << 120 << 0 << QByteArray("429")
                                              << Kind::Verification << QStringLiteral("HTTP 429");
    // The redirect leaves the search host before the 403 comes, so this is an ordinary HTTP
    // failure and no demand for verification.
    QTest::newRow("403 from another host") << captcha << 120 << 0 << QByteArray("403 elsewhere")
                                           << Kind::HttpStatus << QStringLiteral("HTTP 403");
}

void TestSearchService::outcomes()
{
    QFETCH(QByteArray, captchaAddress);
    QFETCH(int, minimumChromeVersion);
    QFETCH(int, searchesBefore);
    QFETCH(QByteArray, searchRoute);
    QFETCH(LoadFailure::Kind, kind);
    QFETCH(QString, message);

    FixtureServer server;
    QVERIFY(server.start());
    RiskControlModel::Rules rules;
    rules.captchaAddress = captchaAddress;
    rules.minimumChromeVersion = minimumChromeVersion;
    // A minute is long against the few lookups of a row, so those made before still count towards
    // the burst when the last one goes out.
    rules.burstWindowMs = 60000;
    RiskControlModel model(rules);
    // Installed before the routes below, which replace the model's answer for the same path.
    model.install(server);
    if (searchRoute == "captcha" || searchRoute == "captcha, dead") {
        server.route("/s", FixtureResponse::redirect(302, captchaAddress));
        if (searchRoute == "captcha, dead")
            server.route("/static/captcha/tuxing.html", FixtureResponse().reset());
    } else if (searchRoute == "403" || searchRoute == "429") {
        // The column's text is the status itself: "429" becomes 429.
        server.route("/s", FixtureResponse::http(searchRoute.toInt(), "no"));
    } else if (searchRoute == "403 elsewhere") {
        // Both hosts are reached through this one server, and routes are given by path alone, so
        // /forbidden needs no host.
        server.route("/s", FixtureResponse::redirect(302, "http://example.org/forbidden"));
        server.route("/forbidden", FixtureResponse::http(403, "no"));
    }

    // A fresh directory for every row, or cookies and a remembered verification would leak from
    // one row into the next.
    QTemporaryDir profile;
    BrowserSettings settings;
    settings.proxy = {ProxyChoice::Kind::Address, server.proxyAddress()};
    settings.profileDirectory = profile.path();
    // The home page is loaded before the first search; there the model hands out the visitor
    // cookies without which it sends a search to the captcha.
    settings.firstVisit = true;
    // These share the profile with the lookup under test, which makes them the same visitor's. One
    // that fails ends the test, as the burst would then not be the one the row describes.
    for (int i = 0; i < searchesBefore; ++i)
        QCOMPARE(lookUp(server, settings).failure.kind, LoadFailure::Kind::None);

    const Lookup lookup = lookUp(server, settings);
    QCOMPARE(lookup.failure.kind, kind);
    // The results row expects an empty message, which every string contains, so there the kind
    // alone decides.
    QVERIFY2(lookup.failure.message.contains(message), qPrintable(lookup.failure.message));
    if (kind == LoadFailure::Kind::Verification) {
        QCOMPARE(lookup.text, QString());
        // Known at the redirect, or before the refresh is followed: nothing further is loaded.
        QVERIFY(!lookup.targets.constLast().contains("captcha") || searchRoute == "captcha" ||
                searchRoute == "captcha, dead");
        // The script-only page refreshes to the home page. With the first visit the requests are
        // home, then search; a home page at the end of such a list would mean that the refresh was
        // followed.
        QVERIFY(!lookup.targets.constLast().endsWith(" /") || lookup.targets.size() == 1);
        QVERIFY(lookup.targets.constLast().startsWith("www.baidu.com /s") ||
                searchRoute == "403 elsewhere");
    } else if (kind == LoadFailure::Kind::None) {
        QVERIFY(lookup.text.contains(QStringLiteral("空气质量指数：北京 良")));
    }
}

// A row describes two lookups with one profile: what the home page does, the requests expected of
// each lookup, and the Cookie header of the last request.
void TestSearchService::firstVisit_data()
{
    QTest::addColumn<QByteArray>("homePage"); // "model", "no cookie" or "dead"
    QTest::addColumn<QList<QByteArray>>("firstRequests");
    QTest::addColumn<QList<QByteArray>>("secondRequests");
    QTest::addColumn<QByteArray>("secondCookie");

    const QByteArray home = "www.baidu.com /";
    // The query of Search in percent-encoded UTF-8, three bytes to a character: 北 is %E5%8C%97.
    const QByteArray search = "www.baidu.com /s?wd=%E5%8C%97%E4%BA%AC%E7%A9%BA%E6%B0%94%E8%B4%A8"
                              "%E9%87%8F%E6%8C%87%E6%95%B0";
    // With its cookies, the second lookup is one request.
    QTest::newRow("the home page sets the visitor cookies")
        << QByteArray("model") << QList<QByteArray>{home, search} << QList<QByteArray>{search}
        << QByteArray("BAIDUID=1F00D:FG=1; BIDUPSID=1F00D; PSTM=1765000000");
    // Remembered for a day: one extra request, not one per lookup.
    QTest::newRow("a home page that sets no cookie")
        << QByteArray("no cookie") << QList<QByteArray>{home, search} << QList<QByteArray>{search}
        << QByteArray();
    // The search goes on without it, and the next lookup tries the home page again.
    QTest::newRow("a home page that fails") << QByteArray("dead") << QList<QByteArray>{home, search}
                                            << QList<QByteArray>{home, search} << QByteArray();
}

// Runs the same search twice with one profile, to see when the home page is visited before it.
void TestSearchService::firstVisit()
{
    QFETCH(QByteArray, homePage);
    QFETCH(QList<QByteArray>, firstRequests);
    QFETCH(QList<QByteArray>, secondRequests);
    QFETCH(QByteArray, secondCookie);

    FixtureServer server;
    QVERIFY(server.start());
    RiskControlModel model({});
    model.install(server);
    // Without the visitor cookie the model would send the search to the captcha.
    if (homePage != "model")
        server.route("/s", FixtureResponse::page("<html><body>results</body></html>"));
    if (homePage == "no cookie")
        server.route("/", FixtureResponse::page("<html><body>home</body></html>"));
    else if (homePage == "dead")
        server.route("/", FixtureResponse().hang());

    QTemporaryDir profile;
    BrowserSettings settings;
    // Keeps the "dead" row short: its home page hangs, and the search goes out once that load has
    // been given up.
    settings.stallTimeoutMs = 500;
    settings.proxy = {ProxyChoice::Kind::Address, server.proxyAddress()};
    settings.profileDirectory = profile.path();
    settings.firstVisit = true;
    const Lookup first = lookUp(server, settings);
    QVERIFY2(!first.failure.failed(), qPrintable(first.failure.message + first.targets.join(",")));
    QVERIFY2(first.targets == firstRequests, first.targets.join(",").constData());
    // The search follows the home page as if typed into it.
    const FixtureRequest &firstSearch = server.requests().constLast();
    // Expected in every row, also where the home page failed to load.
    QCOMPARE(firstSearch.header("Referer"), QByteArray("http://www.baidu.com/"));

    const Lookup second = lookUp(server, settings); // another engine, as in another run
    QCOMPARE(second.failure.kind, LoadFailure::Kind::None);
    QCOMPARE(second.targets, secondRequests);
    // Both forms of secondRequests end in the search, so the last request is the one whose cookies
    // count.
    QCOMPARE(server.requests().constLast().header("Cookie"), secondCookie);
}

// The result page of such a city has the check page's title in its own.
void TestSearchService::cityNamedAfterTheCheck()
{
    FixtureServer server;
    QVERIFY(server.start());
    RiskControlModel model({});
    model.install(server);
    QTemporaryDir profile;
    BrowserSettings settings;
    settings.proxy = {ProxyChoice::Kind::Address, server.proxyAddress()};
    settings.profileDirectory = profile.path();
    settings.firstVisit = true;
    const Lookup lookup = lookUp(
        server, settings, QStringLiteral("http://www.baidu.com/s?wd=百度安全验证空气质量指数"));
    // A check that looked for the words anywhere in the title would report a verification here.
    QVERIFY2(!lookup.failure.failed(), qPrintable(lookup.failure.message));
    // The model names the city it was asked for, which is the query without its closing 空气质量指数.
    QVERIFY2(lookup.text.contains(QStringLiteral("空气质量指数：百度安全验证 良")),
             qPrintable(lookup.text));
}

// The tests need an event loop but no display, so a QCoreApplication is enough. The .moc include
// that follows is needed because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestSearchService)
#include "tst_searchservice.moc"
