#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>

class RendererProcess;

// The renderer processes of this program, shared by all its engines: at most one per core,
// at work or idle, since rendering is bound by the CPU and every process more costs its
// start-up and its own memory. A page whose renderer is not free yet waits for the first one
// that is. The front end makes one pool for the program's life (the window, the command line)
// and hands it to each engine; it must outlive them, and takes its renderers with it.
class RendererPool : public QObject
{
    Q_OBJECT

public:
    explicit RendererPool(QObject *parent = nullptr);

    // An idle renderer of that program (empty: brisvane-renderer in this program's folder), or
    // a new one if there is room; else null. It stays the pool's; the caller uses it until it
    // gives it back.
    RendererProcess *takeIfFree(const QString &program);
    // Starts an idle renderer of that program unless one is idle or there is no room, so that
    // its start-up runs while the caller gets ready for its first page.
    void prestart(const QString &program);
    // Calls granted() from the event loop with a renderer as soon as one is free, unless the
    // requester is gone or cancels first. Requests are served in order.
    void request(const QString &program, QObject *requester,
                 std::function<void(RendererProcess *)> granted);
    void cancelRequests(QObject *requester);
    // A renderer the caller no longer needs: kept for the next page if it is idle, else ended.
    void giveBack(RendererProcess *renderer);

private:
    struct Request
    {
        QString program;
        QPointer<QObject> requester;
        std::function<void(RendererProcess *)> granted;
    };

    int liveCount() const;
    void serveWaiting();
    void serveWaitingLater();

    QList<QPointer<RendererProcess>> m_idle;
    std::deque<Request> m_waiting;
    int m_maxLive;
};
