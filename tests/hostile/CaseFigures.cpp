/*
 * Measures the time, event loop stalls and peak memory of one case and prints them as a line. The
 * constructor resets the peak, notes the starting size and starts a ticker and a clock; tick()
 * then keeps the longest gap, and print() adds the gap still open. Memory comes from the process
 * API on Windows and from /proc elsewhere.
 */
#include "CaseFigures.h"

#include <QDebug>
#include <QFile>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <psapi.h>
#endif

namespace {

constexpr int TickMs = 10;

#ifdef Q_OS_WIN
// The working set, now or at its peak, in KiB.
qint64 workingSetKiB(bool peak)
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return qint64((peak ? counters.PeakWorkingSetSize : counters.WorkingSetSize) / 1024);
}

qint64 residentKiB()
{
    return workingSetKiB(false);
}

qint64 peakResidentKiB()
{
    return workingSetKiB(true);
}

// Windows keeps the peak for the process's life.
bool resetPeak()
{
    return false;
}
#else
// A "Name:   1234 kB" line of /proc/self/status, in KiB; 0 where there is none.
qint64 statusKiB(QByteArrayView name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // The colon must follow directly, so a longer field name with the same start does not
        // match. The size is tested first because at() must stay within the line.
        if (line.startsWith(name) && line.size() > name.size() && line.at(name.size()) == ':')
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

qint64 residentKiB()
{
    return statusKiB("VmRSS");
}

qint64 peakResidentKiB()
{
    return statusKiB("VmHWM");
}

bool resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}
#endif

QString mebibytes(qint64 kib)
{
    return QString::number(double(kib) / 1024.0, 'f', 1);
}

} // namespace

CaseFigures::CaseFigures(QObject *parent) : QObject(parent)
{
    // The reset comes first, so that the peak covers the case from its start. If it fails, print()
    // marks the peak as process-wide.
    m_peakIsOwn = resetPeak();
    m_startKiB = residentKiB();
    m_ticker.setTimerType(Qt::PreciseTimer);
    m_ticker.setInterval(TickMs);
    connect(&m_ticker, &QTimer::timeout, this, &CaseFigures::tick);
    m_ticker.start();
    m_clock.start();
}

void CaseFigures::tick()
{
    // The gap is measured from the previous tick, so this has to come before m_lastTickMs is moved
    // on.
    m_worstStallMs = worstStallMs();
    m_lastTickMs = m_clock.elapsed();
}

qint64 CaseFigures::worstStallMs() const
{
    // With the last tick at 40 ms and the clock at 95, the stall is 95 - 40 - 10 = 45 ms. An early
    // tick gives a negative value, which never replaces the maximum.
    return std::max(m_worstStallMs, m_clock.elapsed() - m_lastTickMs - TickMs);
}

void CaseFigures::print(const QString &caseName, const QString &outcome) const
{
    const qint64 peakKiB = peakResidentKiB();
    qInfo().noquote() << QStringLiteral("%1 | %2 | %3 ms | worst stall %4 ms | peak RSS %5 MiB "
                                        "(+%6 over the case's start%7)")
                             .arg(caseName, outcome)
                             .arg(m_clock.elapsed())
                             .arg(worstStallMs())
                             .arg(mebibytes(peakKiB), mebibytes(peakKiB - m_startKiB),
                                  m_peakIsOwn ? QString() : QStringLiteral(", process-wide"));
}
