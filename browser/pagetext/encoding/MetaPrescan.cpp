/*
 * Finds the character encoding an HTML page declares in its own <meta> tags by scanning its raw
 * bytes before any decoding. prescanForEncoding walks the markup, passing over comments and other
 * tags, and hands each <meta> to metaEncoding, which weighs the attributes readAttribute gives it
 * one by one. A label inside a content attribute is cut out by encodingFromMetaContent, and
 * encodingForLabel turns labels into canonical names. The helpers share one position, which moves
 * only forward; an empty array means no encoding was found.
 */
#include "MetaPrescan.h"

#include "AsciiText.h"
#include "EncodingLabels.h"

#include <QList>

namespace {

// Input beyond this is ignored, so a tag that crosses the limit counts as cut off.
constexpr qsizetype kPrescanLength = 1024;

struct Attribute
{
    QByteArray name;
    QByteArray value;
};

// Reads one attribute at `pos` the way the prescan does (names and values lowered); false
// when the tag ends or the bytes run out first.
bool readAttribute(QByteArrayView bytes, qsizetype &pos, Attribute &attribute)
{
    const qsizetype size = bytes.size();
    // Callers reuse one Attribute and the loops below append to it, so it must start empty.
    attribute = {};
    while (pos < size && (isAsciiWhitespace(bytes[pos]) || bytes[pos] == '/'))
        ++pos;
    if (pos >= size || bytes[pos] == '>')
        return false;

    for (;; ++pos) {
        if (pos >= size)
            return false;
        const char c = bytes[pos];
        // An equals sign in first place belongs to the name: "=a=b>" gives the name "=a" and the
        // value "b".
        if (c == '=' && !attribute.name.isEmpty()) {
            ++pos;
            break;
        }
        if (isAsciiWhitespace(c)) {
            while (pos < size && isAsciiWhitespace(bytes[pos]))
                ++pos;
            if (pos >= size)
                return false;
            // No equals sign after the space: the attribute has no value, and pos already stands
            // on what follows.
            if (bytes[pos] != '=')
                return true;
            ++pos;
            break;
        }
        if (c == '/' || c == '>')
            return true;
        attribute.name += toLowerAscii(c);
    }

    while (pos < size && isAsciiWhitespace(bytes[pos]))
        ++pos;
    if (pos >= size)
        return false;
    const char first = bytes[pos];
    if (first == '"' || first == '\'') {
        // Inside quotes, white space and '>' are part of the value; without the closing quote
        // there is no attribute.
        for (++pos; pos < size; ++pos) {
            if (bytes[pos] == first) {
                ++pos;
                return true;
            }
            attribute.value += toLowerAscii(bytes[pos]);
        }
        return false;
    }
    if (first == '>')
        return true;
    for (; pos < size; ++pos) {
        const char c = bytes[pos];
        if (isAsciiWhitespace(c) || c == '>')
            return true;
        attribute.value += toLowerAscii(c);
    }
    return false;
}

// The attributes of a <meta> tag decide on an encoding: an empty result means "keep looking".
QByteArray metaEncoding(QByteArrayView bytes, qsizetype &pos)
{
    QList<QByteArray> seen;
    bool gotPragma = false;
    enum class NeedPragma
    {
        Unset,
        Yes,
        No
    } needPragma = NeedPragma::Unset;
    QByteArray charset;
    Attribute attribute;
    while (readAttribute(bytes, pos, attribute)) {
        // The first of several attributes with the same name counts.
        if (seen.contains(attribute.name))
            continue;
        seen.append(attribute.name);
        if (attribute.name == "http-equiv") {
            if (attribute.value == "content-type")
                gotPragma = true;
        } else if (attribute.name == "content") {
            const QByteArray fromContent = encodingFromMetaContent(attribute.value);
            // A charset attribute wins over content in either order, unless its label is unknown
            // and content comes later. An encoding taken from content also needs
            // http-equiv="content-type", which may come before or after it.
            if (!fromContent.isEmpty() && charset.isEmpty()) {
                charset = fromContent;
                needPragma = NeedPragma::Yes;
            }
        } else if (attribute.name == "charset") {
            charset = encodingForLabel(attribute.value);
            needPragma = NeedPragma::No;
        }
    }
    if (needPragma == NeedPragma::Unset || (needPragma == NeedPragma::Yes && !gotPragma) ||
        charset.isEmpty())
        return {};
    // The tag was found by matching ASCII bytes, so the page cannot really be in UTF-16.
    if (charset == "UTF-16LE" || charset == "UTF-16BE")
        return QByteArrayLiteral("UTF-8");
    if (charset == "x-user-defined")
        return QByteArrayLiteral("windows-1252");
    return charset;
}

} // namespace

QByteArray encodingFromMetaContent(QByteArrayView content)
{
    const qsizetype size = content.size();
    qsizetype pos = 0;
    // A "charset" with no equals sign after it is passed over and the search goes on behind it. In
    // "text/html; charset=gb2312" the word is found at 11, the sign at 18, and the label runs from
    // 19 to 25, giving GBK.
    for (;;) {
        qsizetype found = -1;
        for (qsizetype i = pos; i + 7 <= size; ++i) {
            if (startsWithNoCase(content, i, "charset")) {
                found = i;
                break;
            }
        }
        if (found < 0)
            return {};
        pos = found + 7;
        while (pos < size && isAsciiWhitespace(content[pos]))
            ++pos;
        if (pos < size && content[pos] == '=')
            break;
    }
    ++pos;
    while (pos < size && isAsciiWhitespace(content[pos]))
        ++pos;
    if (pos >= size)
        return {};
    const char first = content[pos];
    if (first == '"' || first == '\'') {
        const qsizetype close = content.sliced(pos + 1).indexOf(first);
        if (close < 0)
            return {};
        return encodingForLabel(content.sliced(pos + 1, close));
    }
    qsizetype end = pos;
    while (end < size && !isAsciiWhitespace(content[end]) && content[end] != ';')
        ++end;
    return encodingForLabel(content.sliced(pos, end - pos));
}

QByteArray prescanForEncoding(QByteArrayView bytes)
{
    bytes = bytes.first(std::min(bytes.size(), kPrescanLength));
    const qsizetype size = bytes.size();
    qsizetype pos = 0;
    while (pos < size) {
        if (bytes.sliced(pos).startsWith("<!--")) {
            // Ends at the first "-->", whose dashes may be those of "<!--" itself.
            const qsizetype close = bytes.sliced(pos + 2).indexOf("-->");
            if (close < 0)
                return {};
            // Leaves pos on the final '>'. For "<!-->", close is 0 and pos moves by 4.
            pos += 2 + close + 2;
        } else if (startsWithNoCase(bytes, pos, "<meta") && pos + 5 < size &&
                   (isAsciiWhitespace(bytes[pos + 5]) || bytes[pos + 5] == '/')) {
            pos += 5;
            const QByteArray found = metaEncoding(bytes, pos);
            if (!found.isEmpty())
                return found;
        } else if (bytes[pos] == '<' && pos + 1 < size &&
                   (isAsciiAlpha(bytes[pos + 1]) ||
                    (bytes[pos + 1] == '/' && pos + 2 < size && isAsciiAlpha(bytes[pos + 2])))) {
            // Attributes are read only to find the tag's real end: a '>' or "<meta" in a quoted
            // value must not count as markup.
            while (pos < size && !isAsciiWhitespace(bytes[pos]) && bytes[pos] != '>')
                ++pos;
            Attribute attribute;
            while (readAttribute(bytes, pos, attribute)) {
            }
        } else if (bytes[pos] == '<' && pos + 1 < size &&
                   (bytes[pos + 1] == '!' || bytes[pos + 1] == '/' || bytes[pos + 1] == '?')) {
            const qsizetype close = bytes.sliced(pos).indexOf('>');
            if (close < 0)
                return {};
            pos += close;
        }
        // Steps over the '>' the branches above stop at, or over one byte of text.
        ++pos;
    }
    return {};
}
