#pragma once

#include "LookupOutcome.h"
#include "ProxyChoice.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class BrowserProfile;
class PageEngine;
class RendererPool;

// One city's lookup on its own page engine, in the run's profile: a first visit to the search
// site if the profile knows nothing of it, the search page, the page's refreshes to the last
// "完成", then what the engine holds turned into an outcome. finished() is emitted exactly
// once, from the event loop, at the latest timeoutMs after start().
class CityLookup : public QObject
{
    Q_OBJECT

public:
    CityLookup(const QString &city, const QString &searchPageAddress, int timeoutMs,
               const ProxyChoice &proxy, RendererPool *renderers, BrowserProfile *profile,
               QObject *parent = nullptr);

    void start();

signals:
    void finished(const LookupOutcome &outcome);

private:
    void onStatusText(const QString &text);
    void judgeLoadedPage();
    void finish(QString resultLine, QString error, bool verificationAsked = false);

    PageEngine *m_engine;
    QTimer m_timeout;
    QElapsedTimer m_clock;
    LookupOutcome m_outcome;
    bool m_finished = false;
};
