#pragma once

#include "ComputedStyle.h"

#include <QByteArrayView>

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
};
// For tables indexed by property; follows the last of them.
constexpr std::size_t kCssPropertyCount = std::size_t(CssProperty::Position) + 1;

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
    // a WhiteSpace or a TextTransform.
    std::uint8_t value = 0;
    bool important = false;
};

// Parses "display: none; color: red !important"; comments must be removed first.
std::vector<CssDeclaration> parseCssDeclarations(QByteArrayView block);
