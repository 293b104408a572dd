/*
 * Parses the member buffer rather than the moved-from parameter, since the tree points into it,
 * then takes the first element child as root.
 */
#include "ParsedHtml.h"

#include "HtmlParser.h"

ParsedHtml::ParsedHtml(QByteArray utf8) : m_utf8(std::move(utf8))
{
    m_document = parseHtmlDocument(std::string_view(m_utf8.constData(), std::size_t(m_utf8.size())),
                                   m_arena);
    for (const HtmlNode *child = m_document->firstChild; child && !m_root;
         child = child->nextSibling) {
        if (isElement(child))
            m_root = child;
    }
}
