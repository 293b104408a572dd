#include "ProgramRun.h"

#include <QFileInfo>
#include <QSignalSpy>

void startProgram(QProcess &process, const QString &program, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *proxy :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy"})
        environment.remove(QString::fromLatin1(proxy));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
}

ProgramRun runProgram(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QSignalSpy finished(&process, &QProcess::finished);
    startProgram(process, program, arguments);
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
