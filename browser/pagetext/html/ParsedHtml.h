#pragma once

#include "HtmlNodes.h"
#include "ParseArena.h"

#include <QByteArray>

// A parsed HTML document: owns the arena that holds the tree and the UTF-8 buffer the tree
// points into, so both live exactly as long as this object. The tree goes with the arena,
// without a walk over its nodes.
class ParsedHtml
{
public:
    explicit ParsedHtml(QByteArray utf8);
    ParsedHtml(const ParsedHtml &) = delete;
    ParsedHtml &operator=(const ParsedHtml &) = delete;

    const HtmlNode *document() const { return m_document; }
    // The <html> element (the document's element child), or nullptr when there is none.
    const HtmlNode *root() const { return m_root; }
    bool quirksMode() const { return m_document->quirksMode == QuirksMode::Quirks; }

private:
    QByteArray m_utf8;
    ParseArena m_arena;
    HtmlDocument *m_document = nullptr;
    const HtmlNode *m_root = nullptr;
};
