#include "LineAssembler.h"

#include "WorkCounter.h"

#include <algorithm>

namespace {

// A required line break count n is stored as the byte kBreakMarker + n.
constexpr unsigned char kBreakMarker = 0xF8;

constexpr bool isCollapsible(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Decodes the code point starting at `p` (valid UTF-8 from the decoder and parser).
char32_t decodeAt(const unsigned char *p, const unsigned char *end)
{
    const unsigned char lead = *p;
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (end - p < length)
        return 0xFFFD;
    char32_t value = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
    for (int i = 1; i < length; ++i)
        value = (value << 6) | (p[i] & 0x3F);
    return value;
}

// The code point that ends at `end` (exclusive).
char32_t decodeBefore(const unsigned char *begin, const unsigned char *end)
{
    const unsigned char *p = end - 1;
    while (p > begin && (*p & 0xC0) == 0x80)
        --p;
    return decodeAt(p, end);
}

bool isHangul(char32_t c)
{
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
           (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7FF);
}

// East Asian Width F, W or H, by block: the characters between which a line break in the
// source is dropped rather than shown as a space.
bool isEastAsianWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEE) ||
           (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x20000 && c <= 0x3FFFD);
}

bool removesSegmentBreak(char32_t before, char32_t after)
{
    if (before == 0x200B || after == 0x200B)
        return true;
    return isEastAsianWide(before) && isEastAsianWide(after) && !isHangul(before) &&
           !isHangul(after);
}

} // namespace

void LineAssembler::appendTransformed(const char *utf8, qsizetype length, TextTransform transform)
{
    if (transform == TextTransform::None) {
        m_out.append(utf8, length);
        return;
    }
    WorkCounter::add(std::uint64_t(length));
    QString text = QString::fromUtf8(utf8, length);
    if (transform == TextTransform::Uppercase) {
        text = text.toUpper();
    } else if (transform == TextTransform::Lowercase) {
        text = text.toLower();
    } else {
        for (QChar &c : text) {
            if (m_line.wordStart && c.isLetterOrNumber())
                c = c.toUpper();
            m_line.wordStart = c.isSpace() || c.isPunct();
        }
    }
    const QByteArray bytes = text.toUtf8();
    m_out.append(bytes.constData(), bytes.size());
}

void LineAssembler::flushSpace(char32_t next)
{
    m_line.wordStart = m_line.wordStart || m_line.pendingSpace;
    if (m_line.spaceBeforeBox >= 0) {
        m_lateSpaces.push_back(m_line.spaceBeforeBox);
        m_line.spaceBeforeBox = -1;
        m_line.pendingSpace = false;
        return;
    }
    if (!m_line.pendingSpace)
        return;
    m_line.pendingSpace = false;
    if (m_line.pendingSegmentBreak && removesSegmentBreak(m_line.lastChar, next))
        return;
    if (m_line.pendingSpaceVisible)
        m_out.append(" ", 1);
}

void LineAssembler::text(const char *utf8, qsizetype length, WhiteSpace whiteSpace, bool visible,
                         TextTransform transform)
{
    WorkCounter::add(std::uint64_t(length));
    const auto *begin = reinterpret_cast<const unsigned char *>(utf8);
    const auto *end = begin + length;
    const bool collapse = collapsesSpaces(whiteSpace);
    const bool keepBreaks = !collapse || whiteSpace == WhiteSpace::PreLine;
    // A line break of the source disappears between two wide characters only when both are
    // in this text: a break at the edge of an element stays a space.
    bool spaceStartedHere = false;
    const unsigned char *p = begin;
    while (p < end) {
        const char c = char(*p);
        if (c == '\n' && keepBreaks) {
            // A preserved line break: spaces before it go, as at any line end.
            m_line.pendingSpace = false;
            m_line.spaceBeforeBox = -1;
            if (visible)
                m_out.append("\n", 1);
            m_line.start = true;
            m_line.lastChar = 0;
            m_line.wordStart = true;
            ++p;
            continue;
        }
        if (collapse && isCollapsible(c)) {
            if (!m_line.start && !m_line.pendingSpace && m_line.spaceBeforeBox < 0) {
                m_line.pendingSpace = true;
                m_line.pendingSpaceVisible = visible;
                m_line.pendingSegmentBreak = false;
                spaceStartedHere = true;
            }
            if (c == '\n' && spaceStartedHere)
                m_line.pendingSegmentBreak = true;
            ++p;
            continue;
        }
        // A run of characters kept as they are.
        const unsigned char *runEnd = p + 1;
        while (runEnd < end && !(collapse ? isCollapsible(char(*runEnd)) : *runEnd == '\n'))
            ++runEnd;
        flushSpace(decodeAt(p, end));
        if (visible)
            appendTransformed(reinterpret_cast<const char *>(p), runEnd - p, transform);
        m_line.start = false;
        m_line.lastChar = decodeBefore(p, runEnd);
        m_line.wordStart = false;
        p = runEnd;
    }
    if (m_line.pendingSpace)
        m_line.pendingSegmentBreak = false;
}

void LineAssembler::atomicInline()
{
    flushSpace(0xFFFC);
    m_line.start = false;
    m_line.lastChar = 0xFFFC;
    m_line.wordStart = true;
}

void LineAssembler::lineBoundary()
{
    m_line = Line();
}

void LineAssembler::beginOutOfFlow()
{
    Line outer = m_line;
    if (outer.pendingSpace && outer.pendingSpaceVisible) {
        outer.spaceBeforeBox = m_out.size();
        outer.pendingSpace = false;
    }
    m_outerLines.push_back(outer);
    m_line = Line();
}

void LineAssembler::endOutOfFlow()
{
    if (m_outerLines.empty()) {
        m_line = Line();
        return;
    }
    m_line = m_outerLines.back();
    m_outerLines.pop_back();
}

void LineAssembler::literal(const char *text, bool visible)
{
    lineBoundary();
    if (visible)
        m_out.append(text, qsizetype(qstrlen(text)));
}

void LineAssembler::requiredLineBreaks(int count)
{
    lineBoundary();
    if (count > 0)
        m_out += char(kBreakMarker + count);
}

QString LineAssembler::finish()
{
    WorkCounter::add(std::uint64_t(m_out.size()) + 2 * m_lateSpaces.size());
    std::sort(m_lateSpaces.begin(), m_lateSpaces.end());
    auto lateSpace = m_lateSpaces.cbegin();
    QByteArray out;
    out.reserve(m_out.size() + qsizetype(m_lateSpaces.size()));
    // Runs of required line breaks become as many line breaks as the largest count asks
    // for; at the very start and end they go.
    int breaks = 0;
    const auto put = [&](char c) {
        if (breaks > 0 && !out.isEmpty())
            out.append(breaks, '\n');
        breaks = 0;
        out += c;
    };
    for (qsizetype i = 0; i <= m_out.size(); ++i) {
        for (; lateSpace != m_lateSpaces.cend() && *lateSpace == i; ++lateSpace)
            put(' ');
        if (i == m_out.size())
            break;
        const auto byte = static_cast<unsigned char>(m_out[i]);
        if (byte > kBreakMarker)
            breaks = std::max(breaks, int(byte - kBreakMarker));
        else
            put(char(byte));
    }
    return QString::fromUtf8(out);
}
