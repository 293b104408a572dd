// Renders the application icon from its SVG source into the PNGs and the .ico that are
// checked into resources/icons/, or one SVG into one PNG of a given size (the style sheet's
// arrow, which Windows deployments then need no SVG plugin for).
// Usage: make-icon SOURCE.svg OUTPUT_DIR
//        make-icon --png WIDTHxHEIGHT SOURCE.svg OUTPUT.png
#include "IcoFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

namespace {

constexpr int IconSizes[] = {16, 24, 32, 48, 64, 72, 96, 128};

QByteArray renderPng(QSvgRenderer &renderer, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
    painter.end();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Straight (not premultiplied) ARGB is what PNG stores as 8-bit RGBA.
    image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
    return png;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("--png")) {
        const QStringList size = args.at(2).split(QLatin1Char('x'));
        const int width = size.value(0).toInt();
        const int height = size.size() == 2 ? size.value(1).toInt() : 0;
        QSvgRenderer renderer(args.at(3));
        if (width <= 0 || height <= 0 || !renderer.isValid()) {
            err << "cannot render " << args.at(3) << " at " << args.at(2) << '\n';
            return 1;
        }
        if (!writeFile(args.at(4), renderPng(renderer, QSize(width, height)))) {
            err << "cannot write " << args.at(4) << '\n';
            return 1;
        }
        return 0;
    }
    if (args.size() != 3) {
        err << "usage: make-icon SOURCE.svg OUTPUT_DIR\n"
               "       make-icon --png WIDTHxHEIGHT SOURCE.svg OUTPUT.png\n";
        return 2;
    }
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        err << "cannot read " << args.at(1) << '\n';
        return 1;
    }
    const QDir outDir(args.at(2));
    QList<IcoImage> icoImages;
    for (const int size : IconSizes) {
        const QByteArray png = renderPng(renderer, QSize(size, size));
        const QString path = outDir.filePath(QStringLiteral("brisvane-%1.png").arg(size));
        if (!writeFile(path, png)) {
            err << "cannot write " << path << '\n';
            return 1;
        }
        icoImages.append({size, png});
    }
    const QString icoPath = outDir.filePath(QStringLiteral("brisvane.ico"));
    if (!writeFile(icoPath, BuildIcoFile(icoImages))) {
        err << "cannot write " << icoPath << '\n';
        return 1;
    }
    return 0;
}
