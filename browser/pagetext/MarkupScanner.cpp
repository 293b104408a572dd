/*
 * Cuts the page in m_html into text, tag and skipped-markup tokens, given as ranges of offsets.
 * next() starts at m_pos, picks a reader by the characters there, and that reader moves m_pos past
 * what it returns. Content that isn't markup depends on the caller, who must call readContentAs()
 * between a start tag and the following next(). Text up to the matching end tag then comes as one
 * token, and the scanner returns to markup when it reads that end tag.
 */
#include "MarkupScanner.h"

#include "AsciiText.h"
#include "HtmlNodes.h"

namespace {

MarkupScanner::Token token(MarkupScanner::TokenType type, qsizetype begin, qsizetype end)
{
    MarkupScanner::Token token;
    token.type = type;
    token.begin = begin;
    token.end = end;
    return token;
}

} // namespace

// The mode lasts until next() reaches an end tag called `name`, compared ignoring ASCII case, or
// to the end of the page for plain text.
void MarkupScanner::readContentAs(Content content, QByteArrayView name)
{
    m_content = content;
    m_endTagName = name;
}

MarkupScanner::Token MarkupScanner::next()
{
    const qsizetype size = m_html.size();
    if (m_pos >= size)
        return token(TokenType::End, size, size);

    switch (m_content) {
    case Content::Markup:
        break;
    case Content::PlainText:
        return textUntil(size);
    case Content::EscapableText:
    case Content::RawText:
    case Content::Script: {
        // With "a</title>" left to read, the search stops 1 past m_pos, so the first call returns
        // "a". The second finds the end tag at m_pos itself, leaves this mode and returns the tag.
        // An empty element thus gives no text token.
        const qsizetype close =
            m_content == Content::Script ? findScriptEnd(m_pos) : findAppropriateEndTag(m_pos);
        if (close > m_pos)
            return textUntil(close);
        m_content = Content::Markup;
        if (close >= size)
            return token(TokenType::End, size, size);
        return tag(close, true);
    }
    }

    const qsizetype begin = m_pos;
    if (m_html[begin] != '<') {
        const qsizetype open = m_html.sliced(begin).indexOf('<');
        return textUntil(open < 0 ? size : begin + open);
    }
    // '\0' stands for the end of the input: it matches none of the cases below, so a lone '<' at
    // the end comes out as text.
    const char next = begin + 1 < size ? m_html[begin + 1] : '\0';
    if (isAsciiAlpha(next))
        return tag(begin, false);
    if (next == '/') {
        const char afterSlash = begin + 2 < size ? m_html[begin + 2] : '\0';
        if (isAsciiAlpha(afterSlash))
            return tag(begin, true);
        if (begin + 2 >= size)
            return textUntil(size); // "</" at the very end is text
        if (afterSlash == '>')
            return other(begin + 3); // "</>" is dropped
        const qsizetype close = m_html.sliced(begin).indexOf('>');
        return other(close < 0 ? size : begin + close + 1);
    }
    if (next == '!') {
        if (m_html.sliced(begin + 2).startsWith("--"))
            return other(endOfComment(begin + 4));
        if (m_foreign && m_html.sliced(begin + 2).startsWith("[CDATA[")) {
            const qsizetype close = m_html.sliced(begin + 9).indexOf("]]>");
            // The range keeps the markers: for "<![CDATA[x]]>" close is 1 and the token ends at
            // begin + 9 + 1 + 3. Unlike textUntil(), other() doesn't work out whitespaceOnly.
            Token data = other(close < 0 ? size : begin + 9 + close + 3);
            data.type = TokenType::CharacterData;
            return data;
        }
        // A doctype or a bogus comment: both end at the first '>'.
        const qsizetype close = m_html.sliced(begin).indexOf('>');
        return other(close < 0 ? size : begin + close + 1);
    }
    if (next == '?') {
        const qsizetype close = m_html.sliced(begin).indexOf('>');
        return other(close < 0 ? size : begin + close + 1);
    }
    // A '<' that starts nothing is text.
    const qsizetype open = m_html.sliced(begin + 1).indexOf('<');
    // The search starts after this '<', or the token would be empty and m_pos would never move. "1
    // < 2" comes as "1 " and "< 2", so text tokens can follow each other.
    return textUntil(open < 0 ? size : begin + 1 + open);
}

MarkupScanner::Token MarkupScanner::textUntil(qsizetype end)
{
    Token text = token(TokenType::Text, m_pos, end);
    text.whitespaceOnly = true;
    for (qsizetype i = m_pos; i < end; ++i) {
        if (!isAsciiWhitespace(m_html[i])) {
            text.whitespaceOnly = false;
            break;
        }
    }
    m_pos = end;
    return text;
}

MarkupScanner::Token MarkupScanner::other(qsizetype end)
{
    const Token skipped = token(TokenType::Other, m_pos, end);
    m_pos = end;
    return skipped;
}

// `from` is just after "<!--". Comments end at "-->" or "--!>", or right away for "<!-->"
// and "<!--->".
qsizetype MarkupScanner::endOfComment(qsizetype from) const
{
    const qsizetype size = m_html.size();
    const QByteArrayView rest = m_html.sliced(std::min(from, size));
    if (rest.startsWith(">"))
        return from + 1;
    if (rest.startsWith("->"))
        return from + 2;
    const qsizetype plain = rest.indexOf("-->");
    const qsizetype bang = rest.indexOf("--!>");
    if (plain < 0 && bang < 0)
        return size;
    // The earlier ending wins: in " a --!> b -->" bang is 3 and plain is 10, so the comment ends
    // at from + 7.
    if (bang < 0 || (plain >= 0 && plain < bang))
        return from + plain + 3;
    return from + bang + 4;
}

// Reads from '<' to the closing '>' and gives the attributes as one raw slice; the loop walks them
// only to find which '>' ends the tag.
MarkupScanner::Token MarkupScanner::tag(qsizetype begin, bool endTag)
{
    const qsizetype size = m_html.size();
    qsizetype pos = begin + (endTag ? 2 : 1);
    const qsizetype nameStart = pos;
    while (pos < size && !isAsciiWhitespace(m_html[pos]) && m_html[pos] != '/' &&
           m_html[pos] != '>')
        ++pos;
    Token result = token(endTag ? TokenType::EndTag : TokenType::StartTag, begin, size);
    result.name = m_html.sliced(nameStart, pos - nameStart);
    result.tag = gumbo_tagn_enum(result.name.data(), unsigned(result.name.size()));
    const qsizetype attributesStart = pos;

    // Attributes, as the tokenizer reads them: quoted values may hold '>' and '/'.
    for (;;) {
        while (pos < size && isAsciiWhitespace(m_html[pos]))
            ++pos;
        if (pos >= size) {
            m_pos = size; // a tag cut off by the end of the page is dropped
            return token(TokenType::End, begin, size);
        }
        const char c = m_html[pos];
        if (c == '>') {
            result.attributes = m_html.sliced(attributesStart, pos - attributesStart);
            result.end = m_pos = pos + 1;
            return result;
        }
        if (c == '/') {
            ++pos;
            if (pos < size && m_html[pos] == '>') {
                result.selfClosing = true;
                result.attributes = m_html.sliced(attributesStart, pos - 1 - attributesStart);
                result.end = m_pos = pos + 1;
                return result;
            }
            // A '/' not directly before '>' only separates attributes, so "<a / >" isn't
            // self-closing.
            continue;
        }
        // A name: its first character may be '='.
        ++pos;
        while (pos < size && !isAsciiWhitespace(m_html[pos]) && m_html[pos] != '/' &&
               m_html[pos] != '>' && m_html[pos] != '=')
            ++pos;
        while (pos < size && isAsciiWhitespace(m_html[pos]))
            ++pos;
        if (pos >= size || m_html[pos] != '=')
            continue;
        ++pos;
        while (pos < size && isAsciiWhitespace(m_html[pos]))
            ++pos;
        if (pos >= size)
            continue;
        const char quote = m_html[pos];
        if (quote == '"' || quote == '\'') {
            const qsizetype close = m_html.sliced(pos + 1).indexOf(quote);
            // An unclosed quote runs to the end of the page, and the next round then drops the
            // tag.
            pos = close < 0 ? size : pos + 1 + close + 1;
        } else {
            // An unquoted value may hold '/': in "<a href=x/>" the value is "x/" and the tag isn't
            // self-closing. In "<a b=>" the value is empty and '>' is left for the next round.
            while (pos < size && !isAsciiWhitespace(m_html[pos]) && m_html[pos] != '>')
                ++pos;
        }
    }
}

bool MarkupScanner::isAppropriateEndTag(qsizetype at) const
{
    const qsizetype size = m_html.size();
    // The length test must come first: it keeps the reads of the two bytes and the slice below in
    // range.
    if (at + 2 + m_endTagName.size() > size || m_html[at] != '<' || m_html[at + 1] != '/')
        return false;
    if (!equalsIgnoringAsciiCase(m_html.sliced(at + 2, m_endTagName.size()), m_endTagName))
        return false;
    // With "title" as the name, "</titles>" fails here on the 's'.
    const qsizetype after = at + 2 + m_endTagName.size();
    // The end tag must be complete for the tokenizer to take it as one.
    return after < size &&
           (isAsciiWhitespace(m_html[after]) || m_html[after] == '/' || m_html[after] == '>');
}

qsizetype MarkupScanner::findAppropriateEndTag(qsizetype from) const
{
    const qsizetype size = m_html.size();
    for (qsizetype at = from; at < size; ++at) {
        const qsizetype open = m_html.sliced(at).indexOf("</");
        if (open < 0)
            return size;
        at += open;
        if (isAppropriateEndTag(at))
            return at;
    }
    return size;
}

// Script text ends at "</script", except inside "<!--" where "<script" opens a part that a
// "</script" only closes again.
qsizetype MarkupScanner::findScriptEnd(qsizetype from) const
{
    // Escaped is inside "<!--", DoubleEscaped after a "<script" in there. In
    // "<!--<script></script>--></script>" the first "</script" leads back to Escaped, "-->" to
    // Data, and the last one ends the text.
    enum class State
    {
        Data,
        Escaped,
        DoubleEscaped
    };
    State state = State::Data;
    int dashes = 0; // consecutive '-' just read, in the escaped states
    const qsizetype size = m_html.size();
    const auto wordAt = [&](qsizetype at) {
        // "script" followed by white space, '/' or '>'.
        return startsWithNoCase(m_html, at, "script") && at + 6 < size &&
               (isAsciiWhitespace(m_html[at + 6]) || m_html[at + 6] == '/' ||
                m_html[at + 6] == '>');
    };
    for (qsizetype at = from; at < size; ++at) {
        const char c = m_html[at];
        switch (state) {
        case State::Data:
            if (c != '<')
                break;
            if (isAppropriateEndTag(at))
                return at;
            if (m_html.sliced(at).startsWith("<!--")) {
                state = State::Escaped;
                // The dashes of "<!--" count towards "-->", so "<!-->" is back in Data at once.
                dashes = 2;
                at += 3;
            }
            break;
        case State::Escaped:
            if (c == '-') {
                ++dashes;
                break;
            }
            if (c == '>' && dashes >= 2) {
                state = State::Data;
            } else if (c == '<') {
                if (isAppropriateEndTag(at))
                    return at;
                if (wordAt(at + 1)) {
                    state = State::DoubleEscaped;
                    // Stops on the 't', so the loop goes on with the character after the word.
                    at += 6;
                }
            }
            // Any other character breaks the run: "-- >" doesn't leave the escaped part, while
            // "--->" does.
            dashes = 0;
            break;
        case State::DoubleEscaped:
            if (c == '-') {
                ++dashes;
                break;
            }
            if (c == '>' && dashes >= 2) {
                state = State::Data;
            } else if (c == '<' && at + 1 < size && m_html[at + 1] == '/' && wordAt(at + 2)) {
                state = State::Escaped;
                at += 7;
            }
            dashes = 0;
            break;
        }
    }
    // Without an end tag that counts, the rest of the page is script text, as after a
    // "<!--<script>" closed by a single "</script>".
    return size;
}
