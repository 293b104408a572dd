// brisvane-query: the air-quality lookup from the command line, for scripts, status bars and
// cron jobs. Same engine and same "page text -> result line" function as the window.
#include "ConsoleOutput.h"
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
    PrepareStandardStreams();
    const auto write = [](std::FILE *stream, const QString &text) {
        const QByteArray bytes = text.toUtf8();
        WriteText(stream, std::string_view(bytes.constData(), size_t(bytes.size())));
    };

    const ParsedCommandLine parsed = ParseCommandLine(QCoreApplication::arguments());
    switch (parsed.action) {
    case ParsedCommandLine::Action::Help:
        write(stdout, parsed.text);
        return 0;
    case ParsedCommandLine::Action::Version:
        write(stdout, QStringLiteral("brisvane-query %1\n").arg(ProductVersion));
        return 0;
    case ParsedCommandLine::Action::UsageError:
        write(stderr, QStringLiteral("brisvane-query: %1\n").arg(parsed.text));
        return 2;
    case ParsedCommandLine::Action::Run:
        break;
    }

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
