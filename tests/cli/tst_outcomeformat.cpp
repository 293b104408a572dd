/*
 * Checks that TextLine turns an outcome into a single UTF-8 line, whichever line breaks its result
 * holds. The data function pairs a result with the bytes expected for it, and the test function
 * puts that result into a LookupOutcome and compares the two. Only TextLine is called, so the main
 * function without a GUI is enough.
 */
#include "LookupOutcome.h"
#include "OutcomeFormat.h"

#include <QTest>

class TestOutcomeFormat : public QObject
{
    Q_OBJECT

private slots:
    void textLineIsOneLine_data();
    void textLineIsOneLine();
};

void TestOutcomeFormat::textLineIsOneLine_data()
{
    QTest::addColumn<QString>("resultLine");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("no break") << QStringLiteral("北京空气质量指数：85")
                              << QByteArray("北京空气质量指数：85\n");
    QTest::newRow("LF") << QStringLiteral("北京\n85") << QByteArray("北京 85\n");
    // CR directly followed by LF counts as one break and leaves one space; LF CR and CR CR LF
    // below hold two breaks each and leave two.
    QTest::newRow("CR LF is one break") << QStringLiteral("北京\r\n85") << QByteArray("北京 85\n");
    QTest::newRow("CR") << QStringLiteral("北京\r85") << QByteArray("北京 85\n");
    QTest::newRow("LF CR is two") << QStringLiteral("北京\n\r85") << QByteArray("北京  85\n");
    QTest::newRow("CR CR LF is two") << QStringLiteral("北京\r\r\n85") << QByteArray("北京  85\n");
    QTest::newRow("line separator") << QStringLiteral("北京\u202885") << QByteArray("北京 85\n");
    QTest::newRow("paragraph separator")
        << QStringLiteral("北京\u202985") << QByteArray("北京 85\n");
    QTest::newRow("breaks at both ends") << QStringLiteral("\r\n北京\n") << QByteArray(" 北京 \n");
    QTest::newRow("CR at the end") << QStringLiteral("北京\r") << QByteArray("北京 \n");
    QTest::newRow("other controls stay")
        << QStringLiteral("北京\t\v\f85") << QByteArray("北京\t\v\f85\n");
}

void TestOutcomeFormat::textLineIsOneLine()
{
    QFETCH(QString, resultLine);
    QFETCH(QByteArray, line);
    LookupOutcome outcome;
    outcome.city = QStringLiteral("北京");
    outcome.resultLine = resultLine;
    QCOMPARE(TextLine(outcome), line);
}

QTEST_GUILESS_MAIN(TestOutcomeFormat)
#include "tst_outcomeformat.moc"
