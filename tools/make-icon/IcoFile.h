#pragma once

#include <QByteArray>
#include <QList>

struct IcoImage
{
    int size = 0;   // square, 1..256 pixels
    QByteArray png; // 32-bit RGBA PNG of that size
};

// A Windows .ico holding the given images as PNG entries (readable since Windows Vista and
// by the resource compilers of MSVC and MinGW).
QByteArray BuildIcoFile(const QList<IcoImage> &images);
