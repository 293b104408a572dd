/*
 * Settles on one encoding for a page's raw bytes and decodes them with it, asking the next weaker
 * source only when the one before gave no name.
 */
#include "PageDecoder.h"

#include "EncodingLabels.h"
#include "MetaPrescan.h"
#include "TextDecoding.h"

namespace {

struct Bom
{
    const char *bytes;
    qsizetype length;
    const char *encoding;
};

constexpr Bom kBoms[] = {
    {"\xEF\xBB\xBF", 3, "UTF-8"},
    {"\xFE\xFF", 2, "UTF-16BE"},
    {"\xFF\xFE", 2, "UTF-16LE"},
};

} // namespace

DecodedPage decodePage(const QByteArray &bytes, QByteArrayView contentTypeCharset)
{
    for (const Bom &bom : kBoms) {
        if (bytes.startsWith(QByteArrayView(bom.bytes, bom.length))) {
            const QByteArray encoding(bom.encoding);
            // The mark is cut off first, so EF BB BF 41 decodes to just "A" instead of starting
            // with U+FEFF.
            return {decodeToUtf8(bytes.sliced(bom.length), encoding), encoding};
        }
    }
    QByteArray encoding = encodingForLabel(contentTypeCharset);
    if (encoding.isEmpty())
        encoding = prescanForEncoding(bytes);
    if (encoding.isEmpty())
        encoding = QByteArrayLiteral("GBK");
    return {decodeToUtf8(bytes, encoding), encoding};
}
