/*
 * Runs one city's search on its own PageEngine and reports a single outcome. start() sets the
 * clock and the timeout going and then navigates; after that, either a status text leads to
 * judging the loaded page or the timer ends the lookup as failed. Both ways meet in finish(),
 * where m_finished lets the first one through and ignores later ones.
 */
#include "CityLookup.h"

#include "FinishedPageFromLoad.h"
#include "JudgePage.h"
#include "PageEngine.h"
#include "SearchAddress.h"

#include <algorithm>
#include <climits>

namespace {

BrowserSettings engineSettings(int timeoutMs, const ProxyChoice &proxy)
{
    // The lookup's own timer is the limit; the engine's limits must not end a load first.
    BrowserSettings settings;
    // One second above the lookup's limit: 30000 gives 31000. Comparing before adding keeps a
    // timeout near INT_MAX from overflowing.
    const int engineLimitMs = timeoutMs > INT_MAX - 1000 ? INT_MAX : timeoutMs + 1000;
    // std::max can only raise the engine's limit, so a longer default stays.
    settings.stallTimeoutMs = std::max(settings.stallTimeoutMs, engineLimitMs);
    settings.loadTimeoutMs = std::max(settings.loadTimeoutMs, engineLimitMs);
    settings.firstVisit = true;
    settings.proxy = proxy;
    return settings;
}

QString seconds(int ms)
{
    // The 'g' format drops trailing zeros: 1500 ms reads "1.5" and 30000 ms reads "30".
    return QString::number(ms / 1000.0, 'g', 6);
}

} // namespace

CityLookup::CityLookup(const QString &city, const QString &searchPageAddress, int timeoutMs,
                       const ProxyChoice &proxy, RendererPool *renderers, BrowserProfile *profile,
                       QObject *parent)
    : QObject(parent),
      m_engine(new PageEngine(renderers, engineSettings(timeoutMs, proxy), this, profile))
{
    m_outcome.city = city;
    m_outcome.address = BuildSearchAddress(city, searchPageAddress);
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(timeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        m_engine->stop();
        finish({}, QStringLiteral("load failed: timed out after %1 s: %2")
                       .arg(seconds(m_timeout.interval()), m_outcome.address));
    });
    connect(m_engine, &PageEngine::statusTextChanged, this, &CityLookup::onStatusText);
}

void CityLookup::start()
{
    m_clock.start();
    m_timeout.start();
    m_engine->navigate(m_outcome.address);
}

void CityLookup::onStatusText(const QString &text)
{
    // Each page of a refresh chain says "完成"; only the last one is the answer.
    if (m_finished || !m_engine->isLastPageDone(text))
        return;
    judgeLoadedPage();
}

void CityLookup::judgeLoadedPage()
{
    // Reached only after isLastPageDone() accepted a status text, so lastLoad() is read here
    // without a null check.
    const PageLoad &load = *m_engine->lastLoad();
    const PageJudgement judgement =
        JudgePage(FinishedPageFromLoad(load.failure, load.url, load.text), m_outcome.city);
    if (judgement.outcome == PageJudgement::Outcome::Line)
        finish(judgement.line, {});
    else
        finish({}, judgement.reason, judgement.outcome == PageJudgement::Outcome::Verification);
}

void CityLookup::finish(QString resultLine, QString error, bool verificationAsked)
{
    if (m_finished)
        return;
    // Set before the signal goes out, so a status text or timeout arriving while a receiver runs
    // cannot finish the lookup again.
    m_finished = true;
    m_timeout.stop();
    m_outcome.resultLine = std::move(resultLine);
    m_outcome.error = std::move(error);
    m_outcome.verificationAsked = verificationAsked;
    m_outcome.elapsedMs = m_clock.elapsed();
    emit finished(m_outcome);
}
