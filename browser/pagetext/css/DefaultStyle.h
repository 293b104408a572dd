#pragma once

#include "ComputedStyle.h"

#include "HtmlNodes.h"

#include <optional>

// The browser's own style sheet, as far as it decides text: the display of each element
// (block for div and p, none for head, script, style, template and [hidden], table parts for
// tables...), the white space of pre, textarea and the like, and the text-transform of
// form controls and of MathML's identifiers.
Display defaultDisplay(const HtmlNode *element);
// The same without the hidden attribute, which Chromium reads as the page's own style: what
// display: revert gives.
Display userAgentDisplay(const HtmlNode *element);
// `quirksMode`: the document is in quirks mode, where the browser adds a sheet of its own.
std::optional<WhiteSpace> defaultWhiteSpace(const HtmlNode *element, bool quirksMode);
std::optional<TextTransform> defaultTextTransform(const HtmlNode *element);

// Elements placed absolutely unless the page says otherwise (<dialog>).
bool positionedByDefault(const HtmlNode *element);

// Elements whose display: none the page cannot override (<input type=hidden>).
bool alwaysHidden(const HtmlNode *element);
