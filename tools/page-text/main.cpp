// page-text [--charset LABEL] URL-or-FILE
// Prints the innerText of the page's body exactly as the engine computes it (UTF-8, no
// newline added at the end), to compare the engine with a real browser. An address is
// loaded like the hidden browser loads it, following the page's refreshes and rendered by
// the renderer process, and the last page's text is printed. A file goes through the same
// decode, parse and text steps in this process (its refresh is not followed), and the same
// bound on its text as the renderer's reply; --charset stands for the charset of a
// Content-Type header, for a file saved from a server that sent one. Exits non-zero with a
// one-line reason on failure, a text cut at that bound included.

#include "ConsoleOutput.h"
#include "PageEngine.h"
#include "PageRenderer.h"
#include "RenderProtocol.h"
#include "RendererPool.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>

namespace {

bool write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return WriteText(stream, std::string_view(bytes.constData(), size_t(bytes.size())));
}

int fail(const QString &reason)
{
    write(stderr, QStringLiteral("page-text: %1\n").arg(reason));
    return 1;
}

int printText(const QString &text)
{
    const bool written = write(stdout, text);
    return written && std::fflush(stdout) == 0 ? 0 : fail(QStringLiteral("cannot write the text"));
}

// "http://...", "about:blank", "file:..." are addresses; "C:\page.html" and "page.html" are
// files.
bool isAddress(const QString &argument)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(argument).hasMatch();
}

int fileText(const QString &path, const QByteArray &charset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    RenderedPage page = renderPage(bytes, charset);
    // The address's text comes through the renderer's reply: the file's meets the same bound.
    RenderProtocol::fitToReply(page, bytes.size());
    if (page.textCut)
        return fail(
            QStringLiteral("%1: %2").arg(QString::fromUtf8(RenderProtocol::TextCutReason), path));
    if (!page.hasBody)
        return fail(QStringLiteral("%1 has no body").arg(path));
    return printText(page.bodyText);
}

int addressText(QCoreApplication &app, const QString &address)
{
    RendererPool renderers;
    PageEngine engine(&renderers);
    int status = 1;
    QObject::connect(&engine, &PageEngine::statusTextChanged, &app, [&](const QString &text) {
        if (!engine.isLastPageDone(text))
            return;
        const PageLoad &load = *engine.lastLoad();
        if (load.failure.failed()) {
            const QString &message = load.failure.message;
            status = fail(message.isEmpty() ? QStringLiteral("the page did not load") : message);
        } else {
            status = printText(load.text);
        }
        app.quit();
    });
    engine.navigate(address);
    app.exec();
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    PrepareStandardStreams();
    QStringList arguments = app.arguments().mid(1);
    QByteArray charset;
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("--charset")) {
        charset = arguments.at(1).toLatin1();
        arguments = arguments.mid(2);
    }
    if (arguments.size() != 1 || arguments.first().startsWith(QLatin1String("--")))
        return fail(QStringLiteral("usage: page-text [--charset LABEL] URL-or-FILE"));

    const QString target = arguments.first();
    if (!isAddress(target))
        return fileText(target, charset);
    if (!charset.isEmpty())
        return fail(QStringLiteral("--charset is for files; a server says its own charset"));
    return addressText(app, target);
}
