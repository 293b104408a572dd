/*
 * Checks the two steps from typed text to a decision: urlFromAddress() builds a QUrl, and
 * addressKind() sorts that QUrl into Web, Blank, Refused or Invalid. Each row gives the text, the
 * kind and the encoded form, so a change in trimming, scheme guessing or encoding shows up even
 * when the kind stays the same.
 */
#include "BrowserAddress.h"

#include <QTest>

Q_DECLARE_METATYPE(AddressKind)

class TestBrowserAddress : public QObject
{
    Q_OBJECT

private slots:
    void classifies_data();
    void classifies();
};

void TestBrowserAddress::classifies_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<AddressKind>("kind");
    QTest::addColumn<QByteArray>("encoded");

    QTest::newRow("search address, Chinese percent-encoded as UTF-8")
        << "https://www.baidu.com/s?wd=北京空气质量指数" << AddressKind::Web
        << QByteArray("https://www.baidu.com/s?wd=%E5%8C%97%E4%BA%AC%E7%A9%BA%E6%B0%94%E8%B4%A8%E9%"
                      "87%8F%E6%8C%87%E6%95%B0");
    // The two spaces after wd= are inside the address and become %20%20, while the one at the end
    // is trimmed.
    QTest::newRow("spaces inside kept, encoded")
        << "https://h.example/s?wd=  上海 " << AddressKind::Web
        << QByteArray("https://h.example/s?wd=%20%20%E4%B8%8A%E6%B5%B7");
    QTest::newRow("white space around dropped")
        << " \thttp://h.example/\n"
        << AddressKind::Web << QByteArray("http://h.example/");
    // Text without a scheme gets http, not https.
    QTest::newRow("bare host taken as http")
        << "www.h.example/s?wd=x" << AddressKind::Web << QByteArray("http://www.h.example/s?wd=x");
    QTest::newRow("about:blank") << "about:blank" << AddressKind::Blank
                                 << QByteArray("about:blank");
    // QUrl lower-cases the scheme but leaves the path as typed, so the comparison with blank has
    // to ignore case.
    QTest::newRow("about:blank, capitals")
        << "ABOUT:BLANK" << AddressKind::Blank << QByteArray("about:BLANK");
    QTest::newRow("other about:") << "about:config" << AddressKind::Refused
                                  << QByteArray("about:config");
    QTest::newRow("file:") << "file:///etc/passwd" << AddressKind::Refused
                           << QByteArray("file:///etc/passwd");
    QTest::newRow("data:") << "data:text/html,hi" << AddressKind::Refused
                           << QByteArray("data:text/html,hi");
    QTest::newRow("javascript:") << "javascript:alert(1)" << AddressKind::Refused
                                 << QByteArray("javascript:alert(1)");
    QTest::newRow("ftp:") << "ftp://h.example/" << AddressKind::Refused
                          << QByteArray("ftp://h.example/");
    QTest::newRow("empty") << "" << AddressKind::Invalid << QByteArray();
    QTest::newRow("only spaces") << "   " << AddressKind::Invalid << QByteArray();
    // The scheme alone does not make an address Web; it needs a host too.
    QTest::newRow("http without host")
        << "http://" << AddressKind::Invalid << QByteArray("http://");
    // A leading slash keeps the text from being taken as a bare host, so no http is put in front.
    QTest::newRow("a path alone") << "/s?wd=x" << AddressKind::Invalid << QByteArray("/s?wd=x");
}

void TestBrowserAddress::classifies()
{
    QFETCH(QString, address);
    QFETCH(AddressKind, kind);
    QFETCH(QByteArray, encoded);

    const QUrl url = urlFromAddress(address);
    QCOMPARE(addressKind(url), kind);
    QCOMPARE(url.toEncoded(), encoded);
}

QTEST_GUILESS_MAIN(TestBrowserAddress)
#include "tst_browseraddress.moc"
