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

    // No dialog exists to suppress (no script runs); the flag is kept for whoever reads it.
    bool Silent() const { return m_silent; }
    void setSilent(bool silent) { m_silent = silent; }

    void Stop();
    void Navigate(const QString &address);

    // Throws BrowserError before any document exists or while a new one loads. The reference
    // stays valid until the next Navigate.
    const PageDocument &Document() const;

    PageEngine *engine() const { return m_engine; }

signals:
    void OnStatusTextChange(const QString &Text);
    // Never raised by this engine: a page asks for a new window only from script (window.open)
    // or when a user clicks a target=_blank link, and this engine runs no script and clicks
    // nothing. The signal stays so that the window's handler is wired to refuse one all the
    // same; were it raised, no window would be opened whatever Cancel says.
    void OnNewWindow2(QObject **ppDisp, bool *Cancel);

private:
    PageEngine *m_engine;
    bool m_silent = false;
};
