#pragma once

#include "BrowserSettings.h"
#include "RendererPool.h"

#include <QUrl>
#include <QWidget>

class PageEngine;
struct LoadFailure;
struct PageLoad;

// The page body as the window reads it: Body().Innertext().
class BrowserBody
{
public:
    explicit BrowserBody(const PageLoad &load) : m_load(&load) {}
    QString Innertext() const;

private:
    const PageLoad *m_load;
};

// The page the browser holds, read as Document().Body().Innertext(); valid until the next
// Navigate.
class BrowserDocument
{
public:
    explicit BrowserDocument(const PageLoad &load) : m_load(&load) {}
    BrowserBody Body() const { return BrowserBody(*m_load); }
    QUrl url() const;
    const LoadFailure &loadFailure() const;

private:
    const PageLoad *m_load;
};

// The hidden browser control: the window's adapter around PageEngine. It turns each finished
// load into the "完成" event and the page the window reads. It never paints page content and
// never opens a window. Every event is raised from the event loop, never from inside Navigate
// or Stop, so a handler may call both from within its own event.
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

    // Throws BrowserError before any page has loaded and while a new one loads.
    BrowserDocument Document() const;

    PageEngine *engine() const { return m_engine; }

signals:
    void OnStatusTextChange(const QString &Text);
    // Never raised by this engine: a page asks for a new window only from script (window.open)
    // or when a user clicks a target=_blank link, and this engine runs no script and clicks
    // nothing. The signal stays so that the window's handler is wired to refuse one all the
    // same; were it raised, no window would be opened whatever Cancel says.
    void OnNewWindow2(QObject **ppDisp, bool *Cancel);

private:
    RendererPool m_renderers; // the window's, for its one engine
    PageEngine *m_engine;
    bool m_silent = false;
};
