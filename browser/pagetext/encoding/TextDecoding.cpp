#include "TextDecoding.h"

#include "SystemCodePages.h"

#include <QString>
#include <QStringDecoder>

#include <string>

namespace {

const char kReplacementUtf8[] = "\xEF\xBF\xBD";

// Invalid sequences become one U+FFFD each, cut where browsers cut them: a byte that cannot
// continue the sequence ends it and is read again as the start of the next one.
QByteArray repairUtf8(const QByteArray &bytes)
{
    if (QByteArrayView(bytes).isValidUtf8())
        return bytes;
    QByteArray out;
    out.reserve(bytes.size() + 16);
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            out += char(lead);
            ++i;
            continue;
        }
        int needed = 0;
        unsigned char lower = 0x80;
        unsigned char upper = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            lower = lead == 0xE0 ? 0xA0 : 0x80;
            upper = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            lower = lead == 0xF0 ? 0x90 : 0x80;
            upper = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            out += kReplacementUtf8;
            ++i;
            continue;
        }
        qsizetype next = i + 1;
        int seen = 0;
        while (seen < needed && next < size && data[next] >= lower && data[next] <= upper) {
            lower = 0x80;
            upper = 0xBF;
            ++seen;
            ++next;
        }
        if (seen == needed)
            out.append(bytes.constData() + i, next - i);
        else
            out += kReplacementUtf8;
        i = next;
    }
    return out;
}

QByteArray decodeUtf16(const QByteArray &bytes, bool bigEndian)
{
    QString text;
    text.reserve(bytes.size() / 2 + 1);
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype units = bytes.size() / 2;
    const auto unitAt = [&](qsizetype index) {
        const unsigned char first = data[2 * index];
        const unsigned char second = data[2 * index + 1];
        return char16_t(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t unit = unitAt(i);
        if (QChar::isHighSurrogate(unit) && i + 1 < units && QChar::isLowSurrogate(unitAt(i + 1))) {
            text += QChar(unit);
            text += QChar(unitAt(++i));
        } else if (QChar::isSurrogate(unit)) {
            text += QChar::ReplacementCharacter;
        } else {
            text += QChar(unit);
        }
    }
    if (bytes.size() % 2)
        text += QChar::ReplacementCharacter;
    return text.toUtf8();
}

QByteArray decodeUserDefined(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text += QChar(value < 0x80 ? char16_t(value) : char16_t(0xF780 + value - 0x80));
    }
    return text.toUtf8();
}

// Browsers read a lone 0x80 in GBK and gb18030 text as the euro sign, which the
// library decoder rejects; it gets the euro's two-byte code instead. Only a 0x80 where a
// character starts is one: inside a two-byte code it is a trail byte.
QByteArray euroForLoneGb80(const QByteArray &bytes)
{
    if (!bytes.contains('\x80'))
        return bytes;
    QByteArray out;
    out.reserve(bytes.size() + 16);
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    const auto inRange = [&](qsizetype at, unsigned char low, unsigned char high) {
        return at < size && data[at] >= low && data[at] <= high;
    };
    qsizetype i = 0;
    while (i < size) {
        const unsigned char byte = data[i];
        qsizetype length = 1;
        if (byte == 0x80) {
            out += "\xA2\xE3";
            ++i;
            continue;
        }
        if (byte >= 0x81 && byte <= 0xFE) {
            if (inRange(i + 1, 0x30, 0x39)) {
                if (inRange(i + 2, 0x81, 0xFE) && inRange(i + 3, 0x30, 0x39))
                    length = 4;
            } else if (inRange(i + 1, 0x40, 0x7E) || inRange(i + 1, 0x80, 0xFE)) {
                length = 2;
            }
        }
        out.append(bytes.constData() + i, length);
        i += length;
    }
    return out;
}

// The library decoder's name for an encoding, where it differs or a superset is what
// browsers decode.
const char *libraryName(const QByteArray &encoding)
{
    if (encoding == "GBK" || encoding == "gb18030")
        return "GB18030";
    if (encoding == "Big5")
        return "Big5-HKSCS";
    if (encoding == "Shift_JIS")
        return "windows-31j";
    if (encoding == "EUC-KR")
        return "windows-949";
    if (encoding == "ISO-8859-8-I")
        return "ISO-8859-8";
    return encoding.constData();
}

// Where neither Qt nor the system can decode the encoding, the text is read as windows-1252,
// or as Latin-1 where even that is missing; the first time is logged.
QStringDecoder fallbackDecoder(const QByteArray &encoding)
{
    static const bool warned = [&encoding] {
        qWarning("No decoder for %s (and maybe other legacy encodings): such pages are read "
                 "as windows-1252, or Latin-1 where Qt lacks that too",
                 encoding.constData());
        return true;
    }();
    (void)warned;
    QStringDecoder decoder("windows-1252");
    return decoder.isValid() ? std::move(decoder) : QStringDecoder(QStringDecoder::Latin1);
}

QByteArray decodeWithLibrary(const QByteArray &bytes, const QByteArray &encoding)
{
    const bool gb = encoding == "GBK" || encoding == "gb18030";
    const QByteArray input = gb ? euroForLoneGb80(bytes) : bytes;
    QStringDecoder decoder(libraryName(encoding));
    if (!decoder.isValid()) {
        // A Qt without ICU (Qt's own Windows builds) has no legacy decoders: the system's code
        // pages stand in.
        std::u16string text;
        if (decodeWithSystemCodePage(std::string_view(input.constData(), size_t(input.size())),
                                     std::string_view(encoding.constData()), text))
            return QString::fromStdU16String(text).toUtf8();
        decoder = fallbackDecoder(encoding);
    }
    QString text = decoder.decode(input);
    // The library decoder keeps a sequence cut off at the end for more input; a line feed,
    // which no legacy encoding takes as a trail byte, makes it give that up as an error.
    text += decoder.decode(QByteArrayView("\n"));
    text.chop(1);
    // Some legacy decoders substitute SUB (U+001A) for a byte they cannot map; the page
    // cannot have meant SUB when it holds no such byte.
    if (!bytes.contains('\x1A'))
        text.replace(QChar(0x1A), QChar::ReplacementCharacter);
    return text.toUtf8();
}

} // namespace

QByteArray decodeToUtf8(const QByteArray &bytes, const QByteArray &encoding)
{
    if (encoding == "UTF-8")
        return repairUtf8(bytes);
    if (encoding == "UTF-16LE" || encoding == "UTF-16BE")
        return decodeUtf16(bytes, encoding == "UTF-16BE");
    if (encoding == "x-user-defined")
        return decodeUserDefined(bytes);
    if (encoding == "replacement")
        return bytes.isEmpty() ? QByteArray() : QByteArray(kReplacementUtf8);
    return decodeWithLibrary(bytes, encoding);
}

QChar *decodeUtf8Into(QChar *out, QByteArrayView utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder.appendToBuffer(out, utf8);
}

QString decodeUtf8(QByteArrayView utf8)
{
    QString text(utf16Room(utf8.size()), Qt::Uninitialized);
    text.truncate(decodeUtf8Into(text.data(), utf8) - text.constData());
    return text;
}
