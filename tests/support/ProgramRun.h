#pragma once

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

// One of the project's programs run as a user runs it, against loopback fixture servers.
struct ProgramRun
{
    int exitCode = -1; // -1 when it crashed or did not end
    QByteArray out;
    QByteArray err;
};

// "NAME=value" pairs as an environment, for `environment` below and for pure tests of one.
QHash<QString, QString> environmentFrom(const QStringList &assignments);

// Starts program without the proxy variables, which would send its requests elsewhere, and with a
// data folder of the test run's own (XDG_DATA_HOME), so that it never reads or writes the
// user's profile. `environment` is set on top, for a test of the variables.
void startProgram(QProcess &process, const QString &program, const QStringList &arguments,
                  const QHash<QString, QString> &environment = {});

// Runs program to its end, within a minute. The event loop runs meanwhile, for fixture servers
// in this thread to answer.
ProgramRun runProgram(const QString &program, const QStringList &arguments,
                      const QHash<QString, QString> &environment = {});
