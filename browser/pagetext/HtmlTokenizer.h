#pragma once

#include "HtmlToken.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class ParseArena;

// Splits decoded HTML (UTF-8, no byte order mark) into tokens as browsers do with scripting
// off: newlines normalised, character references resolved, every state of the tokenizer.
// It never fails on any input, takes time linear in the input, and its output lives in the
// arena. The input and the arena must outlive every token.
class HtmlTokenizer
{
public:
    // The states the tree builder switches to (after <title>, <style>, <plaintext>, ...).
    enum class State { Data, RcData, RawText, ScriptData, PlainText, CdataSection };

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
    // (implementation state follows; not part of the interface)
    std::string_view m_input;
    ParseArena &m_arena;
};
