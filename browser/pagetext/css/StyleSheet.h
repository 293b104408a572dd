#pragma once

#include "CssDeclarations.h"
#include "CssSelector.h"
#include "MediaQuery.h"

#include <QByteArrayView>

#include <cstdint>
#include <vector>

// The rules of a page's own style sheets that can change its text, in document order.
struct StyleRules
{
    struct Rule
    {
        CssSelector selector;
        std::uint32_t block = 0; // index into blocks
        std::uint32_t order = 0; // position in the cascade
    };
    std::vector<std::vector<CssDeclaration>> blocks;
    std::vector<Rule> rules;
};

// Adds the rules of one style sheet. Rules inside @media apply where its queries hold for the
// screen mediaQueryListApplies describes; @supports and @layer blocks apply; @import-ed
// sheets are not fetched.
void appendStyleSheet(QByteArrayView css, StyleRules &rules);
