/*
 * Collects in one walk over the tree what is needed from the page as a whole: title, base address,
 * refresh, style sheets, body and element count. The walk keeps its own stack and visits nodes in
 * document order, which decides which title, base and refresh win and how the sheets are ordered.
 * The sheets are views into the tree's text, so the tree must outlive them.
 */
#include "PageFacts.h"

#include "HtmlNodes.h"
#include "StyleSheet.h"
#include "TextDecoding.h"
#include "WorkCounter.h"

#include <vector>

namespace {

// Joins only the direct text children. White space is collapsed on the bytes, before decoding, so
// only ASCII white space counts: a no-break space stays, which QString::simplified() would turn
// into a plain space.
QString collapsedText(const HtmlNode *element)
{
    QByteArray text;
    for (const HtmlNode *child = element->firstChild; child; child = child->nextSibling) {
        WorkCounter::add();
        if (isTextNode(child)) {
            WorkCounter::add(textOf(child).size());
            text += QByteArrayView(textOf(child).data(), qsizetype(textOf(child).size()));
        }
    }
    WorkCounter::add(std::uint64_t(text.size()));
    return decodeUtf8(text.simplified());
}

void addStyleSheet(const HtmlNode *style, std::vector<QByteArrayView> &sheets)
{
    const auto type = attributeValue(style, "type");
    const auto media = attributeValue(style, "media");
    // A missing or empty type counts as CSS; another type, or a media list that does not apply,
    // leaves the element out.
    if ((type && !type->empty() && !equalsIgnoringAsciiCase(asView(*type), "text/css")) ||
        (media && !mediaQueryListApplies(asView(*media))))
        return;
    for (const HtmlNode *child = style->firstChild; child; child = child->nextSibling) {
        WorkCounter::add();
        // One entry for each text node, so an empty element adds none.
        if (isTextNode(child))
            sheets.emplace_back(asView(textOf(child)));
    }
}

// Looks only at the root's own children and takes the first body or frameset; null when there is
// no root or neither is found.
const HtmlNode *bodyOf(const HtmlNode *root)
{
    if (!root)
        return nullptr;
    for (const HtmlNode *child = root->firstChild; child; child = child->nextSibling) {
        WorkCounter::add();
        if (isHtmlElement(child, HtmlTag::Body) || isHtmlElement(child, HtmlTag::Frameset))
            return child;
    }
    return nullptr;
}

} // namespace

// `document` must not be null, as the walk reads it at once; `root` may be.
PageFacts readPageFacts(const HtmlNode *document, const HtmlNode *root)
{
    PageFacts facts;
    facts.body = bodyOf(root);
    bool titleSeen = false;
    bool baseSeen = false;
    std::vector<const HtmlNode *> pending{document};
    while (!pending.empty()) {
        WorkCounter::add();
        const HtmlNode *node = pending.back();
        pending.pop_back();
        if (node->kind != NodeKind::Element && node->kind != NodeKind::Document)
            continue;
        if (node->kind == NodeKind::Element)
            ++facts.elementCount;
        if (node->kind == NodeKind::Element && tagOf(node) == HtmlTag::Style) {
            addStyleSheet(node, facts.styleSheets); // in SVG too
            // Its text is already taken, so its children are not walked; the element itself has
            // been counted.
            continue;
        }
        if (node->kind == NodeKind::Element && namespaceOf(node) == ElementNamespace::Html) {
            switch (tagOf(node)) {
            case HtmlTag::Title:
                // A flag rather than a test for an empty title: an empty first <title> still keeps
                // later ones out.
                if (!titleSeen) {
                    titleSeen = true;
                    facts.title = collapsedText(node);
                }
                break;
            case HtmlTag::Base:
                // A <base> without href does not use up the turn; one with an empty href does.
                if (const auto href = attributeValue(node, "href"); href && !baseSeen) {
                    baseSeen = true;
                    facts.baseHref = decodeUtf8(asView(*href));
                }
                break;
            case HtmlTag::Meta: {
                const auto equiv = attributeValue(node, "http-equiv");
                const auto content = attributeValue(node, "content");
                // A value that parseMetaRefresh() rejects leaves the refresh unset, so a later
                // <meta> can still supply it.
                if (!facts.refresh && equiv && content && !content->empty() &&
                    equalsIgnoringAsciiCase(asView(*equiv), "refresh"))
                    facts.refresh = parseMetaRefresh(decodeUtf8(asView(*content)));
                break;
            }
            default:
                break;
            }
        }
        // Pushed last to first, so that the first child is popped next and its whole subtree comes
        // before its siblings.
        for (const HtmlNode *child = node->lastChild; child; child = child->previousSibling)
            pending.push_back(child);
    }
    return facts;
}
