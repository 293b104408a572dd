#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Decodes bytes in the named encoding (a canonical name from encodingForLabel) to UTF-8.
// Bytes that do not form a character become U+FFFD; decoding never fails. Valid UTF-8 in,
// when the encoding is UTF-8, comes back as the same shared array.
QByteArray decodeToUtf8(const QByteArray &bytes, const QByteArray &encoding);
