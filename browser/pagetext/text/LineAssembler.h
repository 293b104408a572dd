#pragma once

#include "CaseMapping.h"
#include "ComputedStyle.h"
#include "WordStarts.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Turns the pieces of a page's rendered content, in order, into its innerText: white space
// collapsed as CSS lays lines out (spaces at the start and end of a line go, runs of spaces
// become one, a line break next to a zero-width space disappears), and the
// required line breaks of blocks merged so that a run of them gives the largest count.
class LineAssembler
{
public:
    // Text of a text node. Invisible text takes part in white-space collapsing but is not
    // output. `language`: whose rules upper and lower case follow.
    void text(const char *utf8, qsizetype length, WhiteSpace whiteSpace, bool visible,
              TextTransform transform, CaseLanguage language);
    // An image, a form control or the outside of an inline-block: something on the line.
    void atomicInline();
    // A <wbr>: no text, but a line break of the source right after it goes.
    void wordBreakOpportunity();
    // The start or end of a block, cell or inline-block's content: a new line starts.
    void lineBoundary();
    // A float or an absolutely placed box sits outside the line around it: its content
    // makes lines of its own, and the line around it carries on afterwards as if it were
    // not there.
    void beginOutOfFlow();
    void endOutOfFlow();
    // A string the algorithm adds itself: "\n" for <br>, "\t" between cells, "\n" between
    // rows. It also ends the line.
    void literal(const char *text, bool visible);
    // A required line break count (1 around blocks, 2 around <p>); ends the line too.
    void requiredLineBreaks(int count);
    // The same in a line that goes on (around an inline <p>): white space before them stays
    // if the line does.
    void requiredLineBreaksInLine(int count);

    // text-transform: capitalize. Where a word starts depends on the character before, which
    // Chromium takes from the text before in tree order, wherever that is laid out (in an
    // inline-block, a float, a table, a control's value), and text() follows it. A box that
    // holds the next text, or one without text before it, is no character: as after a space,
    // the next text starts a word.
    void startWord() { m_words.follow(' '); }
    // Text laid out that text() is not given (a control's value), ending with `last`.
    void followText(char32_t last) { m_words.follow(last); }

    LineAssembler();

    QString finish();

private:
    // Collapsed white space, output only if the line goes on.
    struct PendingSpace
    {
        bool visible = false;
        // It holds a line break of the source: in the text where it starts, or anywhere.
        bool segmentBreak = false;
        bool anyBreak = false;
    };

    // Where the current line stands.
    struct Line
    {
        bool start = true;
        std::optional<PendingSpace> pendingSpace;
        // Where a collapsed space sits that came before an out-of-flow box or an inline
        // paragraph's breaks: it belongs to the text before them, and is output only if the
        // line goes on after them.
        qsizetype spaceBeforeBox = -1;
        char32_t lastChar = 0; // the last character on the line, for segment breaks
    };

    void appendTransformed(const char *utf8, qsizetype length, TextTransform transform,
                           CaseLanguage language);
    // The line's collapsed space goes where the output now ends, if the line goes on.
    void keepSpaceForLater(Line &line) const;
    void flushSpace(char32_t next);

    // The output so far, in order: UTF-8 text, with each required line break count written
    // as one byte that UTF-8 never uses. finish() merges the runs of counts.
    QByteArray m_out;
    std::vector<qsizetype> m_lateSpaces; // offsets in m_out where such spaces go
    Line m_line;
    std::vector<Line> m_outerLines; // lines interrupted by out-of-flow boxes
    WordStarts m_words;             // across lines and boxes, for capitalize
};
