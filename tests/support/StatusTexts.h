#pragma once

#include <QSignalSpy>
#include <QString>

#include <algorithm>

// The status text that ends a load, as the window waits for it. Spelled out rather than taken
// from PageEngine::DoneText: the event must be exactly this text, whatever the engine holds.
inline const QString Done = QStringLiteral("完成");

// How many loads ended in a spy on a status-text signal.
inline int doneCount(const QSignalSpy &spy)
{
    return int(std::count_if(spy.cbegin(), spy.cend(), [](const QList<QVariant> &arguments) {
        return arguments.at(0).toString() == Done;
    }));
}
