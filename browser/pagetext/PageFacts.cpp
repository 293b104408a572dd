/*
 * Gathers what a page says about itself from its parse tree in one walk: body, title, base
 * address, refresh and style sheet texts. The walk keeps its own stack instead of recursing, so a
 * deep page cannot exhaust the call stack. It visits nodes in document order, which decides which
 * of several titles or bases counts. The style sheets are views into the tree's text, so the facts
 * must not outlive the tree.
 */
#include "PageFacts.h"

#include "HtmlNodes.h"
#include "StyleSheet.h"

#include <vector>

namespace {

// Takes direct text children only. White space is collapsed on the UTF-8 bytes before decoding, so
// only ASCII white space is affected and a no-break space stays.
QString collapsedText(const GumboNode *element)
{
    QByteArray text;
    const GumboVector *children = childrenOf(element);
    for (unsigned i = 0; i < children->length; ++i) {
        const GumboNode *child = childAt(children, i);
        if (isTextNode(child))
            text += child->v.text.text;
    }
    return QString::fromUtf8(text.simplified());
}

void addStyleSheet(const GumboNode *style, std::vector<QByteArrayView> &sheets)
{
    const char *type = attributeValue(style, "type");
    const char *media = attributeValue(style, "media");
    // A missing or empty type counts as CSS, and a missing media attribute rules nothing out.
    if ((type && *type && !equalsIgnoringAsciiCase(type, "text/css")) ||
        (media && !mediaQueryListApplies(media)))
        return;
    const GumboVector *children = childrenOf(style);
    for (unsigned i = 0; i < children->length; ++i) {
        const GumboNode *child = childAt(children, i);
        if (isTextNode(child))
            sheets.emplace_back(child->v.text.text);
    }
}

const GumboNode *bodyOf(const GumboNode *root)
{
    if (!root)
        return nullptr;
    const GumboVector *children = childrenOf(root);
    for (unsigned i = 0; i < children->length; ++i) {
        const GumboNode *child = childAt(children, i);
        if (isHtmlElement(child, GUMBO_TAG_BODY) || isHtmlElement(child, GUMBO_TAG_FRAMESET))
            return child;
    }
    return nullptr;
}

} // namespace

PageFacts readPageFacts(const GumboNode *document, const GumboNode *root)
{
    PageFacts facts;
    facts.body = bodyOf(root);
    // Separate flags, because an empty title or href also counts as the first one and must keep
    // later ones out.
    bool titleSeen = false;
    bool baseSeen = false;
    std::vector<const GumboNode *> pending{document};
    while (!pending.empty()) {
        const GumboNode *node = pending.back();
        pending.pop_back();
        // Besides text and comments this drops template nodes, whose contents are not part of the
        // page.
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT)
            continue;
        if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_STYLE) {
            addStyleSheet(node, facts.styleSheets); // in SVG too
            continue;
        }
        if (node->type == GUMBO_NODE_ELEMENT &&
            node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML) {
            switch (node->v.element.tag) {
            case GUMBO_TAG_TITLE:
                if (!titleSeen) {
                    titleSeen = true;
                    facts.title = collapsedText(node);
                }
                break;
            case GUMBO_TAG_BASE:
                if (const char *href = attributeValue(node, "href"); href && !baseSeen) {
                    baseSeen = true;
                    facts.baseHref = QString::fromUtf8(href);
                }
                break;
            case GUMBO_TAG_META: {
                const char *equiv = attributeValue(node, "http-equiv");
                const char *content = attributeValue(node, "content");
                // Once a refresh has been stored, later ones are ignored; until then each
                // candidate is tried.
                if (!facts.refresh && equiv && content && *content &&
                    equalsIgnoringAsciiCase(equiv, "refresh"))
                    facts.refresh = parseMetaRefresh(QString::fromUtf8(content));
                break;
            }
            default:
                break;
            }
        }
        const GumboVector *children = childrenOf(node);
        // Pushed last to first, so that the first child is popped next and document order holds.
        for (unsigned i = children->length; i-- > 0;)
            pending.push_back(childAt(children, i));
    }
    return facts;
}
