#pragma once

#include "LookupOutcome.h"
#include "QueryOptions.h"

#include <QObject>
#include <QTimer>

#include <cstdio>

class BrowserProfile;
class RendererPool;

// Looks up the cities of the options one at a time, in the order given, in one profile: each
// search goes out options.intervalMs after the city before it has ended, and each city's lines
// are written as soon as it has ended. Once the search service asks for verification, the
// profile records when, and no further search goes out in this run: every city left gets
// "not tried". A run soon after that therefore sends one search, which probes whether the
// service still asks.
class QueryRunner : public QObject
{
    Q_OBJECT

public:
    // The pool renders every lookup's pages and must outlive the runner.
    QueryRunner(QueryOptions options, RendererPool *renderers, std::FILE *out, std::FILE *err,
                QObject *parent = nullptr);

    void start();

signals:
    // 0 when every city gave a result line, 1 otherwise.
    void finished(int exitCode);

private:
    bool importCookies();
    void startNext();
    void onLookupFinished(const LookupOutcome &outcome);
    void write(const LookupOutcome &outcome);

    QueryOptions m_options;
    std::FILE *m_out;
    std::FILE *m_err;
    RendererPool *m_renderers;
    BrowserProfile *m_profile;
    QTimer m_pause;
    qsizetype m_next = 0;
    bool m_allOk = true;
};
