#pragma once

#include <QString>

// What the engine keeps of a parsed page: everything a reader of the page needs, computed
// once, off the UI thread.
struct RenderedPage
{
    bool hasBody = false;
    QString title;    // the document's title, white space collapsed
    QString bodyText; // innerText of <body>
    // The first <meta http-equiv="refresh"> of the page (also one inside <noscript>).
    bool hasRefresh = false;
    int refreshDelaySeconds = 0;
    // Empty means the page itself. Otherwise the address as written, relative to baseHref.
    QString refreshUrl;
    // The page's first <base href> as written, itself relative to the page's own address;
    // empty when there is none.
    QString baseHref;
    // The texts were longer than the renderer's reply may carry for a page of this size, and
    // were cut (RenderProtocol::fitToReply): they are not the page's whole text.
    bool textCut = false;
};
