/*
 * Lays out an icon file in memory: a 6-byte header, a 16-byte directory entry for each image, then
 * the PNG data in the same order as the entries.
 */
#include "IcoFile.h"

#include <QDataStream>
#include <QIODevice>

QByteArray BuildIcoFile(const QList<IcoImage> &images)
{
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);

    const auto count = static_cast<quint16>(images.size());
    out << quint16(0) << quint16(1) << count; // reserved, type 1 = icon

    const quint32 headerSize = 6 + 16 * count;
    // Offsets count from the file's start, so eight images put the first PNG at 6 + 16 * 8 = 134.
    quint32 offset = headerSize;
    for (const IcoImage &image : images) {
        const auto side = static_cast<quint8>(image.size >= 256 ? 0 : image.size); // 0 means 256
        out << side << side << quint8(0) << quint8(0); // no palette, reserved
        out << quint16(1) << quint16(32);              // planes, bits per pixel
        out << static_cast<quint32>(image.png.size()) << offset;
        offset += static_cast<quint32>(image.png.size());
    }
    for (const IcoImage &image : images)
        out.writeRawData(image.png.constData(), static_cast<int>(image.png.size()));
    return file;
}
