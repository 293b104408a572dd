#include "QueryRunner.h"

#include "BrowserProfile.h"
#include "CityLookup.h"
#include "ConsoleOutput.h"
#include "OutcomeFormat.h"
#include "SearchAddress.h"

namespace {

QString profileDirectory(const QueryOptions &options)
{
    if (options.privateProfile)
        return {};
    return options.profileDirectory.isEmpty() ? defaultProfileDirectory()
                                              : options.profileDirectory;
}

} // namespace

QueryRunner::QueryRunner(QueryOptions options, RendererPool *renderers, std::FILE *out,
                         std::FILE *err, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_out(out), m_err(err),
      m_renderers(renderers), m_profile(new BrowserProfile(profileDirectory(m_options), this))
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(m_options.intervalMs);
    connect(&m_pause, &QTimer::timeout, this, &QueryRunner::startNext);
}

void QueryRunner::start()
{
    startNext();
}

void QueryRunner::startNext()
{
    const QString &city = m_options.cities.at(m_next);
    auto *lookup = new CityLookup(city, m_options.searchAddress, m_options.timeoutMs,
                                  m_options.proxy, m_renderers, m_profile, this);
    connect(lookup, &CityLookup::finished, this, [this, lookup](const LookupOutcome &outcome) {
        lookup->deleteLater();
        onLookupFinished(outcome);
    });
    lookup->start();
}

void QueryRunner::onLookupFinished(const LookupOutcome &outcome)
{
    write(outcome);
    ++m_next;
    if (outcome.verificationAsked) {
        m_profile->recordVerification();
        m_profile->save();
        for (; m_next < m_options.cities.size(); ++m_next) {
            LookupOutcome notTried;
            notTried.city = m_options.cities.at(m_next);
            notTried.address = BuildSearchAddress(notTried.city, m_options.searchAddress);
            notTried.error = QStringLiteral("not tried: the search service asked for verification");
            write(notTried);
        }
    }
    if (m_next < m_options.cities.size())
        m_pause.start();
    else
        emit finished(m_allOk ? 0 : 1);
}

void QueryRunner::write(const LookupOutcome &outcome)
{
    m_allOk = m_allOk && outcome.ok();
    const QByteArray line = m_options.json ? JsonLine(outcome) : TextLine(outcome);
    WriteText(m_out, std::string_view(line.constData(), size_t(line.size())));
    const QByteArray reason = ReasonLine(outcome);
    WriteText(m_err, std::string_view(reason.constData(), size_t(reason.size())));
    // A status bar or a pipe gets each line as soon as it is known.
    std::fflush(m_out);
    std::fflush(m_err);
}
