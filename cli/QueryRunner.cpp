#include "QueryRunner.h"

#include "CityLookup.h"
#include "ConsoleOutput.h"
#include "OutcomeFormat.h"

QueryRunner::QueryRunner(QueryOptions options, std::FILE *out, std::FILE *err, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_out(out), m_err(err),
      m_outcomes(m_options.cities.size())
{}

void QueryRunner::start()
{
    for (int i = 0; i < MaxConcurrentLookups; ++i)
        startNext();
}

void QueryRunner::startNext()
{
    if (m_nextToStart >= m_options.cities.size())
        return;
    const qsizetype index = m_nextToStart++;
    auto *lookup = new CityLookup(m_options.cities.at(index), m_options.searchAddress,
                                  m_options.timeoutMs, this);
    connect(lookup, &CityLookup::finished, this,
            [this, lookup, index](const LookupOutcome &outcome) {
                lookup->deleteLater();
                onLookupFinished(index, outcome);
            });
    lookup->start();
}

void QueryRunner::onLookupFinished(qsizetype index, const LookupOutcome &outcome)
{
    m_outcomes[index] = outcome;
    m_allOk = m_allOk && outcome.ok();
    writeReady();
    startNext();
    if (m_nextToWrite == qsizetype(m_outcomes.size()))
        emit finished(m_allOk ? 0 : 1);
}

void QueryRunner::writeReady()
{
    while (m_nextToWrite < qsizetype(m_outcomes.size()) && m_outcomes[m_nextToWrite]) {
        LookupOutcome &outcome = *m_outcomes[m_nextToWrite];
        const QByteArray line = m_options.json ? JsonLine(outcome) : TextLine(outcome);
        WriteText(m_out, std::string_view(line.constData(), size_t(line.size())));
        const QByteArray reason = ReasonLine(outcome);
        WriteText(m_err, std::string_view(reason.constData(), size_t(reason.size())));
        // A status bar or a pipe gets each line as soon as it is known.
        std::fflush(m_out);
        std::fflush(m_err);
        outcome = {}; // written: the page text and lines need not stay
        ++m_nextToWrite;
    }
}
