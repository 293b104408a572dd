/*
 * Runs a child process in a controlled environment and collects its exit code and output.
 * runProgram() builds on startProgram(), which can also be used alone by a test that talks to a
 * running process.
 */
#include "ProgramRun.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

void startProgram(QProcess &process, const QString &program, const QStringList &arguments,
                  const QHash<QString, QString> &variables)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed before the caller's variables go in, so a test can still set a proxy itself.
    for (const char *proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                              "ALL_PROXY", "no_proxy", "NO_PROXY"})
        environment.remove(QString::fromLatin1(proxy));
    for (auto variable = variables.cbegin(); variable != variables.cend(); ++variable)
        environment.insert(variable.key(), variable.value());
    // The user's own data, the browser profile among it, stays out of every test.
    static const QTemporaryDir dataHome;
    // Set last, so it wins over the caller's variables; the static folder is shared by all starts
    // in this process.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.path());
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
}

ProgramRun runProgram(const QString &program, const QStringList &arguments,
                      const QHash<QString, QString> &environment)
{
    QProcess process;
    // Created before the start so that no finish is missed; its wait() runs the event loop.
    QSignalSpy finished(&process, &QProcess::finished);
    startProgram(process, program, arguments, environment);
    if (!finished.wait(60000)) {
        process.kill();
        process.waitForFinished();
        qWarning("%s did not end", qPrintable(QFileInfo(program).fileName()));
        return {};
    }
    ProgramRun result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QHash<QString, QString> environmentFrom(const QStringList &assignments)
{
    QHash<QString, QString> variables;
    for (const QString &assignment : assignments) {
        // Splits at the first equals sign: "A=b=c" sets A to "b=c".
        const qsizetype equals = assignment.indexOf(u'=');
        variables.insert(assignment.left(equals), assignment.mid(equals + 1));
    }
    return variables;
}
