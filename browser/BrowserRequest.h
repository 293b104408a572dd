#pragma once

#include <QNetworkRequest>

class QUrl;

// A GET as a current desktop browser on a zh-CN system sends it. Redirects are left to the
// engine, so that it can refuse https -> http and count the hops itself.
QNetworkRequest browserRequest(const QUrl &url);
