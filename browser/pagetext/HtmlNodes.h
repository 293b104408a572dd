#pragma once

#include <QByteArrayView>

#include <gumbo.h>

#include <string>

// Small readers over the parser's nodes. Strings the parser gives are NUL-terminated UTF-8.

inline bool isElement(const GumboNode *node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

inline bool isHtmlElement(const GumboNode *node, GumboTag tag)
{
    return isElement(node) && node->v.element.tag == tag &&
           node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

inline bool isTextNode(const GumboNode *node)
{
    return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
           node->type == GUMBO_NODE_CDATA;
}

inline const GumboVector *childrenOf(const GumboNode *node)
{
    if (node->type == GUMBO_NODE_DOCUMENT)
        return &node->v.document.children;
    if (isElement(node))
        return &node->v.element.children;
    return nullptr;
}

inline const GumboNode *childAt(const GumboVector *children, unsigned index)
{
    return static_cast<const GumboNode *>(children->data[index]);
}

// The value of an attribute (names are lower case), or nullptr when the element has none.
inline const char *attributeValue(const GumboNode *element, const char *name)
{
    const GumboAttribute *attribute = gumbo_get_attribute(&element->v.element.attributes, name);
    return attribute ? attribute->value : nullptr;
}

// The element's local name in lower case, also for elements the parser has no tag for.
std::string elementName(const GumboNode *element);

// Whether two names are equal ignoring ASCII case.
bool equalsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b);
