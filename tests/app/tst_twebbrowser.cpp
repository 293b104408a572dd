/*
 * Drives a TWebBrowser against a local FixtureServer and checks what the window sees of it: status
 * texts, the document's text, the Silent property and the absence of extra windows. The server is
 * started and its routes are registered before the first test runs, and the tests share it through
 * m_server. Loading is asynchronous, so a test spies on OnStatusTextChange, lets the event loop
 * run until Done has been seen, and only then reads the document.
 */
#include "BrowserError.h"
#include "FixtureServer.h"
#include "StatusTexts.h"
#include "TWebBrowser.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

QByteArray html(const QByteArray &body)
{
    return "<html><head><title>T</title></head><body>" + body + "</body></html>";
}

// Flattens a spy's records to the first argument of each emission, in the order they came; the
// spied signal must therefore have at least one parameter.
QStringList texts(const QSignalSpy &spy)
{
    QStringList all;
    for (const QList<QVariant> &arguments : spy)
        all << arguments.at(0).toString();
    return all;
}

} // namespace

// The control as the window uses it; what the engine does in depth is tested with the engine.
class TestTWebBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void navigateCompleteReadText();
    void stopThenNavigateGivesOnlyTheSecondComplete();
    void handlerMayStopAndParkOnBlank();
    void documentThrowsUntilThereIsOne();
    void silentIsAProperty();
    void neverOpensAWindow();

private:
    FixtureServer m_server;
};

void TestTWebBrowser::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.route("/s", FixtureResponse::page(
                             html("<div>北京空气质量指数：85 良</div><div>数据来源：X</div>")));
    // The 300 ms pause keeps the answer outstanding long enough for a test to stop the load after
    // its request has arrived.
    m_server.route("/slow", FixtureResponse().pause(300).send(
                                Fixture::response(200, html("slow"), {"Content-Type: text/html"})));
    m_server.route("/popups", FixtureResponse::page(
                                  html("<a href=\"/s\" target=\"_blank\">new</a><script>window."
                                       "open('/s')</script><form target=\"_blank\"></form>")));
}

void TestTWebBrowser::navigateCompleteReadText()
{
    TWebBrowser browser;
    QSignalSpy status(&browser, &TWebBrowser::OnStatusTextChange);
    browser.Navigate(m_server.url("/s?wd=北京空气质量指数").toString());
    QTRY_COMPARE(doneCount(status), 1);
    QCOMPARE(texts(status).constLast(), Done);
    const QString text = browser.Document().Body().Innertext();
    QVERIFY2(text.contains(QStringLiteral("北京空气质量指数：85 良")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("数据来源：X")));
    // The query must reach the server percent-encoded as UTF-8: 北, for one, is the three bytes E5
    // 8C 97.
    QCOMPARE(m_server.requests().constLast().target,
             QByteArray(
                 "/s?wd=%E5%8C%97%E4%BA%AC%E7%A9%BA%E6%B0%94%E8%B4%A8%E9%87%8F%E6%8C%87%E6%95%B0"));
}

void TestTWebBrowser::stopThenNavigateGivesOnlyTheSecondComplete()
{
    TWebBrowser browser;
    QSignalSpy status(&browser, &TWebBrowser::OnStatusTextChange);
    // A Stop with nothing loading must leave the control able to navigate.
    browser.Stop();
    browser.Navigate(m_server.url("/slow").toString());
    // Waiting for the server to see the request makes the next Stop break off a load in flight,
    // not one still to be sent.
    QTRY_COMPARE(m_server.requestCount("/slow"), 1);
    browser.Stop();
    browser.Navigate(m_server.url("/s").toString());
    QTRY_COMPARE(doneCount(status), 1);
    QTest::qWait(500); // past the slow page's answer, which must be dropped
    QCOMPARE(doneCount(status), 1);
    QVERIFY(browser.Document().Body().Innertext().contains(QStringLiteral("85 良")));
}

void TestTWebBrowser::handlerMayStopAndParkOnBlank()
{
    TWebBrowser browser;
    QStringList bodies;
    // The handler calls back into the control from within its own signal. Only the first Done
    // navigates again; without the size check the blank page's Done would start yet another load,
    // and so on.
    connect(&browser, &TWebBrowser::OnStatusTextChange, this, [&](const QString &text) {
        if (text != Done)
            return;
        bodies << browser.Document().Body().Innertext();
        if (bodies.size() == 1) {
            browser.Stop();
            browser.Navigate(QStringLiteral("about:blank"));
        }
    });
    browser.Navigate(m_server.url("/s").toString());
    QTRY_COMPARE(bodies.size(), 2);
    QVERIFY(bodies.at(0).contains(QStringLiteral("85 良")));
    QCOMPARE(bodies.at(1), QString());
    QCOMPARE(browser.Document().url(), QUrl(QStringLiteral("about:blank")));
}

void TestTWebBrowser::documentThrowsUntilThereIsOne()
{
    TWebBrowser browser;
    QVERIFY_THROWS_EXCEPTION(BrowserError, browser.Document());
    QSignalSpy status(&browser, &TWebBrowser::OnStatusTextChange);
    browser.Navigate(QStringLiteral("about:blank"));
    // Navigate has returned but the event loop has not run since, so even about:blank has no
    // document yet.
    QVERIFY_THROWS_EXCEPTION(BrowserError, browser.Document().Body());
    QTRY_COMPARE(texts(status), QStringList{Done});
    QCOMPARE(browser.Document().Body().Innertext(), QString());
}

void TestTWebBrowser::silentIsAProperty()
{
    TWebBrowser browser;
    QVERIFY(!browser.Silent());
    // For a name the class does not declare, setProperty would add a dynamic property and return
    // false, so this proves that Silent is a declared one.
    QVERIFY(browser.setProperty("Silent", true));
    QVERIFY(browser.Silent());
    QCOMPARE(browser.property("Silent").toBool(), true);
}

void TestTWebBrowser::neverOpensAWindow()
{
    QWidget frame;
    frame.setGeometry(442, 392, 334, 225);
    // The frame owns the control and deletes it at the end of the test, after the spies, which are
    // declared later, are gone.
    auto *browser = new TWebBrowser(&frame);
    browser->setGeometry(9, 32, 300, 150);
    frame.show();
    QSignalSpy newWindow(browser, &TWebBrowser::OnNewWindow2);
    QSignalSpy status(browser, &TWebBrowser::OnStatusTextChange);
    browser->Navigate(m_server.url("/popups").toString());
    QTRY_COMPARE(doneCount(status), 1);
    QCOMPARE(newWindow.size(), 0);
    // A popup would show up here as a second top-level widget.
    QCOMPARE(QApplication::topLevelWidgets(), QWidgetList{&frame});
    QVERIFY(browser->children().size() == 1); // only its engine
}

QTEST_MAIN(TestTWebBrowser)
#include "tst_twebbrowser.moc"
