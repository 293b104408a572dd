/*
 * Turns the content value of a refresh <meta> into a delay and an address. One position moves
 * forward through the text: over the number, a separator, an optional "url=" and an optional
 * quote, and what remains goes through cleanedUrl(). A value is rejected only for its number or
 * for what follows it directly; after that, text of whatever form is taken as the address.
 */
#include "MetaRefresh.h"

#include "WorkCounter.h"

#include <limits>

namespace {

bool isAsciiWhitespace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\f' || u == '\r';
}

// QChar::isDigit() would also accept digits of other scripts, for which subtracting '0' gives no
// digit value.
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// An address is read without the C0 controls and spaces around it, and without tabs and
// line breaks inside it.
QString cleanedUrl(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    WorkCounter::add(std::uint64_t(text.size()));
    QString url;
    url.reserve(end - begin);
    for (const QChar c : text.sliced(begin, end - begin)) {
        if (c != u'\t' && c != u'\n' && c != u'\r')
            url += c;
    }
    return url;
}

} // namespace

std::optional<MetaRefresh> parseMetaRefresh(QStringView content)
{
    // Every step below moves forward through the content, or searches it once for a quote.
    WorkCounter::add(std::uint64_t(content.size()));
    const qsizetype size = content.size();
    qsizetype pos = 0;
    const auto skipWhitespace = [&] {
        while (pos < size && isAsciiWhitespace(content[pos]))
            ++pos;
    };

    skipWhitespace();
    qint64 delay = 0;
    const qsizetype digitsStart = pos;
    while (pos < size && isAsciiDigit(content[pos])) {
        // Capped at each digit, so a number of whatever length neither overflows the qint64 nor
        // the int it is converted to.
        delay = std::min<qint64>(delay * 10 + (content[pos].unicode() - '0'),
                                 std::numeric_limits<int>::max());
        ++pos;
    }
    // A leading point is enough: ".5" passes with a delay of 0.
    if (pos == digitsStart && (pos >= size || content[pos] != u'.'))
        return std::nullopt;
    // The fraction is skipped, not rounded: "2.7" gives 2.
    while (pos < size && (isAsciiDigit(content[pos]) || content[pos] == u'.'))
        ++pos;

    MetaRefresh refresh;
    refresh.delaySeconds = int(delay);
    if (pos < size) {
        const QChar separator = content[pos];
        // "5x" is no refresh, while "5 x" is one with the address "x".
        if (separator != u';' && separator != u',' && !isAsciiWhitespace(separator))
            return std::nullopt;
        skipWhitespace();
        // At most one separator goes; in "5;;a" the address is ";a".
        if (pos < size && (content[pos] == u';' || content[pos] == u','))
            ++pos;
        skipWhitespace();
    }
    if (pos >= size)
        return refresh;

    // Taken before "url=" is tried, so that a failed match loses no letters: "0; up.html" matches
    // the U, fails at the p and still gives "up.html".
    QStringView urlText = content.sliced(pos);
    const auto skipped = [&](char16_t upper) {
        if (pos >= size || content[pos].toUpper().unicode() != upper)
            return false;
        ++pos;
        return true;
    };
    // "url=" is optional; when it is not all there, the text read so far is the address.
    if (skipped(u'U')) {
        if (!skipped(u'R') || !skipped(u'L'))
            return MetaRefresh{refresh.delaySeconds, cleanedUrl(urlText)};
        skipWhitespace();
        if (pos >= size || content[pos] != u'=')
            return MetaRefresh{refresh.delaySeconds, cleanedUrl(urlText)};
        ++pos;
        skipWhitespace();
        urlText = content.sliced(pos);
    }
    if (!urlText.isEmpty() && (urlText[0] == u'"' || urlText[0] == u'\'')) {
        const QChar quote = urlText[0];
        urlText = urlText.sliced(1);
        const qsizetype close = urlText.indexOf(quote);
        // Text after the closing quote is dropped; without one, the address runs to the end.
        if (close >= 0)
            urlText = urlText.first(close);
    }
    refresh.url = cleanedUrl(urlText);
    return refresh;
}
