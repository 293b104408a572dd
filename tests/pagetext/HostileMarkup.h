#pragma once

#include <QByteArray>

// Markup shapes that once cost the parser its depth, its time or its memory, shared by the
// parser's tests, the hostile servers' pages and the table of work at N and 4N.
namespace HostileMarkup {

// `open` `depth` times, then `inside`, then `close` `depth` times.
QByteArray nested(const QByteArray &open, const QByteArray &close, int depth,
                  const QByteArray &inside);

// A select the parser closes again at once; the pass before the parser once kept it open and
// then read every later tag as the select's, guarding neither depth nor the parser's checks.
inline const QByteArray ClosedSelect = "<table><select><template></template></table>";
// MathML named like the HTML elements that steer the parser, which it aborts on.
inline const QByteArray ForeignSelects = "<table><math><select><mi><select></select>x<td>";

// One <a>, `blocks` nested <div>s, then as many </a>: each misnested </a> moves the content
// below its furthest block one level down.
QByteArray misnestedAnchors(int blocks);

// `paragraphs` paragraphs each opening a <b> of its own, left open: every paragraph reopens
// all of them.
QByteArray paragraphsReopeningBold(int paragraphs);

} // namespace HostileMarkup
