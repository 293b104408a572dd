#pragma once

#include "LoadFailure.h"
#include "RenderProtocol.h"
#include "RenderedPage.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>

class QProcess;

// How one render ended: the page, or why there is none.
struct RenderOutcome
{
    LoadFailure failure; // a renderer kind, or None
    RenderedPage page;
};

// One renderer child process, which renders one page after another (RenderProtocol.h). It is
// started at once, so that its start-up overlaps the page's download. A render that crashes,
// overruns its deadline or answers with garbage ends the process; a process that is gone is
// never used again. After kill() the object deletes itself once the process has
// ended, which never blocks the UI thread.
class RendererProcess : public QObject
{
    Q_OBJECT

public:
    RendererProcess(const QString &program, QObject *parent);
    ~RendererProcess() override;

    QString program() const { return m_program; }
    // Started or starting, and neither killed nor ended.
    bool isLive() const { return !m_ended && !m_leaving; }
    // Live and not rendering.
    bool isIdle() const { return isLive() && !m_reply; }
    // The process id while a render is under way, else 0.
    qint64 renderingProcessId() const;

    // Sends the body; rendered() follows, exactly once, within deadlineMs.
    void render(const QByteArray &charset, const QList<QByteArray> &body, int deadlineMs);
    void kill();   // ends the process now

signals:
    void rendered(const RenderOutcome &outcome);

private:
    void readReply();
    void ended();
    void reportEnd(); // the process is gone: the render under way, if any, has failed
    void fail(LoadFailure::Kind kind, const QString &reason);
    void deleteWhenEnded();

    QString m_program;
    QProcess *m_process;
    QTimer m_deadline;
    std::unique_ptr<RenderProtocol::ReplyReader> m_reply; // while a render is under way
    bool m_ended = false;
    bool m_leaving = false; // killed: deleted once the process has ended
};
