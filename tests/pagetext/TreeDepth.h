#pragma once

#include "HtmlNodes.h"

#include <algorithm>
#include <utility>
#include <vector>

// How many elements the pre-pass lets the parser's tree nest past its cap: the element past it,
// opened and closed at once, and before a cell the table body and row the parser opens itself.
constexpr int kCapSlack = 3;

// How many elements the longest path down from `root` holds, `root` included. Walked with a
// list of its own: the call stack would not hold the trees this is used on.
inline int elementDepth(const GumboNode *root)
{
    int deepest = 0;
    std::vector<std::pair<const GumboNode *, int>> pending{{root, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        const GumboVector *children = childrenOf(node);
        for (unsigned i = 0; children && i < children->length; ++i) {
            if (isElement(childAt(children, i)))
                pending.emplace_back(childAt(children, i), depth + 1);
        }
    }
    return deepest;
}
