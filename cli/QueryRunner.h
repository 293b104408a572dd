#pragma once

#include "LookupOutcome.h"
#include "QueryOptions.h"

#include <QObject>

#include <cstdio>
#include <optional>
#include <vector>

// Looks up every city of the options, at most MaxConcurrentLookups at once, and writes each city's
// lines as soon as it and every city before it have ended, so the output keeps the order
// given however the loads finish.
class QueryRunner : public QObject
{
    Q_OBJECT

public:
    QueryRunner(QueryOptions options, std::FILE *out, std::FILE *err, QObject *parent = nullptr);

    void start();

signals:
    // 0 when every city gave a result line, 1 otherwise.
    void finished(int exitCode);

private:
    void startNext();
    void onLookupFinished(qsizetype index, const LookupOutcome &outcome);
    void writeReady();

    QueryOptions m_options;
    std::FILE *m_out;
    std::FILE *m_err;
    std::vector<std::optional<LookupOutcome>> m_outcomes;
    qsizetype m_nextToStart = 0;
    qsizetype m_nextToWrite = 0;
    bool m_allOk = true;
};
