#pragma once

#include "ParseArena.h"

#include <QByteArray>

#include <gumbo.h>

// A parsed HTML document: owns the parser's tree and the UTF-8 buffer the tree points into,
// so both live exactly as long as this object. The only place that creates or destroys a
// parse tree; everything else reads it through the const nodes.
class ParsedHtml
{
public:
    explicit ParsedHtml(QByteArray utf8);
    ~ParsedHtml();
    ParsedHtml(const ParsedHtml &) = delete;
    ParsedHtml &operator=(const ParsedHtml &) = delete;

    const GumboNode *document() const { return m_output->document; }
    const GumboNode *root() const { return m_output->root; }
    bool quirksMode() const;

private:
    static void *allocate(void *arena, size_t size);
    static void release(void *arena, void *pointer);

    QByteArray m_utf8;
    // All of the tree's memory, so that it can be released without walking the tree
    // recursively (the parser's own release does, and deep pages exhaust the stack that way).
    ParseArena m_arena;
    GumboOptions m_options = kGumboDefaultOptions;
    GumboOutput *m_output = nullptr;
};
