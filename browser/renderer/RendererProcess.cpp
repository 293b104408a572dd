#include "RendererProcess.h"

#include <QProcess>

namespace {

QString exitText(const QProcess &process)
{
    if (process.exitStatus() == QProcess::CrashExit) {
#ifdef Q_OS_UNIX
        return QStringLiteral("crashed (signal %1)").arg(process.exitCode());
#else
        return QStringLiteral("crashed (status 0x%1)").arg(uint(process.exitCode()), 0, 16);
#endif
    }
    if (process.exitCode() == RenderProtocol::OutOfMemoryStatus)
        return QStringLiteral("ran out of memory");
    return QStringLiteral("ended with status %1").arg(process.exitCode());
}

} // namespace

RendererProcess::RendererProcess(const QString &program, QObject *parent)
    : QObject(parent), m_program(program), m_process(new QProcess(this))
{
    // Its stderr is the user's: a renderer that reports something is heard, not buffered.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        fail(LoadFailure::Kind::RenderTimeout,
             QStringLiteral("the page took longer than %1 s to render")
                 .arg(m_deadline.interval() / 1000.0));
    });
    connect(m_process, &QProcess::readyReadStandardOutput, this, &RendererProcess::readReply);
    connect(m_process, &QProcess::finished, this, &RendererProcess::ended);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended();
    });
    m_process->start(program, {});
}

RendererProcess::~RendererProcess()
{
    // Only at the end of the program or its engine: after a kill the wait is a reap.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

qint64 RendererProcess::renderingProcessId() const
{
    return m_reply && !m_ended ? m_process->processId() : 0;
}

void RendererProcess::render(const QByteArray &charset, const QList<QByteArray> &body,
                             int deadlineMs)
{
    qint64 bodyBytes = 0;
    for (const QByteArray &piece : body)
        bodyBytes += piece.size();
    m_reply = std::make_unique<RenderProtocol::ReplyReader>(bodyBytes);
    m_deadline.start(deadlineMs);
    if (m_ended) { // it ended before it had anything to do; reported from the event loop
        QMetaObject::invokeMethod(this, &RendererProcess::reportEnd, Qt::QueuedConnection);
        return;
    }
    m_process->write(RenderProtocol::frameHead(charset.size()) + charset +
                     RenderProtocol::frameHead(bodyBytes));
    for (const QByteArray &piece : body)
        m_process->write(piece);
}

void RendererProcess::kill()
{
    m_leaving = true;
    m_deadline.stop();
    m_reply.reset();
    m_process->kill();
    deleteWhenEnded();
}

void RendererProcess::deleteWhenEnded()
{
    if (m_ended || m_process->state() == QProcess::NotRunning)
        deleteLater();
}

void RendererProcess::readReply()
{
    const QByteArray bytes = m_process->readAllStandardOutput();
    if (!m_reply) { // nobody asked: a renderer that talks out of turn is not trusted again
        if (!m_leaving)
            kill();
        return;
    }
    switch (m_reply->feed(bytes)) {
    case RenderProtocol::ReplyReader::State::Incomplete:
        return;
    case RenderProtocol::ReplyReader::State::Garbage:
        fail(LoadFailure::Kind::RendererGarbage,
             QStringLiteral("the renderer answered with something that is not a page"));
        return;
    case RenderProtocol::ReplyReader::State::Complete: {
        m_deadline.stop();
        RenderOutcome outcome;
        outcome.page = m_reply->takePage();
        m_reply.reset();
        // The renderer did its part and may render the next page; the page has no text that
        // could be read as its own.
        if (outcome.page.textCut) {
            outcome.failure = {LoadFailure::Kind::TextCut,
                               QString::fromUtf8(RenderProtocol::TextCutReason)};
            outcome.page = {};
        }
        emit rendered(outcome); // last: the receiver may hand this renderer on or kill it
        return;
    }
    }
}

void RendererProcess::ended()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_leaving)
        deleteLater();
    else if (m_reply)
        reportEnd();
    // An idle renderer that went away is not used again; whoever holds it lets it go.
}

void RendererProcess::reportEnd()
{
    if (!m_reply)
        return;
    if (m_process->error() == QProcess::FailedToStart) {
        fail(LoadFailure::Kind::RendererCrashed,
             QStringLiteral("the renderer %1 could not be started (%2)")
                 .arg(m_program, m_process->errorString()));
        return;
    }
    // What it wrote before it ended is still unread.
    if (m_process->bytesAvailable() > 0) {
        readReply();
        if (!m_reply)
            return; // that was the whole answer, or garbage
    }
    fail(LoadFailure::Kind::RendererCrashed,
         QStringLiteral("the renderer %1 while rendering the page").arg(exitText(*m_process)));
}

void RendererProcess::fail(LoadFailure::Kind kind, const QString &reason)
{
    RenderOutcome outcome;
    outcome.failure = {kind, reason};
    kill(); // never used again
    emit rendered(outcome);
}
