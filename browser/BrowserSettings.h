#pragma once

#include <QString>
#include <QtGlobal>

// Limits that keep a hostile or broken server from hurting the user. Tests shrink them.
struct BrowserSettings
{
    qint64 maxBodyBytes = 32 * 1024 * 1024; // after decompression; more is a failed load
    int stallTimeoutMs = 30000;             // no progress for this long is a failed load
    int loadTimeoutMs = 120000; // a page still arriving after this long (a trickle) has failed
    int maxRedirects = 20;
    int maxRefreshDelaySeconds = 10; // a longer <meta refresh> is not followed
    int maxRefreshes = 5;            // refreshes followed in a row
    // A render still going after this long has failed: a 32 MB page renders in about 2 s here
    // and 10 s under the sanitizers, so only a renderer that is stuck reaches it.
    int renderTimeoutMs = 20000;
    // The renderer program; empty: brisvane-renderer in the running program's folder.
    QString rendererProgram;
};
