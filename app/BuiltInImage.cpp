/*
 * Decodes a resource strictly as PNG; when the read fails, it logs a warning and returns the null
 * image.
 */
#include "BuiltInImage.h"

#include <QImageReader>

QImage BuiltInPng(const QString &resourcePath)
{
    QImageReader reader(resourcePath, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        qWarning("Built-in image %s not read: %s", qPrintable(resourcePath),
                 qPrintable(reader.errorString()));
    return image;
}
