#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class RendererProcess;

// The renderer processes of this program, shared by all its engines. It hands out an idle
// renderer, or starts a new one, and keeps at most one idle renderer per core for the next
// page; the others are let go. It belongs to the application and takes its renderers with it.
class RendererPool : public QObject
{
    Q_OBJECT

public:
    static RendererPool &instance();

    // An idle renderer of that program (empty: brisvane-renderer in this program's folder);
    // it belongs to the pool, the caller only uses it.
    RendererProcess *take(const QString &requestedProgram);
    // A renderer the caller no longer needs: kept while it is idle and there is room.
    void giveBack(RendererProcess *renderer);

private:
    explicit RendererPool(QObject *parent);

    QList<QPointer<RendererProcess>> m_idle;
    int m_maxIdle;
};
