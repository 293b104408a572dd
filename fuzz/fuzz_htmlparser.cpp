// Any bytes as decoded markup: the parser must finish (within the fuzzer's time limit) and
// build a sound tree, whose links agree with each other and where no element is nested
// deeper than 513. The checks walk the tree without recursion.
#include "HtmlParser.h"
#include "ParseArena.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkTree(const HtmlNode *root)
{
    std::vector<std::pair<const HtmlNode *, int>> pending{{root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        check(depth <= 513);
        const HtmlNode *previous = nullptr;
        for (const HtmlNode *child = node->firstChild; child; child = child->nextSibling) {
            check(child->parent == node);
            check(child->previousSibling == previous);
            previous = child;
            pending.emplace_back(child, depth + (isElement(child) ? 1 : 0));
            if (isElement(child) && asElement(child)->templateContents)
                pending.emplace_back(asElement(child)->templateContents, 0);
        }
        check(node->lastChild == previous);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view markup(reinterpret_cast<const char *>(data), size);
    ParseArena arena;
    checkTree(parseHtmlDocument(markup, arena));
    return 0;
}
