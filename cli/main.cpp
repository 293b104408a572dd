// brisvane-query: the air-quality lookup from the command line, for scripts, status bars and
// cron jobs. Same engine and same "page text -> result line" function as the window.
#include "ProductInfo.h"
#include "QueryOptions.h"
#include "QueryRunner.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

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

    QueryRunner runner(parsed.options, stdout, stderr);
    QObject::connect(&runner, &QueryRunner::finished, &app,
                     [](int exitCode) { QCoreApplication::exit(exitCode); });
    // Started from the event loop, so that even an answer that comes at once ends a running loop.
    QTimer::singleShot(0, &runner, &QueryRunner::start);
    // Renders still under way when the last line is written are killed as the lookups go.
    return app.exec();
}
