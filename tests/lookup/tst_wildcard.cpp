/*
 * Checks MatchWildcard in three ways: against answers written by hand, against the recursive
 * reference on exhaustive and random operands, and on texts too long for that reference. The
 * helpers below build the operands for the comparisons. A mismatch there stops the test and prints
 * the text and pattern that caused it.
 */
#include "Unit_Kovrel_StringSearch.h"
#include "WildcardReference.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

namespace {

// Lists every string over the alphabet up to maxLength, the empty one first. Each round appends
// each character to the strings of the round before, which lie in [begin, end): "ab" with length 2
// gives "", a, b, aa, ab, ba, bb.
std::vector<QString> allStrings(const QString &alphabet, int maxLength)
{
    std::vector<QString> out{QString()};
    std::size_t begin = 0;
    for (int length = 1; length <= maxLength; ++length) {
        // Taken before the loop, since out grows inside it; without a fixed end the loop would go
        // on to extend its own new strings.
        const std::size_t end = out.size();
        for (std::size_t i = begin; i < end; ++i)
            for (const QChar c : alphabet)
                out.push_back(out[i] + c);
        begin = end;
    }
    return out;
}

QString randomString(QRandomGenerator &rng, const QString &alphabet, int maxLength)
{
    QString s;
    // bounded() excludes its upper limit, so the + 1 lets maxLength itself occur and 0 gives an
    // empty string.
    const int length = rng.bounded(maxLength + 1);
    for (int i = 0; i < length; ++i)
        s += alphabet.at(rng.bounded(alphabet.size()));
    return s;
}

} // namespace

class TestWildcard : public QObject
{
    Q_OBJECT

private slots:
    void matches_data();
    void matches();
    void agreesWithRulesOnAllShortOperands();
    void agreesWithRulesOnRandomLongerOperands();
    void longOperandsAreMatchedWhole();
};

void TestWildcard::matches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("expected");

    QTest::newRow("empty text, lone star") << "" << "*" << true;
    QTest::newRow("empty text, empty pattern") << "" << "" << true;
    QTest::newRow("empty text, two stars") << "" << "**" << false;
    QTest::newRow("empty text, question mark") << "" << "?" << false;
    QTest::newRow("a, a*") << "a" << "a*" << true;
    QTest::newRow("a, ?*") << "a" << "?*" << true;
    QTest::newRow("a, *a") << "a" << "*a" << true;
    QTest::newRow("a, a** (text used up before **)") << "a" << "a**" << false;
    // With "bc" left, the first star takes nothing and the last one the rest; the row above has no
    // text left for its two stars.
    QTest::newRow("abc, a**") << "abc" << "a**" << true;
    QTest::newRow("abc, a?c") << "abc" << "a?c" << true;
    QTest::newRow("abc, ab") << "abc" << "ab" << false;
    QTest::newRow("ab, abc") << "ab" << "abc" << false;
    QTest::newRow("case matters") << "ABC" << "abc" << false;
    QTest::newRow("star in text is plain") << "a*c" << "a?c" << true;
    QTest::newRow("marker inside") << "北京空气质量指数：85 良" << "*空气质量指数*" << true;
    QTest::newRow("marker at both ends") << "空气质量指数" << "*空气质量指数*" << true;
    QTest::newRow("marker cut short") << "空气质量指" << "*空气质量指数*" << false;
    QTest::newRow("NUL ends the text") << QString("ab") + QChar(0) + "cd" << "ab" << true;
    QTest::newRow("NUL ends the pattern") << "ab" << QString("ab") + QChar(0) + "x" << true;
    QTest::newRow("marker after NUL is not seen")
        << QString("x") + QChar(0) + "空气质量指数" << "*空气质量指数*" << false;
}

void TestWildcard::matches()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, expected);
    QCOMPARE(MatchWildcard(text, pattern), expected);
    // The reference is held to the same handwritten answers, because the next two tests take its
    // word as right.
    QCOMPARE(referenceWildcardMatch(text, pattern), expected);
}

void TestWildcard::agreesWithRulesOnAllShortOperands()
{
    // Six characters, zero among them so that operands ending early are covered too. Lengths 0 to
    // 4 give 1 + 6 + 36 + 216 + 1296 = 1555 strings, hence 2,418,025 pairs.
    const QString alphabet = QString("ab*?") + QChar(0) + QChar(0x7A7A); // 空
    const std::vector<QString> operands = allStrings(alphabet, 4);
    qsizetype compared = 0;
    for (const QString &text : operands) {
        for (const QString &pattern : operands) {
            if (MatchWildcard(text, pattern) != referenceWildcardMatch(text, pattern))
                QFAIL(qPrintable(QString("differs on text \"%1\" pattern \"%2\"")
                                     .arg(text.toHtmlEscaped(), pattern.toHtmlEscaped())));
            ++compared;
        }
    }
    qInfo() << "compared" << compared << "pairs";
}

void TestWildcard::agreesWithRulesOnRandomLongerOperands()
{
    // The fixed seed repeats the same operands on every run, so a failure can be reproduced.
    QRandomGenerator rng(20160109);
    // Repeated letters weight the draw: more a's on both sides make partial and full matches
    // likelier.
    const QString textAlphabet = QString("aab*?") + QChar(0x7A7A);
    const QString patternAlphabet = QString("aaab??*") + QChar(0x7A7A);
    for (int i = 0; i < 100000; ++i) {
        const QString text = randomString(rng, textAlphabet, 24);
        const QString pattern = randomString(rng, patternAlphabet, 10);
        if (pattern.count(u'*') > 4)
            continue; // keeps the exponential reference fast
        if (MatchWildcard(text, pattern) != referenceWildcardMatch(text, pattern))
            QFAIL(qPrintable(QString("differs on text \"%1\" pattern \"%2\"").arg(text, pattern)));
    }
}

// Leaves the reference out, as it would recurse about one level per character of the text.
void TestWildcard::longOperandsAreMatchedWhole()
{
    // Far past any fixed buffer: the marker at the very end must still be seen.
    const QString filler(200000, u'x');
    QVERIFY(MatchWildcard(filler + QStringLiteral("空气质量指数"), QStringLiteral("*空气质量指数*")));
    QVERIFY(!MatchWildcard(filler, QStringLiteral("*空气质量指数*")));
    // The star must stretch to the final x, because a match has to use up the whole text.
    QVERIFY(MatchWildcard(filler, QStringLiteral("x*x")));
    QVERIFY(!MatchWildcard(filler, QStringLiteral("x*y")));
    // One star can take all 200,000 x's while the other nineteen take nothing, leaving the y for
    // the y.
    QVERIFY(MatchWildcard(filler + u'y', QString(20, u'*') + u'y'));
}

QTEST_GUILESS_MAIN(TestWildcard)
#include "tst_wildcard.moc"
