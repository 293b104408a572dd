#include "ParsedHtml.h"

ParsedHtml::ParsedHtml(QByteArray utf8) : m_utf8(std::move(utf8))
{
    m_options.allocator = &ParsedHtml::allocate;
    m_options.deallocator = &ParsedHtml::release;
    m_options.userdata = &m_arena;
    // Parse errors are not used; recording them costs memory and time on broken pages.
    m_options.max_errors = 0;
    m_output = gumbo_parse_with_options(&m_options, m_utf8.constData(), size_t(m_utf8.size()));
}

// Every block of the output comes from the arena and goes with it, so the parser's own
// release, which walks the whole tree, is not called.
ParsedHtml::~ParsedHtml() = default;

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
