// Any bytes as decoded markup: the parser must finish in work (WorkCounter steps) within
// WorkBound's steps per input byte, and build a sound tree, whose links agree with each
// other and where no element is nested deeper than 513. The checks walk the tree without
// recursion.
#include "HtmlParser.h"
#include "ParseArena.h"
#include "WorkBound.h"
#include "WorkCounter.h"

#include <cstdint>
#include <cstdio>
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
    const WorkCounter::Measure work;
    const HtmlNode *document = parseHtmlDocument(markup, arena);
    if (!WorkBound::holds(work.steps(), size)) {
        std::fprintf(stderr, "%llu steps for %zu bytes\n",
                     static_cast<unsigned long long>(work.steps()), size);
        std::abort();
    }
    checkTree(document);
    return 0;
}
