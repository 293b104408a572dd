/*
 * Passes navigation to a PageEngine, relays its status texts and hands out views of its last load.
 * The views keep a pointer rather than a copy, so their getters read the engine's load at the time
 * of the call.
 */
#include "TWebBrowser.h"

#include "BrowserError.h"
#include "PageEngine.h"

QString BrowserBody::Innertext() const
{
    return m_load->text;
}

QUrl BrowserDocument::url() const
{
    return m_load->url;
}

const LoadFailure &BrowserDocument::loadFailure() const
{
    return m_load->failure;
}

// m_renderers is declared before m_engine, so the pool is already constructed when the engine
// receives its address.
TWebBrowser::TWebBrowser(QWidget *parent, const BrowserSettings &settings)
    : QWidget(parent), m_engine(new PageEngine(&m_renderers, settings, this))
{
    connect(m_engine, &PageEngine::statusTextChanged, this, &TWebBrowser::OnStatusTextChange);
}

TWebBrowser::~TWebBrowser()
{
    // Before the pool, a member that goes ahead of the children: the engine's loads give their
    // renderers back to it.
    delete m_engine;
}

void TWebBrowser::Stop()
{
    m_engine->stop();
}

void TWebBrowser::Navigate(const QString &address)
{
    m_engine->navigate(address);
}

BrowserDocument TWebBrowser::Document() const
{
    const PageLoad *load = m_engine->lastLoad();
    if (!load)
        throw BrowserError(m_engine->isLoading() ? "the page is still loading"
                                                 : "no page has been loaded");
    return BrowserDocument(*load);
}
