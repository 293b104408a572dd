// The whole lookup through the window: 查询, the page from a loopback server, the result line.
#include "BrowserError.h"
#include "FixtureServer.h"
#include "RiskControlModel.h"
#include "SearchAddress.h"
#include "StartUp.h"
#include "StatusTexts.h"
#include "TWebBrowser.h"
#include "Unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int LoadTimeoutMs = 10000;
constexpr int SlowPageDelayMs = 1500;

QUrl currentUrl(const TWebBrowser &browser)
{
    try {
        return browser.Document().url();
    } catch (const BrowserError &) {
        return {}; // still loading
    }
}

QByteArray resultPage(const QByteArray &body)
{
    return "<html><head><title>搜索结果</title></head><body>" + body + "</body></html>";
}

// Headers at once, the body only after a pause: the load is under way meanwhile.
FixtureResponse slowPage(const QByteArray &html, int delayMs = SlowPageDelayMs)
{
    return FixtureResponse()
        .send(Fixture::head(200, {"Content-Type: text/html; charset=utf-8",
                                  "Content-Length: " + QByteArray::number(html.size()),
                                  "Connection: close"}))
        .pause(delayMs)
        .send(html);
}

} // namespace

class TestFormLookup : public QObject
{
    Q_OBJECT

public slots:
    void openUrl(const QUrl &url) { m_openedUrls.append(url); }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void resultLine_data();
    void resultLine();
    void cityNamedAfterTheCheck();
    void secondQueryBeforeFirstPage();
    void cityEditedWhileLoading();
    void bareResultAlreadyListed();
    void onlyDoneIsTaken_data();
    void onlyDoneIsTaken();
    void inTheProfile_data();
    void inTheProfile();

private:
    template <typename T> T *find(const char *name) const
    {
        return m_form->findChild<T *>(QLatin1String(name));
    }
    QByteArray searchTarget(const QString &city) const;
    void query(const QString &city);

    FixtureServer *m_server = nullptr;
    TForm1 *m_form = nullptr;
    TWebBrowser *m_browser = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QList<QUrl> m_openedUrls;
};

void TestFormLookup::initTestCase()
{
    PrepareApplication(*qApp);
}

void TestFormLookup::init()
{
    m_server = new FixtureServer(this);
    QVERIFY(m_server->start());
    FormSettings settings;
    settings.searchPageAddress = m_server->url("/s?wd=").toString();
    m_form = new TForm1(settings);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    m_browser = find<TWebBrowser>("WebBrowser1");
    m_memo = find<QPlainTextEdit>("Memo1");
}

void TestFormLookup::cleanup()
{
    delete m_form;
    m_form = nullptr;
    delete m_server;
    m_server = nullptr;
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    m_openedUrls.clear();
}

// The request target the browser sends for a city's search address.
QByteArray TestFormLookup::searchTarget(const QString &city) const
{
    const QUrl address(BuildSearchAddress(city, m_server->url("/s?wd=").toString()));
    return address.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
}

void TestFormLookup::query(const QString &city)
{
    find<QComboBox>("ComboBox_Url")->setEditText(city);
    QTest::mouseClick(find<QPushButton>("Button3"), Qt::LeftButton);
}

void TestFormLookup::resultLine_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("snippet between the markers")
        << QByteArray("<p>今日北京空气质量指数：85 良 数据来源：中国环境监测总站</p>")
        << "北京空气质量指数：85 良";
    QTest::newRow("site name removed")
        << QByteArray("<p>空气质量指数：85 良_PM2.5监测网 数据来源：监测站</p>")
        << "北京空气质量指数：85 良";
    QTest::newRow("line breaks stay in the result")
        << QByteArray("<div>空气质量指数：85<br>良<br>数据来源：监测站</div>")
        << "北京空气质量指数：85\n良";
    QTest::newRow("label without the colon, text kept from the start")
        << QByteArray("<p>X空气质量指数 75 数据来源：Y</p>") << "北京X空气质量指数 75";
    QTest::newRow("no markers") << QByteArray("<p>没有找到结果</p>") << "";
    QTest::newRow("start marker without end marker")
        << QByteArray("<p>空气质量指数：85 良</p>") << "";
    QTest::newRow("end marker without the words") << QByteArray("<p>X 数据来源：Y</p>") << "";
    // Megabytes of "result" from a broken page would freeze the list while it lays them out.
    QTest::newRow("snippet of 100,000 characters")
        << "<p>空气质量指数：" + QByteArray(100000 - 7, 'x') + "数据来源：Y</p>"
        << "北京空气质量指数：" + QString(100000 - 7, u'x');
    QTest::newRow("snippet of over 100,000 characters")
        << "<p>空气质量指数：" + QByteArray(100000 - 6, 'x') + "数据来源：Y</p>"
        << "";
}

void TestFormLookup::resultLine()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    m_server->route("/s", FixtureResponse::page(resultPage(body)));
    QSignalSpy statusTexts(m_browser, &TWebBrowser::OnStatusTextChange);

    query(QStringLiteral("北京"));

    const bool added = !expected.isEmpty();
    // A taken result parks the browser on about:blank, whose own 完成 must add nothing.
    QTRY_COMPARE_WITH_TIMEOUT(doneCount(statusTexts), added ? 2 : 1, LoadTimeoutMs);
    QCOMPARE(m_memo->toPlainText(), expected);
    if (added) {
        QCOMPARE(currentUrl(*m_browser), QUrl(QStringLiteral("about:blank")));
    } else {
        QCOMPARE(currentUrl(*m_browser).path(), QStringLiteral("/s")); // the page stays
    }
    QTest::qWait(200);
    QCOMPARE(doneCount(statusTexts), added ? 2 : 1);
    QCOMPARE(m_server->requests().size(), 1);
}

// Its result page's title holds the check page's words, and is a result all the same.
void TestFormLookup::cityNamedAfterTheCheck()
{
    const QString city = QStringLiteral("百度安全验证");
    m_server->route("/s", FixtureResponse::page(
                              "<html><head><title>百度安全验证空气质量指数_百度搜索</title></head>"
                              "<body><p>空气质量指数：85 良 数据来源：站</p></body></html>"));
    query(city);
    QTRY_COMPARE_WITH_TIMEOUT(m_memo->toPlainText(), city + QStringLiteral("空气质量指数：85 良"),
                              LoadTimeoutMs);
}

void TestFormLookup::secondQueryBeforeFirstPage()
{
    m_server->route(searchTarget(QStringLiteral("北京")),
                    slowPage(resultPage("<p>空气质量指数：111 轻度 数据来源：监测站</p>")));
    m_server->route(
        searchTarget(QStringLiteral("上海")),
        FixtureResponse::page(resultPage("<p>空气质量指数：42 优 数据来源：监测站</p>")));

    query(QStringLiteral("北京"));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, LoadTimeoutMs);
    query(QStringLiteral("上海"));

    QTRY_COMPARE_WITH_TIMEOUT(m_memo->toPlainText(), QStringLiteral("上海空气质量指数：42 优"),
                              LoadTimeoutMs);
    QCOMPARE(m_server->requests().size(), 2);
    // Past the moment the first page would have arrived, nothing of it shows.
    QTest::qWait(SlowPageDelayMs + 500);
    QCOMPARE(m_memo->toPlainText(), QStringLiteral("上海空气质量指数：42 优"));
    QCOMPARE(currentUrl(*m_browser), QUrl(QStringLiteral("about:blank")));
}

// The city in front of the result is the box's text when the page has arrived; pressing
// 软件更新 or switching tabs meanwhile does not disturb the lookup.
void TestFormLookup::cityEditedWhileLoading()
{
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    m_server->route("/s", slowPage(resultPage("<p>空气质量指数：111 轻度 数据来源：监测站</p>")));

    query(QStringLiteral("北京"));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, LoadTimeoutMs);
    find<QComboBox>("ComboBox_Url")->setEditText(QStringLiteral("天津"));
    QTest::mouseClick(find<QPushButton>("Button2"), Qt::LeftButton);
    auto *pageControl = find<QTabWidget>("PageControl1");
    pageControl->setCurrentIndex(2);
    pageControl->setCurrentIndex(1);

    QTRY_COMPARE_WITH_TIMEOUT(m_memo->toPlainText(), QStringLiteral("天津空气质量指数：111 轻度"),
                              LoadTimeoutMs);
    QCOMPARE(m_openedUrls.size(), 1);
    QCOMPARE(find<QComboBox>("ComboBox_Url")->currentText(), QStringLiteral("天津"));
    QCOMPARE(QUrl::fromPercentEncoding(m_server->requests().first().target),
             QStringLiteral("/s?wd=北京空气质量指数"));
}

// A line that is the bare result, whatever its letter case, keeps the result out, and the
// page stays in the browser.
void TestFormLookup::bareResultAlreadyListed()
{
    m_server->route("/s", slowPage(resultPage("<p>空气质量指数：AQI 85 数据来源：监测站</p>")));
    QSignalSpy statusTexts(m_browser, &TWebBrowser::OnStatusTextChange);

    query(QStringLiteral("北京"));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, LoadTimeoutMs);
    m_memo->setPlainText(QStringLiteral("备注\n空气质量指数：aqi 85"));

    QTRY_COMPARE_WITH_TIMEOUT(doneCount(statusTexts), 1, LoadTimeoutMs);
    QCOMPARE(m_memo->toPlainText(), QStringLiteral("备注\n空气质量指数：aqi 85"));
    QCOMPARE(currentUrl(*m_browser).path(), QStringLiteral("/s"));
}

void TestFormLookup::onlyDoneIsTaken_data()
{
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<bool>("taken");

    QTest::newRow("完成") << "完成" << true;
    QTest::newRow("完成 with a trailing space") << "完成 " << false;
    QTest::newRow("another status") << "正在打开网页" << false;
    QTest::newRow("empty") << "" << false;
}

// Only the exact status text 完成 makes the window read the page. A page whose result was kept
// out (its bare line was listed) stays loaded, so the list can be cleared and status texts
// raised again against it.
void TestFormLookup::onlyDoneIsTaken()
{
    QFETCH(QString, statusText);
    QFETCH(bool, taken);
    m_server->route("/s", slowPage(resultPage("<p>空气质量指数：85 良 数据来源：监测站</p>"), 300));
    QSignalSpy statusTexts(m_browser, &TWebBrowser::OnStatusTextChange);
    query(QStringLiteral("北京"));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, LoadTimeoutMs);
    m_memo->setPlainText(QStringLiteral("空气质量指数：85 良"));
    QTRY_COMPARE_WITH_TIMEOUT(doneCount(statusTexts), 1, LoadTimeoutMs);
    QCOMPARE(m_memo->toPlainText(), QStringLiteral("空气质量指数：85 良"));
    QTest::mouseClick(find<QPushButton>("Button4"), Qt::LeftButton);

    emit m_browser->OnStatusTextChange(statusText);

    QCOMPARE(m_memo->toPlainText(), taken ? QStringLiteral("北京空气质量指数：85 良") : QString());
}

void TestFormLookup::inTheProfile_data()
{
    QTest::addColumn<int>("burstSearches");
    QTest::addColumn<QString>("secondResult");

    QTest::newRow("a new visitor, then a known one")
        << 10 << QStringLiteral("上海空气质量指数：上海 良");
    // The second search earns the verification page: the list stays empty, and no message.
    QTest::newRow("asked for verification") << 1 << QString();
}

void TestFormLookup::inTheProfile()
{
    QFETCH(int, burstSearches);
    QFETCH(QString, secondResult);

    // The service under its own host names, through the fixture server as the proxy.
    FixtureServer service;
    QVERIFY(service.start());
    RiskControlModel::Rules rules;
    rules.burstSearches = burstSearches;
    rules.burstWindowMs = 60000;
    RiskControlModel model(rules);
    model.install(service);
    QTemporaryDir profile;
    FormSettings settings;
    settings.searchPageAddress = QStringLiteral("http://www.baidu.com/s?wd=");
    settings.browser.proxy = {ProxyChoice::Kind::Address, service.proxyAddress()};
    settings.browser.profileDirectory = profile.path();
    settings.browser.firstVisit = true;
    delete m_form;
    m_form = new TForm1(settings);
    m_form->show();
    m_browser = find<TWebBrowser>("WebBrowser1");
    m_memo = find<QPlainTextEdit>("Memo1");
    QSignalSpy statusTexts(m_browser, &TWebBrowser::OnStatusTextChange);

    // Home page first, with no 完成 of its own; the search carries its cookies.
    query(QStringLiteral("北京"));
    QTRY_COMPARE_WITH_TIMEOUT(doneCount(statusTexts), 2, LoadTimeoutMs);
    QCOMPARE(m_memo->toPlainText(), QStringLiteral("北京空气质量指数：北京 良"));
    QCOMPARE(service.requests().size(), 2);
    QCOMPARE(service.requests().at(0).target, QByteArray("/"));

    statusTexts.clear();
    query(QStringLiteral("上海"));
    QTRY_COMPARE_WITH_TIMEOUT(doneCount(statusTexts), secondResult.isEmpty() ? 1 : 2,
                              LoadTimeoutMs);
    QTest::qWait(200);
    QCOMPARE(m_memo->toPlainText(), secondResult);
    QCOMPARE(service.requests().size(), 3); // one request: the profile has its cookies
    QVERIFY(service.requests().constLast().header("Cookie").contains("BAIDUID="));
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestFormLookup)
#include "tst_formlookup.moc"
