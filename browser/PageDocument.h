#pragma once

#include "RenderedPage.h"

#include <QString>
#include <QUrl>

// The page the browser currently holds, read as Document -> Body -> Innertext.
class PageBody
{
public:
    explicit PageBody(QString innerText) : m_innerText(std::move(innerText)) {}
    QString Innertext() const { return m_innerText; }

private:
    QString m_innerText;
};

class PageDocument
{
public:
    PageDocument(QUrl url, const RenderedPage &page);

    // Throws BrowserError when the document has no body.
    const PageBody &Body() const;
    QString title() const { return m_title; }
    QUrl url() const { return m_url; }

private:
    QUrl m_url;
    QString m_title;
    bool m_hasBody = false;
    PageBody m_body;
};
