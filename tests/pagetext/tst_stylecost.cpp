#include "PageRenderer.h"
#include "WorkCounter.h"

#include <QTest>

// The cost of style sheets: work (counted steps, not time) grows in proportion to the page
// for the shapes that once made matching quadratic, and the text stays right.
class TestStyleCost : public QObject
{
    Q_OBJECT

private slots:
    void linearWork_data();
    void linearWork();
    void matching_data();
    void matching();
};

namespace {

using Page = QByteArray (*)(int n);

// `<style>.a.zz{display:none}</style><div class="a a a …">`: each repeated word once added
// every rule of its bucket again, and each try read the whole attribute.
QByteArray repeatedClassWord(int n)
{
    return "<style>.a.zz{display:none}</style><div class=\"" + QByteArray("a ").repeated(n) +
           "\">x</div>";
}

// A substring search that a naive scan does in pattern × value steps.
QByteArray attributeSubstring(int n)
{
    return "<style>[title*=\"" + QByteArray(n, 'a') + "b\" i]{display:none}</style><div title=\"" +
           QByteArray(2 * n, 'a') + "\">x</div>";
}

// Every div walks its ancestors looking for a section there is none of. (The tree builder
// stops nesting at 512, so depth times elements grows fourfold only below that.)
QByteArray descendantInDeepTree(int n)
{
    return "<style>section div{display:none}</style>" + QByteArray("<div>").repeated(n) + "x";
}

// Every i walks its earlier siblings looking for an .x there is none of.
QByteArray siblingsInWideTree(int n)
{
    return "<style>.x ~ i{display:none}</style><p>" + QByteArray("<i>x</i>").repeated(n);
}

// n rules that every element must try, over n elements: the budget's own case.
QByteArray rulesTimesElements(int n)
{
    QByteArray page = "<style>";
    for (int i = 0; i < n; ++i)
        page += "[data-k" + QByteArray::number(i) + "]{display:none}";
    return page + "</style>" + QByteArray("<i data-q>x</i>").repeated(n);
}

// Brackets whose reading fails at every level, nested n deep.
QByteArray nestedMediaQuery(int n)
{
    return "<style>@media " + QByteArray("(").repeated(n) + "(color)" +
           QByteArray(" y)").repeated(n) + "{i{display:none}}</style><i>x</i>";
}

std::uint64_t workOf(const QByteArray &page)
{
    const WorkCounter::Measure measure;
    renderPage(page, "utf-8");
    return measure.steps();
}

} // namespace

void TestStyleCost::linearWork_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QByteArray>("small");
    QTest::addColumn<QByteArray>("large");

    const struct
    {
        const char *name;
        Page page;
        int n;
    } rows[] = {
        {"a class word repeated", repeatedClassWord, 20'000},
        {"attribute substring", attributeSubstring, 20'000},
        {"descendant combinator, deep tree", descendantInDeepTree, 120},
        {"sibling combinator, wide tree", siblingsInWideTree, 5'000},
        {"rules times elements", rulesTimesElements, 2'000},
        {"nested failing media query", nestedMediaQuery, 4'000},
    };
    for (const auto &row : rows)
        QTest::newRow(row.name) << row.n << row.page(row.n) << row.page(4 * row.n);
}

void TestStyleCost::linearWork()
{
    QFETCH(int, n);
    QFETCH(QByteArray, small);
    QFETCH(QByteArray, large);
    const std::uint64_t smallWork = workOf(small);
    const std::uint64_t largeWork = workOf(large);
    // The counter sees the work at all: a step at least per repetition.
    QVERIFY2(smallWork >= std::uint64_t(n), qPrintable(QString::number(smallWork)));
    QVERIFY2(largeWork <= 6 * smallWork,
             qPrintable(QStringLiteral("work %1 at n, %2 at 4n").arg(smallWork).arg(largeWork)));
}

void TestStyleCost::matching_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("expected");

    QTest::newRow("all classes of a compound needed")
        << QByteArray("<style>.a.zz{display:none}</style><i class='a a a'>1</i>"
                      "<i class='a zz a'>2</i><i class='zz'>3</i>")
        << "13";
    QTest::newRow("class words ignore case in quirks mode")
        << QByteArray("<style>.A.ZZ{display:none}</style><i class='a zz'>1</i>2") << "2";
    QTest::newRow("class words keep case in standards mode")
        << QByteArray("<!DOCTYPE html><style>.A.ZZ{display:none}</style><i class='a zz'>1</i>2")
        << "12";
    QTest::newRow("attribute substring")
        << QByteArray("<style>[title*=bc]{display:none}</style><i title=abcd>1</i>"
                      "<i title=aBcd>2</i><i title=b>3</i>")
        << "23";
    QTest::newRow("attribute substring ignoring case")
        << QByteArray("<style>[title*='BC' i]{display:none}</style><i title=abcd>1</i>2") << "2";
    // A search that falls back within the pattern: aab in aaab, abac in ababac.
    QTest::newRow("attribute substring after a partial match")
        << QByteArray("<style>[title*=aab], [lang*=abac]{display:none}</style>"
                      "<i title=aaab>1</i><i lang=ababac>2</i><i lang=ababc>3</i>")
        << "3";
    QTest::newRow("attribute word, prefix, suffix and dash")
        << QByteArray("<style>[a~=b], [c^=de], [f$=gh], [l|=en]{display:none}</style>"
                      "<i a='x b'>1</i><i a=xb>2</i><i c=def>3</i><i f=xgh>4</i>"
                      "<i l=en-GB>5</i><i l=eng>6</i>")
        << "26";
    // Ancestors shared by several elements: the remembered walk is right for each.
    QTest::newRow("descendant combinator across subtrees")
        << QByteArray("<style>section b{display:none}</style><div><b>1</b><section><div>"
                      "<b>2</b></div><b>3</b></section><b>4</b></div>")
        << "1\n4";
    QTest::newRow("sibling combinator across parents")
        << QByteArray("<style>.x ~ i{display:none}</style><p><i>1</i><b class=x>2</b><i>3</i>"
                      "<i>4</i><p><i>5</i>")
        << "12\n\n5";
    QTest::newRow("chained combinators")
        << QByteArray("<style>.k ~ p b, div > .k + p i{display:none}</style><div><p>1<b>2</b>"
                      "<i>3</i></p><p class=k></p><p>4<b>5</b><i>6</i></p></div>")
        << "123\n\n4";
}

void TestStyleCost::matching()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, expected);
    const RenderedPage page = renderPage(html, "utf-8");
    QCOMPARE(page.bodyText, expected);
}

QTEST_GUILESS_MAIN(TestStyleCost)
#include "tst_stylecost.moc"
