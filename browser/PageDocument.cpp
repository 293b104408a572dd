/*
 * Copies what the engine needs from a rendered page, and throws for a missing body instead of
 * passing off empty text.
 */
#include "PageDocument.h"

#include "BrowserError.h"

PageDocument::PageDocument(QUrl url, const RenderedPage &page)
    : m_url(std::move(url)), m_title(page.title), m_hasBody(page.hasBody), m_body(page.bodyText)
{}

const PageBody &PageDocument::Body() const
{
    if (!m_hasBody)
        throw BrowserError("the page has no body");
    return m_body;
}
