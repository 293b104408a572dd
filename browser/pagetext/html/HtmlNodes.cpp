/*
 * Scans an element's attributes in order for a name, and compares byte strings ignoring ASCII
 * case.
 */
#include "HtmlNodes.h"

#include "AsciiText.h"
#include "WorkCounter.h"

std::optional<std::string_view> attributeValue(const HtmlNode *element, std::string_view name,
                                               AttributeNamespace space)
{
    // The cast is unchecked, so callers must pass a non-null element node.
    const HtmlElement *data = asElement(element);
    for (std::uint32_t i = 0; i < data->attributeCount; ++i) {
        WorkCounter::add();
        const ElementAttribute &attribute = data->attributes[i];
        if (attribute.space == space && attribute.name == name)
            return attribute.value;
    }
    // Distinct from an attribute present with an empty value.
    return std::nullopt;
}

bool equalsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b)
{
    // Equal sizes keep b[i] in range below.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (toLowerAscii(a[i]) != toLowerAscii(b[i]))
            return false;
    }
    return true;
}
