#include "HostileCases.h"

#include "Emulation.h"
#include "FixtureTls.h"
#include "HostileMarkup.h"
#include "OverlongTextPages.h"

#include <QStringDecoder>
#include <QTcpSocket>
#include <QTest>

namespace {

using Kind = LoadFailure::Kind;

const QByteArray HtmlType = "Content-Type: text/html; charset=utf-8";

QByteArray resultPage(const QByteArray &body)
{
    return "<html><head><title>搜索结果</title></head><body>" + body + "</body></html>";
}

// A good result, which a failed load must never let through.
const QByteArray Result = "<p>今日北京空气质量指数：85 良 数据来源：中国环境监测总站</p>";
const QString ResultSnippet = QStringLiteral("空气质量指数：85 良");

// Only the limits a case would otherwise wait for are shrunk: a stalled or trickling body
// must fail within a few seconds here, not after 30 s or 120 s.
BrowserSettings shortTimeouts()
{
    BrowserSettings settings;
    settings.stallTimeoutMs = 1500; // above the trickle's one second between bytes
    settings.loadTimeoutMs = 3000;
    return settings;
}

void addCase(const char *name, FixtureServer &server, const QByteArray &path,
             const FixtureResponse &script, const BrowserSettings &settings, Kind kind,
             const QString &snippet = {}, int pages = 1)
{
    server.route(path, script);
    QTest::newRow(name) << server.url(path + "?wd=").toString() << settings << kind << pages
                        << snippet;
}

// `hops` redirects from `path` through path/1, path/2 ... to a result page.
void routeRedirectChain(FixtureServer &server, const QByteArray &path, int hops)
{
    for (int hop = 1; hop < hops; ++hop) {
        server.route(path + '/' + QByteArray::number(hop),
                     FixtureResponse::redirect(302, path + '/' + QByteArray::number(hop + 1)));
    }
    server.route(path + '/' + QByteArray::number(hops), FixtureResponse::page(resultPage(Result)));
}

QByteArray thousandResults()
{
    QByteArray body;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray n = QByteArray::number(i);
        body += "<p>空气质量指数：" + n + " 良 数据来源：监测站" + n + "</p>";
    }
    return resultPage(body);
}

QByteArray nestedPage(int depth, const QByteArray &before = {})
{
    return resultPage(before + HostileMarkup::nested("<div>", "</div>", depth, Result));
}

// One text node of `bytes` bytes, the result at its very end.
QByteArray oneTextNodePage(qsizetype bytes)
{
    const QByteArray head = "<html><body>";
    const QByteArray tail = "空气质量指数：85 良 数据来源：监测站</body></html>";
    return head + QByteArray(bytes - head.size() - tail.size(), 'x') + tail;
}

} // namespace

bool HostileServers::start()
{
    FixtureTls::trustTestAuthority();
    return plain.start() && trusted.startTls(FixtureTls::trustedServer()) &&
           untrusted.startTls(FixtureTls::untrustedServer());
}

void HostileServers::dropConnections()
{
    for (FixtureServer *server : {&plain, &trusted, &untrusted}) {
        const QList<QTcpSocket *> sockets = server->findChildren<QTcpSocket *>();
        for (QTcpSocket *socket : sockets)
            socket->abort();
    }
}

void addHostileCases(HostileServers &servers, HeavyCases heavy)
{
    QTest::addColumn<QString>("searchPage");
    QTest::addColumn<BrowserSettings>("settings");
    QTest::addColumn<LoadFailure::Kind>("kind");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("snippet");

    FixtureServer &server = servers.plain;
    const BrowserSettings shipped;
    const QByteArray flowing = Fixture::head(200, {HtmlType, "Connection: close"}) + Result;

    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QByteArray refusing =
        "http://127.0.0.1:" + QByteArray::number(closed.serverPort()) + "/s?wd=x";
    closed.close();

    addCase("endless body", server, "/endless",
            FixtureResponse().send(flowing).repeat(QByteArray(64 * 1024, 'x'), -1), shipped,
            Kind::TooLarge);
    addCase("body that stops and never ends", server, "/hanging",
            FixtureResponse().send(flowing).hang(), shortTimeouts(), Kind::Timeout);
    addCase("a byte a second", server, "/trickle",
            FixtureResponse().send(flowing).repeat("x", -1, 1000), shortTimeouts(), Kind::Timeout);
    addCase("gzip bomb, 4 GiB unpacked", server, "/gzip-bomb",
            FixtureResponse().send(
                Fixture::head(200, {HtmlType, "Content-Encoding: gzip", "Connection: close"}) +
                Fixture::gzipZeros(4096)),
            shipped, Kind::TooLarge);
    addCase("brotli bomb, 256 MiB unpacked", server, "/br-bomb",
            FixtureResponse().send(
                Fixture::head(200, {HtmlType, "Content-Encoding: br", "Connection: close"}) +
                Fixture::brotliZeros(256)),
            shipped, Kind::TooLarge);
    addCase("zstd bomb, 1 GiB unpacked", server, "/zstd-bomb",
            FixtureResponse().send(
                Fixture::head(200, {HtmlType, "Content-Encoding: zstd", "Connection: close"}) +
                Fixture::zstdZeros(1024)),
            shipped, Kind::TooLarge);
    addCase("redirect loop", server, "/loop", FixtureResponse::redirect(302, "/loop"), shipped,
            Kind::TooManyRedirects);
    routeRedirectChain(server, "/hops20", shipped.maxRedirects);
    addCase("20-hop redirect chain", server, "/hops20", FixtureResponse::redirect(302, "/hops20/1"),
            shipped, Kind::None, ResultSnippet);
    routeRedirectChain(server, "/hops25", 25);
    addCase("25-hop redirect chain", server, "/hops25", FixtureResponse::redirect(302, "/hops25/1"),
            shipped, Kind::TooManyRedirects);
    addCase("redirect to file:", server, "/to-file",
            FixtureResponse::redirect(302, "file:///etc/passwd"), shipped, Kind::SchemeRefused);
    addCase("redirect to a refusing port", server, "/to-refusing",
            FixtureResponse::redirect(302, refusing), shipped, Kind::ConnectionRefused);
    addCase("self-signed certificate", servers.untrusted, "/self-signed",
            FixtureResponse::page(resultPage(Result)), shipped, Kind::Tls);
    addCase("reset in the headers", server, "/reset-in-headers",
            FixtureResponse().send("HTTP/1.1 200 OK\r\nContent-Type: te").reset(), shipped,
            Kind::Network);
    addCase("malformed status line", server, "/bad-status-line",
            FixtureResponse().send("HTXP/1.1 2OO OK\r\nContent-Type: text/html\r\n"
                                   "Connection: close\r\n\r\n" +
                                   resultPage(Result)),
            shipped, Kind::Network);
    // Qt 6.4 reads a response's head a byte at a time on its own thread, with no limit on its
    // size: a megabyte takes seconds. Past 100 fields (or a field over 100 KiB) its parser then
    // drops every header and reads the body on, so the page loads without its Content-Type:
    // its UTF-8 is read as GBK and no snippet is found. A browser fails such a load; either way
    // the list gets nothing. A head that never ends meets the stall limit, as nothing counts as
    // progress before the head is complete.
    addCase("1 MB of headers", server, "/many-headers",
            FixtureResponse()
                .send("HTTP/1.1 200 OK\r\n" + HtmlType + "\r\n")
                .repeat("X-Pad: " + QByteArray(1000, 'p') + "\r\n", 1000)
                .send("Connection: close\r\n\r\n" + resultPage(Result)),
            shipped, Kind::None);
    addCase("headers that never end", server, "/endless-headers",
            FixtureResponse()
                .send("HTTP/1.1 200 OK\r\n")
                .repeat("X-Pad: " + QByteArray(1000, 'p') + "\r\n", -1),
            shortTimeouts(), Kind::Timeout);
    // The program's own search page is https, where Qt reads the head from the TLS layer's
    // buffer and so gets back to its event loop between reads. (The fixture server needs a
    // pause between TLS writes to notice that the client is behind.)
    addCase("headers that never end, over TLS", servers.trusted, "/endless-headers",
            FixtureResponse()
                .send("HTTP/1.1 200 OK\r\n")
                .repeat(("X-Pad: " + QByteArray(1000, 'p') + "\r\n").repeated(16), -1, 1),
            shortTimeouts(), Kind::Timeout);

    // Broken bytes decode to U+FFFD, one per sequence as browsers cut them, and never end
    // the page or the snippet early.
    addCase("invalid UTF-8", server, "/bad-utf8",
            FixtureResponse::page(resultPage("<p>空气质量指数：\xff 8\xc0\xaf"
                                             "5 \xe8\xb1 良\xed\xa0\x80 数据来源：Y</p>")),
            shipped, Kind::None,
            QStringLiteral("空气质量指数：\uFFFD 8\uFFFD\uFFFD5 \uFFFD 良\uFFFD\uFFFD\uFFFD"));
    // 空气质量指数： 良 数据来源： in GBK, around a lone 0xFF, lead bytes followed by ASCII
    // (which is read again as ASCII) and 0x80 (the euro sign).
    addCase("invalid GBK", server, "/bad-gbk",
            FixtureResponse::page(resultPage("<p>\xbf\xd5\xc6\xf8\xd6\xca\xc1\xbf\xd6\xb8\xca\xfd"
                                             "\xa3\xba\xff"
                                             "85 \x81 \xc1\xbc\x80\xa3 "
                                             "\xca\xfd\xbe\xdd\xc0\xb4\xd4\xb4\xa3\xbaY</p>"),
                                  "text/html; charset=gbk"),
            shipped, Kind::None, QStringLiteral("空气质量指数：\uFFFD85 \uFFFD 良€\uFFFD"));
    // The parser drops NUL from text; one left in would cut the snippet in the matcher.
    addCase("NUL bytes in the text", server, "/nul",
            FixtureResponse::page(resultPage(
                QByteArray("<p>空#气质量指数：8#5 良# 数据来源：Y</p>").replace('#', '\0'))),
            shipped, Kind::None, ResultSnippet);
    addCase("refresh to itself forever", server, "/refresh-self",
            FixtureResponse::page(resultPage("<meta http-equiv=\"refresh\" content=\"0\">again")),
            shipped, Kind::None, {}, 1 + shipped.maxRefreshes);
    addCase("the two markers a thousand times", server, "/thousand",
            FixtureResponse::page(thousandResults()), shipped, Kind::None,
            QStringLiteral("空气质量指数：0 良"));

    // A browser shows the result above the markup.
    addCase("closed select, then foreign selects", server, "/closed-select",
            FixtureResponse::page(
                resultPage(Result + HostileMarkup::ClosedSelect + HostileMarkup::ForeignSelects)),
            shipped, Kind::None, ResultSnippet);

    // The result comes before the text that overflows the renderer's reply, so the cut text
    // still holds it; but a cut text is not the page's, and nothing is read from it. The
    // shorter page: Qt upper-cases a run of letters that expand in quadratic time.
    const OverlongTextPages::Page overlong =
        OverlongTextPages::pages(OverlongTextPages::resultMarkup(), {}).constLast();
    addCase("text longer than the reply may carry", server, "/overlong",
            FixtureResponse::page(overlong.html, "text/html; charset=" + overlong.charset), shipped,
            Kind::TextCut);

    if (heavy == HeavyCases::Leave)
        return;
    addCase("nested 200,000 elements deep", server, "/deep",
            FixtureResponse::page(nestedPage(200000)), shipped, Kind::None, ResultSnippet);
    addCase("closed select, then 200,000 elements deep", server, "/closed-select-deep",
            FixtureResponse::page(nestedPage(200000, HostileMarkup::ClosedSelect)), shipped,
            Kind::None, ResultSnippet);
    addCase("30 MB page of one text node", server, "/30mb",
            FixtureResponse::page(oneTextNodePage(30 * 1000 * 1000)), shipped, Kind::None,
            ResultSnippet);
}

QString outcomeText(const LoadFailure &failure)
{
    switch (failure.kind) {
    case Kind::None:
        return QStringLiteral("loaded");
    case Kind::InvalidAddress:
        return QStringLiteral("InvalidAddress: ") + failure.message;
    case Kind::SchemeRefused:
        return QStringLiteral("SchemeRefused: ") + failure.message;
    case Kind::Dns:
        return QStringLiteral("Dns: ") + failure.message;
    case Kind::ConnectionRefused:
        return QStringLiteral("ConnectionRefused: ") + failure.message;
    case Kind::Tls:
        return QStringLiteral("Tls: ") + failure.message;
    case Kind::Timeout:
        return QStringLiteral("Timeout: ") + failure.message;
    case Kind::HttpStatus:
        return QStringLiteral("HttpStatus: ") + failure.message;
    case Kind::TooLarge:
        return QStringLiteral("TooLarge: ") + failure.message;
    case Kind::TooManyRedirects:
        return QStringLiteral("TooManyRedirects: ") + failure.message;
    case Kind::InsecureRedirect:
        return QStringLiteral("InsecureRedirect: ") + failure.message;
    case Kind::ContentDecoding:
        return QStringLiteral("ContentDecoding: ") + failure.message;
    case Kind::Network:
        return QStringLiteral("Network: ") + failure.message;
    case Kind::Stopped:
        return QStringLiteral("Stopped: ") + failure.message;
    case Kind::RendererCrashed:
        return QStringLiteral("RendererCrashed: ") + failure.message;
    case Kind::RenderTimeout:
        return QStringLiteral("RenderTimeout: ") + failure.message;
    case Kind::RendererGarbage:
        return QStringLiteral("RendererGarbage: ") + failure.message;
    case Kind::TextCut:
        return QStringLiteral("TextCut: ") + failure.message;
    case Kind::Verification:
        return QStringLiteral("Verification: ") + failure.message;
    case Kind::ProxyUnavailable:
        return QStringLiteral("ProxyUnavailable: ") + failure.message;
    case Kind::ProxyAuthentication:
        return QStringLiteral("ProxyAuthentication: ") + failure.message;
    case Kind::ProxyGateway:
        return QStringLiteral("ProxyGateway: ") + failure.message;
    }
    return failure.message;
}

QString whyNotHere(const QByteArray &caseName)
{
    if (RunningUnderWine()) {
        if (caseName == "self-signed certificate" || caseName == "headers that never end, over TLS")
            return QStringLiteral("Wine's Schannel cannot serve TLS, which the test server does");
        if (caseName == "1 MB of headers")
            return QStringLiteral("under Wine the engine never sees the end of this head");
    }
    if (caseName == "invalid GBK" && !QStringDecoder("GBK").isValid())
        return QStringLiteral("GBK goes through the system's code page, which reads bad bytes "
                              "its own way");
    return {};
}
