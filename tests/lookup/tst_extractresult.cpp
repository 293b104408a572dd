/*
 * Feeds page texts to ExtractResult and compares the whole returned string, so a stray space or
 * line break fails a row. Together the rows fix how the site suffix is removed, which markers
 * bound the snippet, what is trimmed off its ends, and when the answer is empty.
 */
#include "ExtractResult.h"

#include <QTest>

class TestExtractResult : public QObject
{
    Q_OBJECT

private slots:
    void extracts_data();
    void extracts();
};

void TestExtractResult::extracts_data()
{
    QTest::addColumn<QString>("pageText");
    QTest::addColumn<QString>("expected");

    QTest::newRow("inner spaces kept, ends trimmed")
        << "X空气质量指数：  85 良 数据来源：Y" << "空气质量指数：  85 良";
    QTest::newRow("start marker without end marker") << "X空气质量指数：85 良" << "";
    // Without the colon the start marker is not found, so the result runs from the beginning of
    // the page to the end marker, the "X" included.
    QTest::newRow("label without full-width colon keeps the whole text")
        << "X空气质量指数 75 数据来源：Y" << "X空气质量指数 75";
    QTest::newRow("no word before end marker") << "X 数据来源：Y" << "";
    QTest::newRow("empty page") << "" << "";
    QTest::newRow("site suffix removed everywhere")
        << "北京_PM2.5监测网\n空气质量指数：_PM2.5监测网62 良\n数据来源：_PM2.5监测网"
        << "空气质量指数：62 良";
    QTest::newRow("suffix removal is case-sensitive")
        << "空气质量指数：62_pm2.5监测网 数据来源：" << "空气质量指数：62_pm2.5监测网";
    QTest::newRow("removing the suffix joins a marker")
        << "空气质量_PM2.5监测网指数：70 数据来源：" << "空气质量指数：70";
    // Taking out the inner suffix joins "_PM2." and "5监测网" into a new one, so a single pass over
    // the text would not be enough.
    QTest::newRow("suffix left by removing a suffix is removed too")
        << "空气质量指数：_PM2._PM2.5监测网5监测网70 数据来源：" << "空气质量指数：70";
    QTest::newRow("ideographic space survives trimming")
        << "空气质量指数：70\u3000数据来源：" << "空气质量指数：70\u3000";
    QTest::newRow("no-break space survives trimming")
        << "\u00a0空气质量指数 70\u00a0数据来源：" << "\u00a0空气质量指数 70\u00a0";
    QTest::newRow("control characters trimmed")
        << "\t\r\n\x01空气质量指数：70\n\t数据来源：" << "空气质量指数：70";
    QTest::newRow("line breaks inside stay")
        << "空气质量指数：70\n良\n数据来源：" << "空气质量指数：70\n良";
    QTest::newRow("end marker before start marker")
        << "数据来源：A 空气质量指数：70 B" << "";
    // An end marker ahead of the start marker does not count; the snippet ends at the first one
    // after it.
    QTest::newRow("end marker before start marker, later end marker")
        << "数据来源：A 空气质量指数：70 数据来源：B" << "空气质量指数：70";
    QTest::newRow("first of several markers")
        << "空气质量指数：1 数据来源：空气质量指数：2 数据来源：" << "空气质量指数：1";
    QTest::newRow("only the marker, nothing between") << "空气质量指数：数据来源：" << "空气质量指数：";
    QTest::newRow("end marker at start gives empty") << "数据来源：空气质量指数" << "";
    QTest::newRow("half-width colon is not the marker")
        << "A空气质量指数:70 数据来源：" << "A空气质量指数:70";
    // The zero is added as a QChar because a QString made from a plain literal would stop at it.
    QTest::newRow("NUL before the word fails the check")
        << QString("X") + QChar(0) + "空气质量指数 70 数据来源：" << "";
}

void TestExtractResult::extracts()
{
    QFETCH(QString, pageText);
    QFETCH(QString, expected);
    QCOMPARE(ExtractResult(pageText), expected);
}

QTEST_GUILESS_MAIN(TestExtractResult)
#include "tst_extractresult.moc"
