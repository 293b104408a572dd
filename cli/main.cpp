// brisvane-query: the air-quality lookup from the command line, for scripts, status bars and
// cron jobs. Same engine and same "page text -> result line" function as the window.
#include "ConsoleOutput.h"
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

    // Warnings (a profile that could not be read or written) look like the program's own lines.
    qSetMessagePattern(QStringLiteral("brisvane-query: %{message}"));
    QueryRunner runner(parsed.options, stdout, stderr);
    QObject::connect(&runner, &QueryRunner::finished, &app,
                     [](int exitCode) { QCoreApplication::exit(exitCode); });
    // Started from the event loop, so that even an answer that comes at once ends a running loop.
    QTimer::singleShot(0, &runner, &QueryRunner::start);
    // Renders still under way when the last line is written are killed as the lookups go.
    return app.exec();
}
