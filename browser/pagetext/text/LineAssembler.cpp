// The line assembler, read beside CSS Text (https://drafts.csswg.org/css-text-3/) and the end of
// the innerText getter. The walk in InnerText.cpp hands it, in order, text, boxes, line ends
// and required line break counts.
//
// White-space processing, phase I: collapsing and transformation,
// https://drafts.csswg.org/css-text-3/#white-space-phase-1
//   a run of collapsible spaces, tabs and segment breaks   text(): one pending space
//     becomes one space
//   preserved segment breaks (pre, pre-wrap, pre-line),    text(): the keepBreaks branch
//     with the collapsible spaces before them removed
//   segment break transformation,                          flushSpace(): the pending space is
//     https://drafts.csswg.org/css-text-3/#line-break-transform
//                                                          dropped only next to a zero-width
//                                                          space; NOTE: the standard drops it
//                                                          between Chinese characters too,
//                                                          Chromium does not
// text-transform, https://drafts.csswg.org/css-text-3/#text-transform-property
//   uppercase, lowercase (by language), math-auto          appendTransformed(), mathItalic(),
//                                                          CaseMapping.h
//   capitalize: where words start                          WordStarts (WordStarts.h)
// White-space processing, phase II: trimming and positioning,
// https://drafts.csswg.org/css-text-3/#white-space-phase-2
//   a collapsible space at the start of a line goes        text(): none while Line::start
//   one at the end of a line goes: innerText's steps keep  lineBoundary(), literal(),
//     it unless the line is the last of its block or       requiredLineBreaks(): the pending
//     ends at a <br>, and we never wrap, so every line     space is dropped
//     ends so
//   a float or an absolutely placed box is out of the      beginOutOfFlow(), endOutOfFlow():
//     line: a space before it is output only if the line   keepSpaceForLater(), m_lateSpaces
//     goes on after it
// The innerText getter, HTML standard, dom.html#the-innertext-idl-attribute
//   4.-7. empty strings go, and the required line break    finish()
//     counts at the start and end; a run of counts
//     becomes as many line feeds as its largest
//
// Why a required line break count is a byte in the output (kBreakMarker + n) rather than an
// entry of a list of its own: we tried the list (offset and count beside the text, a space kept
// for later naming its place by the text's offset and the counts before it). On bench_pagetext's
// 1 MB result page it ran 3.8% fewer instructions, as finish() no longer reads every byte for
// markers, but the innerText phase took about 40% more CPU time (3.1 to 4.3 ms, best of three
// runs), and 20% more with the list reserved up front: the list's growth writes fresh memory
// (some 700 more page faults over a bench run), where a byte in the output costs what the text
// costs already. The bytes cannot be mistaken for text: 0xF8 to 0xFF never occur in UTF-8.

#include "LineAssembler.h"

#include "CaseMapping.h"
#include "TextDecoding.h"
#include "WorkCounter.h"

#include <QList>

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

// Where the code point that ends at `end` (exclusive) starts.
const unsigned char *lastCodePoint(const unsigned char *begin, const unsigned char *end)
{
    const unsigned char *p = end - 1;
    while (p > begin && (*p & 0xC0) == 0x80)
        --p;
    return p;
}

// Chromium keeps a line break of the source as a space even between Chinese characters; it
// drops one only next to a zero-width space.
constexpr char32_t kZeroWidthSpace = 0x200B;

// The mathematical italic form of a letter, or the letter when it has none.
char32_t mathItalic(char32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return 0x1D434 + (c - 'A');
    if (c == 'h')
        return 0x210E; // the italic h was in Unicode before the rest
    if (c >= 'a' && c <= 'z')
        return 0x1D44E + (c - 'a');
    if (c >= 0x391 && c <= 0x3A9)
        return 0x1D6E2 + (c - 0x391);
    if (c >= 0x3B1 && c <= 0x3C9)
        return 0x1D6FC + (c - 0x3B1);
    switch (c) {
    case 0x131:
        return 0x1D6A4;
    case 0x237:
        return 0x1D6A5;
    case 0x3F4:
        return 0x1D6F3;
    case 0x2207:
        return 0x1D6FB;
    case 0x2202:
        return 0x1D715;
    case 0x3F5:
        return 0x1D716;
    case 0x3D1:
        return 0x1D717;
    case 0x3F0:
        return 0x1D718;
    case 0x3D5:
        return 0x1D719;
    case 0x3F1:
        return 0x1D71A;
    case 0x3D6:
        return 0x1D71B;
    default:
        return c;
    }
}

bool isOneCodePoint(const unsigned char *begin, const unsigned char *end)
{
    return begin < end && lastCodePoint(begin, end) == begin;
}

} // namespace

LineAssembler::LineAssembler()
{
    // More than malloc hands out from its heap: the output then grows by remapping instead of
    // being copied into fresh memory at each step, and only the pages written are faulted in.
    m_out.reserve(256 * 1024);
}

void LineAssembler::appendTransformed(const char *utf8, qsizetype length, TextTransform transform,
                                      CaseLanguage language)
{
    if (transform == TextTransform::None) {
        m_out.append(utf8, length);
        return;
    }
    WorkCounter::add(std::uint64_t(length));
    QString text = decodeUtf8(QByteArrayView(utf8, length));
    if (transform == TextTransform::Uppercase) {
        text = toUpperCase(text, language);
    } else if (transform == TextTransform::Lowercase) {
        text = toLowerCase(text, language);
    } else if (transform == TextTransform::Capitalize) {
        m_words.capitalize(text);
    } else {
        const char32_t italic = mathItalic(text.toUcs4().value(0));
        // Not QString::fromUcs4(&italic, 1), which would drop a U+FEFF.
        text = QStringView(QChar::fromUcs4(italic)).toString();
    }
    const QByteArray bytes = text.toUtf8();
    m_out.append(bytes.constData(), bytes.size());
}

void LineAssembler::flushSpace(char32_t next)
{
    if (m_line.spaceBeforeBox >= 0) {
        m_lateSpaces.push_back(m_line.spaceBeforeBox);
        m_line.spaceBeforeBox = -1;
        m_line.pendingSpace.reset();
        return;
    }
    if (!m_line.pendingSpace)
        return;
    const PendingSpace space = *m_line.pendingSpace;
    m_line.pendingSpace.reset();
    if ((space.anyBreak && m_line.lastChar == kZeroWidthSpace) ||
        (space.segmentBreak && next == kZeroWidthSpace))
        return;
    if (space.visible)
        m_out.append(" ", 1);
}

void LineAssembler::text(const char *utf8, qsizetype length, WhiteSpace whiteSpace, bool visible,
                         TextTransform transform, CaseLanguage language)
{
    WorkCounter::add(std::uint64_t(length));
    const auto *begin = reinterpret_cast<const unsigned char *>(utf8);
    const auto *end = begin + length;
    const bool collapse = collapsesSpaces(whiteSpace);
    const bool keepBreaks = keepsLineBreaks(whiteSpace);
    if (transform == TextTransform::MathAuto && !isOneCodePoint(begin, end))
        transform = TextTransform::None;
    // Before a zero-width space, a line break of the source counts when the collapsed run
    // holding it starts in this text: "a " then an element holding a line break keeps its
    // space. After one, any line break in the run counts.
    bool spaceStartedHere = false;
    // For capitalize, white space is the character before what follows it, unless the text is
    // only white space at the start of a line, of which Chromium makes no box.
    bool spaceBeforeWord = false;
    bool anyRun = false;
    const unsigned char *p = begin;
    while (p < end) {
        const char c = char(*p);
        if (c == '\n' && keepBreaks) {
            // A preserved line break: spaces before it go, as at any line end.
            m_line.pendingSpace.reset();
            m_line.spaceBeforeBox = -1;
            if (visible)
                m_out.append("\n", 1);
            m_line.start = true;
            m_line.lastChar = 0;
            m_words.follow('\n');
            spaceBeforeWord = false;
            ++p;
            continue;
        }
        if (collapse && isCollapsible(c)) {
            if (!m_line.start && !m_line.pendingSpace && m_line.spaceBeforeBox < 0) {
                m_line.pendingSpace = PendingSpace{visible};
                spaceStartedHere = true;
            }
            if (c == '\n' && m_line.pendingSpace) {
                m_line.pendingSpace->anyBreak = true;
                m_line.pendingSpace->segmentBreak =
                    m_line.pendingSpace->segmentBreak || spaceStartedHere;
            }
            spaceBeforeWord = true;
            ++p;
            continue;
        }
        // A run of characters kept as they are.
        const unsigned char *runEnd = p + 1;
        while (runEnd < end && !(collapse ? isCollapsible(char(*runEnd)) : *runEnd == '\n'))
            ++runEnd;
        flushSpace(decodeAt(p, end));
        if (spaceBeforeWord)
            m_words.follow(' ');
        spaceBeforeWord = false;
        anyRun = true;
        if (visible)
            appendTransformed(reinterpret_cast<const char *>(p), runEnd - p, transform, language);
        const unsigned char *last = lastCodePoint(p, runEnd);
        m_line.lastChar = decodeAt(last, runEnd);
        if (!visible || transform != TextTransform::Capitalize)
            m_words.follow(m_line.lastChar);
        m_line.start = false;
        p = runEnd;
    }
    if (spaceBeforeWord && (anyRun || !m_line.start))
        m_words.follow(' ');
}

void LineAssembler::atomicInline()
{
    flushSpace(0xFFFC);
    m_line.start = false;
    m_line.lastChar = 0xFFFC;
}

void LineAssembler::keepSpaceForLater(Line &line) const
{
    if (line.pendingSpace && line.pendingSpace->visible && line.spaceBeforeBox < 0) {
        line.spaceBeforeBox = m_out.size();
        line.pendingSpace.reset();
    }
}

void LineAssembler::wordBreakOpportunity()
{
    // Laid out as a zero-width space, which takes a line break of the source after it away,
    // but not one before it.
    if (!m_line.start && !m_line.pendingSpace)
        m_line.lastChar = kZeroWidthSpace;
}

void LineAssembler::lineBoundary()
{
    m_line = Line();
}

void LineAssembler::beginOutOfFlow()
{
    Line outer = m_line;
    keepSpaceForLater(outer);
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

void LineAssembler::requiredLineBreaksInLine(int count)
{
    keepSpaceForLater(m_line);
    m_out += char(kBreakMarker + count);
}

QString LineAssembler::finish()
{
    WorkCounter::add(std::uint64_t(m_out.size()) + 2 * m_lateSpaces.size());
    std::sort(m_lateSpaces.begin(), m_lateSpaces.end());
    auto lateSpace = m_lateSpaces.cbegin();
    // Straight into UTF-16, run by run: at most one unit per byte of m_out, and the spaces and
    // line breaks added are few.
    QString out;
    out.reserve(utf16Room(m_out.size()) + qsizetype(m_lateSpaces.size()));
    qsizetype runStart = -1; // where the text not yet converted starts
    const auto endRun = [&](qsizetype end) {
        if (runStart < 0)
            return;
        const qsizetype at = out.size();
        out.resize(at + utf16Room(end - runStart));
        const QChar *written = decodeUtf8Into(
            out.data() + at, QByteArrayView(m_out.constData() + runStart, end - runStart));
        out.truncate(written - out.constData());
        runStart = -1;
    };
    // Runs of required line breaks become as many line breaks as the largest count asks
    // for; at the very start and end they go.
    int breaks = 0;
    const auto beforeCharacter = [&] {
        for (int i = 0; i < breaks && !out.isEmpty(); ++i)
            out += u'\n';
        breaks = 0;
    };
    for (qsizetype i = 0; i <= m_out.size(); ++i) {
        for (; lateSpace != m_lateSpaces.cend() && *lateSpace == i; ++lateSpace) {
            endRun(i);
            beforeCharacter();
            out += u' ';
        }
        if (i == m_out.size())
            break;
        const auto byte = static_cast<unsigned char>(m_out[i]);
        if (byte > kBreakMarker) {
            endRun(i);
            breaks = std::max(breaks, int(byte - kBreakMarker));
        } else if (runStart < 0) {
            beforeCharacter();
            runStart = i;
        }
    }
    endRun(m_out.size());
    return out;
}
