/*
 * Feeds lists of lines, a text and a locale to ContainsLineIgnoringCase and compares the answer
 * with the expected one. Together the rows require a match on a whole line, with letter case
 * folded by the locale's rules and accents compared by meaning, while spaces and character width
 * still count. The data function fills the table, and the test function runs once for each row.
 * Nothing is shared between rows, so they can be added or reordered freely.
 */
#include "ResultLines.h"

#include <QTest>

class TestResultLines : public QObject
{
    Q_OBJECT

private slots:
    void containsLine_data();
    void containsLine();
};

void TestResultLines::containsLine_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("expected");

    const QString result = QStringLiteral("空气质量指数：85 良");
    QTest::newRow("empty list") << QStringList{} << result << "zh_CN" << false;
    QTest::newRow("the bare result")
        << QStringList{QStringLiteral("x"), result} << result << "zh_CN" << true;
    // The sought text is only the end of this line, so a search for substrings would wrongly find
    // it.
    QTest::newRow("a result line has the city in front")
        << QStringList{QStringLiteral("北京") + result} << result << "zh_CN" << false;
    QTest::newRow("letter case ignored")
        << QStringList{QStringLiteral("空气质量指数：aqi 85")}
        << QStringLiteral("空气质量指数：AQI 85") << "zh_CN" << true;
    QTest::newRow("inner spaces count")
        << QStringList{QStringLiteral("空气质量指数： 85 良")} << result << "zh_CN" << false;
    QTest::newRow("full-width digits are other characters")
        << QStringList{QStringLiteral("空气质量指数：８５ 良")} << result << "zh_CN" << false;
    QTest::newRow("a multi-line result never equals one line")
        << QStringList{QStringLiteral("空气质量指数：85"), QStringLiteral("良")}
        << QStringLiteral("空气质量指数：85\n良") << "zh_CN" << false;
    QTest::newRow("Turkish dotted capital I folds to i")
        << QStringList{QStringLiteral("İZMİR")} << QStringLiteral("izmir") << "tr_TR" << true;
    QTest::newRow("Turkish dotless capital I is not i")
        << QStringList{QStringLiteral("IZMIR")} << QStringLiteral("izmir") << "tr_TR" << false;
    QTest::newRow("English capital I is i")
        << QStringList{QStringLiteral("IZMIR")} << QStringLiteral("izmir") << "en_US" << true;
    // The list has e followed by the combining accent U+0301, the text a single É: both case and
    // composition differ.
    QTest::newRow("composed and decomposed accents are one spelling")
        << QStringList{QStringLiteral("Bre\u0301sil")} << QStringLiteral("BRÉSIL") << "fr_FR"
        << true;
}

void TestResultLines::containsLine()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, text);
    QFETCH(QString, locale);
    QFETCH(bool, expected);
#ifdef Q_OS_WIN
    if (locale == QLatin1String("tr_TR"))
        QSKIP("Qt for Windows without ICU folds case the same in every locale");
#endif

    QCOMPARE(ContainsLineIgnoringCase(lines, text, QLocale(locale)), expected);
}

// Needs no window or display, as only strings and locales are used.
QTEST_GUILESS_MAIN(TestResultLines)
#include "tst_resultlines.moc"
