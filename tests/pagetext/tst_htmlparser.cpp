// The parser's own limits, beyond what the conformance data covers: nesting capped as
// Chromium caps it (past 512 open elements new nodes go to the element at that depth), the
// adoption agency kept within the cap, deep pages keeping their text, the node budget, the
// bounds that must not change what small pages show, and work in proportion to the page.
#include "HostileMarkup.h"
#include "HtmlParser.h"
#include "PageRenderer.h"
#include "ParseArena.h"
#include "WorkCounter.h"

#include <QTest>

#include <string_view>
#include <utility>
#include <vector>

namespace {

struct TreeShape
{
    int depth = 0;           // of the deepest element; <html> is at 1
    int childrenAtLimit = 0; // element children of the deepest element at depth 512
    int elements = 0;
    int nodes = 0;      // elements, text and comments
    int attributes = 0; // on elements
    QByteArray text;    // all text, in document order
};

TreeShape shapeOf(const HtmlNode *document)
{
    TreeShape shape;
    std::vector<std::pair<const HtmlNode *, int>> pending{{document, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (isTextNode(node))
            shape.text += asView(textOf(node));
        if (node->kind != NodeKind::Document)
            ++shape.nodes;
        if (!isElement(node) && node->kind != NodeKind::Document)
            continue;
        if (isElement(node)) {
            ++shape.elements;
            shape.attributes += int(asElement(node)->attributeCount);
            shape.depth = std::max(shape.depth, depth);
        }
        int elementChildren = 0;
        std::vector<std::pair<const HtmlNode *, int>> children;
        for (const HtmlNode *child = node->firstChild; child; child = child->nextSibling) {
            elementChildren += isElement(child) ? 1 : 0;
            children.emplace_back(child, depth + 1);
        }
        if (depth == 512)
            shape.childrenAtLimit = std::max(shape.childrenAtLimit, elementChildren);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return shape;
}

TreeShape parse(const QByteArray &html)
{
    ParseArena arena;
    return shapeOf(
        parseHtmlDocument(std::string_view(html.constData(), std::size_t(html.size())), arena));
}

QByteArray nested(const QByteArray &open, const QByteArray &close, int depth,
                  const QByteArray &inside = "deepest text")
{
    return "<!DOCTYPE html><body>" + HostileMarkup::nested(open, close, depth, inside);
}

} // namespace

class TestHtmlParser : public QObject
{
    Q_OBJECT

private slots:
    void capsDepthAtTheLimit();
    void staysWithinTheLimit_data();
    void staysWithinTheLimit();
    void deepPagesKeepTheirText_data();
    void deepPagesKeepTheirText();
    void endsPastTheNodeBudget_data();
    void endsPastTheNodeBudget();
    void boundsKeepTheStandardText_data();
    void boundsKeepTheStandardText();
    void workGrowsWithThePage_data();
    void workGrowsWithThePage();
    void foreignElementsNamedLikeHtml_data();
    void foreignElementsNamedLikeHtml();
};

// 600 nested divs: <html> and <body> take depths 1 and 2, so the 510th div is at depth 512
// and every div after it becomes one of its children.
void TestHtmlParser::capsDepthAtTheLimit()
{
    const TreeShape shape = parse(nested("<div>", "</div>", 600));
    QCOMPARE(shape.depth, 513);
    QCOMPARE(shape.childrenAtLimit, 600 - 510);
    QCOMPARE(shape.text, QByteArray("deepest text"));
}

void TestHtmlParser::staysWithinTheLimit_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::newRow("spans") << nested("<span>", "</span>", 2000);
    QTest::newRow("formatting elements") << nested("<b>", "</b>", 2000);
    QTest::newRow("tables") << nested("<table><tr><td>", "</td></tr></table>", 1000);
    QTest::newRow("lists") << nested("<ul><li>", "</li></ul>", 1000);
    QTest::newRow("svg groups") << nested("<svg>", "</svg>", 1,
                                          QByteArray("<g>").repeated(2000) + "deepest text");
    QTest::newRow("foreignObject in svg") << nested("<svg><foreignObject>", "</svg>", 1000);
    // Each misnested </a> moves the content below its furthest block one level down.
    QTest::newRow("misnested anchors over shallow blocks")
        << "<body>" + HostileMarkup::misnestedAnchors(400) + "deepest text";
    QTest::newRow("misnested anchors over deep blocks")
        << "<body>" + HostileMarkup::misnestedAnchors(2000) + "deepest text";
    QTest::newRow("anchors reopened in blocks") << nested("<a><span><div>", "", 2000);
}

void TestHtmlParser::staysWithinTheLimit()
{
    QFETCH(QByteArray, html);
    const TreeShape shape = parse(html);
    QVERIFY2(shape.depth <= 513, qPrintable(QString::number(shape.depth)));
    QVERIFY(shape.text.contains("deepest text"));
}

void TestHtmlParser::deepPagesKeepTheirText_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::newRow("200,000 nested divs") << nested("<div>", "</div>", 200000);
    QTest::newRow("200,000 nested spans") << nested("<span>", "</span>", 200000);
    QTest::newRow("100,000 nested bold") << nested("<b>", "</b>", 100000);
    QTest::newRow("30,000 nested tables") << nested("<table><tr><td>", "</td></tr></table>", 30000);
    QTest::newRow("100,000 unclosed divs")
        << "<body>" + QByteArray("<div>").repeated(100000) + "deepest text";
    QTest::newRow("20,000 paragraphs reopening distinct bold")
        << "<body>" + HostileMarkup::paragraphsReopeningBold(20000) + "<p>deepest text";
}

void TestHtmlParser::deepPagesKeepTheirText()
{
    QFETCH(QByteArray, html);
    QVERIFY(renderPage(html, "utf-8").bodyText.contains(QStringLiteral("deepest text")));
}

// A page ends where its nodes and attributes together reach three million, as if its input
// ended there, whatever kind of node it is made of.
void TestHtmlParser::endsPastTheNodeBudget_data()
{
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<int>("repeats");
    QTest::newRow("elements and text") << QByteArray("<p>a") << 1'500'100;
    QTest::newRow("comments") << QByteArray("<?>") << 3'000'100;
    QTest::newRow("attributes") << QByteArray("<br a b c d e f g>") << 375'100;
}

void TestHtmlParser::endsPastTheNodeBudget()
{
    QFETCH(QByteArray, unit);
    QFETCH(int, repeats);
    const TreeShape shape = parse("<body>" + unit.repeated(repeats) + "<p>tail");
    // The token that reaches the budget is kept whole.
    const int cost = shape.nodes + shape.attributes;
    QVERIFY2(cost >= 3'000'000 && cost < 3'000'008, qPrintable(QString::number(cost)));
    QVERIFY(!shape.text.contains("tail"));
}

// Small pages on which the parser's bounds once engaged: each must show what the standard's
// tree shows.
void TestHtmlParser::boundsKeepTheStandardText_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("text");
    QTest::newRow("twelve formatting elements reopened in a hundred paragraphs")
        << "<p><b style=\"display:none\"><i><u><s><em><strong><tt><code><small><big><font>"
           "<nobr>" +
               QByteArray("<p>x").repeated(100) + "<p>LEAK"
        << "";
    QTest::newRow("a formatting end tag over 130 open elements")
        << "<b style=\"display:none\">hidden" + QByteArray("<span>").repeated(130) + "</b>visible"
        << "visible";
    QTest::newRow("65 formatting elements to reopen") << [] {
        QByteArray html = "<div><i style=\"display:none\">x";
        for (int i = 0; i < 64; ++i)
            html += "<b class=c" + QByteArray::number(i) + ">";
        return html + "</div>y";
    }() << "";
}

void TestHtmlParser::boundsKeepTheStandardText()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, text);
    QCOMPARE(renderPage(html, "utf-8").bodyText, text);
}

// Work (steps counted, not time) at four times the size is at most about four times the
// work; a path quadratic in the page gives sixteen.
void TestHtmlParser::workGrowsWithThePage_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("repeated");
    QTest::newRow("li after deep divs") << QByteArray("<div>") << QByteArray("<li></li>");
    QTest::newRow("dd after deep divs") << QByteArray("<div>") << QByteArray("<dd></dd>");
    QTest::newRow("dt after deep divs") << QByteArray("<div>") << QByteArray("<dt></dt>");
}

void TestHtmlParser::workGrowsWithThePage()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, repeated);
    const auto work = [&](int n) {
        const QByteArray html = "<body>" + before.repeated(n) + repeated.repeated(n);
        ParseArena arena;
        const WorkCounter::Measure measure;
        parseHtmlDocument(std::string_view(html.constData(), std::size_t(html.size())), arena);
        return measure.steps();
    };
    const std::uint64_t small = work(5000);
    const std::uint64_t large = work(20000);
    QVERIFY2(large <= small * 9 / 2,
             qPrintable(QStringLiteral("%1 steps, then %2").arg(small).arg(large)));
}

// SVG and MathML elements named like the HTML elements that steer tree construction.
void TestHtmlParser::foreignElementsNamedLikeHtml_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("text");
    // The x ends up alone in the <mi>, which shows one letter in mathematical italic.
    QTest::newRow("select in MathML, then a select in a table")
        << QByteArray("<table><math><select><mi><select></select>x<td>") << QStringLiteral("𝑥");
    QTest::newRow("select in SVG, then a caption")
        << QByteArray("<table><svg><select><desc><select><caption>") << "";
    QTest::newRow("character data in mi inside a table")
        << QByteArray("<table><math face=x/><mi><![CDATA[y<z]]> </table>") << "y<z";
    QTest::newRow("td in SVG closes by its name")
        << QByteArray("<svg><td><desc></desc></td></svg>after") << "after";
}

void TestHtmlParser::foreignElementsNamedLikeHtml()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, text);
    QCOMPARE(renderPage(html, "utf-8").bodyText, text);
}

QTEST_GUILESS_MAIN(TestHtmlParser)
#include "tst_htmlparser.moc"
