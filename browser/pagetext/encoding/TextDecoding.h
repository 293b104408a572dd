#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Decodes bytes in the named encoding (a canonical name from encodingForLabel) to UTF-8.
// Bytes that do not form a character become U+FFFD; decoding never fails. Valid UTF-8 in,
// when the encoding is UTF-8, comes back as the same shared array.
QByteArray decodeToUtf8(const QByteArray &bytes, const QByteArray &encoding);

// Room enough for the UTF-16 of that much UTF-8: one unit a byte at the most, and one more as
// Qt's decoder asks.
constexpr qsizetype utf16Room(qsizetype utf8Bytes)
{
    return utf8Bytes + 1;
}

// UTF-8 text (from decodeToUtf8) as UTF-16, written at `out`, which has utf16Room() for it;
// returns the end of what was written. Unlike QString::fromUtf8(), a U+FEFF at the start
// stays: a page's byte order mark is gone before its text is, and anywhere else the character
// is text like any other.
QChar *decodeUtf8Into(QChar *out, QByteArrayView utf8);
// The same, as a string.
QString decodeUtf8(QByteArrayView utf8);
