#pragma once

#include "ProxyChoice.h"

#include <QString>

// Limits that keep a hostile or broken server from hurting the user, and how the engine
// behaves towards sites. Tests shrink the limits and point the profile at a folder of their own.
struct BrowserSettings
{
    // The folder of the profile (cookies, first visits); empty: kept in memory for this run.
    QString profileDirectory;
    // Before the first navigation to a site that the profile knows nothing of, load the site's
    // home page, as a person opening the site would.
    bool firstVisit = false;
    ProxyChoice proxy; // the system's proxy unless told otherwise

    qint64 maxBodyBytes = 32 * 1024 * 1024; // after decompression; more is a failed load
    int stallTimeoutMs = 30000;             // no progress for this long is a failed load
    int loadTimeoutMs = 120000; // a page still arriving after this long (a trickle) has failed
    int maxRedirects = 20;
    int maxRefreshDelaySeconds = 10; // a longer <meta refresh> is not followed
    int maxRefreshes = 5;            // refreshes followed in a row
    // A render still going after this long has failed. The heaviest page the tests know (30 MB
    // of one text node) takes about 2.5 s of CPU to render, several times that under the
    // sanitizers or on a busy machine: only a renderer that is stuck reaches this.
    int renderTimeoutMs = 30000;
    // The renderer program; empty: brisvane-renderer in the running program's folder.
    QString rendererProgram;
};
