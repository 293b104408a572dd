#pragma once

#include "HtmlTag.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The document tree the parser builds, allocated in the parse arena and read through the
// small readers below. Strings are UTF-8 views that live as long as the arena.

enum class NodeKind : std::uint8_t
{
    Document,
    Fragment,
    Doctype,
    Element,
    Text,
    Comment
};
enum class ElementNamespace : std::uint8_t
{
    Html,
    Svg,
    MathMl
};
enum class AttributeNamespace : std::uint8_t
{
    None,
    XLink,
    Xml,
    Xmlns
};
enum class QuirksMode : std::uint8_t
{
    NoQuirks,
    LimitedQuirks,
    Quirks
};

struct HtmlNode
{
    explicit HtmlNode(NodeKind nodeKind) : kind(nodeKind) {}

    NodeKind kind;
    HtmlNode *parent = nullptr;
    HtmlNode *firstChild = nullptr;
    HtmlNode *lastChild = nullptr;
    HtmlNode *previousSibling = nullptr;
    HtmlNode *nextSibling = nullptr;
};

struct ElementAttribute
{
    std::string_view name; // the local name, adjusted for SVG and MathML
    std::string_view value;
    AttributeNamespace space = AttributeNamespace::None;
    std::string_view prefix; // "xlink", "xml" or "xmlns" where the name had one
};

struct HtmlElement : HtmlNode
{
    HtmlElement() : HtmlNode(NodeKind::Element) {}

    ElementNamespace space = ElementNamespace::Html;
    HtmlTag tag = HtmlTag::Unknown; // by the lower-case name, in any namespace
    std::string_view name;          // the local name (SVG's adjusted, e.g. "foreignObject")
    const ElementAttribute *attributes = nullptr;
    std::uint32_t attributeCount = 0;
    HtmlNode *templateContents = nullptr; // a template's own fragment
    std::int32_t openIndex = -1;   // the parser's own: where it is on its stack of open elements
    bool htmlAnnotation = false;   // the parser's own: an annotation-xml whose content is HTML
    bool formattingListed = false; // the parser's own: in its list of active formatting elements
};

// Text and comments.
struct HtmlCharacterData : HtmlNode
{
    explicit HtmlCharacterData(NodeKind nodeKind) : HtmlNode(nodeKind) {}

    const char *data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0; // 0 while data points into the input
};

struct HtmlDoctype : HtmlNode
{
    HtmlDoctype() : HtmlNode(NodeKind::Doctype) {}

    std::string_view name;
    std::string_view publicId;
    std::string_view systemId;
    bool hasPublicId = false;
    bool hasSystemId = false;
};

struct HtmlDocument : HtmlNode
{
    HtmlDocument() : HtmlNode(NodeKind::Document) {}

    QuirksMode quirksMode = QuirksMode::NoQuirks;
};

inline bool isElement(const HtmlNode *node)
{
    return node->kind == NodeKind::Element;
}

inline const HtmlElement *asElement(const HtmlNode *node)
{
    return static_cast<const HtmlElement *>(node);
}

inline bool isHtmlElement(const HtmlNode *node, HtmlTag tag)
{
    return isElement(node) && asElement(node)->tag == tag &&
           asElement(node)->space == ElementNamespace::Html;
}

inline bool isElementIn(const HtmlNode *node, ElementNamespace space, HtmlTag tag)
{
    return isElement(node) && asElement(node)->tag == tag && asElement(node)->space == space;
}

inline bool isTextNode(const HtmlNode *node)
{
    return node->kind == NodeKind::Text;
}

inline std::string_view textOf(const HtmlNode *node)
{
    const auto *text = static_cast<const HtmlCharacterData *>(node);
    return std::string_view(text->data, text->size);
}

inline ElementNamespace namespaceOf(const HtmlNode *element)
{
    return asElement(element)->space;
}

inline HtmlTag tagOf(const HtmlNode *element)
{
    return asElement(element)->tag;
}

// The element's local name (lower case for HTML elements).
inline std::string_view elementName(const HtmlNode *element)
{
    return asElement(element)->name;
}

// The value of an attribute, by default one without a namespace (names are lower case for
// HTML elements).
std::optional<std::string_view> attributeValue(const HtmlNode *element, std::string_view name,
                                               AttributeNamespace space = AttributeNamespace::None);

// The element's parent when that is an element.
inline const HtmlNode *parentElement(const HtmlNode *node)
{
    const HtmlNode *parent = node->parent;
    return parent && isElement(parent) ? parent : nullptr;
}

inline QByteArrayView asView(std::string_view text)
{
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

// Whether two names are equal ignoring ASCII case.
bool equalsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b);
