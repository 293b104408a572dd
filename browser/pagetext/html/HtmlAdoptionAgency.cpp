// The adoption agency algorithm.
#include "HtmlTreeBuilder.h"

#include "WorkCounter.h"

#include <algorithm>

namespace {

// The adoption agency rewrites the stack above the formatting element; past this many
// entries above it, a misnested end tag is ignored instead (see adoptionAgency()).
constexpr std::size_t kAdoptionReach = 128;

} // namespace

// The adoption agency: mends misnested formatting end tags, step by step as the standard
// numbers them. Returns false where the end tag is to be handled as any other end tag.
bool HtmlTreeBuilder::adoptionAgency(std::string_view subject)
{
    // Step 2.
    HtmlElement *current = currentNode();
    if (current->space == ElementNamespace::Html && current->name == subject &&
        formattingIndexOf(current) < 0) {
        pop();
        return true;
    }
    // Steps 3 and 4.1-4.2.
    for (int outer = 0; outer < 8; ++outer) {
        // Step 4.3.
        std::int32_t formattingIndex = lastFormattingNamed(subject);
        if (formattingIndex < 0)
            return false;
        HtmlElement *formatting = m_formatting[std::size_t(formattingIndex)];
        const std::int32_t formattingPosition = formatting->openIndex;
        // Step 4.4.
        if (formattingPosition < 0) {
            eraseFormatting(std::size_t(formattingIndex));
            return true;
        }
        // Step 4.5.
        if (!indexInScope(formattingPosition, DefaultScope))
            return true;
        // Step 4.7 needs a walk up from the formatting element, and steps 4.13 and 4.19
        // rewrite the stack above it; past kAdoptionReach entries, an end tag that has a
        // furthest block to work on is ignored instead, which keeps each end tag's work
        // bounded (a page can repeat one such end tag over a deep stack). Without a furthest
        // block, step 4.8 only pops, which every element pays for once.
        const bool hasFurthestBlock = m_stack.back().special > formattingPosition;
        if (hasFurthestBlock && m_stack.size() - std::size_t(formattingPosition) > kAdoptionReach)
            return true;
        // Step 4.7.
        std::int32_t furthestPosition = -1;
        for (std::size_t i = std::size_t(formattingPosition) + 1; i < m_stack.size(); ++i) {
            WorkCounter::add();
            if (m_stack[i].special == std::int32_t(i)) {
                furthestPosition = std::int32_t(i);
                break;
            }
        }
        // Step 4.8.
        if (furthestPosition < 0) {
            popUntilIndex(formattingPosition);
            eraseFormatting(std::size_t(formattingIndex));
            return true;
        }
        ++m_deepenings; // the furthest block's content moves one level down
        // Steps 4.9-4.12.
        HtmlElement *commonAncestor = m_stack[std::size_t(formattingPosition) - 1].element;
        HtmlElement *furthestBlock = m_stack[std::size_t(furthestPosition)].element;
        std::int32_t bookmark = formattingIndex;

        // The stack between the formatting element and the furthest block is rewritten in
        // place (removed entries become null) and indexed again once at step 4.19.
        unindexFrom(std::size_t(formattingPosition));
        HtmlNode *lastNode = furthestBlock;
        std::int32_t position = furthestPosition;
        // Step 4.13.
        for (int inner = 1;; ++inner) {
            WorkCounter::add();
            // Steps 4.13.2-4.13.3.
            --position;
            if (position == formattingPosition)
                break;
            HtmlElement *node = m_stack[std::size_t(position)].element;
            std::int32_t nodeIndex = formattingIndexOf(node);
            // Step 4.13.4.
            if (inner > 3 && nodeIndex >= 0) {
                eraseFormatting(std::size_t(nodeIndex));
                if (nodeIndex < bookmark)
                    --bookmark;
                nodeIndex = -1;
            }
            // Step 4.13.5.
            if (nodeIndex < 0) {
                m_stack[std::size_t(position)].element = nullptr;
                continue;
            }
            // Step 4.13.6.
            HtmlElement *clone = cloneElement(node);
            replaceFormatting(std::size_t(nodeIndex), clone);
            m_stack[std::size_t(position)].element = clone;
            // Step 4.13.7.
            if (lastNode == furthestBlock)
                bookmark = nodeIndex + 1;
            // Steps 4.13.8-4.13.9.
            appendChild(clone, lastNode);
            lastNode = clone;
        }

        // Step 4.14.
        detach(lastNode);
        insertAt(appropriatePlace(commonAncestor), lastNode, false);

        // Steps 4.15-4.17.
        HtmlElement *replacement = cloneElement(formatting);
        // Read through the node type, as detach() writes it: once detach() is inlined (MinGW,
        // link-time optimisation), GCC 12 takes a read through the element type to be
        // independent of that write and hoists it out of the loop, which then never ends
        // (docs/gcc-hoisted-child-read.md).
        HtmlNode *block = furthestBlock;
        while (HtmlNode *child = block->firstChild) {
            WorkCounter::add();
            appendChild(replacement, child);
        }
        appendChild(furthestBlock, replacement);

        // Step 4.18.
        formattingIndex = formattingIndexOf(formatting);
        if (formattingIndex >= 0) {
            eraseFormatting(std::size_t(formattingIndex));
            if (formattingIndex < bookmark)
                --bookmark;
        }
        bookmark = std::min<std::int32_t>(bookmark, std::int32_t(m_formatting.size()));
        insertFormatting(std::size_t(bookmark), replacement);

        // Step 4.19.
        m_scratch.clear();
        for (std::size_t i = std::size_t(formattingPosition) + 1; i < m_stack.size(); ++i) {
            WorkCounter::add();
            if (!m_stack[i].element)
                continue;
            m_scratch.push_back(m_stack[i]);
            if (m_stack[i].element == furthestBlock)
                m_scratch.push_back(
                    OpenElement{replacement, replacement->name, -1, {}, -1, -1, -1, -1});
        }
        m_stack.resize(std::size_t(formattingPosition));
        m_stack.insert(m_stack.end(), m_scratch.begin(), m_scratch.end());
        indexFrom(std::size_t(formattingPosition));
    }
    return true;
}
