// The engine and the window when the renderer process fails: a crash, an abort, a kill from
// outside, a reply that is not a page, or none in time, is a failed load of its own kind, and
// so is a page whose text the renderer had to cut; the next page loads, on a fresh renderer
// where the last one failed; and no render outlives its navigation.
#include "Emulation.h"
#include "FixtureServer.h"
#include "PageEngine.h"
#include "ProcessEnding.h"
#include "RenderProtocol.h"
#include "RendererPool.h"
#include "StatusTexts.h"
#include "TWebBrowser.h"
#include "Unit1.h"

#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>

// The failure kind is a column of the table below, and column values are held in a QVariant.
Q_DECLARE_METATYPE(LoadFailure::Kind)

namespace {

// Time enough for a renderer to start under an emulator.
constexpr int RenderTimeoutMs = 3000;

// The starting point of every test here: default settings with the fake renderer and a short
// deadline. Tests that need another deadline or program change their copy before they build the
// engine from it.
BrowserSettings fakeRenderer()
{
    BrowserSettings settings;
    settings.rendererProgram = QStringLiteral(FAKE_RENDERER_PATH);
    settings.renderTimeoutMs = RenderTimeoutMs;
    return settings;
}

} // namespace

// The fixture server's pages hold commands instead of HTML: the engine hands the page to the fake
// renderer, whose behaviour follows the word it reads. The engines share one pool, so a test also
// shows that a renderer lost in one load does not spoil the next. A nonzero renderingProcessId()
// tells the tests that a render is under way.
class TestRendererFailures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void failedRender_data();
    void failedRender();
    void longestReplyLoads();
    void memoryCeilingInPlace();
    void rendererMissing();
    void killedMidRender_data();
    void killedMidRender();
    void atMostOneRendererPerCore();
    void noRenderOutlivesItsNavigation_data();
    void noRenderOutlivesItsNavigation();
    void windowStaysSilentAndTheNextLookupWorks();

private:
    QString address(const QByteArray &path) const { return m_server.url(path).toString(); }

    FixtureServer m_server;
    RendererPool m_renderers; // as a front end keeps one, for the whole run
};

void TestRendererFailures::initTestCase()
{
    QVERIFY(m_server.start());
    // Path and body are the same word, so "/hang" serves a page that says "hang". A new command
    // needs only an entry here.
    for (const QByteArray command : {"hang", "abort", "exit", "truncated", "garbage", "extra",
                                     "over", "claim", "longest", "greedy", "cut", "ceiling"})
        m_server.route('/' + command, FixtureResponse::page(command));
    // The text after "reply:" comes back as the page's text, so this one loads as "a page".
    m_server.route("/page", FixtureResponse::page("reply:a page"));
    m_server.route("/result", FixtureResponse::page("reply:空气质量指数：85 良 数据来源：X"));
}

void TestRendererFailures::failedRender_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<LoadFailure::Kind>("kind");
    QTest::addColumn<QString>("reason");

    using Kind = LoadFailure::Kind;
    // abort() ends a Windows program with status 3.
#ifdef Q_OS_WIN
    QTest::newRow("abort") << QByteArray("/abort") << Kind::RendererCrashed
                           << QStringLiteral("renderer ended with status 3");
#else
    // Signal 6 is SIGABRT, which abort() raises.
    QTest::newRow("abort") << QByteArray("/abort") << Kind::RendererCrashed
                           << QStringLiteral("renderer crashed (signal 6)");
#endif
    // A clean exit status does not help: a renderer that ends before its answer is complete counts
    // as crashed.
    QTest::newRow("ends without answering") << QByteArray("/exit") << Kind::RendererCrashed
                                            << QStringLiteral("renderer ended with status 0");
    // Incomplete is not garbage: the bytes so far could still have become a page, so the ending
    // decides the kind.
    QTest::newRow("half an answer, then ends") << QByteArray("/truncated") << Kind::RendererCrashed
                                               << QStringLiteral("renderer ended with status 0");
    QTest::newRow("garbage") << QByteArray("/garbage") << Kind::RendererGarbage
                             << QStringLiteral("not a page");
    // The answer itself is whole here; the bytes after it are enough to refuse it.
    QTest::newRow("more after the answer")
        << QByteArray("/extra") << Kind::RendererGarbage << QStringLiteral("not a page");
    QTest::newRow("text longer than the page allows")
        << QByteArray("/over") << Kind::RendererGarbage << QStringLiteral("not a page");
    // Refused at the claim, long before the deadline.
    QTest::newRow("claim longer than the page allows")
        << QByteArray("/claim") << Kind::RendererGarbage << QStringLiteral("not a page");
    QTest::newRow("more memory than the ceiling") << QByteArray("/greedy") << Kind::RendererCrashed
                                                  << QStringLiteral("renderer ran out of memory");
    // The "3 s" comes from RenderTimeoutMs, so a change of that constant has to change this text
    // too.
    QTest::newRow("no answer in time") << QByteArray("/hang") << Kind::RenderTimeout
                                       << QStringLiteral("longer than 3 s to render");
    // Whatever the text holds, it is not the page's whole text.
    QTest::newRow("text cut to fit the reply")
        << QByteArray("/cut") << Kind::TextCut
        << QStringLiteral("the page's text was longer than a page of its size can show, and "
                          "was cut");
}

void TestRendererFailures::failedRender()
{
    QFETCH(QByteArray, path);
    QFETCH(LoadFailure::Kind, kind);
    QFETCH(QString, reason);
#ifdef BRISVANE_NO_MEMORY_CEILING
    // Skipped before any engine exists: with no ceiling to stop it, the command would go on taking
    // memory.
    if (path == "/greedy")
        QSKIP("no memory ceiling in this build");
#endif
    if (path == "/greedy" && RunningUnderWine())
        QSKIP("Wine does not hold a process to its Job object's memory limit");

    BrowserSettings settings = fakeRenderer();
    // Only the page that never answers meets the deadline; the others have time to fill
    // their memory, or to start a renderer under an emulator.
    if (path != "/hang")
        settings.renderTimeoutMs = 30000;
    PageEngine engine(&m_renderers, settings);
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(address(path));
    // The wait is longer than the 30 s deadline, so a render that hangs by mistake is reported as
    // a RenderTimeout and not just as a test that ran out of time.
    QTRY_COMPARE_WITH_TIMEOUT(doneCount(status), 1, 40000);
    const LoadFailure &failure = engine.lastLoad()->failure;
    QCOMPARE(failure.kind, kind);
    // The message has to hold the reason and finish with the page's address.
    QVERIFY2(failure.message.contains(reason) && failure.message.endsWith(address(path)),
             qPrintable(failure.message));
    // No part of the text is handed on, not even for "/cut" and "/truncated", where some of it did
    // arrive.
    QCOMPARE(engine.lastLoad()->text, QString());

    // The same engine and spy go on, so the second load brings the count to 2. It works only if
    // the pool supplies a renderer in working order.
    engine.navigate(address("/page"));
    QTRY_COMPARE_WITH_TIMEOUT(doneCount(status), 2, 10000);
    QVERIFY2(!engine.lastLoad()->failure.failed(), qPrintable(engine.lastLoad()->failure.message));
    QCOMPARE(engine.lastLoad()->text, QStringLiteral("a page"));
}

void TestRendererFailures::longestReplyLoads()
{
    PageEngine engine(&m_renderers, fakeRenderer());
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(address("/longest"));
    QTRY_COMPARE(doneCount(status), 1);
    QVERIFY2(!engine.lastLoad()->failure.failed(), qPrintable(engine.lastLoad()->failure.message));
    // The bound depends on the size of the page, here the seven bytes of the word itself. Exactly
    // that many code units must pass; "/over" above covers the refusal.
    QCOMPARE(engine.lastLoad()->text.size(),
             RenderProtocol::maxTextUnits(qint64(strlen("longest"))));
}

// The cap as the operating system holds the renderer to it: on Windows the Job object's
// limit, which this shows is set even where Wine does not enforce it.
void TestRendererFailures::memoryCeilingInPlace()
{
#ifdef BRISVANE_NO_MEMORY_CEILING
    QSKIP("no memory ceiling in this build");
#endif
    PageEngine engine(&m_renderers, fakeRenderer());
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(address("/ceiling"));
    QTRY_COMPARE(doneCount(status), 1);
    QVERIFY2(!engine.lastLoad()->failure.failed(), qPrintable(engine.lastLoad()->failure.message));
    // The fake renderer answers with the limit as a decimal number of bytes: 256 << 20 is
    // 268435456, or 256 MiB.
    QCOMPARE(engine.lastLoad()->text, QString::number(qint64(256) << 20));
}

void TestRendererFailures::rendererMissing()
{
    BrowserSettings settings = fakeRenderer();
    // Only the program's path is changed, to a name that is expected not to exist in the temporary
    // directory.
    settings.rendererProgram = QDir::temp().filePath(QStringLiteral("no-such-renderer"));
    PageEngine engine(&m_renderers, settings);
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(address("/page"));
    QTRY_COMPARE(doneCount(status), 1);
    const LoadFailure &failure = engine.lastLoad()->failure;
    // A renderer that never started has the same kind as one that crashed; only the message tells
    // them apart.
    QCOMPARE(failure.kind, LoadFailure::Kind::RendererCrashed);
    QVERIFY2(failure.message.contains(QStringLiteral("could not be started")),
             qPrintable(failure.message));
}

void TestRendererFailures::killedMidRender_data()
{
    QTest::addColumn<ProcessEnding::Way>("way");
    QTest::newRow("killed") << ProcessEnding::Way::Killed;
    QTest::newRow("aborted") << ProcessEnding::Way::Aborted;
}

void TestRendererFailures::killedMidRender()
{
    QFETCH(ProcessEnding::Way, way);

    BrowserSettings settings = fakeRenderer();
    settings.renderTimeoutMs = 60000; // only the kill ends this render
    PageEngine engine(&m_renderers, settings);
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(address("/hang"));
    // The id is 0 until a renderer works on this page, so waiting for another value makes sure
    // that the process is ended in the middle of a render.
    QTRY_VERIFY(engine.renderingProcessId() != 0);
    const qint64 pid = engine.renderingProcessId();
    QVERIFY(ProcessEnding::end(pid, way));
    QTRY_COMPARE(doneCount(status), 1);
    const LoadFailure &failure = engine.lastLoad()->failure;
    QCOMPARE(failure.kind, LoadFailure::Kind::RendererCrashed);
#ifndef Q_OS_WIN
    // The message has to name the signal that was really sent, so an abort and a kill stay
    // distinguishable. Windows has no such signals, hence the condition around this check.
    const int signal = way == ProcessEnding::Way::Aborted ? SIGABRT : SIGKILL;
    QVERIFY2(failure.message.contains(QStringLiteral("(signal %1)").arg(signal)),
             qPrintable(failure.message));
#endif

    engine.navigate(address("/page"));
    QTRY_COMPARE(doneCount(status), 2);
    QCOMPARE(engine.lastLoad()->text, QStringLiteral("a page"));
}

// One page more than there are cores: the last waits until a renderer is free.
void TestRendererFailures::atMostOneRendererPerCore()
{
    BrowserSettings settings = fakeRenderer();
    // Long enough that no render times out during the test; a timeout would free a renderer and
    // let the waiting page start by itself.
    settings.renderTimeoutMs = 60000;
    // Never below 1, so there is at least one busy engine to stop later.
    const int cores = std::max(1, QThread::idealThreadCount());
    // Held by pointer because an engine is a QObject, which can be neither copied nor moved when
    // the vector grows.
    std::vector<std::unique_ptr<PageEngine>> engines;
    // The bound is inclusive: with 4 cores, i runs from 0 to 4 and makes 5 engines, of which 4
    // render and 1 waits.
    for (int i = 0; i <= cores; ++i) {
        engines.push_back(std::make_unique<PageEngine>(&m_renderers, settings));
        engines.back()->navigate(address("/hang"));
    }
    // Counts the engines that hold a renderer at this moment, so QTRY_COMPARE can call it again
    // until the number is right.
    const auto rendering = [&engines] {
        return int(std::count_if(engines.cbegin(), engines.cend(), [](const auto &engine) {
            return engine->renderingProcessId() != 0;
        }));
    };
    QTRY_COMPARE(rendering(), cores);
    QTest::qWait(300); // time for a renderer more to start, were one allowed
    QCOMPARE(rendering(), cores);
    // Neither search can come back empty: the count just checked says that at least one engine
    // renders, and there is one engine more than that.
    const auto busy = std::find_if(engines.begin(), engines.end(), [](const auto &engine) {
        return engine->renderingProcessId() != 0;
    });
    const auto waiting = std::find_if(engines.begin(), engines.end(), [](const auto &engine) {
        return engine->renderingProcessId() == 0;
    });
    // Waiting for a renderer is part of loading: the page is neither failed nor done.
    QVERIFY((*waiting)->isLoading());
    (*busy)->stop();
    QTRY_VERIFY((*waiting)->renderingProcessId() != 0);
    // The freed place went to the waiting page, and the total is back at the limit, not above it.
    QCOMPARE(rendering(), cores);
}

void TestRendererFailures::noRenderOutlivesItsNavigation_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("stop") << QStringLiteral("stop");
    QTest::newRow("a newer navigate") << QStringLiteral("navigate");
    QTest::newRow("the engine goes") << QStringLiteral("delete");
}

void TestRendererFailures::noRenderOutlivesItsNavigation()
{
    QFETCH(QString, end);

    BrowserSettings settings = fakeRenderer();
    settings.renderTimeoutMs = 60000;
    // On the heap, so that the "delete" row can destroy it in the middle of a render.
    auto engine = std::make_unique<PageEngine>(&m_renderers, settings);
    engine->navigate(address("/hang"));
    QTRY_VERIFY(engine->renderingProcessId() != 0);
    // Kept now, because after the step below the engine may work on something else or no longer
    // exist.
    const qint64 pid = engine->renderingProcessId();
    if (end == u"stop")
        engine->stop();
    else if (end == u"navigate")
        engine->navigate(QStringLiteral("about:blank"));
    else
        engine.reset();
    // Polled, since the process may take a moment to vanish after the engine has let go of it.
    QTRY_VERIFY(ProcessEnding::gone(pid));
}

// Drives the real form as a user would: one lookup whose renderer is killed, then one that
// succeeds in the same window.
void TestRendererFailures::windowStaysSilentAndTheNextLookupWorks()
{
    FormSettings formSettings;
    formSettings.searchPageAddress = address("/s") + QStringLiteral("?wd=");
    formSettings.browser = fakeRenderer();
    formSettings.browser.renderTimeoutMs = 60000;
    TForm1 form(formSettings);
    form.show();
    // The widgets are found by object name; under another name findChild returns null and the
    // lines below would dereference it.
    auto *browser = form.findChild<TWebBrowser *>(QStringLiteral("WebBrowser1"));
    auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    auto *city = form.findChild<QComboBox *>(QStringLiteral("ComboBox_Url"));
    auto *query = form.findChild<QPushButton *>(QStringLiteral("Button3"));
    QSignalSpy status(browser, &TWebBrowser::OnStatusTextChange);
    const QString hangCity = QStringLiteral("甲");
    const QString resultCity = QStringLiteral("乙");
    // Builds the server path that the form's query is expected to ask for: city name and search
    // words appended to the address, percent-encoded, with scheme and host removed. It leaves
    // "/s?wd=" and the encoded text.
    const auto target = [&](const QString &cityName) {
        return QUrl(formSettings.searchPageAddress + cityName + QStringLiteral("空气质量指数"))
            .toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    };
    // Both routes have to stand before the first click, as the form sends its request on the
    // click.
    m_server.route(target(hangCity), FixtureResponse::page("hang"));
    m_server.route(target(resultCity),
                   FixtureResponse::page("reply:空气质量指数：85 良 数据来源：X"));

    city->setEditText(hangCity);
    QTest::mouseClick(query, Qt::LeftButton);
    QTRY_VERIFY(browser->engine()->renderingProcessId() != 0);
    QVERIFY(
        ProcessEnding::end(browser->engine()->renderingProcessId(), ProcessEnding::Way::Killed));
    QTRY_COMPARE(doneCount(status), 1);
    // The failed lookup leaves the memo empty: no error text and no part of a result.
    QCOMPARE(memo->toPlainText(), QString());

    city->setEditText(resultCity);
    QTest::mouseClick(query, Qt::LeftButton);
    // The reply reads "空气质量指数：85 良 数据来源：X". The memo shows the city in front and stops before the
    // data source, so this line covers the form's extraction as well as the recovery.
    QTRY_COMPARE(memo->toPlainText(), resultCity + QStringLiteral("空气质量指数：85 良"));
}

// The form is made of widgets, so this program needs a full QApplication, which the guiless main
// does not create.
QTEST_MAIN(TestRendererFailures)
#include "tst_rendererfailures.moc"
