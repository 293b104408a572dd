// page-text [--charset LABEL] FILE
// Prints the innerText of the page's body exactly as the engine computes it (UTF-8, no
// newline added at the end), to compare the engine with a real browser. --charset stands
// for the charset of a Content-Type header, for a file saved from a server that sent one.

#include "PageRenderer.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

int fail(const QString &reason)
{
    std::fprintf(stderr, "page-text: %s\n", qPrintable(reason));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    QByteArray charset;
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("--charset")) {
        charset = arguments.at(1).toLatin1();
        arguments = arguments.mid(2);
    }
    if (arguments.size() != 1 || arguments.first().startsWith(QLatin1String("--")))
        return fail(QStringLiteral("usage: page-text [--charset LABEL] FILE"));

    QFile file(arguments.first());
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));

    const RenderedPage page = renderPage(bytes, charset);
    if (!page.hasBody)
        return fail(QStringLiteral("%1 has no body").arg(file.fileName()));
    const QByteArray text = page.bodyText.toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : fail(QStringLiteral("cannot write the text"));
}
