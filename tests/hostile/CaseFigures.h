#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// What one case cost this process, for the record: wall time, the longest the event loop went
// without running, and peak resident memory. A timer ticks every 10 ms on the thread that
// creates this object; the longest gap between two ticks, less the interval, is the worst
// stall. The peak is the kernel's high-water mark (VmHWM), reset to the current size when the
// case starts, so each case gets a peak of its own even though the process's only grows.
class CaseFigures : public QObject
{
public:
    explicit CaseFigures(QObject *parent = nullptr); // starts measuring

    qint64 worstStallMs() const; // the gap still open counts too
    // "case | outcome | time | worst stall | peak RSS", through qInfo.
    void print(const QString &caseName, const QString &outcome) const;

private:
    void tick();

    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_lastTickMs = 0;
    qint64 m_worstStallMs = 0;
    qint64 m_startKiB = 0;
    bool m_peakIsOwn = false; // false where the kernel cannot reset the high-water mark
};
