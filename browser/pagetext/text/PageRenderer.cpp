#include "PageRenderer.h"

#include "InnerText.h"
#include "PageDecoder.h"
#include "PageFacts.h"
#include "ParsedHtml.h"
#include "StyleResolver.h"
#include "WorkCounter.h"

RenderedPage renderPage(const QByteArray &bytes, const QByteArray &contentTypeCharset)
{
    const QByteArray utf8 = decodePage(bytes, contentTypeCharset).utf8;
    // The decoders sit below the counter's library; each reads its input once and writes its
    // output once, and is charged for both here.
    WorkCounter::add(std::uint64_t(bytes.size()) + std::uint64_t(utf8.size()));
    const ParsedHtml html(utf8);
    const PageFacts facts = readPageFacts(html.document(), html.root());

    RenderedPage page;
    page.title = facts.title;
    if (facts.refresh) {
        page.hasRefresh = true;
        page.refreshDelaySeconds = facts.refresh->delaySeconds;
        page.refreshUrl = facts.refresh->url;
    }
    page.baseHref = facts.baseHref;
    if (!facts.body)
        return page;

    page.hasBody = true;
    const StyleResolver styles(facts.styleSheets, html.quirksMode(), facts.elementCount);
    const ComputedStyle rootStyle = styles.computeStyle(html.root(), ComputedStyle());
    const ComputedStyle bodyStyle = styles.computeStyle(facts.body, rootStyle);
    // A body that is not rendered has no layout to read lines from: its text is all of it.
    if (rootStyle.display == Display::None || bodyStyle.display == Display::None)
        page.bodyText = descendantText(facts.body);
    else
        page.bodyText = renderedInnerText(facts.body, bodyStyle, styles);
    return page;
}
