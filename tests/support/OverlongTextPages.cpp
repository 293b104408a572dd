/*
 * Builds HTML as raw bytes, so that each page's meaning depends on the charset it is served with;
 * non-ASCII text around the payload goes through referenced().
 */
#include "OverlongTextPages.h"

namespace OverlongTextPages {

QByteArray referenced(const QString &text)
{
    QByteArray out;
    // UCS-4 gives one reference per code point: 良 (U+826F) becomes "&#33391;". ASCII, markup
    // included, passes unchanged.
    for (const char32_t c : text.toUcs4())
        out += c < 0x80 ? QByteArray(1, char(c)) : "&#" + QByteArray::number(uint(c)) + ';';
    return out;
}

QByteArray resultMarkup()
{
    return "<p>" + referenced(QStringLiteral("空气质量指数：85 良")) + "</p><p>" +
           referenced(QStringLiteral("数据来源：监测站")) + "</p>";
}

QList<Page> pages(const QByteArray &before, const QByteArray &after)
{
    const auto page = [&](char letter, qsizetype count) {
        return "<html><body>" + before + "<p style=\"text-transform: uppercase\">" +
               QByteArray(count, letter) + "</p>" + after + "</body></html>";
    };
    return {
        {"windows-1252, 200,000 bytes of 0xDF upper-cased", "windows-1252", page('\xdf', 200000)},
        {"windows-1253, 60,000 bytes of 0xC0 upper-cased", "windows-1253", page('\xc0', 60000)}};
}

} // namespace OverlongTextPages
