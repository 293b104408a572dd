#pragma once

#include "ComputedStyle.h"

#include <QString>

#include "HtmlNodes.h"

class StyleResolver;

// The innerText of a rendered element, as the HTML standard's getter defines it and Chromium
// computes it for a page without script or sub-resources: only rendered, visible text;
// required line breaks around blocks (two around <p>), "\n" for <br>, a tab between table
// cells and a line break after rows; <noscript> shown, form controls and images give no
// text, a select the text of its options, SVG its <text> and the HTML in its <foreignObject>,
// and MathML's token elements (mi, mo, mn, ms, mtext) each take a line. `style` is the element's
// own computed style. The walk uses no recursion, so any depth of nesting is fine.
QString renderedInnerText(const HtmlNode *element, const ComputedStyle &style,
                          const StyleResolver &styles);

// The text of all text nodes below the node (its textContent), for an element that is not
// rendered at all.
QString descendantText(const HtmlNode *node);
