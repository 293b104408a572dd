#include "HtmlNodes.h"
#include "MarkupScanner.h"
#include "PageRenderer.h"
#include "ParsedHtml.h"
#include "ParserPrepass.h"
#include "TreeDepth.h"
#include "TreeDepthModel.h"

#include <QRandomGenerator>
#include <QTest>

#include <climits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

QByteArray nested(const QByteArray &open, const QByteArray &close, int depth,
                  const QByteArray &inside = "deepest text")
{
    return "<!DOCTYPE html><body>" + open.repeated(depth) + inside + close.repeated(depth);
}

// Pages of random tags from a given set, with their end tags, text and character data in
// between. The same seed gives the same pages.
class TagSoup
{
public:
    TagSoup(QByteArrayList tags, quint32 seed) : m_tags(std::move(tags)), m_random(seed) {}

    QByteArray page(int maxTokens)
    {
        QByteArray page;
        const int tokens = 1 + int(m_random.bounded(maxTokens));
        for (int i = 0; i < tokens; ++i) {
            const QByteArray &tag = m_tags[m_random.bounded(int(m_tags.size()))];
            switch (m_random.bounded(10)) {
            case 0:
                page += "x";
                break;
            case 1:
                page += " ";
                break;
            case 2:
                page += "<![CDATA[y]]>";
                break;
            case 3:
            case 4:
            case 5:
                page += "</" + tag.split(' ').first() + ">";
                break;
            default:
                page += "<" + tag + ">";
                break;
            }
        }
        return page;
    }

private:
    QByteArrayList m_tags;
    QRandomGenerator m_random;
};

// Tags that switch the parser's modes between tables, selects, templates and foreign content.
const QByteArrayList kTableTags = {"table",    "caption", "tr", "td",  "select",       "option",
                                   "template", "math",    "mi", "svg", "foreignObject"};
// Tags that close others implicitly, are opened again, or replace the body.
const QByteArrayList kBlockTags = {"p",    "div",    "li",   "dd",       "b",       "a",
                                   "nobr", "font",   "form", "button",   "isindex", "span",
                                   "main", "object", "h1",   "frameset", "frame",   "svg"};
const QByteArrayList kAllTags =
    kTableTags + kBlockTags +
    QByteArrayList{"colgroup", "col",      "tbody", "thead",
                   "th",       "optgroup", "mtext", "annotation-xml encoding=text/html",
                   "desc",     "title",    "ruby",  "rt",
                   "input",    "textarea", "image", "menuitem",
                   "html",     "body",     "head",  "br",
                   "marquee",  "noframes", "script"};

constexpr quint32 kSoupSeed = 11;
constexpr int kSoupPages = 5000;
constexpr int kSoupCap = 16;

// What the model says of a tag, found by where the tag starts: how many elements are open
// after it, and whether the last of them is the one the tag made.
struct Modelled
{
    int depth = 0;
    bool open = false;
};

std::unordered_map<unsigned, Modelled> modelTags(const QByteArray &html)
{
    std::unordered_map<unsigned, Modelled> tags;
    MarkupScanner scanner(html);
    TreeDepthModel model;
    for (;;) {
        scanner.setForeign(model.inForeignContent());
        const MarkupScanner::Token token = scanner.next();
        switch (token.type) {
        case MarkupScanner::TokenType::End:
            return tags;
        case MarkupScanner::TokenType::Text:
            model.text(token.whitespaceOnly);
            break;
        case MarkupScanner::TokenType::CharacterData:
            model.text(false);
            break;
        case MarkupScanner::TokenType::EndTag:
            model.endTag(token);
            tags[unsigned(token.begin)] = {model.depth(), false};
            break;
        case MarkupScanner::TokenType::StartTag:
            scanner.readContentAs(model.startTag(token), token.name);
            tags[unsigned(token.begin)] = {model.depth(), model.lastStartTagIsCurrent()};
            break;
        default:
            break;
        }
    }
}

// The first element of the parser's tree that lies deeper than the model said, as text. An
// element the model does not hold open was opened and closed at once: it lies just below the
// current node (<br>, the <p> of a stray </p>), or for an <isindex> up to three below (a
// form holding a label holding an input). Copies of formatting elements carry the place of
// the tag they copy and are left out.
QString deeperThanModelled(const QByteArray &html)
{
    const std::unordered_map<unsigned, Modelled> modelled = modelTags(html);
    const ParsedHtml tree(html);
    std::vector<std::pair<const GumboNode *, int>> pending{{tree.root(), 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        const unsigned copied = GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT |
                                GUMBO_INSERTION_ADOPTION_AGENCY_CLONED;
        const auto found = modelled.find(node->v.element.start_pos.offset);
        if (!(node->parse_flags & copied) && found != modelled.end()) {
            const int below = (node->parse_flags & GUMBO_INSERTION_FROM_ISINDEX) ? 3 : 1;
            const int modelledDepth = found->second.depth + (found->second.open ? 0 : below);
            if (depth > modelledDepth)
                return QStringLiteral("<%1> at byte %2: %3 deep, modelled %4")
                    .arg(QString::fromStdString(elementName(node)))
                    .arg(node->v.element.start_pos.offset)
                    .arg(depth)
                    .arg(modelledDepth);
        }
        const GumboVector *children = childrenOf(node);
        for (unsigned i = 0; i < children->length; ++i) {
            if (isElement(childAt(children, i)))
                pending.emplace_back(childAt(children, i), depth + 1);
        }
    }
    return {};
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
    void treeStaysWithinTheCap_data();
    void treeStaysWithinTheCap();
    void modelErrsTowardsDeeper_data();
    void modelErrsTowardsDeeper();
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
    QTest::newRow("divs after a select closed in a table")
        << "<body><table><select><template></template></table>" + QByteArray("<div>").repeated(50) +
               "deepest text";
    QTest::newRow("tags inside a deep script stay text")
        << nested("<div>", "</div>", 50, "<script>" + QByteArray("<p>").repeated(20) + "</script>");
}

void TestParserPrepass::capsNesting()
{
    QFETCH(QByteArray, html);
    constexpr int limit = 10;
    const ParsedHtml tree(prepareForParser(html, limit));
    // The element past the limit is still there, empty: its content went one level up.
    QVERIFY2(elementDepth(tree.root()) <= limit + 2,
             qPrintable(QString::number(elementDepth(tree.root()))));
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
    QTest::newRow("the same after a select closed in a table")
        << QByteArray("<table><select><template></template></table>"
                      "<table><math><select><mi><select></select>x<td>")
        << "x";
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

// Generated pages against the parser itself: whatever comes before the deep part, the tree
// stays within the cap.
void TestParserPrepass::treeStaysWithinTheCap_data()
{
    QTest::addColumn<QByteArrayList>("tags");
    QTest::addColumn<int>("soupTokens");
    QTest::addColumn<QByteArray>("tail");
    const QByteArray divs = QByteArray("<div>").repeated(2 * kSoupCap);
    QTest::newRow("table parts and selects, then divs") << kTableTags << 24 << divs;
    QTest::newRow("table parts and selects, then tables")
        << kTableTags << 24 << QByteArray("<table><td>").repeated(kSoupCap);
    QTest::newRow("blocks and formatting, then divs") << kBlockTags << 24 << divs;
    QTest::newRow("blocks and formatting, then framesets")
        << kBlockTags << 8 << QByteArray("<frameset>").repeated(2 * kSoupCap);
    QTest::newRow("every tag") << kAllTags << 40 << QByteArray();
    QTest::newRow("every tag, then lists and bold")
        << kAllTags << 16 << QByteArray("<ul><li><b>").repeated(kSoupCap);
}

void TestParserPrepass::treeStaysWithinTheCap()
{
    QFETCH(QByteArrayList, tags);
    QFETCH(int, soupTokens);
    QFETCH(QByteArray, tail);
    TagSoup soup(tags, kSoupSeed);
    for (int i = 0; i < kSoupPages; ++i) {
        const QByteArray page = soup.page(soupTokens) + tail + "x";
        const ParsedHtml tree(prepareForParser(page, kSoupCap));
        const int depth = elementDepth(tree.root());
        if (depth > kSoupCap + kCapSlack)
            QFAIL(qPrintable(QStringLiteral("page %1, %2 deep: %3")
                                 .arg(i)
                                 .arg(depth)
                                 .arg(QString::fromUtf8(page))));
    }
}

void TestParserPrepass::modelErrsTowardsDeeper_data()
{
    QTest::addColumn<QByteArrayList>("tags");
    QTest::newRow("table parts and selects") << kTableTags;
    QTest::newRow("blocks and formatting") << kBlockTags;
    QTest::newRow("every tag") << kAllTags;
}

// The model may count elements the parser does not open, never miss one it does.
void TestParserPrepass::modelErrsTowardsDeeper()
{
    QFETCH(QByteArrayList, tags);
    TagSoup soup(tags, kSoupSeed);
    for (int i = 0; i < kSoupPages; ++i) {
        const QByteArray page = soup.page(40);
        // Uncapped, but with the renaming that keeps the parser from aborting.
        const QString deeper = deeperThanModelled(prepareForParser(page, INT_MAX));
        if (!deeper.isEmpty())
            QFAIL(qPrintable(deeper + ": " + QString::fromUtf8(page)));
    }
}

QTEST_GUILESS_MAIN(TestParserPrepass)
#include "tst_parserprepass.moc"
