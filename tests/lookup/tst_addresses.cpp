/*
 * Holds the search and update address builders to exact strings, then parses what they build as
 * URLs. The table of awkward cities checks that characters with a meaning of their own in a URL
 * stay part of the wd value.
 */
#include "SearchAddress.h"
#include "UpdateAddress.h"

#include <QTest>
#include <QUrl>
#include <QUrlQuery>

class TestAddresses : public QObject
{
    Q_OBJECT

private slots:
    void searchAddressIsPlainConcatenation();
    void searchAddressCarriesCityAsTyped_data();
    void searchAddressCarriesCityAsTyped();
    void updateAddress();
};

void TestAddresses::searchAddressIsPlainConcatenation()
{
    QCOMPARE(SearchPageAddress, QStringLiteral("https://www.baidu.com/s?wd="));
    QCOMPARE(BuildSearchAddress(QStringLiteral("上海")),
             SearchPageAddress + QStringLiteral("上海空气质量指数"));
    // The city's own spaces stay, the trailing one ending up between city and suffix.
    QCOMPARE(BuildSearchAddress(QStringLiteral("  上海 ")),
             SearchPageAddress + QStringLiteral("  上海 空气质量指数"));
    QCOMPARE(BuildSearchAddress(QStringLiteral("x"), QStringLiteral("http://127.0.0.1:9/s?wd=")),
             QStringLiteral("http://127.0.0.1:9/s?wd=x空气质量指数"));
}

void TestAddresses::searchAddressCarriesCityAsTyped_data()
{
    QTest::addColumn<QString>("city");
    QTest::newRow("spaces around") << "  上海 ";
    QTest::newRow("ampersand") << "A&B";
    QTest::newRow("hash") << "C#";
    QTest::newRow("plus") << "1+1";
    QTest::newRow("percent") << "100%";
    // Passed on as it stands, %41 would be decoded to "A" and the value would no longer equal the
    // typed city.
    QTest::newRow("percent before hex digits") << "%41%E4";
    QTest::newRow("all four and an equals sign") << "a=b&c#d+e%f";
    QTest::newRow("empty") << "";
}

// Parsed the way a browser takes a typed address, the wd value must be the city followed by
// the suffix, whatever the city holds.
void TestAddresses::searchAddressCarriesCityAsTyped()
{
    QFETCH(QString, city);
    const QUrl url(BuildSearchAddress(city), QUrl::TolerantMode);
    QVERIFY(url.isValid());
    QCOMPARE(url.host(), QStringLiteral("www.baidu.com"));
    QCOMPARE(url.path(), QStringLiteral("/s"));
    // A bare # in the city would start a fragment and cut the suffix off the query.
    QVERIFY(!url.hasFragment());
    const QUrlQuery query(url);
    // A bare & would split the city and make a second query item.
    QCOMPARE(query.queryItems().size(), 1);
    // Fetched still encoded, so that the next line decodes exactly once: "%2541" comes back as
    // "%41", not as "A".
    QString wd = query.queryItemValue(QStringLiteral("wd"), QUrl::FullyEncoded);
    wd = QUrl::fromPercentEncoding(wd.toUtf8());
    QCOMPARE(wd, city + QStringLiteral("空气质量指数"));
}

void TestAddresses::updateAddress()
{
    const QString address = BuildUpdateAddress(QStringLiteral("pm2.5"), QStringLiteral("1.02.20160109"));
    QCOMPARE(address, UpdatePageAddress + QStringLiteral("pm2.51.02.20160109"));
    QVERIFY(UpdatePageAddress.endsWith(QStringLiteral("/?qq=")));
    QVERIFY(UpdatePageAddress.startsWith(QStringLiteral("https://")));
    QCOMPARE(QUrlQuery(QUrl(address)).queryItemValue(QStringLiteral("qq")),
             QStringLiteral("pm2.51.02.20160109"));
    // The third argument stands in for the whole default page address.
    QCOMPARE(BuildUpdateAddress(QStringLiteral("c"), QStringLiteral("v"), QStringLiteral("u?qq=")),
             QStringLiteral("u?qq=cv"));
    QVERIFY(!MakerWebAddress.isEmpty());
}

QTEST_GUILESS_MAIN(TestAddresses)
#include "tst_addresses.moc"
