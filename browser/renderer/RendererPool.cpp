/*
 * Shares renderer processes between requesters by reusing idle ones, starting new ones below a
 * limit and queueing requests when neither is possible. Renderers are children of the pool, so
 * those lent out still count as live, while m_idle holds the ones given back. Giving one back, or
 * the destruction of one, schedules a pass over the queue.
 */
#include "RendererPool.h"

#include "RendererProcess.h"

#include <QCoreApplication>
#include <QThread>

namespace {

QString besideThisProgram()
{
#ifdef Q_OS_WIN
    const QLatin1String name("brisvane-renderer.exe");
#else
    const QLatin1String name("brisvane-renderer");
#endif
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

QString programPath(const QString &program)
{
    // Resolved before comparing, so an empty name and the full default path share the same idle
    // renderers.
    return program.isEmpty() ? besideThisProgram() : program;
}

} // namespace

RendererPool::RendererPool(QObject *parent)
    : QObject(parent), m_maxLive(std::max(1, QThread::idealThreadCount()))
{}

RendererProcess *RendererPool::takeIfFree(const QString &program)
{
    const QString path = programPath(program);
    // An idle renderer that ended by itself is let go.
    m_idle.removeIf([](const QPointer<RendererProcess> &renderer) {
        // A renderer that ended while idle has not scheduled its own deletion; kill() does that.
        if (renderer && !renderer->isIdle())
            renderer->kill();
        return !renderer || !renderer->isIdle();
    });
    for (qsizetype i = m_idle.size(); i-- > 0;) {
        if (m_idle.at(i)->program() == path)
            return m_idle.takeAt(i);
    }
    // An idle renderer of another program makes room.
    if (liveCount() >= m_maxLive && !m_idle.isEmpty())
        m_idle.takeFirst()->kill();
    // kill() takes a renderer out of the live count at once, before its process has ended. With a
    // limit of 4 and four live, evicting one leaves 3 and a new one may start; with all four lent
    // out, the caller gets null.
    if (liveCount() >= m_maxLive)
        return nullptr;
    auto *renderer = new RendererProcess(path, this);
    // A renderer that goes may make room for a page that waits.
    connect(renderer, &QObject::destroyed, this, &RendererPool::serveWaitingLater);
    return renderer;
}

void RendererPool::prestart(const QString &program)
{
    // An idle match is taken and put straight back, so repeated calls start no second process.
    if (RendererProcess *renderer = takeIfFree(program))
        giveBack(renderer);
}

void RendererPool::request(const QString &program, QObject *requester,
                           std::function<void(RendererProcess *)> granted)
{
    m_waiting.push_back({program, requester, std::move(granted)});
    serveWaitingLater();
}

void RendererPool::cancelRequests(QObject *requester)
{
    for (Request &request : m_waiting) {
        // The entry stays queued with a null requester, just as if the requester had been
        // destroyed, and serveWaiting() drops it.
        if (request.requester == requester)
            request.requester = nullptr;
    }
}

void RendererPool::giveBack(RendererProcess *renderer)
{
    if (renderer->isIdle())
        m_idle.append(renderer);
    else
        renderer->kill();
    serveWaitingLater();
}

int RendererPool::liveCount() const
{
    int live = 0;
    for (const RendererProcess *renderer : findChildren<RendererProcess *>())
        live += renderer->isLive() ? 1 : 0;
    return live;
}

// From the event loop: a renderer is handed on only once the one who let it go has returned.
void RendererPool::serveWaitingLater()
{
    QMetaObject::invokeMethod(this, &RendererPool::serveWaiting, Qt::QueuedConnection);
}

void RendererPool::serveWaiting()
{
    while (!m_waiting.empty()) {
        if (!m_waiting.front().requester) {
            m_waiting.pop_front();
            continue;
        }
        RendererProcess *renderer = takeIfFree(m_waiting.front().program);
        // The front request keeps its place, and later ones wait behind it even if they name
        // another program.
        if (!renderer)
            return;
        const Request request = std::move(m_waiting.front());
        // Off the queue before granted() runs, since that callback may call request() and change
        // m_waiting.
        m_waiting.pop_front();
        request.granted(renderer);
    }
}
