#pragma once

#include <QString>

// What the engine keeps of a parsed page: everything a reader of the page needs, computed
// once, off the UI thread.
struct RenderedPage
{
    bool hasBody = false;
    QString title;    // the document's title, white space collapsed
    QString bodyText; // innerText of <body>
    // A <meta http-equiv="refresh"> found in the page, as written (not yet resolved).
    bool hasRefresh = false;
    int refreshDelaySeconds = 0;
    QString refreshUrl; // empty means the page itself
};
