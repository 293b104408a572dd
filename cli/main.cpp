// brisvane-query: the air-quality lookup from the command line, for scripts, status bars and
// cron jobs. Same engine and same "page text -> result line" function as the window.
#include "ProductInfo.h"
#include "QueryOptions.h"
#include "QueryRunner.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brisvane-query"));

    const ParsedCommandLine parsed = ParseCommandLine(QCoreApplication::arguments());
    switch (parsed.action) {
    case ParsedCommandLine::Action::Help:
        std::fputs(parsed.text.toUtf8().constData(), stdout);
        return 0;
    case ParsedCommandLine::Action::Version:
        std::printf("brisvane-query %s\n", ProductVersion.toUtf8().constData());
        return 0;
    case ParsedCommandLine::Action::UsageError:
        std::fprintf(stderr, "brisvane-query: %s\n", parsed.text.toUtf8().constData());
        return 2;
    case ParsedCommandLine::Action::Run:
        break;
    }

    // Warnings (a profile that could not be read or written) look like the program's own lines.
    qSetMessagePattern(QStringLiteral("brisvane-query: %{message}"));
    QueryRunner runner(parsed.options, stdout, stderr);
    QObject::connect(&runner, &QueryRunner::finished, &app,
                     [](int exitCode) { QCoreApplication::exit(exitCode); });
    // Started from the event loop, so that even an answer that comes at once ends a running loop.
    QTimer::singleShot(0, &runner, &QueryRunner::start);
    const int exitCode = app.exec();
    // Every line is written. A page still being parsed for a city that already timed out would
    // hold up the normal exit, which waits for the worker threads, until the parse ends; its
    // result is not wanted, so leave without waiting.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exitCode);
}
