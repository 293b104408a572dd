#include "ContentType.h"

#include <QTest>

class TestContentType : public QObject
{
    Q_OBJECT

private slots:
    void charsetParameter_data();
    void charsetParameter();
};

void TestContentType::charsetParameter_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("charset");

    QTest::newRow("plain") << QByteArray("text/html; charset=gbk") << QByteArray("gbk");
    QTest::newRow("no space, quoted")
        << QByteArray("text/html;charset=\"GB2312\"") << QByteArray("GB2312");
    QTest::newRow("after another parameter")
        << QByteArray("text/html; q=1; Charset = utf-8 ") << QByteArray("utf-8");
    QTest::newRow("none") << QByteArray("text/html") << QByteArray();
    QTest::newRow("empty value") << QByteArray("text/html; charset=") << QByteArray();
    QTest::newRow("empty header") << QByteArray() << QByteArray();
    QTest::newRow("charset in the type is not a parameter")
        << QByteArray("charset=gbk") << QByteArray();
}

void TestContentType::charsetParameter()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, charset);
    QCOMPARE(::charsetParameter(contentType), charset);
}

QTEST_GUILESS_MAIN(TestContentType)
#include "tst_contenttype.moc"
