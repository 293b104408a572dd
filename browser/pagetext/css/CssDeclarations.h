#pragma once

#include "ComputedStyle.h"
#include "CssTokenizer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The declarations of a rule or a style attribute that matter for a page's text; every
// other property is dropped when parsed.
enum class CssProperty : std::uint8_t
{
    Display,
    Visibility,
    WhiteSpace,
    TextTransform,
    Float,
    Position,
    Content, // of ::before and ::after
};
// For tables indexed by property; follows the last of them.
constexpr std::size_t kCssPropertyCount = std::size_t(CssProperty::Content) + 1;

// What `content` gives a ::before or ::after box.
enum class CssContent : std::uint8_t
{
    None,  // none, normal: no box
    Empty, // "": a box without text
    Text,  // a string, a counter, an image...: a box with something in it
};

// "inherit" and the like, for any property.
enum class CssKeyword : std::uint8_t
{
    Value,
    Inherit,
    Initial,
    Unset,
    Revert
};

struct CssDeclaration
{
    CssProperty property;
    CssKeyword keyword = CssKeyword::Value;
    // The value when keyword is Value: a Display, a bool (visible, floating, out of flow),
    // a WhiteSpace, a TextTransform or a CssContent.
    std::uint8_t value = 0;
    bool important = false;
};

// Parses the tokens of "display: none; color: red !important", a rule's block or a style
// attribute.
std::vector<CssDeclaration> parseCssDeclarations(CssTokenRange block);
