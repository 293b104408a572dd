#pragma once

#include "MarkupScanner.h"

#include <QByteArrayView>

#include <gumbo.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>

// What the HTML parser's rules say about tags, for a pass that follows its tree building.

inline bool tagIn(GumboTag tag, std::initializer_list<GumboTag> tags)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// The value of an attribute in the raw text of a tag's attributes (as written, entities
// and all).
std::optional<QByteArrayView> attributeIn(QByteArrayView attributes, const char *name);

bool isHeading(GumboTag tag);
// <b>, <i>, <font>... (not <a> and <nobr>, which have rules of their own).
bool isFormattingTag(GumboTag tag);
// Start tags that leave SVG or MathML for HTML.
bool breaksOutOfForeignContent(const MarkupScanner::Token &token);
// <mi>, <mo>, <mn>, <ms> and <mtext> in MathML: their text is HTML text.
bool isMathTextIntegrationPoint(GumboTag tag, GumboNamespaceEnum ns);
// <foreignObject>, <desc> and <title> in SVG: their content is HTML.
bool isSvgIntegrationPoint(GumboTag tag, GumboNamespaceEnum ns);

// What the parser's rules say of an element's kind, as bits.
enum TagCategory : std::uint16_t
{
    kScopeBoundary = 1 << 0,  // ends "in scope"
    kButtonBoundary = 1 << 1, // also ends "in button scope"
    kListBoundary = 1 << 2,   // also ends "in list item scope"
    kTableBoundary = 1 << 3,  // ends "in table scope"
    kSpecial = 1 << 4,
    kImpliedEnd = 1 << 5, // closed by "generate implied end tags"
    kOption = 1 << 6,     // <option> or <optgroup>
};

// The categories of an element of this tag and namespace.
std::uint16_t tagCategories(GumboTag tag, GumboNamespaceEnum ns);
