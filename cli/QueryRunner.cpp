#include "QueryRunner.h"

#include "BrowserCookieImport.h"
#include "BrowserProfile.h"
#include "CityLookup.h"
#include "ConsoleOutput.h"
#include "OutcomeFormat.h"
#include "ProfileCookieJar.h"
#include "SearchAddress.h"

#include <QUrl>

namespace {

void writeLine(std::FILE *stream, const QString &line)
{
    const QByteArray bytes = (line + u'\n').toUtf8();
    WriteText(stream, std::string_view(bytes.constData(), size_t(bytes.size())));
    std::fflush(stream);
}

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
    if (m_options.cookiesFromBrowser && !importCookies())
        emit finished(1);
    else if (m_options.cities.isEmpty())
        emit finished(0);
    else
        startNext();
}

// The search service's cookies from the user's browser, merged into the profile and saved before
// any search. False, with a line on stderr, when they could not be: the profile is as it was.
bool QueryRunner::importCookies()
{
    const BrowserChoice &choice = *m_options.cookiesFromBrowser;
    const QString host = QUrl(m_options.searchAddress).host();
    auto read = readBrowserCookies(choice, host, QDateTime::currentDateTimeUtc());
    if (const auto *failure = std::get_if<ImportFailure>(&read)) {
        writeLine(m_err, QStringLiteral("brisvane-query: cookies from %1: %2")
                             .arg(choice.browser, failure->message));
        return false;
    }
    BrowserCookies &cookies = std::get<BrowserCookies>(read);
    const int imported = mergeBrowserCookies(*m_profile->cookieJar(), cookies, host);
    if (!m_profile->save()) {
        writeLine(m_err, QStringLiteral("brisvane-query: cookies from %1: the profile could not "
                                        "be saved, so none were imported")
                             .arg(choice.browser));
        return false;
    }
    // Without cities the summary is the output; with them, stdout keeps to result lines.
    const QString summary = importSummary(cookies, imported, host);
    if (m_options.cities.isEmpty())
        writeLine(m_out, summary);
    else
        writeLine(m_err, QStringLiteral("brisvane-query: ") + summary);
    return true;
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
