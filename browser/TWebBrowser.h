#pragma once

#include "BrowserSettings.h"

#include <QWidget>

class PageDocument;
class PageEngine;

// The hidden browser control: a thin widget around PageEngine. It never paints page content
// and never opens a window. Every event is raised from the event loop, never from inside
// Navigate or Stop, so a handler may call both from within its own event.
class TWebBrowser : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool Silent READ Silent WRITE setSilent)

public:
    explicit TWebBrowser(QWidget *parent = nullptr, const BrowserSettings &settings = {});
    ~TWebBrowser() override;

    bool Silent() const;
    void setSilent(bool silent);

    void Stop();
    void Navigate(const QString &address);

    // Throws BrowserError before any document exists or while a new one loads.
    const PageDocument &Document() const;

    PageEngine *engine() const { return m_engine; }

signals:
    void OnStatusTextChange(const QString &Text);
    // Raised when a page asks for a new window; it is opened only if Cancel stays false,
    // and this engine never opens one either way.
    void OnNewWindow2(QObject **ppDisp, bool *Cancel);

private:
    PageEngine *m_engine = nullptr;
};
