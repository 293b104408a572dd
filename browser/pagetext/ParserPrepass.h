#pragma once

#include <QByteArray>

// Prepares a page's UTF-8 markup for the parser, following the parser's stack of open
// elements over the page's tags (see TreeDepthModel):
//
// - Nesting is capped at `maxDepth` elements, as Chromium caps it at 512: past the limit each
//   new element is closed right after its start tag, so its content lands at the deepest
//   level allowed. Nothing is lost, only flattened. The parser used here has no limit of its
//   own and slows down with the square of the depth (a page 200,000 levels deep takes
//   minutes).
// - Unclosed formatting elements (<b>, <font>...) are opened again by the parser in every
//   block that follows, which a page can make it do hundreds of times per tag. Within the
//   depth limit and a budget in proportion to the page's size that goes on; beyond, such
//   elements are closed instead, so that the tree stays in proportion to the page.
// - SVG and MathML elements named like the HTML elements that steer the parser (<select>,
//   <td>...) reach it with "_" added to their name: the parser takes them for the HTML ones
//   in places and then aborts on an internal check.
//
// - A page with more than `maxElements` start tags ends at the one past the limit. The
//   parser's tree takes some hundreds of bytes per element; a page of nothing but tags
//   would otherwise take a hundred times its size in memory.
//
// A page that needs none of this comes back as it is, unchanged and not copied.
QByteArray prepareForParser(const QByteArray &utf8, int maxDepth = 512,
                            qsizetype maxElements = 1'000'000);
