#pragma once

#include <QString>
#include <QStringList>

// How many cities load at once, at the most.
inline constexpr int MaxConcurrentLookups = 4;

// What the command line asks for. Parsing is pure: it prints nothing and never exits, so the
// caller decides what goes to which stream and with which exit status.
struct QueryOptions
{
    QStringList cities;
    bool json = false;
    int timeoutMs = 30000; // per city, from its request to its answer
    QString searchAddress; // up to and including the query key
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
