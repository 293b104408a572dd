// The window's lookup against hostile and broken servers: 查询 is clicked, the page comes from
// a loopback server, and Memo1 gets only what the lookup's steps would add, while the window
// keeps answering.
#include "CaseFigures.h"
#include "HostileCases.h"
#include "PageEngine.h"
#include "StartUp.h"
#include "StatusTexts.h"
#include "TWebBrowser.h"
#include "Unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TestHostileWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hostileServer_data();
    void hostileServer();
    void cleanup();

private:
    HostileServers m_servers;
};

void TestHostileWindow::initTestCase()
{
    PrepareApplication(*qApp);
    QVERIFY(m_servers.start());
}

void TestHostileWindow::hostileServer_data()
{
    addHostileCases(m_servers, HeavyCases::Include);
}

void TestHostileWindow::hostileServer()
{
    QFETCH(QString, searchPage);
    QFETCH(BrowserSettings, settings);
    QFETCH(LoadFailure::Kind, kind);
    QFETCH(int, pages);
    QFETCH(QString, snippet);
    if (const QString why = whyNotHere(QTest::currentDataTag()); !why.isEmpty())
        QSKIP(qPrintable(why));

    FormSettings formSettings;
    formSettings.searchPageAddress = searchPage;
    formSettings.browser = settings;
    TForm1 form(formSettings);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *browser = form.findChild<TWebBrowser *>(QStringLiteral("WebBrowser1"));
    auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    form.findChild<QComboBox *>(QStringLiteral("ComboBox_Url"))->setEditText(HostileCity);
    QSignalSpy status(browser, &TWebBrowser::OnStatusTextChange);
    const PageEngine &engine = *browser->engine();

    CaseFigures figures;
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("Button3")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!engine.isLoading() && !engine.isRefreshPending(), CaseTimeoutMs);
    QTest::qWait(SettleMs);
    const bool added = !snippet.isEmpty();
    figures.print(QString::fromUtf8(QTest::currentDataTag()),
                  added ? QStringLiteral("line added: ") + memo->toPlainText().left(40)
                        : outcomeText(engine.lastLoad()->failure));

    QCOMPARE(memo->toPlainText(), added ? HostileCity + snippet : QString());
    // A taken result parks the browser on about:blank, which raises one "完成" more.
    QCOMPARE(doneCount(status), pages + (added ? 1 : 0));
    QCOMPARE(engine.lastLoad()->failure.kind, added ? LoadFailure::Kind::None : kind);
    if (added)
        QCOMPARE(engine.lastLoad()->url, QUrl(QStringLiteral("about:blank")));
    QVERIFY2(figures.worstStallMs() < FreezeMs, "the window froze");
}

// An endless script would otherwise go on feeding its client through the cases that follow.
void TestHostileWindow::cleanup()
{
    m_servers.dropConnections();
}

QTEST_MAIN(TestHostileWindow)
#include "tst_hostilewindow.moc"
