#include "ParsedHtml.h"

#include <vector>

namespace {

GumboVector *childrenOf(GumboNode *node)
{
    switch (node->type) {
    case GUMBO_NODE_DOCUMENT:
        return &node->v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
        return &node->v.element.children;
    default:
        return nullptr;
    }
}

} // namespace

ParsedHtml::ParsedHtml(QByteArray utf8) : m_utf8(std::move(utf8))
{
    m_options.allocator = &ParsedHtml::allocate;
    m_options.deallocator = &ParsedHtml::release;
    m_options.userdata = &m_arena;
    // Parse errors are not used; recording them costs memory and time on broken pages.
    m_options.max_errors = 0;
    m_output = gumbo_parse_with_options(&m_options, m_utf8.constData(), size_t(m_utf8.size()));
}

ParsedHtml::~ParsedHtml()
{
    // With every child list emptied the parser's release stays shallow; the nodes it no
    // longer reaches go with the arena.
    detachAllChildren();
    gumbo_destroy_output(&m_options, m_output);
}

bool ParsedHtml::quirksMode() const
{
    return m_output->document->v.document.doc_type_quirks_mode == GUMBO_DOCTYPE_QUIRKS;
}

void *ParsedHtml::allocate(void *arena, size_t size)
{
    return static_cast<ParseArena *>(arena)->allocate(size);
}

void ParsedHtml::release(void *arena, void *pointer)
{
    static_cast<ParseArena *>(arena)->release(pointer);
}

void ParsedHtml::detachAllChildren()
{
    std::vector<GumboNode *> pending{m_output->document};
    while (!pending.empty()) {
        GumboNode *node = pending.back();
        pending.pop_back();
        if (GumboVector *children = childrenOf(node)) {
            for (unsigned i = 0; i < children->length; ++i)
                pending.push_back(static_cast<GumboNode *>(children->data[i]));
            children->length = 0;
        }
    }
}
