#pragma once

#include "BrowserCookieImport.h"
#include "ProxyChoice.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks for. Parsing is pure: it prints nothing and never exits, so the
// caller decides what goes to which stream and with which exit status.
struct QueryOptions
{
    QStringList cities;
    bool json = false;
    int timeoutMs = 30000; // per city, from its request to its answer
    QString searchAddress; // up to and including the query key
    // From the end of one city's lookup to the next search. A person looking cities up one
    // after another takes a few seconds for each; a faster burst is what earns the service's
    // verification page.
    int intervalMs = 3000;
    // --cookies-from-browser: the search service's cookies are taken from this browser first.
    std::optional<BrowserChoice> cookiesFromBrowser;
    QString profileDirectory;    // empty: the user's own
    bool privateProfile = false; // nothing is read from or kept on disk
    ProxyChoice proxy;           // --proxy or --no-proxy, else the system's
};

struct ParsedCommandLine
{
    enum class Action
    {
        Run,
        Help,
        Version,
        UsageError
    };

    Action action = Action::UsageError;
    QueryOptions options;
    QString text; // the help text for Help, the message for UsageError
};

// arguments as QCoreApplication::arguments() gives them, program name first.
ParsedCommandLine ParseCommandLine(const QStringList &arguments);
