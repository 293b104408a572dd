#pragma once

#include "HtmlToken.h"
#include "TokenText.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class ParseArena;

// Splits decoded HTML (UTF-8, no byte order mark) into tokens as browsers do with scripting
// off: newlines normalised, character references resolved, every state of the tokenizer.
// It never fails on any input, takes time linear in the input (but for n log n in a tag's
// attributes past the eighth, where duplicates are found by sorting), counts that work in
// WorkCounter, and its output lives in the arena. The input and the arena must outlive every
// token.
class HtmlTokenizer
{
public:
    // The states the tree builder switches to (after <title>, <style>, <plaintext>, ...).
    enum class State
    {
        Data,
        RcData,
        RawText,
        ScriptData,
        PlainText,
        CdataSection
    };

    HtmlTokenizer(std::string_view utf8, ParseArena &arena);

    // The next token; EndOfFile again and again once the input is used up. Character runs
    // come as one token each, never one per character.
    HtmlToken next();

    void setState(State state);
    // Whether "<![CDATA[" opens a CDATA section: true while the adjusted current node is not
    // in the HTML namespace. Otherwise it opens a bogus comment.
    void setCdataAllowed(bool allowed);
    // The tokenizer remembers the name of the last start tag it emitted, which decides which
    // end tag closes RCDATA, RAWTEXT and script data; tests starting in those states set it.
    void setLastStartTag(std::string_view name);

private:
    // The tokenizer's states, named as the standard names them. These states have no value here,
    // as each is read ahead in one go by the state before it:
    // - character reference, named character reference, ambiguous ampersand, numeric character
    //   reference, hexadecimal and decimal character reference start, hexadecimal and decimal
    //   character reference, numeric character reference end: consumeCharacterReference(),
    //   called from the data, RCDATA and attribute value states;
    // - RCDATA, RAWTEXT, script data and script data escaped end tag open and end tag name:
    //   textEndTagOpenState(), called from the four less-than sign states before them;
    // - script data double escape start and script data double escape end:
    //   doubleEscapeStartOrEndState(), called from the script data escaped and double escaped
    //   less-than sign states.
    enum class Mode : unsigned char
    {
        Data,
        RcData,
        RawText,
        ScriptData,
        PlainText,
        TagOpen,
        EndTagOpen,
        TagName,
        RcDataLessThan,
        RawTextLessThan,
        ScriptDataLessThan,
        ScriptDataEscapeStart,
        ScriptDataEscapeStartDash,
        ScriptDataEscaped,
        ScriptDataEscapedDash,
        ScriptDataEscapedDashDash,
        ScriptDataEscapedLessThan,
        ScriptDataDoubleEscaped,
        ScriptDataDoubleEscapedDash,
        ScriptDataDoubleEscapedDashDash,
        ScriptDataDoubleEscapedLessThan,
        BeforeAttributeName,
        AttributeName,
        AfterAttributeName,
        BeforeAttributeValue,
        AttributeValueDoubleQuoted,
        AttributeValueSingleQuoted,
        AttributeValueUnquoted,
        AfterAttributeValueQuoted,
        SelfClosingStartTag,
        BogusComment,
        MarkupDeclarationOpen,
        CommentStart,
        CommentStartDash,
        Comment,
        CommentLessThan,
        CommentLessThanBang,
        CommentLessThanBangDash,
        CommentLessThanBangDashDash,
        CommentEndDash,
        CommentEnd,
        CommentEndBang,
        Doctype,
        BeforeDoctypeName,
        DoctypeName,
        AfterDoctypeName,
        AfterDoctypePublicKeyword,
        BeforeDoctypePublicId,
        DoctypePublicIdDoubleQuoted,
        DoctypePublicIdSingleQuoted,
        AfterDoctypePublicId,
        BetweenDoctypePublicAndSystemIds,
        AfterDoctypeSystemKeyword,
        BeforeDoctypeSystemId,
        DoctypeSystemIdDoubleQuoted,
        DoctypeSystemIdSingleQuoted,
        AfterDoctypeSystemId,
        BogusDoctype,
        CdataSection,
        CdataSectionBracket,
        CdataSectionEnd,
        Finished
    };

    // Which state of a family of parallel states a function serves, named after the states.
    enum class ScriptEscapeKind : unsigned char // script data escaped / double escaped ...
    {
        Escaped,
        DoubleEscaped
    };
    enum class EscapedDash : unsigned char // ... dash state / dash dash state
    {
        Dash,
        DashDash
    };
    enum class DoctypeIdKind : unsigned char // DOCTYPE public / system identifier
    {
        Public,
        System
    };
    enum class DoctypeIdStep : unsigned char // after the keyword / before the identifier
    {
        AfterKeyword,
        BeforeIdentifier
    };
    enum class Quote : char // (double-quoted) / (single-quoted), valued as the quote itself
    {
        Double = '"',
        Single = '\''
    };
    // Whether a character reference was consumed as part of an attribute value, which the
    // standard reads from the return state.
    enum class ReturnState : unsigned char
    {
        Text,
        AttributeValue
    };

    void run();
    int peek() const;
    void advance();
    void take(TokenText &out);
    void takeReplacingNull(TokenText &out);
    void takeLowercased(TokenText &out);
    void takeRun(TokenText &out, const bool *stops);
    bool startsWith(std::string_view word, bool ignoreCase) const;

    // One function per state of the standard, or per family of states that differ only in a
    // quote, a dash, an identifier or the text they return to; the enum arguments say which.
    void dataState();
    void textState(Mode textMode);
    void tagOpenState();
    void endTagOpenState();
    void tagNameState();
    void textLessThanSignState(Mode textMode);
    void textEndTagOpenState(Mode textMode);
    void scriptDataEscapeStartState(Mode onDash);
    void scriptDataEscapedState(ScriptEscapeKind kind);
    void scriptDataEscapedDashState(ScriptEscapeKind kind, EscapedDash dash);
    void scriptDataEscapedLessThanSignState();
    void scriptDataDoubleEscapedLessThanSignState();
    void doubleEscapeStartOrEndState(Mode onScript, Mode otherwise);
    void beforeAttributeNameState();
    void attributeNameState();
    void afterAttributeNameState();
    void beforeAttributeValueState();
    void attributeValueQuotedState(Quote quote);
    void attributeValueUnquotedState();
    void afterAttributeValueQuotedState();
    void selfClosingStartTagState();
    void bogusCommentState();
    void markupDeclarationOpenState();
    void commentStartState();
    void commentStartDashState();
    void commentState();
    void commentLessThanSignState();
    void commentLessThanSignBangState();
    void commentLessThanSignBangDashState();
    void commentLessThanSignBangDashDashState();
    void commentEndDashState();
    void commentEndState();
    void commentEndBangState();
    void doctypeState();
    void beforeDoctypeNameState();
    void doctypeNameState();
    void afterDoctypeNameState();
    void beforeDoctypeIdentifierState(DoctypeIdKind kind, DoctypeIdStep step);
    void doctypeIdentifierQuotedState(DoctypeIdKind kind, Quote quote);
    void afterDoctypePublicIdentifierState();
    void afterDoctypeSystemIdentifierState();
    void bogusDoctypeState();
    void cdataSectionState();
    void cdataSectionBracketState();
    void cdataSectionEndState();
    void consumeCharacterReference(TokenText &out, ReturnState returnState);

    void startTag(bool isEndTag);
    void startAttribute();
    void finishAttributeName();
    void dropLaterDuplicates();
    void commitAttribute();
    void startDoctype();
    void queueToken(const HtmlToken &token);
    void emitTag();
    void emitComment();
    void emitDoctype();
    void emitEndOfFile();

    const char *m_input;
    std::size_t m_size;
    std::size_t m_pos = 0;
    ParseArena &m_arena;
    Mode m_mode = Mode::Data;
    bool m_cdataAllowed = false;
    std::string m_lastStartTag;

    std::size_t m_markupStart = 0; // where the '<' of the markup being read is
    TokenText m_text;

    bool m_isEndTag = false;
    bool m_selfClosing = false;
    TokenText m_tagName;
    std::vector<HtmlAttribute> m_attributes;
    // Set once the tag has more attributes than are checked as they come.
    bool m_attributesUnchecked = false;
    std::vector<std::size_t> m_attributeOrder;
    std::vector<bool> m_attributeDuplicate;
    bool m_attributeOpen = false;
    bool m_attributeDropped = false;
    std::string_view m_attributeKeptName;
    TokenText m_attributeName;
    TokenText m_attributeValue;

    TokenText m_comment;

    bool m_doctypeHasName = false;
    bool m_forceQuirks = false;
    bool m_hasPublicId = false;
    bool m_hasSystemId = false;
    TokenText m_doctypeName;
    TokenText m_publicId;
    TokenText m_systemId;

    // At most: the text before a comment or doctype cut off by the end, that token, the end.
    HtmlToken m_queue[3];
    std::size_t m_queueHead = 0;
    std::size_t m_queueSize = 0;
};
