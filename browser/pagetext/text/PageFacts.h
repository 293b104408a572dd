#pragma once

#include "MetaRefresh.h"

#include <QByteArrayView>
#include <QString>

#include "HtmlNodes.h"

#include <optional>
#include <vector>

// What a page says about itself besides its text.
struct PageFacts
{
    const HtmlNode *body = nullptr;     // <body> (or <frameset>), as document.body finds it
    QString title;                      // the first <title>, white space collapsed
    QString baseHref;                   // the first <base href>, as written
    std::optional<MetaRefresh> refresh; // the first <meta http-equiv="refresh"> that parses
    // The text of its <style> elements, in document order, without those whose type or
    // media rules them out.
    std::vector<QByteArrayView> styleSheets;
    std::size_t elementCount = 0; // outside templates
};

// Finds them in one walk over the document (template contents are not part of it).
PageFacts readPageFacts(const HtmlNode *document, const HtmlNode *root);
