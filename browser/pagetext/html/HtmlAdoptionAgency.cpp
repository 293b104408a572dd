// The adoption agency algorithm.
// HTML standard, parsing.html#adoption-agency-algorithm
#include "HtmlTreeBuilder.h"

#include "WorkCounter.h"

#include <algorithm>

namespace {

// NOTE: the adoption agency rewrites the stack above the formatting element; past this many
// entries above it, a misnested end tag is ignored instead (see adoptionAgency()).
constexpr std::size_t kAdoptionReach = 128;

} // namespace

// The adoption agency: mends misnested formatting end tags, step by step as the standard
// numbers them. Returns false where the end tag is to be handled as any other end tag.
bool HtmlTreeBuilder::adoptionAgency(std::string_view subject)
{
    // 1. Let subject be token's tag name.
    // 2. If the current node is an HTML element whose tag name is subject, and the current node
    //    is not in the list of active formatting elements, then pop the current node off the
    //    stack of open elements and return.
    HtmlElement *current = currentNode();
    if (current->space == ElementNamespace::Html && current->name == subject &&
        formattingIndexOf(current) < 0) {
        pop();
        return true;
    }
    // 3.-4.2. Let outerLoopCounter be 0; while it is less than 8, increment it (the standard
    //         bounds the loop at 8 too).
    for (int outer = 0; outer < 8; ++outer) {
        // 4.3. Let formattingElement be the last element in the list of active formatting
        //      elements that is between the end of the list and the last marker in the list, if
        //      any, or the start of the list otherwise, and has the tag name subject. If there is
        //      no such element, then return and instead act as described in the "any other end
        //      tag" entry above.
        std::int32_t formattingIndex = lastFormattingNamed(subject);
        if (formattingIndex < 0)
            return false;
        HtmlElement *formatting = m_formatting[std::size_t(formattingIndex)];
        const std::int32_t formattingPosition = formatting->openIndex;
        // 4.4. If formattingElement is not in the stack of open elements, then this is a parse
        //      error; remove the element from the list, and return. (openIndex is where it is on
        //      the stack, checked against a fresh walk in StackIndexCheck.cpp.)
        if (formattingPosition < 0) {
            eraseFormatting(std::size_t(formattingIndex));
            return true;
        }
        // 4.5. If formattingElement is in the stack of open elements, but the element is not in
        //      scope, then this is a parse error; return.
        // 4.6. If formattingElement is not the current node, this is a parse error (nothing to
        //      do).
        if (!indexInScope(formattingPosition, DefaultScope))
            return true;
        // NOTE: step 4.7 needs a walk up from the formatting element, and steps 4.13 and 4.19
        // rewrite the stack above it; past kAdoptionReach entries, an end tag that has a
        // furthest block to work on is ignored instead, which keeps each end tag's work
        // bounded (a page can repeat one such end tag over a deep stack). Without a furthest
        // block, step 4.8 only pops, which every element pays for once.
        const bool hasFurthestBlock = m_stack.back().special > formattingPosition;
        if (hasFurthestBlock && m_stack.size() - std::size_t(formattingPosition) > kAdoptionReach)
            return true;
        // 4.7. Let furthestBlock be the topmost node in the stack of open elements that is lower
        //      in the stack than formattingElement, and is an element in the special category.
        //      There might not be one. (Whether there is one is the top entry's special index.)
        std::int32_t furthestPosition = -1;
        for (std::size_t i = std::size_t(formattingPosition) + 1; i < m_stack.size(); ++i) {
            WorkCounter::add();
            if (m_stack[i].special == std::int32_t(i)) {
                furthestPosition = std::int32_t(i);
                break;
            }
        }
        // 4.8. If there is no furthestBlock, then the UA must first pop all the nodes from the
        //      bottom of the stack of open elements, from the current node up to and including
        //      formattingElement, then remove formattingElement from the list of active
        //      formatting elements, and finally return.
        if (furthestPosition < 0) {
            popUntilIndex(formattingPosition);
            eraseFormatting(std::size_t(formattingIndex));
            return true;
        }
        ++m_deepenings; // the furthest block's content moves one level down
        // 4.9. Let commonAncestor be the element immediately above formattingElement in the
        //      stack of open elements.
        // 4.10. Let a bookmark note the position of formattingElement in the list of active
        //       formatting elements relative to the elements on either side of it in the list.
        // 4.11.-4.12. Let node and lastNode be furthestBlock.
        HtmlElement *commonAncestor = m_stack[std::size_t(formattingPosition) - 1].element;
        HtmlElement *furthestBlock = m_stack[std::size_t(furthestPosition)].element;
        std::int32_t bookmark = formattingIndex;

        // The stack between the formatting element and the furthest block is rewritten in
        // place (removed entries become null) and indexed again once at step 4.19.
        unindexFrom(std::size_t(formattingPosition));
        HtmlNode *lastNode = furthestBlock;
        std::int32_t position = furthestPosition;
        // 4.13. Inner loop: let innerLoopCounter be 0, and while true:
        for (int inner = 1;; ++inner) {
            WorkCounter::add();
            // 4.13.2. Let node be the element immediately above node in the stack of open
            //         elements, or if node is no longer in the stack of open elements (e.g.
            //         because it got removed by this algorithm), the element that was
            //         immediately above node in the stack of open elements before node was
            //         removed.
            // 4.13.3. If node is formattingElement, then break.
            --position;
            if (position == formattingPosition)
                break;
            HtmlElement *node = m_stack[std::size_t(position)].element;
            std::int32_t nodeIndex = formattingIndexOf(node);
            // 4.13.4. If innerLoopCounter is greater than 3 and node is in the list of active
            //         formatting elements, then remove node from the list of active formatting
            //         elements.
            if (inner > 3 && nodeIndex >= 0) {
                eraseFormatting(std::size_t(nodeIndex));
                if (nodeIndex < bookmark)
                    --bookmark;
                nodeIndex = -1;
            }
            // 4.13.5. If node is not in the list of active formatting elements, then remove
            //         node from the stack of open elements and continue.
            if (nodeIndex < 0) {
                m_stack[std::size_t(position)].element = nullptr;
                continue;
            }
            // 4.13.6. Create an element for the token for which the element node was created,
            //         replace the entry for node in the list of active formatting elements with
            //         an entry for the new element, replace the entry for node in the stack of
            //         open elements with an entry for the new element, and let node be the new
            //         element.
            HtmlElement *clone = cloneElement(node);
            replaceFormatting(std::size_t(nodeIndex), clone);
            m_stack[std::size_t(position)].element = clone;
            // 4.13.7. If lastNode is furthestBlock, then move the aforementioned bookmark to be
            //         immediately after the new node in the list of active formatting elements.
            if (lastNode == furthestBlock)
                bookmark = nodeIndex + 1;
            // 4.13.8. Append lastNode to node.
            // 4.13.9. Set lastNode to node.
            appendChild(clone, lastNode);
            lastNode = clone;
        }

        // 4.14. Insert whatever lastNode ended up being in the appropriate place for inserting a
        //       node, but using commonAncestor as the override target.
        detach(lastNode);
        insertAt(appropriatePlace(commonAncestor), lastNode, false);

        // 4.15. Create an element for the token for which formattingElement was created, with
        //       furthestBlock as the intended parent.
        // 4.16. Take all of the child nodes of furthestBlock and append them to the element
        //       created in the last step.
        // 4.17. Append that new element to furthestBlock.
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

        // 4.18. Remove formattingElement from the list of active formatting elements, and insert
        //       the new element into the list of active formatting elements at the position of
        //       the aforementioned bookmark.
        formattingIndex = formattingIndexOf(formatting);
        if (formattingIndex >= 0) {
            eraseFormatting(std::size_t(formattingIndex));
            if (formattingIndex < bookmark)
                --bookmark;
        }
        bookmark = std::min<std::int32_t>(bookmark, std::int32_t(m_formatting.size()));
        insertFormatting(std::size_t(bookmark), replacement);

        // 4.19. Remove formattingElement from the stack of open elements, and insert the new
        //       element into the stack of open elements immediately below the position of
        //       furthestBlock in that stack.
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
