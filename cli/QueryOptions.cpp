#include "QueryOptions.h"

#include "BuiltInAddresses.h"

#include <QCommandLineParser>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double MaxTimeoutSeconds = 24 * 60 * 60;
constexpr double MaxIntervalSeconds = 60 * 60;

// Seconds as milliseconds, when within [minimum, maximum] (minimum itself only if allowed).
std::optional<int> parseSeconds(const QString &text, double maximum, bool zeroAllowed)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0 || (seconds == 0 && !zeroAllowed) ||
        seconds > maximum)
        return std::nullopt;
    const int ms = static_cast<int>(std::lround(seconds * 1000));
    return zeroAllowed ? ms : std::max(1, ms);
}

ParsedCommandLine usageError(const QString &message)
{
    ParsedCommandLine parsed;
    parsed.action = ParsedCommandLine::Action::UsageError;
    parsed.text = message + QStringLiteral("\nTry 'brisvane-query --help'.");
    return parsed;
}

} // namespace

ParsedCommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Looks up the air quality index of each CITY and prints one result line per city\n"
        "(the city followed by the snippet from \"空气质量指数：\", its line breaks turned\n"
        "into spaces), in the order given. The searches go out one at a time, with a pause\n"
        "between them; once the search service asks for verification, no further search\n"
        "goes out in that run. Cookies are kept in a profile shared with the window.\n"
        "Requests go through the system's proxy (on Linux: http_proxy, https_proxy,\n"
        "all_proxy and no_proxy) unless --proxy or --no-proxy says otherwise.\n\n"
        "Exit status: 0 when every city gave a line, 1 when some gave none (each of those\n"
        "gets a line on stderr saying why), 2 for a usage error."));
    const QCommandLineOption json(
        QStringLiteral("json"), QStringLiteral("One JSON object per city and line: city, address, "
                                               "result, ok, error, elapsed_ms."));
    const QCommandLineOption timeout(
        QStringLiteral("timeout"),
        QStringLiteral("The most time one city may take, from its request to its answer "
                       "(default %1).")
            .arg(QueryOptions().timeoutMs / 1000),
        QStringLiteral("SECONDS"));
    const QCommandLineOption searchAddress(
        QStringLiteral("search-address"),
        QStringLiteral("The search page address up to and including the query key "
                       "(default %1).")
            .arg(SearchPageAddress),
        QStringLiteral("URL"));
    const QCommandLineOption interval(
        QStringLiteral("interval"),
        QStringLiteral("The pause from one city's answer to the next search (default %1).")
            .arg(QueryOptions().intervalMs / 1000),
        QStringLiteral("SECONDS"));
    const QCommandLineOption profile(
        QStringLiteral("profile"),
        QStringLiteral("Keep cookies in the profile in DIR instead of the user's own."),
        QStringLiteral("DIR"));
    const QCommandLineOption privateProfile(
        QStringLiteral("private"),
        QStringLiteral("Use a fresh profile and keep nothing of it on disk."));
    const QCommandLineOption proxy(
        {QStringLiteral("x"), QStringLiteral("proxy")},
        QStringLiteral("Use this proxy instead of the system's: http (the default; https goes "
                       "through it with CONNECT), socks5 or socks5h; port 1080 if none is given. "
                       "A user and password go in the address (http://user:password@host:port) "
                       "and are never shown."),
        QStringLiteral("[protocol://]host[:port]"));
    const QCommandLineOption noProxy(
        QStringLiteral("no-proxy"),
        QStringLiteral("Use no proxy at all, whatever the system's settings say. (Not curl's "
                       "--noproxy, which lists hosts to reach directly: for that, set no_proxy.)"));
    const QCommandLineOption cookiesFromBrowser(
        QStringLiteral("cookies-from-browser"),
        QStringLiteral("First take the search service's cookies (its host's and its parent "
                       "domains', nothing else) from BROWSER (%1) into the profile: from the "
                       "PROFILE named, by its name or folder, else the browser's default one. "
                       "For when the service asks for verification: pass it once in that "
                       "browser, then import. Without CITY, only imports.")
            .arg(supportedBrowsers().join(QStringLiteral(", "))),
        QStringLiteral("BROWSER[:PROFILE]"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOptions({json, timeout, interval, searchAddress, profile, privateProfile,
                       cookiesFromBrowser, proxy, noProxy, help, version});
    parser.addPositionalArgument(QStringLiteral("CITY"), QStringLiteral("City names, as typed."),
                                 QStringLiteral("CITY..."));

    if (!parser.parse(arguments))
        return usageError(parser.errorText());

    ParsedCommandLine parsed;
    if (parser.isSet(help)) {
        parsed.action = ParsedCommandLine::Action::Help;
        parsed.text = parser.helpText();
        return parsed;
    }
    if (parser.isSet(version)) {
        parsed.action = ParsedCommandLine::Action::Version;
        return parsed;
    }

    QueryOptions &options = parsed.options;
    options.json = parser.isSet(json);

    if (parser.isSet(timeout)) {
        const auto ms = parseSeconds(parser.value(timeout), MaxTimeoutSeconds, false);
        if (!ms)
            return usageError(QStringLiteral("--timeout wants a number of seconds above 0 and "
                                             "up to %1, not \"%2\".")
                                  .arg(MaxTimeoutSeconds)
                                  .arg(parser.value(timeout)));
        options.timeoutMs = *ms;
    }
    if (parser.isSet(interval)) {
        const auto ms = parseSeconds(parser.value(interval), MaxIntervalSeconds, true);
        if (!ms)
            return usageError(QStringLiteral("--interval wants a number of seconds from 0 to "
                                             "%1, not \"%2\".")
                                  .arg(MaxIntervalSeconds)
                                  .arg(parser.value(interval)));
        options.intervalMs = *ms;
    }
    if (parser.isSet(profile) && parser.isSet(privateProfile))
        return usageError(QStringLiteral("--profile and --private exclude each other."));
    if (parser.isSet(profile)) {
        options.profileDirectory = parser.value(profile);
        if (options.profileDirectory.isEmpty())
            return usageError(QStringLiteral("--profile wants a folder."));
    }
    options.privateProfile = parser.isSet(privateProfile);
    if (parser.isSet(cookiesFromBrowser)) {
        const auto choice = parseBrowserChoice(parser.value(cookiesFromBrowser));
        if (const auto *problem = std::get_if<QString>(&choice))
            return usageError(QStringLiteral("--cookies-from-browser: %1.").arg(*problem));
        options.cookiesFromBrowser = std::get<BrowserChoice>(choice);
    }

    if (parser.isSet(proxy) && parser.isSet(noProxy))
        return usageError(QStringLiteral("--proxy and --no-proxy exclude each other."));
    if (parser.isSet(proxy)) {
        // The value is never repeated: it may hold a password.
        const ProxyAddress address = parseProxyAddress(parser.value(proxy));
        if (!address.problem.isEmpty())
            return usageError(
                QStringLiteral("--proxy wants [protocol://]host[:port]: %1.").arg(address.problem));
        options.proxy = {ProxyChoice::Kind::Address, address.url};
    }
    if (parser.isSet(noProxy))
        options.proxy.kind = ProxyChoice::Kind::Direct;

    options.searchAddress = SearchPageAddress;
    if (parser.isSet(searchAddress)) {
        options.searchAddress = parser.value(searchAddress);
        const QUrl url(options.searchAddress, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            return usageError(QStringLiteral("--search-address wants an http or https address, "
                                             "not \"%1\".")
                                  .arg(options.searchAddress));
    }

    options.cities = parser.positionalArguments();
    if (options.cities.isEmpty() && !options.cookiesFromBrowser)
        return usageError(QStringLiteral("Name at least one city."));
    for (qsizetype i = 0; i < options.cities.size(); ++i) {
        if (options.cities.at(i).isEmpty())
            return usageError(
                QStringLiteral("City %1 is empty; give each city a name.").arg(i + 1));
    }

    parsed.action = ParsedCommandLine::Action::Run;
    return parsed;
}
