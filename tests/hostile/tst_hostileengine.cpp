// The page engine against hostile and broken servers: every navigation ends, with one "完成"
// and the failure it deserves, within its limits.
#include "CaseFigures.h"
#include "ExtractResult.h"
#include "HostileCases.h"
#include "PageEngine.h"
#include "RendererPool.h"
#include "SearchAddress.h"
#include "StatusTexts.h"

#include <QSignalSpy>
#include <QTest>

class TestHostileEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hostileServer_data();
    void hostileServer();
    void cleanup();

private:
    HostileServers m_servers;
    RendererPool m_renderers; // as a front end keeps one, for the whole run
};

void TestHostileEngine::initTestCase()
{
    QVERIFY(m_servers.start());
}

void TestHostileEngine::hostileServer_data()
{
    addHostileCases(m_servers, HeavyCases::Leave);
}

void TestHostileEngine::hostileServer()
{
    QFETCH(QString, searchPage);
    QFETCH(BrowserSettings, settings);
    QFETCH(LoadFailure::Kind, kind);
    QFETCH(int, pages);
    QFETCH(QString, snippet);
    if (const QString why = whyNotHere(QTest::currentDataTag()); !why.isEmpty())
        QSKIP(qPrintable(why));

    PageEngine engine(&m_renderers, settings);
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    CaseFigures figures;
    engine.navigate(BuildSearchAddress(HostileCity, searchPage));
    // Idle with nothing pending, the engine has nothing more to say.
    QTRY_VERIFY_WITH_TIMEOUT(!engine.isLoading() && !engine.isRefreshPending(), CaseTimeoutMs);
    QTest::qWait(SettleMs);
    figures.print(QString::fromUtf8(QTest::currentDataTag()),
                  outcomeText(engine.lastLoad()->failure));

    QCOMPARE(doneCount(status), pages);
    QCOMPARE(status.last().at(0).toString(), QStringLiteral("完成"));
    QCOMPARE(engine.lastLoad()->failure.kind, kind);
    const QString text = engine.lastLoad()->text;
    if (kind != LoadFailure::Kind::None)
        QCOMPARE(text, QString());
    QCOMPARE(ExtractResult(text), snippet);
    QVERIFY2(figures.worstStallMs() < FreezeMs, "the event loop froze");
}

// An endless script would otherwise go on feeding its client through the cases that follow.
void TestHostileEngine::cleanup()
{
    m_servers.dropConnections();
}

QTEST_GUILESS_MAIN(TestHostileEngine)
#include "tst_hostileengine.moc"
