/*
 * Hands Navigate and Stop to the engine and re-emits its status text as the control's own event,
 * keeping no loading state itself.
 */
#include "TWebBrowser.h"

#include "PageEngine.h"

TWebBrowser::TWebBrowser(QWidget *parent, const BrowserSettings &settings)
    : QWidget(parent), m_engine(new PageEngine(settings, this))
{
    connect(m_engine, &PageEngine::statusTextChanged, this, &TWebBrowser::OnStatusTextChange);
}

TWebBrowser::~TWebBrowser() = default;

void TWebBrowser::Stop()
{
    m_engine->stop();
}

void TWebBrowser::Navigate(const QString &address)
{
    m_engine->navigate(address);
}

const PageDocument &TWebBrowser::Document() const
{
    return m_engine->document();
}
