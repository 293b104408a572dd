// brisvane-query: the air-quality lookup from the command line, for scripts, status bars and
// cron jobs. Same engine and same "page text -> result line" function as the window.
#include "ConsoleOutput.h"
#include "HugePageHeap.h"
#include "ProductInfo.h"
#include "QueryOptions.h"
#include "QueryRunner.h"
#include "RendererPool.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

void write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    WriteText(stream, std::string_view(bytes.constData(), size_t(bytes.size())));
}

// Warnings go to stderr whatever it leads to: Qt's own handler gives them to the debugger
// instead when a Windows program has no console, as when a script captures its stderr.
// Qt 6.4 complains when a request the engine has dropped after its error gets a second error
// from its network thread, and when a proxy refuses the user and password it was given (naming
// the user); nothing is wrong, and stderr holds one line per city.
void warnUnlessQtNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("QNetworkReplyImplPrivate::error: Internal problem")) ||
        message.startsWith(QLatin1String("QNetworkAccessCache::addEntry: overriding active")))
        return;
    write(stderr, qFormatLogMessage(type, context, message) + u'\n');
}

} // namespace

int main(int argc, char *argv[])
{
    BackHeapWithHugePages();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brisvane-query"));
    PrepareStandardStreams();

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
    qInstallMessageHandler(warnUnlessQtNoise);
    // The renderers of every lookup, for the program's life: it outlives the runner.
    RendererPool renderers;
    QueryRunner runner(parsed.options, &renderers, stdout, stderr);
    QObject::connect(&runner, &QueryRunner::finished, &app,
                     [](int exitCode) { QCoreApplication::exit(exitCode); });
    // Started from the event loop, so that even an answer that comes at once ends a running loop.
    QTimer::singleShot(0, &runner, &QueryRunner::start);
    // Renders still under way when the last line is written are killed as the lookups go.
    const int exitCode = app.exec();
    // Every line is written; what Qt says while the network threads wind down is not the user's.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return exitCode;
}
