#pragma once

#include "LookupOutcome.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class PageEngine;

// One city's lookup on its own page engine: load the search page, follow the page's refreshes
// to the last "完成", then turn what the engine holds into an outcome. finished() is emitted
// exactly once, from the event loop, at the latest timeoutMs after start().
class CityLookup : public QObject
{
    Q_OBJECT

public:
    CityLookup(const QString &city, const QString &searchPageAddress, int timeoutMs,
               QObject *parent = nullptr);

    void start();

signals:
    void finished(const LookupOutcome &outcome);

private:
    void onStatusText(const QString &text);
    void judgeLoadedPage();
    void finish(QString resultLine, QString error);

    PageEngine *m_engine;
    QTimer m_timeout;
    QElapsedTimer m_clock;
    LookupOutcome m_outcome;
    bool m_finished = false;
};
