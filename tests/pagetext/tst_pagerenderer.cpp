/*
 * Checks the refresh parser alone on content strings, then the same feature through whole pages
 * given to renderPage(), where the markup decides which meta tag counts. Further tests cover the
 * base address, the title and eight renders running at once. The table tests get their rows from
 * the matching _data slots. Where a row expects no refresh, its delay and address are only
 * placeholders that the test doesn't compare.
 */
#include "MetaRefresh.h"
#include "PageRenderer.h"

#include <QTest>

#include <thread>
#include <vector>

// What renderPage tells the engine besides the body text: title and refresh; and that it
// may run on several threads at once.
class TestPageRenderer : public QObject
{
    Q_OBJECT

private slots:
    void refreshContent_data();
    void refreshContent();
    void refreshInPage_data();
    void refreshInPage();
    void baseHrefAsWritten();
    void title_data();
    void title();
    void concurrentRenders();
};

void TestPageRenderer::refreshContent_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("url");

    // A delay without an address is valid; the empty address stands for the page itself.
    QTest::newRow("delay only") << "5" << true << 5 << "";
    QTest::newRow("delay and url=") << "0; url=next.html" << true << 0 << "next.html";
    QTest::newRow("upper case URL, quoted") << "3;URL='a b.html'" << true << 3 << "a b.html";
    QTest::newRow("comma and no url=") << "1, /s?wd=x" << true << 1 << "/s?wd=x";
    QTest::newRow("spaces around =") << " 2 ;  url = \"x.html\" tail" << true << 2 << "x.html";
    QTest::newRow("fraction is dropped") << "1.5; url=x" << true << 1 << "x";
    QTest::newRow("leading dot means zero") << ".9;url=x" << true << 0 << "x";
    QTest::newRow("unclosed quote runs to the end") << "0;url='x.html" << true << 0 << "x.html";
    // The "u" looks like the start of "url=", but when the rest doesn't follow, the whole text is
    // the address and no letter may be lost.
    QTest::newRow("starts with u but not url=") << "0; u.html" << true << 0 << "u.html";
    // The number doesn't fit an int, so it stops at 2147483647, the largest 32-bit value, instead
    // of wrapping to a wrong or negative delay.
    QTest::newRow("huge delay is capped") << "99999999999999; url=x" << true << 2147483647 << "x";
    // The tab and the line break are removed from inside the address, and the space at its end is
    // trimmed.
    QTest::newRow("tabs and line breaks leave the address")
        << "0; url=a\tb\nc " << true << 0 << "abc";
    QTest::newRow("no number") << "url=x" << false << 0 << "";
    QTest::newRow("bad separator") << "5x; url=y" << false << 0 << "";
    QTest::newRow("empty") << "" << false << 0 << "";
}

void TestPageRenderer::refreshContent()
{
    QFETCH(QString, content);
    QFETCH(bool, valid);
    QFETCH(int, delay);
    QFETCH(QString, url);
    const std::optional<MetaRefresh> refresh = parseMetaRefresh(content);
    QCOMPARE(refresh.has_value(), valid);
    // The comparison above leaves the function on a mismatch, so past it the optional is filled
    // exactly when the row is valid. The check keeps an empty optional from being dereferenced.
    if (refresh) {
        QCOMPARE(refresh->delaySeconds, delay);
        QCOMPARE(refresh->url, url);
    }
}

void TestPageRenderer::refreshInPage_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("hasRefresh");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("url");

    QTest::newRow("in head") << "<head><meta http-equiv=refresh content='2;url=/a'></head>" << true
                             << 2 << "/a";
    // Holds only if noscript content is parsed as markup, as it is with scripting off. The HTML
    // parser also turns &amp; into a plain ampersand before the refresh is read.
    QTest::newRow("inside noscript in head")
        << "<head><noscript><meta http-equiv=\"Refresh\" content=\"0; URL=/s?wd=x&amp;t=1\">"
           "</noscript></head><body>x</body>"
        << true << 0 << "/s?wd=x&t=1";
    QTest::newRow("inside noscript in body")
        << "<body><noscript><meta http-equiv=refresh content='0;url=/b'></noscript></body>" << true
        << 0 << "/b";
    // "junk" has no leading number and is passed over. The second tag then wins by its position,
    // although the third has the shorter delay.
    QTest::newRow("the first that parses wins")
        << "<meta http-equiv=refresh content=junk><meta http-equiv=refresh content='1;url=/c'>"
           "<meta http-equiv=refresh content='0;url=/d'>"
        << true << 1 << "/c";
    QTest::newRow("base href kept apart") << "<base href='/dir/'><meta http-equiv=refresh "
                                             "content='0;url=next.html'>"
                                          << true << 0 << "next.html";
    QTest::newRow("to itself ignores base") << "<base href='/dir/'><meta http-equiv=refresh "
                                               "content='7'>"
                                            << true << 7 << "";
    // The content "0" would be a valid refresh elsewhere, so the template alone is the reason for
    // finding none.
    QTest::newRow("inside template it is not in the page")
        << "<template><meta http-equiv=refresh content=0></template>" << false << 0 << "";
    QTest::newRow("other http-equiv") << "<meta http-equiv=expires content=0>" << false << 0 << "";
    QTest::newRow("no content") << "<meta http-equiv=refresh>" << false << 0 << "";
}

void TestPageRenderer::refreshInPage()
{
    QFETCH(QString, html);
    QFETCH(bool, hasRefresh);
    QFETCH(int, delay);
    QFETCH(QString, url);
    // The page is encoded as UTF-8 and labelled the same, so the choice of encoding can't affect
    // the outcome.
    const RenderedPage page = renderPage(html.toUtf8(), "utf-8");
    QCOMPARE(page.hasRefresh, hasRefresh);
    if (hasRefresh) {
        QCOMPARE(page.refreshDelaySeconds, delay);
        QCOMPARE(page.refreshUrl, url);
    }
}

// The engine resolves it against the page's own address, which the renderer does not know.
void TestPageRenderer::baseHrefAsWritten()
{
    // The first base wins, and its surrounding spaces are kept. A base with only a target, as in
    // the next check, gives an empty address.
    QCOMPARE(renderPage("<base href=' ../up/ '><base href='/other/'><body>x", "utf-8").baseHref,
             QStringLiteral(" ../up/ "));
    QCOMPARE(renderPage("<base target=_top><body>x", "utf-8").baseHref, QString());
}

void TestPageRenderer::title_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("title");
    QTest::newRow("white space collapsed") << "<title>\n  a \t b  </title>"
                                           << "a b";
    QTest::newRow("first title only") << "<title>a</title><body><title>b</title>"
                                      << "a";
    // HTML reads title content as text up to the closing title tag, so the inner tags stay in the
    // result as characters.
    QTest::newRow("markup inside is text") << "<title>a<b>c</b></title>"
                                           << "a<b>c</b>";
    QTest::newRow("svg title is not the page's") << "<body><svg><title>s</title></svg>"
                                                 << "";
    QTest::newRow("none") << "<p>x"
                          << "";
}

void TestPageRenderer::title()
{
    QFETCH(QString, html);
    QFETCH(QString, title);
    QCOMPARE(renderPage(html.toUtf8(), "utf-8").title, title);
}

void TestPageRenderer::concurrentRenders()
{
    // The 300 rows take in a style sheet, a hidden cell and table layout, and the omitted end tags
    // are legal HTML. The hidden "x" must not show, so row 0 reads "北京", a tab and "0".
    QByteArray html = "<style>.h{display:none}</style><table>";
    for (int row = 0; row < 300; ++row)
        html += "<tr><td>北京<td class=h>x<td>" + QByteArray::number(row) + "\n";
    const QString expected = renderPage(html, "utf-8").bodyText;
    // Checks the single-threaded result itself first; without this, eight renders that were all
    // wrong in the same way would still pass.
    QVERIFY(expected.startsWith(QStringLiteral("北京\t0\n北京\t1\n")));

    // Sized before any thread starts, because each thread keeps a reference to one element and
    // growing the vector would leave those references dangling.
    std::vector<QString> results(8);
    std::vector<std::thread> threads;
    // The loop variable is a reference, so the capture refers to the vector element and stays
    // valid after the iteration ends. Each thread writes only its own element, so the results need
    // no lock.
    for (QString &result : results)
        threads.emplace_back([&html, &result] { result = renderPage(html, "utf-8").bodyText; });
    // All threads are joined before anything is compared. QCOMPARE returns on failure, and
    // destroying a thread that is still joinable would terminate the program.
    for (std::thread &thread : threads)
        thread.join();
    for (const QString &result : results)
        QCOMPARE(result, expected);
}

QTEST_GUILESS_MAIN(TestPageRenderer)
#include "tst_pagerenderer.moc"
