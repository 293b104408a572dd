#include "HtmlNodes.h"
#include "PageRenderer.h"
#include "ParsedHtml.h"
#include "ParserPrepass.h"

#include <QTest>

#include <utility>
#include <vector>

namespace {

int treeDepth(const GumboNode *root)
{
    int deepest = 0;
    std::vector<std::pair<const GumboNode *, int>> pending{{root, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        const GumboVector *children = childrenOf(node);
        for (unsigned i = 0; children && i < children->length; ++i) {
            if (isElement(childAt(children, i)))
                pending.emplace_back(childAt(children, i), depth + 1);
        }
    }
    return deepest;
}

QByteArray nested(const QByteArray &open, const QByteArray &close, int depth,
                  const QByteArray &inside = "deepest text")
{
    return "<!DOCTYPE html><body>" + open.repeated(depth) + inside + close.repeated(depth);
}

} // namespace

// The pass before the parser: nesting capped as Chromium caps it, formatting elements opened
// again only within bounds, and nothing the parser would abort on.
class TestParserPrepass : public QObject
{
    Q_OBJECT

private slots:
    void leavesOrdinaryPagesAlone_data();
    void leavesOrdinaryPagesAlone();
    void capsNesting_data();
    void capsNesting();
    void deepPagesKeepTheirText_data();
    void deepPagesKeepTheirText();
    void parserDoesNotAbort_data();
    void parserDoesNotAbort();
    void endsPastTheElementLimit();
};

void TestParserPrepass::leavesOrdinaryPagesAlone_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::newRow("article") << QByteArray("<!DOCTYPE html><html><head><title>t</title></head>"
                                           "<body><div><p>a<b>b</p><table><tr><td>c</table>"
                                           "</div></body></html>");
    QTest::newRow("unclosed paragraphs, list items and definitions")
        << "<body>" + QByteArray("<p>para").repeated(2000) + "<ul>" +
               QByteArray("<li>item").repeated(2000) + "</ul><dl>" +
               QByteArray("<dt>term<dd>text").repeated(2000);
    QTest::newRow("2000 rows and cells") << "<table>" + QByteArray("<tr><td>a<td>b").repeated(2000);
    QTest::newRow("tags inside script, textarea and comments")
        << "<script>" + QByteArray("<div>").repeated(1000) + "</script><textarea>" +
               QByteArray("<div>").repeated(1000) + "</textarea><!--" +
               QByteArray("<div>").repeated(1000) + "-->";
    QTest::newRow("quoted '>' in attributes")
        << "<div title='>'>" + QByteArray("<i title=\"a>b\">").repeated(100);
}

void TestParserPrepass::leavesOrdinaryPagesAlone()
{
    QFETCH(QByteArray, html);
    const QByteArray prepared = prepareForParser(html);
    QVERIFY(prepared.constData() == html.constData()); // not even copied
}

void TestParserPrepass::capsNesting_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::newRow("divs") << nested("<div>", "</div>", 50);
    QTest::newRow("spans") << nested("<span>", "</span>", 50);
    QTest::newRow("formatting elements") << nested("<b>", "</b>", 50);
    QTest::newRow("tables") << nested("<table><tr><td>", "</td></tr></table>", 50);
    QTest::newRow("lists") << nested("<ul><li>", "</li></ul>", 50);
    QTest::newRow("svg groups") << nested("<svg>", "</svg>", 1, QByteArray("<g>").repeated(50));
    QTest::newRow("reopened formatting") << "<body>" + QByteArray("<p><font id=1>x").repeated(20) +
                                                QByteArray("<p><font id=2>y").repeated(20);
    QTest::newRow("tags inside a deep script stay text")
        << nested("<div>", "</div>", 50, "<script>" + QByteArray("<p>").repeated(20) + "</script>");
}

void TestParserPrepass::capsNesting()
{
    QFETCH(QByteArray, html);
    constexpr int limit = 10;
    const ParsedHtml tree(prepareForParser(html, limit));
    // The element past the limit is still there, empty: its content went one level up.
    QVERIFY2(treeDepth(tree.root()) <= limit + 2,
             qPrintable(QString::number(treeDepth(tree.root()))));
}

void TestParserPrepass::deepPagesKeepTheirText_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::newRow("100,000 nested divs") << nested("<div>", "</div>", 100000);
    QTest::newRow("200,000 nested divs") << nested("<div>", "</div>", 200000);
    QTest::newRow("200,000 nested spans") << nested("<span>", "</span>", 200000);
    QTest::newRow("100,000 nested bold") << nested("<b>", "</b>", 100000);
    QTest::newRow("30,000 nested tables") << nested("<table><tr><td>", "</td></tr></table>", 30000);
    QTest::newRow("100,000 unclosed divs")
        << "<body>" + QByteArray("<div>").repeated(100000) + "deepest text";
    QTest::newRow("20,000 paragraphs reopening distinct bold") << "<body>" + [] {
        QByteArray out;
        for (int i = 0; i < 20000; ++i)
            out += "<p><b id=" + QByteArray::number(i) + ">x";
        return out;
    }() + "<p>deepest text";
}

void TestParserPrepass::deepPagesKeepTheirText()
{
    QFETCH(QByteArray, html);
    const QString text = renderPage(html, "utf-8").bodyText;
    QVERIFY(text.contains(QStringLiteral("deepest text")));
}

void TestParserPrepass::parserDoesNotAbort_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("text");
    // SVG and MathML elements named like <select> or <td> once made the parser reset its
    // mode to theirs and abort on a failed check.
    QTest::newRow("select in MathML, then a select in a table")
        << QByteArray("<table><math><select><mi><select></select>x<td>") << "x";
    QTest::newRow("select in SVG, then a caption")
        << QByteArray("<table><svg><select><desc><select><caption>") << "";
    QTest::newRow("select in SVG under foreignObject")
        << QByteArray("<table><svg color=1/><select><foreignObject "
                      "encoding=\"application/xhtml+xml\"><select><td>")
        << "";
    // Character data in a MathML text element was held as foreign text while the table's
    // text rules expected none.
    QTest::newRow("character data in mi inside a table")
        << QByteArray("<table><math face=x/><mi><![CDATA[y<z]]> </table>") << "y<z";
    QTest::newRow("renamed element still closes by its name")
        << QByteArray("<svg><td><desc></desc></td></svg>after") << "after";
}

void TestParserPrepass::parserDoesNotAbort()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, text);
    QCOMPARE(renderPage(html, "utf-8").bodyText, text);
}

void TestParserPrepass::endsPastTheElementLimit()
{
    const QByteArray html = "<body>" + QByteArray("<p>a").repeated(10) + "<script>x</script>tail";
    QCOMPARE(prepareForParser(html, 512, 11), "<body>" + QByteArray("<p>a").repeated(10));
    QVERIFY(prepareForParser(html, 512, 12).constData() == html.constData());
}

QTEST_GUILESS_MAIN(TestParserPrepass)
#include "tst_parserprepass.moc"
