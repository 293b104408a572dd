/*
 * Drives PageEngine end to end against HTTP and TLS servers running inside the test process, and
 * checks what it reports for good, failing, redirected, refreshed and abandoned loads. Data
 * functions register routes on the shared servers and list the rows; the matching test function
 * then builds a fresh engine, attaches a signal spy before navigating, and lets the event loop run
 * until the expected number of finished texts has arrived. Only then does it read lastLoad(),
 * which is empty until a first load ends. Routes and request logs outlive a single test, so checks
 * compare counts with an earlier value or look at the newest request.
 */
#include "Emulation.h"
#include "FixtureServer.h"
#include "FixtureTls.h"
#include "PageEngine.h"
#include "RendererPool.h"
#include "StatusTexts.h"

#include <QSignalSpy>
#include <QTest>

// Lets the failure kind travel through QVariant, which QTest::addColumn and QFETCH need for a
// column of this type.
Q_DECLARE_METATYPE(LoadFailure::Kind)

namespace {

// Dereferences lastLoad() without a check, so call it only once a load has ended or been stopped;
// before that there is nothing to point to.
QString bodyText(const PageEngine &engine)
{
    return engine.lastLoad()->text;
}

// Has the same precondition as bodyText(). The reference leads into the engine's current result,
// so read it at once and don't keep it across a later navigate() or stop().
const LoadFailure &lastFailure(const PageEngine &engine)
{
    return engine.lastLoad()->failure;
}

// Small enough that every limit is reached within a second or two.
BrowserSettings smallLimits()
{
    BrowserSettings settings;
    // 65536 bytes. The tests build bodies of exactly this size and one byte more from this value,
    // so they follow along if it changes.
    settings.maxBodyBytes = 64 * 1024;
    // Must stay above the pauses of the slow page (150 ms) and the trickle (100 ms), and below the
    // load timeout. Otherwise the slow page would fail, or a stall could no longer be told from a
    // load that merely takes too long.
    settings.stallTimeoutMs = 500;
    settings.loadTimeoutMs = 2000;
    // The longest redirect chain that is expected to load has exactly three hops, so a lower value
    // would break that row.
    settings.maxRedirects = 3;
    settings.maxRefreshes = 3;
    return settings;
}

// Wraps the body in a page titled "T". Expected texts hold the body only, so a title leaking into
// the page text would fail the comparisons.
QByteArray html(const QByteArray &body)
{
    return "<html><head><title>T</title></head><body>" + body + "</body></html>";
}

const QByteArray HtmlType = "Content-Type: text/html; charset=utf-8";
// Holds the characters as GBK bytes and has no charset declaration of its own. The bytes are not
// valid UTF-8, so decoding them that way cannot give the expected text.
const QByteArray GbkPage = "<html><body>\xb1\xb1\xbe\xa9\xbf\xd5\xc6\xf8</body></html>";

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot named like a test plus "_data" is called before that test and supplies its rows, so the two
// names must be changed together.
class TestPageEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadsPage_data();
    void loadsPage();
    void failsLoad_data();
    void failsLoad();
    void refusesAddressWithoutNetwork_data();
    void refusesAddressWithoutNetwork();
    void bodyLimitIsInclusive_data();
    void bodyLimitIsInclusive();
    void sendsBrowserHeaders_data();
    void sendsBrowserHeaders();
    void keepsCookiesForTheRun();
    void aboutBlankNeedsNoNetwork();
    void raisesEventsOnlyFromTheEventLoop();
    void noLoadBeforeAndWhileLoading();
    void stopThenNavigateGivesOnlyTheSecondPage();
    void newerNavigateDropsTheOlder();
    void receiverMayStopAndNavigateInItsSlot();
    void abandonedLoadsDoNotBlockTheHost_data();
    void abandonedLoadsDoNotBlockTheHost();
    void followsRefresh_data();
    void followsRefresh();
    void stopAndNavigateCancelPendingRefresh_data();
    void stopAndNavigateCancelPendingRefresh();
    void tls_data();
    void tls();

private:
    // The servers live as long as the test object, and so do their routes: a path registered by
    // one test stays reachable in later ones. Give a new test its own path unless it means to
    // share one.
    FixtureServer m_server;
    RendererPool m_renderers; // as a front end keeps one, for the whole run
    // Differs from m_server in its port, which makes it another origin on the same site. The
    // header test relies on that difference.
    FixtureServer m_otherServer;
    FixtureServer m_tlsServer;
    FixtureServer m_untrustedServer;
};

// Runs once before all tests and data functions. Those need the servers already listening, since
// they build addresses from the servers' ports.
void TestPageEngine::initTestCase()
{
    // Comes before any engine exists, so that each connection made later can already find the test
    // authority among the trusted ones.
    FixtureTls::trustTestAuthority();
    QVERIFY(m_server.start());
    QVERIFY(m_otherServer.start());
    QVERIFY(m_tlsServer.startTls(FixtureTls::trustedServer()));
    QVERIFY(m_untrustedServer.startTls(FixtureTls::untrustedServer()));
}

// The compressed and chunked routes carry the same page, so those rows share one expected text and
// differ only in how the bytes travel. The last column is the address the load should end at,
// which differs from the target only for redirects.
void TestPageEngine::loadsPage_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("finalTarget");

    const QByteArray page = html("plain page");
    m_server.route("/plain", FixtureResponse::page(page));
    m_server.route("/gzip", FixtureResponse::http(200, Fixture::gzip(page),
                                                  {HtmlType, "Content-Encoding: gzip"}));
    // "deflate" is served in two forms, with the zlib wrapper here and as a bare stream in the
    // next route. Both carry the same header, so the engine has to tell them apart from the bytes.
    m_server.route("/zlib", FixtureResponse::http(200, Fixture::zlibDeflate(page),
                                                  {HtmlType, "Content-Encoding: deflate"}));
    m_server.route("/raw-deflate", FixtureResponse::http(200, Fixture::rawDeflate(page),
                                                         {HtmlType, "Content-Encoding: deflate"}));
    m_server.route("/br", FixtureResponse::http(200, Fixture::brotli(page),
                                                {HtmlType, "Content-Encoding: br"}));
    m_server.route("/zstd", FixtureResponse::http(200, Fixture::zstd(page),
                                                  {HtmlType, "Content-Encoding: zstd"}));
    const QByteArray chunkedHead =
        Fixture::head(200, {HtmlType, "Transfer-Encoding: chunked", "Connection: close"});
    // The first 20 bytes end right after the "T" of the title, so the chunk border falls inside an
    // element and must not show up in the text.
    m_server.route("/chunked", FixtureResponse().send(
                                   chunkedHead + Fixture::chunked({page.left(20), page.mid(20)})));
    const QByteArray zipped = Fixture::gzip(page);
    // Cuts the compressed data after 7 and 16 bytes. The first cut lies within the ten-byte fixed
    // gzip header, so the decoder has to carry its state from one chunk to the next.
    m_server.route("/chunked-gzip",
                   FixtureResponse().send(
                       Fixture::head(200, {HtmlType, "Transfer-Encoding: chunked",
                                           "Content-Encoding: gzip", "Connection: close"}) +
                       Fixture::chunked({zipped.left(7), zipped.mid(7, 9), zipped.mid(16)})));
    // With neither a length nor chunking, only the closing of the connection marks the end of the
    // body. This has to count as a complete page, unlike a close that comes before a declared
    // length is reached.
    m_server.route("/until-close", FixtureResponse().send(
                                       Fixture::head(200, {HtmlType, "Connection: close"}) + page));
    const QByteArray lengthHead = Fixture::head(
        200, {HtmlType, "Content-Length: " + QByteArray::number(page.size()), "Connection: close"});
    // Sends bytes 0 to 29, then 30 to 39, then the rest, which splits the tags "</head>" and
    // "<body>". The two pauses add up to 300 ms, but each stays under the 500 ms stall limit
    // because data arrives in between.
    m_server.route("/slow", FixtureResponse()
                                .send(lengthHead + page.left(30))
                                .pause(150)
                                .send(page.mid(30, 10))
                                .pause(150)
                                .send(page.mid(40)));
    m_server.route("/gbk-declared", FixtureResponse::page(GbkPage, "text/html; charset=gbk"));
    m_server.route("/gbk-undeclared", FixtureResponse::page(GbkPage, "text/html"));
    // Three hops use up maxRedirects exactly and still have to load. The targets take the three
    // possible forms in turn: an absolute path, a name relative to the current address, and a full
    // URL.
    m_server.route("/chain1", FixtureResponse::redirect(302, "/chain2"));
    m_server.route("/chain2", FixtureResponse::redirect(301, "chain3"));
    m_server.route("/chain3", FixtureResponse::redirect(307, m_server.url("/plain").toEncoded()));
    m_server.route("/see-other", FixtureResponse::redirect(303, "/plain"));
    // Without a body there is nothing to show, yet this is a success: the row expects empty text
    // and no failure.
    m_server.route("/no-content", FixtureResponse::http(204, {}));

    QTest::newRow("plain") << QByteArray("/plain") << "plain page" << QByteArray("/plain");
    QTest::newRow("gzip") << QByteArray("/gzip") << "plain page" << QByteArray("/gzip");
    QTest::newRow("br") << QByteArray("/br") << "plain page" << QByteArray("/br");
    QTest::newRow("zstd") << QByteArray("/zstd") << "plain page" << QByteArray("/zstd");
    QTest::newRow("deflate, zlib wrapped")
        << QByteArray("/zlib") << "plain page" << QByteArray("/zlib");
    QTest::newRow("deflate, raw") << QByteArray("/raw-deflate") << "plain page"
                                  << QByteArray("/raw-deflate");
    QTest::newRow("chunked") << QByteArray("/chunked") << "plain page" << QByteArray("/chunked");
    QTest::newRow("chunked gzip") << QByteArray("/chunked-gzip") << "plain page"
                                  << QByteArray("/chunked-gzip");
    QTest::newRow("body ends at close")
        << QByteArray("/until-close") << "plain page" << QByteArray("/until-close");
    QTest::newRow("slow body") << QByteArray("/slow") << "plain page" << QByteArray("/slow");
    QTest::newRow("GBK, charset in header")
        << QByteArray("/gbk-declared") << "北京空气" << QByteArray("/gbk-declared");
    QTest::newRow("GBK, no charset anywhere")
        << QByteArray("/gbk-undeclared") << "北京空气" << QByteArray("/gbk-undeclared");
    QTest::newRow("redirect chain 302, 301, 307")
        << QByteArray("/chain1") << "plain page" << QByteArray("/plain");
    QTest::newRow("303") << QByteArray("/see-other") << "plain page" << QByteArray("/plain");
    QTest::newRow("204 gives an empty page")
        << QByteArray("/no-content") << "" << QByteArray("/no-content");
}

void TestPageEngine::loadsPage()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, text);
    QFETCH(QByteArray, finalTarget);

    PageEngine engine(&m_renderers, smallLimits());
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(m_server.url(target).toString());
    QTRY_COMPARE(doneCount(status), 1);
    // The finished text must be the last one emitted; a progress text arriving after it would fail
    // here.
    QCOMPARE(status.last().at(0).toString(), Done);
    QVERIFY2(!lastFailure(engine).failed(), qPrintable(lastFailure(engine).message));
    QCOMPARE(bodyText(engine), text);
    // Compares with the address after redirects, so "/chain1" has to end as "/plain".
    QCOMPARE(engine.lastLoad()->url, m_server.url(finalTarget));
    QVERIFY(status.first().at(0).toString().startsWith(QStringLiteral("正在打开网页 ")));
}

// Each route breaks a load at a different stage: connecting, headers, body transfer, decoding or
// redirecting. The rows pin down which failure kind is reported for each.
void TestPageEngine::failsLoad_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<LoadFailure::Kind>("kind");

    const auto address = [this](const QByteArray &target) {
        return m_server.url(target).toString();
    };
    using Kind = LoadFailure::Kind;
    const QByteArray page = html("a page");
    const int limit = smallLimits().maxBodyBytes;

    // Listening without a port number makes the system choose a free one. Closing the server again
    // leaves a port where nobody listens, so a connection to it is refused at once instead of
    // timing out.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString refusingAddress = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    closed.close();

    m_server.route("/reset-in-headers",
                   FixtureResponse().send("HTTP/1.1 200 OK\r\nContent-Type: te").reset());
    m_server.route("/bad-status-line",
                   FixtureResponse().send("HTXP/1.1 2OO OK\r\nContent-Length: 5\r\n\r\nhello"));
    // Announces 5000 bytes, sends far fewer and resets the connection. The next route ends with an
    // orderly close instead, so there only the missing bytes reveal that the page is incomplete.
    m_server.route("/reset", FixtureResponse()
                                 .send(Fixture::head(200, {HtmlType, "Content-Length: 5000"}))
                                 .send(page)
                                 .reset());
    m_server.route(
        "/short",
        FixtureResponse().send(
            Fixture::head(200, {HtmlType, "Content-Length: 5000", "Connection: close"}) + page));
    // Ten bytes arrive and then nothing more, so the 500 ms stall limit should end this load well
    // before the 2000 ms one.
    m_server.route("/stalled", FixtureResponse()
                                   .send(Fixture::head(200, {HtmlType, "Content-Length: 5000"}))
                                   .send(page.left(10))
                                   .hang());
    m_server.route("/silent", FixtureResponse().hang());
    // One byte every 100 ms keeps resetting a 500 ms stall timer, so only the limit on the whole
    // load can end this. By 2000 ms about 20 bytes have come, far from the size limit.
    m_server.route("/trickle", FixtureResponse()
                                   .send(Fixture::head(200, {HtmlType, "Connection: close"}))
                                   .repeat("x", -1, 100));
    // Declares 65537 bytes but sends none of them. The expected kind is TooLarge, not Timeout, so
    // the engine has to decide from the header alone.
    m_server.route("/declared-too-large",
                   FixtureResponse()
                       .send(Fixture::head(
                           200, {HtmlType, "Content-Length: " + QByteArray::number(limit + 1)}))
                       .hang());
    // Up to 1000 blocks of 1024 bytes, or 1024000 in total, with no declared length. The limit can
    // therefore be noticed only by counting what arrives, after about 64 blocks.
    m_server.route("/too-large", FixtureResponse()
                                     .send(Fixture::head(200, {HtmlType, "Connection: close"}))
                                     .repeat(QByteArray(1024, 'x'), 1000));
    // The size limit has to hold for the unpacked data too; counting only the bytes received would
    // let a small compressed body grow without bound.
    m_server.route("/gzip-bomb",
                   FixtureResponse().send(Fixture::head(200, {HtmlType, "Content-Encoding: gzip",
                                                              "Connection: close"}) +
                                          Fixture::gzipZeros(64)));
    m_server.route("/corrupt-gzip", FixtureResponse::http(200, "this is not gzip at all",
                                                          {HtmlType, "Content-Encoding: gzip"}));
    // The header says Brotli but the body is the uncompressed page, so decoding fails. The raw
    // bytes must not be shown as a fallback.
    m_server.route("/brotli", FixtureResponse::http(200, page, {HtmlType, "Content-Encoding: br"}));
    m_server.route("/loop", FixtureResponse::redirect(302, "/loop"));
    // A redirect must pass the same scheme check as a typed address, or a web page could send the
    // engine to local files.
    m_server.route("/to-file", FixtureResponse::redirect(302, "file:///etc/passwd"));
    m_server.route("/to-refusing", FixtureResponse::redirect(302, refusingAddress.toUtf8()));
    m_server.route("/server-error", FixtureResponse::http(500, page, {HtmlType}));

    QTest::newRow("404") << address("/nothing-here") << Kind::HttpStatus;
    QTest::newRow("500 with a body") << address("/server-error") << Kind::HttpStatus;
    QTest::newRow("connection refused") << refusingAddress << Kind::ConnectionRefused;
    QTest::newRow("redirect to a refusing port")
        << address("/to-refusing") << Kind::ConnectionRefused;
    QTest::newRow("reset mid-body") << address("/reset") << Kind::Network;
    QTest::newRow("closed before Content-Length") << address("/short") << Kind::Network;
    QTest::newRow("reset in the headers") << address("/reset-in-headers") << Kind::Network;
    QTest::newRow("malformed status line") << address("/bad-status-line") << Kind::Network;
    QTest::newRow("stalled body") << address("/stalled") << Kind::Timeout;
    QTest::newRow("no response at all") << address("/silent") << Kind::Timeout;
    QTest::newRow("trickle past the load limit") << address("/trickle") << Kind::Timeout;
    QTest::newRow("Content-Length over the limit")
        << address("/declared-too-large") << Kind::TooLarge;
    QTest::newRow("body over the limit") << address("/too-large") << Kind::TooLarge;
    QTest::newRow("gzip bomb") << address("/gzip-bomb") << Kind::TooLarge;
    QTest::newRow("corrupt gzip") << address("/corrupt-gzip") << Kind::ContentDecoding;
    QTest::newRow("encoding not asked for") << address("/brotli") << Kind::ContentDecoding;
    QTest::newRow("redirect loop") << address("/loop") << Kind::TooManyRedirects;
    QTest::newRow("redirect to file:") << address("/to-file") << Kind::SchemeRefused;
}

void TestPageEngine::failsLoad()
{
    QFETCH(QString, address);
    QFETCH(LoadFailure::Kind, kind);

    PageEngine engine(&m_renderers, smallLimits());
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(address);
    // The slowest rows end only at the 2000 ms load limit, so the wait leaves plenty of room
    // beyond that for a busy machine.
    QTRY_COMPARE_WITH_TIMEOUT(doneCount(status), 1, 10000);
    QCOMPARE(status.last().at(0).toString(), Done);
    QCOMPARE(lastFailure(engine).kind, kind);
    QVERIFY(!lastFailure(engine).message.isEmpty());
    // Some rows had received part or all of a page before failing. None of it may be exposed as
    // the page's text, and that includes the body of the 500 answer.
    QCOMPARE(bodyText(engine), QString());
    QVERIFY(!engine.isLoading());
}

void TestPageEngine::refusesAddressWithoutNetwork_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<LoadFailure::Kind>("kind");

    using Kind = LoadFailure::Kind;
    const QString port = QString::number(m_server.serverPort());
    QTest::newRow("file:") << "file:///etc/hostname" << Kind::SchemeRefused;
    QTest::newRow("data:") << "data:text/html,<b>hi</b>" << Kind::SchemeRefused;
    QTest::newRow("javascript:") << "javascript:alert(1)" << Kind::SchemeRefused;
    // Uses the port of a running server, so the refusal can't be mistaken for a failed connection.
    QTest::newRow("ftp:") << "ftp://127.0.0.1:" + port + "/" << Kind::SchemeRefused;
    QTest::newRow("about: other than blank") << "about:config" << Kind::SchemeRefused;
    QTest::newRow("empty") << "" << Kind::InvalidAddress;
    QTest::newRow("no host") << "http://" << Kind::InvalidAddress;
}

void TestPageEngine::refusesAddressWithoutNetwork()
{
    QFETCH(QString, address);
    QFETCH(LoadFailure::Kind, kind);

    // The server's log still holds the requests of earlier tests, so the check is that it doesn't
    // grow, not that it is empty.
    const qsizetype requestsBefore = m_server.requests().size();
    PageEngine engine(&m_renderers, smallLimits());
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(address);
    QTRY_COMPARE(doneCount(status), 1);
    // Only the finished text may appear. A text saying that the page is being opened would mean
    // the load had gone ahead before the address was refused.
    QCOMPARE(status.size(), 1);
    QCOMPARE(lastFailure(engine).kind, kind);
    QCOMPARE(bodyText(engine), QString());
    QCOMPARE(m_server.requests().size(), requestsBefore);
}

void TestPageEngine::bodyLimitIsInclusive_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("loads");

    const int limit = smallLimits().maxBodyBytes;
    const QByteArray prefix = "<body>";
    // "<body>" takes 6 bytes, so 65530 letters bring the page to exactly 65536. One more letter
    // gives the smallest body that has to be refused.
    const QByteArray atLimit = prefix + QByteArray(limit - prefix.size(), 'a');
    const QByteArray overLimit = atLimit + 'a';
    const QList<QByteArray> gzipped = {HtmlType, "Content-Encoding: gzip"};
    m_server.route("/at-limit", FixtureResponse::page(atLimit));
    m_server.route("/over-limit", FixtureResponse::page(overLimit));
    // Repeated letters compress to very little, so what travels is far below the limit in both
    // gzip rows. Their different results can come only from measuring the unpacked size.
    m_server.route("/gzip-at-limit", FixtureResponse::http(200, Fixture::gzip(atLimit), gzipped));
    m_server.route("/gzip-over-limit",
                   FixtureResponse::http(200, Fixture::gzip(overLimit), gzipped));

    QTest::newRow("plain, at the limit") << QByteArray("/at-limit") << true;
    QTest::newRow("plain, one byte over") << QByteArray("/over-limit") << false;
    QTest::newRow("gzip, unpacks to the limit") << QByteArray("/gzip-at-limit") << true;
    QTest::newRow("gzip, unpacks to one byte over") << QByteArray("/gzip-over-limit") << false;
}

void TestPageEngine::bodyLimitIsInclusive()
{
    QFETCH(QByteArray, target);
    QFETCH(bool, loads);

    PageEngine engine(&m_renderers, smallLimits());
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(m_server.url(target).toString());
    QTRY_COMPARE(doneCount(status), 1);
    QCOMPARE(lastFailure(engine).kind,
             loads ? LoadFailure::Kind::None : LoadFailure::Kind::TooLarge);
    // The 6 is the length of "<body>", which counts towards the limit but is not part of the text:
    // 65536 - 6 = 65530 letters. A refused page leaves no text.
    QCOMPARE(bodyText(engine).size(), loads ? smallLimits().maxBodyBytes - 6 : 0);
}

// The expectations concern the last request of each load, after all redirects and refreshes. Here
// "typed" means a load started by navigate(), which counts as a user action; a refresh does not.
void TestPageEngine::sendsBrowserHeaders_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("firstVisit");
    QTest::addColumn<bool>("otherPort");     // whether the last request goes to m_otherServer
    QTest::addColumn<QByteArray>("site");    // Sec-Fetch-Site of the last request
    QTest::addColumn<bool>("user");          // Sec-Fetch-User ?1
    QTest::addColumn<QByteArray>("referer"); // a target on m_server, or "origin", or empty

    m_otherServer.route("/other", FixtureResponse::page(html("other")));
    const QByteArray other = m_otherServer.url("/other").toEncoded();
    m_server.route("/headers", FixtureResponse::page(html("headers")));
    m_server.route("/headers-redirect", FixtureResponse::redirect(302, "/headers"));
    m_server.route("/headers-away", FixtureResponse::redirect(302, other));
    m_server.route("/headers-refresh",
                   FixtureResponse::page(html("<meta http-equiv=\"refresh\" content=\"0; "
                                              "url=/headers-redirect\">")));
    m_server.route("/headers-refresh-away",
                   FixtureResponse::page(html("<meta http-equiv=\"refresh\" content=\"0; "
                                              "url=/headers-away\">")));

    QTest::newRow("typed") << QByteArray("/headers") << false << false << QByteArray("none") << true
                           << QByteArray();
    QTest::newRow("typed, after a redirect") << QByteArray("/headers-redirect") << false << false
                                             << QByteArray("none") << true << QByteArray();
    // The refresh leads to "/headers-redirect" and from there to "/headers". The referer stays the
    // page that held the refresh tag, because a redirect does not become the referer of the next
    // request.
    QTest::newRow("after a refresh and a redirect")
        << QByteArray("/headers-refresh") << false << false << QByteArray("same-origin") << false
        << QByteArray("/headers-refresh");
    // A different port is another origin but still the same site, hence "same-site". Across
    // origins the referer is cut down to the origin, so the path of the refreshing page must not
    // appear.
    QTest::newRow("after a refresh and a redirect to another port")
        << QByteArray("/headers-refresh-away") << false << true << QByteArray("same-site") << false
        << QByteArray("origin");
    // With firstVisit set, the request for the page has to look like a click on the site's root
    // page: same origin, user action, and "/" as referer.
    QTest::newRow("after the first visit") << QByteArray("/headers") << true << false
                                           << QByteArray("same-origin") << true << QByteArray("/");
}

void TestPageEngine::sendsBrowserHeaders()
{
    QFETCH(QByteArray, target);
    QFETCH(bool, firstVisit);
    QFETCH(bool, otherPort);
    QFETCH(QByteArray, site);
    QFETCH(bool, user);
    QFETCH(QByteArray, referer);

    BrowserSettings settings;
    settings.firstVisit = firstVisit;
    PageEngine engine(&m_renderers, settings);
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(m_server.url(target).toString());
    // Pages with a refresh report a finished load before the refresh is followed. Waiting for the
    // first finished text alone would inspect the request of an intermediate page.
    QTRY_VERIFY(doneCount(status) > 0 && !engine.isLoading() && !engine.isRefreshPending());
    QCOMPARE(engine.lastLoad()->failure.kind, LoadFailure::Kind::None);

    const FixtureRequest request = (otherPort ? m_otherServer : m_server).requests().constLast();
    QCOMPARE(request.method, QByteArray("GET"));
    QVERIFY(request.header("User-Agent").startsWith("Mozilla/5.0 (Windows NT 10.0; Win64; x64)"));
    QVERIFY(request.header("sec-ch-ua").contains("\"Google Chrome\""));
    QCOMPARE(request.header("sec-ch-ua-mobile"), QByteArray("?0"));
    QCOMPARE(request.header("sec-ch-ua-platform"), QByteArray("\"Windows\""));
    QVERIFY(request.header("Accept").startsWith("text/html,"));
    QVERIFY(request.header("Accept-Language").startsWith("zh-CN"));
    QCOMPARE(request.header("Upgrade-Insecure-Requests"), QByteArray("1"));
    QCOMPARE(request.header("Accept-Encoding"), QByteArray("gzip, deflate, br, zstd"));
    QCOMPARE(request.header("Sec-Fetch-Mode"), QByteArray("navigate"));
    QCOMPARE(request.header("Sec-Fetch-Dest"), QByteArray("document"));
    QCOMPARE(request.header("Sec-Fetch-Site"), site);
    QCOMPARE(request.header("Sec-Fetch-User"), user ? QByteArray("?1") : QByteArray());
    // Built from m_server even when the last request went to the other server, since the referer
    // names where the navigation came from. The address ends with a slash.
    const QByteArray origin = m_server.url("/").toEncoded();
    QCOMPARE(request.header("Referer"), referer.isEmpty()     ? QByteArray()
                                        : referer == "origin" ? origin
                                                              : m_server.url(referer).toEncoded());
}

void TestPageEngine::keepsCookiesForTheRun()
{
    // Sets the cookie on the redirect itself, so it must be stored before the redirect is
    // followed: the request for "/inside" already has to carry it.
    m_server.route(
        "/login",
        FixtureResponse::http(302, {}, {"Location: /inside", "Set-Cookie: session=abc; Path=/"}));
    m_server.route("/inside", FixtureResponse::page(html("inside")));
    m_server.route("/later", FixtureResponse::page(html("later")));

    PageEngine engine(&m_renderers);
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(m_server.url("/login").toString());
    QTRY_COMPARE(doneCount(status), 1);
    QCOMPARE(m_server.requests().constLast().header("Cookie"), QByteArray("session=abc"));
    engine.navigate(m_server.url("/later").toString());
    QTRY_COMPARE(doneCount(status), 2);
    QCOMPARE(m_server.requests().constLast().target, QByteArray("/later"));
    QCOMPARE(m_server.requests().constLast().header("Cookie"), QByteArray("session=abc"));

    // Shares the renderer pool with the first engine but must send no cookie, so cookies belong to
    // one engine and must not move into anything the engines share.
    PageEngine another(&m_renderers);
    QSignalSpy anotherStatus(&another, &PageEngine::statusTextChanged);
    another.navigate(m_server.url("/later").toString());
    QTRY_COMPARE(doneCount(anotherStatus), 1);
    QCOMPARE(m_server.requests().constLast().header("Cookie"), QByteArray());
}

void TestPageEngine::aboutBlankNeedsNoNetwork()
{
    m_server.route("/before-blank", FixtureResponse::page(html("before")));
    PageEngine engine(&m_renderers);
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    // Loads a real page first, so that the empty text checked later shows the old page was
    // replaced and not that nothing was ever loaded.
    engine.navigate(m_server.url("/before-blank").toString());
    QTRY_COMPARE(doneCount(status), 1);
    const qsizetype requestsBefore = m_server.requests().size();

    status.clear();
    engine.navigate(QStringLiteral("about:blank"));
    QTRY_COMPARE(doneCount(status), 1);
    QCOMPARE(status.size(), 1);
    QVERIFY(!lastFailure(engine).failed());
    QCOMPARE(bodyText(engine), QString());
    QCOMPARE(engine.lastLoad()->url, QUrl(QStringLiteral("about:blank")));
    QCOMPARE(m_server.requests().size(), requestsBefore);
}

// A caller may make several calls in a row without a slot running in between. Only the last
// navigate() counts; the loads it replaces and the stop() leave no text behind.
void TestPageEngine::raisesEventsOnlyFromTheEventLoop()
{
    m_server.route("/quick", FixtureResponse::page(html("quick")));
    PageEngine engine(&m_renderers);
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(QStringLiteral("about:blank"));
    engine.stop();
    engine.navigate(m_server.url("/quick").toString());
    engine.navigate(QStringLiteral("javascript:void(0)"));
    // Must come before anything that runs the event loop, as it proves that none of the four calls
    // emitted a signal directly.
    QCOMPARE(status.size(), 0);
    QTRY_COMPARE(doneCount(status), 1);
    QCOMPARE(status.size(), 1); // the refused address ends without a request
    QCOMPARE(lastFailure(engine).kind, LoadFailure::Kind::SchemeRefused);
}

void TestPageEngine::noLoadBeforeAndWhileLoading()
{
    m_server.route("/slow-page", FixtureResponse().pause(200).send(
                                     Fixture::response(200, html("slow"), {HtmlType})));
    PageEngine engine(&m_renderers);
    QVERIFY(!engine.lastLoad());
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(m_server.url("/slow-page").toString());
    // isLoading() turns true inside navigate(), while lastLoad() stays empty until the result is
    // there. Callers can rely on both without waiting for a signal.
    QVERIFY(engine.isLoading());
    QVERIFY(!engine.lastLoad());
    QTRY_VERIFY(status.size() >= 1); // "正在打开网页", still loading
    QVERIFY(!engine.lastLoad());
    QTRY_COMPARE(doneCount(status), 1);
    QCOMPARE(bodyText(engine), QStringLiteral("slow"));
    QCOMPARE(engine.lastLoad()->title, QStringLiteral("T"));
}

void TestPageEngine::stopThenNavigateGivesOnlyTheSecondPage()
{
    m_server.route("/first", FixtureResponse().pause(200).send(
                                 Fixture::response(200, html("first"), {HtmlType})));
    m_server.route("/second", FixtureResponse::page(html("second")));
    PageEngine engine(&m_renderers);
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(m_server.url("/first").toString());
    // Stopping before the request reached the server would leave no late answer to ignore, and the
    // test would prove nothing.
    QTRY_VERIFY(m_server.requestCount("/first") == 1); // the first request is on the wire
    engine.stop();
    // No event loop runs between stop() and this check, so the stopped result must be in place
    // when stop() returns. No finished text is sent for it, which is why the count below is 1 and
    // not 2.
    QCOMPARE(lastFailure(engine).kind, LoadFailure::Kind::Stopped);
    QCOMPARE(bodyText(engine), QString());
    engine.navigate(m_server.url("/second").toString());
    QTRY_COMPARE(doneCount(status), 1);
    QCOMPARE(bodyText(engine), QStringLiteral("second"));
    QTest::qWait(400); // the first page's answer is due by now; it must change nothing
    QCOMPARE(doneCount(status), 1);
    QCOMPARE(bodyText(engine), QStringLiteral("second"));
}

// The same race without stop(): navigate() alone has to detach the running load, so that its
// answer, due after 200 ms, neither replaces the newer page nor adds a finished text.
void TestPageEngine::newerNavigateDropsTheOlder()
{
    m_server.route("/older", FixtureResponse().pause(200).send(
                                 Fixture::response(200, html("older"), {HtmlType})));
    m_server.route("/newer", FixtureResponse::page(html("newer")));
    PageEngine engine(&m_renderers);
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(m_server.url("/older").toString());
    QTRY_VERIFY(m_server.requestCount("/older") == 1);
    engine.navigate(m_server.url("/newer").toString());
    QTRY_COMPARE(doneCount(status), 1);
    QTest::qWait(400);
    QCOMPARE(doneCount(status), 1);
    QCOMPARE(bodyText(engine), QStringLiteral("newer"));
}

// As the window does: on "完成", read the page, stop, park on about:blank.
void TestPageEngine::receiverMayStopAndNavigateInItsSlot()
{
    m_server.route("/result", FixtureResponse::page(html("result")));
    PageEngine engine(&m_renderers);
    QStringList texts;
    QStringList seen;
    connect(&engine, &PageEngine::statusTextChanged, this, [&](const QString &text) {
        seen << text;
        if (text != Done)
            return;
        texts << bodyText(engine);
        // Acts on the first finished text only. The about:blank load ends with one as well, and
        // navigating again from there would go on forever.
        if (texts.size() == 1) {
            engine.stop();
            engine.navigate(QStringLiteral("about:blank"));
        }
    });
    // A receiver that stops the load from its first status text ends it silently.
    PageEngine stopped(&m_renderers);
    connect(&stopped, &PageEngine::statusTextChanged, this,
            [&](const QString &) { stopped.stop(); });
    stopped.navigate(m_server.url("/result").toString());

    engine.navigate(m_server.url("/result").toString());
    QTRY_COMPARE(texts.size(), 2);
    // The empty second entry is about:blank. The first shows that the page's text can already be
    // read inside the slot that announces it.
    QCOMPARE(texts, QStringList({QStringLiteral("result"), QString()}));
    QCOMPARE(seen.count(Done), 2);
    // This engine never sends a finished text, so the test has to poll lastLoad() instead of
    // counting signals.
    QTRY_VERIFY(stopped.lastLoad() &&
                stopped.lastLoad()->failure.kind == LoadFailure::Kind::Stopped);
    QVERIFY(!stopped.isLoading());
}

void TestPageEngine::abandonedLoadsDoNotBlockTheHost_data()
{
    QTest::addColumn<bool>("byStop");
    QTest::newRow("stopped mid-body") << true;
    // Here the engine gives up by itself: the endless body passes 65536 bytes and the load fails,
    // which must release the connection just as stop() does.
    QTest::newRow("failed as too large") << false;
}

// Qt keeps a connection abandoned mid-body open and stuck; six of them would block the host.
void TestPageEngine::abandonedLoadsDoNotBlockTheHost()
{
    QFETCH(bool, byStop);
    m_server.route("/endless", FixtureResponse()
                                   .send(Fixture::head(200, {HtmlType}))
                                   .repeat(QByteArray(64 * 1024, 'x'), -1));
    m_server.route("/after", FixtureResponse::page(html("after")));
    PageEngine engine(&m_renderers, smallLimits());
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    // Eight rounds exceed the six connections Qt opens to one host. If abandoned ones stayed in
    // use, the seventh request would never reach the server and its wait would time out.
    for (int i = 1; i <= 8; ++i) {
        // Both rows use the same server and path, so the count carries over from the first row and
        // must be compared with its value before each round.
        const int before = m_server.requestCount("/endless");
        engine.navigate(m_server.url("/endless").toString());
        if (byStop) {
            QTRY_COMPARE(m_server.requestCount("/endless"), before + 1);
            QTest::qWait(50); // let the body flow
            engine.stop();
        } else {
            QTRY_COMPARE(doneCount(status), i);
            QCOMPARE(lastFailure(engine).kind, LoadFailure::Kind::TooLarge);
        }
    }
    // The row with failing loads has recorded eight finished texts by now, so the wait for a
    // single one needs an empty spy.
    status.clear();
    engine.navigate(m_server.url("/after").toString());
    QTRY_COMPARE(doneCount(status), 1);
    QVERIFY2(!lastFailure(engine).failed(), qPrintable(lastFailure(engine).message));
    QCOMPARE(bodyText(engine), QStringLiteral("after"));
}

// The "pages" column counts finished loads, the first page included. Two refreshes give 3, and the
// page that refreshes to itself gives 1 + 3 = 4 with maxRefreshes at 3.
void TestPageEngine::followsRefresh_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("finalTarget");

    m_server.route("/refresh-start",
                   FixtureResponse::page(html("<meta http-equiv=\"refresh\" "
                                              "content=\"0; url=/refresh-next\">start")));
    // The delay of one second and the relative address make this second hop differ from the first,
    // which is immediate and uses an absolute path.
    m_server.route("/refresh-next",
                   FixtureResponse::page("<html><head><meta http-equiv=\"refresh\" content=\"1; "
                                         "url=refresh-end\"></head><body>next</body></html>"));
    m_server.route("/refresh-end", FixtureResponse::page(html("end")));
    // Eleven seconds is over the longest delay the engine follows, so the page stays, and no
    // refresh may be left pending for it.
    m_server.route("/refresh-late",
                   FixtureResponse::page("<html><head><meta http-equiv=\"refresh\" content=\"11; "
                                         "url=/refresh-end\"></head><body>late</body></html>"));
    // The base is relative to the page, so its "../" climbs from /dir/sub/ to /dir/.
    m_server.route("/dir/sub/refresh-base",
                   FixtureResponse::page("<html><head><base href=\"../up/\"><meta "
                                         "http-equiv=\"refresh\" content=\"0; url=end\"></head>"
                                         "<body>based</body></html>"));
    m_server.route("/dir/up/end", FixtureResponse::page(html("end")));
    m_server.route("/refresh-self",
                   FixtureResponse::page("<html><head><meta http-equiv=\"refresh\" content=\"0\">"
                                         "</head><body>again</body></html>"));

    QTest::newRow("two refreshes, relative addresses")
        << QByteArray("/refresh-start") << 3 << "end" << QByteArray("/refresh-end");
    QTest::newRow("relative base href")
        << QByteArray("/dir/sub/refresh-base") << 2 << "end" << QByteArray("/dir/up/end");
    QTest::newRow("delay over the limit is not followed")
        << QByteArray("/refresh-late") << 1 << "late" << QByteArray("/refresh-late");
    QTest::newRow("refresh to itself stops after the limit")
        << QByteArray("/refresh-self") << 1 + smallLimits().maxRefreshes << "again"
        << QByteArray("/refresh-self");
}

void TestPageEngine::followsRefresh()
{
    QFETCH(QByteArray, target);
    QFETCH(int, pages);
    QFETCH(QString, text);
    QFETCH(QByteArray, finalTarget);

    PageEngine engine(&m_renderers, smallLimits());
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(m_server.url(target).toString());
    QTRY_COMPARE_WITH_TIMEOUT(doneCount(status), pages, 10000);
    // Once the expected pages are in, this waits for the engine to settle. The count is then
    // compared again, which catches a refresh followed once too often.
    QTRY_VERIFY(!engine.isRefreshPending() && !engine.isLoading());
    QCOMPARE(doneCount(status), pages);
    QCOMPARE(bodyText(engine), text);
    QCOMPARE(engine.lastLoad()->url, m_server.url(finalTarget));
}

void TestPageEngine::stopAndNavigateCancelPendingRefresh_data()
{
    QTest::addColumn<bool>("byStop");
    QTest::newRow("stop") << true;
    QTest::newRow("navigate") << false;
}

void TestPageEngine::stopAndNavigateCancelPendingRefresh()
{
    QFETCH(bool, byStop);
    m_server.route("/refresh-soon",
                   FixtureResponse::page("<html><head><meta http-equiv=\"refresh\" content=\"1; "
                                         "url=/refresh-end\"></head><body>soon</body></html>"));
    PageEngine engine(&m_renderers, smallLimits());
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(m_server.url("/refresh-soon").toString());
    QTRY_COMPARE(doneCount(status), 1);
    QVERIFY(engine.isRefreshPending());
    if (byStop)
        engine.stop();
    else
        engine.navigate(QStringLiteral("about:blank"));
    // The cancellation must take effect inside the call, before the event loop runs again.
    QVERIFY(!engine.isRefreshPending());
    QTest::qWait(1300); // past the refresh's delay
    // After stop() the count stays at the one load. After navigate() the second finished text is
    // that of about:blank; a refresh that still fired would add another.
    QCOMPARE(doneCount(status), byStop ? 1 : 2);
    // stop() after a finished load only cancels the refresh. It keeps the page and its successful
    // result and does not turn it into a stopped load.
    QCOMPARE(bodyText(engine), byStop ? QStringLiteral("soon") : QString());
    QVERIFY(!lastFailure(engine).failed());
}

void TestPageEngine::tls_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<LoadFailure::Kind>("kind");
    QTest::addColumn<QString>("text");

    using Kind = LoadFailure::Kind;
    m_tlsServer.route("/secure", FixtureResponse::page(html("secure")));
    m_tlsServer.route("/to-secure", FixtureResponse::redirect(302, "/secure"));
    // The target is a page that loads well when opened directly, so the failure can come only from
    // the step down from https to http.
    m_tlsServer.route("/to-plain",
                      FixtureResponse::redirect(302, m_server.url("/plain").toEncoded()));
    // Registered here as well, so that this test can run on its own without the data function that
    // first sets up the same path.
    m_server.route("/plain", FixtureResponse::page(html("plain page")));
    m_server.route("/to-tls",
                   FixtureResponse::redirect(302, m_tlsServer.url("/secure").toEncoded()));
    m_untrustedServer.route("/secure", FixtureResponse::page(html("secure")));
    // Same server and port under another host name, so the certificate has to be valid for that
    // name too.
    QUrl localhost = m_tlsServer.url("/secure");
    localhost.setHost(QStringLiteral("localhost"));

    QTest::newRow("trusted certificate") << m_tlsServer.url("/secure") << Kind::None << "secure";
    QTest::newRow("trusted, by host name") << localhost << Kind::None << "secure";
    QTest::newRow("https to https redirect")
        << m_tlsServer.url("/to-secure") << Kind::None << "secure";
    QTest::newRow("http to https redirect") << m_server.url("/to-tls") << Kind::None << "secure";
    QTest::newRow("https to http redirect refused")
        << m_tlsServer.url("/to-plain") << Kind::InsecureRedirect << "";
    // The route exists and would answer, so the empty text shows that the page is withheld when
    // the certificate isn't accepted.
    QTest::newRow("self-signed certificate") << m_untrustedServer.url("/secure") << Kind::Tls << "";
}

void TestPageEngine::tls()
{
    QFETCH(QUrl, url);
    QFETCH(LoadFailure::Kind, kind);
    QFETCH(QString, text);
    if (RunningUnderWine())
        QSKIP("Wine's Schannel cannot serve TLS, which the test server does");

    PageEngine engine(&m_renderers, smallLimits());
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(url.toString());
    QTRY_COMPARE(doneCount(status), 1);
    // Checks with QVERIFY2 so that a mismatch prints the engine's own message, which tells more
    // about a failed handshake than two enum values.
    QVERIFY2(lastFailure(engine).kind == kind, qPrintable(lastFailure(engine).message));
    QCOMPARE(bodyText(engine), text);
}

// Starts a QCoreApplication, so the tests have an event loop but need no display.
QTEST_GUILESS_MAIN(TestPageEngine)
#include "tst_pageengine.moc"
