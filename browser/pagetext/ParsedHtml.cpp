#include "ParsedHtml.h"

#include <cstdlib>
#include <vector>

namespace {

// Keeps every allocation aligned as malloc's own would be.
constexpr size_t kHeaderSize = alignof(std::max_align_t) > 16 ? alignof(std::max_align_t) : 16;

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
    m_options.userdata = this;
    // Parse errors are not used; recording them costs memory and time on broken pages.
    m_options.max_errors = 0;
    m_output = gumbo_parse_with_options(&m_options, m_utf8.constData(), size_t(m_utf8.size()));
}

ParsedHtml::~ParsedHtml()
{
    // With every child list emptied the parser's release stays shallow; the nodes it no
    // longer reaches are still in the block list and go with it.
    detachAllChildren();
    gumbo_destroy_output(&m_options, m_output);
    for (Block *block = m_blocks.next; block != &m_blocks;) {
        Block *next = block->next;
        std::free(block);
        block = next;
    }
}

bool ParsedHtml::quirksMode() const
{
    return m_output->document->v.document.doc_type_quirks_mode == GUMBO_DOCTYPE_QUIRKS;
}

void *ParsedHtml::allocate(void *self, size_t size)
{
    auto *html = static_cast<ParsedHtml *>(self);
    auto *block = static_cast<Block *>(std::malloc(kHeaderSize + size));
    if (!block)
        std::abort(); // the parser has no way back from a failed allocation
    block->previous = &html->m_blocks;
    block->next = html->m_blocks.next;
    html->m_blocks.next->previous = block;
    html->m_blocks.next = block;
    return reinterpret_cast<char *>(block) + kHeaderSize;
}

void ParsedHtml::release(void *, void *pointer)
{
    if (!pointer)
        return;
    auto *block = reinterpret_cast<Block *>(static_cast<char *>(pointer) - kHeaderSize);
    block->previous->next = block->next;
    block->next->previous = block->previous;
    std::free(block);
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
