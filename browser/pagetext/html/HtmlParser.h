#pragma once

#include "HtmlNodes.h"

#include <string_view>

class ParseArena;

// Parses decoded HTML (UTF-8, no byte order mark) as browsers do with scripting off, into
// nodes allocated in the arena. Never fails: any input gives a document, in time linear in
// the input. Past 512 open elements, further nodes go to the element at that depth, so no
// element is nested deeper than 513.
HtmlDocument *parseHtmlDocument(std::string_view utf8, ParseArena &arena);

// Parses the markup as the content of an element named `contextName` in `contextSpace`, and
// returns the node whose children are the result.
HtmlNode *parseHtmlFragment(std::string_view utf8, ParseArena &arena, ElementNamespace contextSpace,
                            std::string_view contextName);
