/*
 * Lends renderer processes to navigations and takes them back for reuse. A renderer stays a child
 * of the pool while lent, and m_idle lists only those waiting.
 */
#include "RendererPool.h"

#include "RendererProcess.h"

#include <QCoreApplication>
#include <QThread>

RendererPool &RendererPool::instance()
{
    // Becomes null when the application deletes the pool, so a later call makes a new one.
    static QPointer<RendererPool> pool;
    if (!pool)
        pool = new RendererPool(QCoreApplication::instance());
    return *pool;
}

RendererPool::RendererPool(QObject *parent)
    : QObject(parent), m_maxIdle(std::max(1, QThread::idealThreadCount()))
{}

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

} // namespace

RendererProcess *RendererPool::take(const QString &requestedProgram)
{
    const QString program = requestedProgram.isEmpty() ? besideThisProgram() : requestedProgram;
    // Takes the most recently returned first; one that is busy or runs another program is killed,
    // not put back.
    while (!m_idle.isEmpty()) {
        RendererProcess *renderer = m_idle.takeLast();
        if (renderer && renderer->isIdle() && renderer->program() == program)
            return renderer;
        if (renderer)
            renderer->kill();
    }
    return new RendererProcess(program, this);
}

void RendererPool::giveBack(RendererProcess *renderer)
{
    // Renderers deleted meanwhile leave null entries, which would otherwise use up idle places.
    m_idle.removeAll(nullptr);
    if (renderer->isIdle() && m_idle.size() < m_maxIdle)
        m_idle.append(renderer);
    else if (renderer->isIdle())
        renderer->retire();
    else
        renderer->kill();
}
