/*
 * Builds a fixed table of HTML pages, each made from a count, for measuring how work grows with
 * page size. A row pairs a name with a function that turns a count into markup, and with the count
 * to use. Nothing is built until a caller takes a row from scalingCases() and calls its page
 * function, so one shape can be built at several sizes and the work compared. The helpers repeat
 * or number fragments, and body() puts the same doctype and body start before every page.
 */
#include "ScalingCases.h"

#include "HostileMarkup.h"

namespace {

using HostileMarkup::nested;

QByteArray body(const QByteArray &markup)
{
    return "<!DOCTYPE html><body>" + markup;
}

// The divs are never closed, so each item is parsed with all n of them still open. At n = 2000, a
// parser that searched the whole stack for each item would take about 2000 * 2000 = 4 million
// steps.
QByteArray itemsAfterDivs(const QByteArray &item, int n)
{
    return body(QByteArray("<div>").repeated(n) + item.repeated(n));
}

// The separator goes between the items and not after the last: numbered("c", 3, " ") gives "c0 c1
// c2". A caller whose separator also ends an item must add that ending for the last one itself.
QByteArray numbered(const QByteArray &prefix, int n, const QByteArray &separator)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += (i > 0 ? separator : QByteArray()) + prefix + QByteArray::number(i);
    return out;
}

// The separator "=x " gives every attribute but the last its value, and the final "=x>" completes
// the last: two attributes give <b a0=x a1=x>. The count must be at least 1, or the "=x" stands
// without a name.
QByteArray tagWithAttributes(int attributes)
{
    return "<b " + numbered("a", attributes, "=x ") + "=x>";
}

// The formatting elements a paragraph reopens, inside a hidden <b>.
const QByteArray HiddenFormatting = "<p><b style=\"display:none\"><i><u><s><em><strong><tt><code>"
                                    "<small><big><font><nobr>";

// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// ScalingCase. They read HiddenFormatting and the HostileMarkup constants only when called, not
// while this table is initialised.
const std::vector<ScalingCase> Cases = {
    {"li after divs", [](int n) { return itemsAfterDivs("<li></li>", n); }, 2000},
    {"dd after divs", [](int n) { return itemsAfterDivs("<dd></dd>", n); }, 2000},
    {"dt after divs", [](int n) { return itemsAfterDivs("<dt></dt>", n); }, 2000},
    {"a class word repeated, .a.zz",
     [](int n) {
         // The element has the class a many times but never zz, so the selector fails only after
         // the whole list has been searched.
         return body("<style>.a.zz{display:none}</style><div class=\"" +
                     QByteArray("a ").repeated(n) + "\">x</div>");
     },
     2000},
    {"a rule per class word",
     [](int n) {
         // The declaration block doubles as the separator, so the last rule needs its own copy.
         // With n = 2 the sheet is .c0{color:red}.c1{color:red}, and both rules match the one div.
         return body("<style>" + numbered(".c", n, "{color:red}") + "{color:red}</style>" +
                     "<div class=\"" + numbered("c", n, " ") + "\">x</div>");
     },
     1000},
    {"attribute substring, [title*=]",
     [](int n) {
         // The needle is n letters a and a final b, the value 2n letters a. A plain search would
         // match n letters at each of n positions before failing: about 16 million comparisons at
         // n = 4000.
         return body("<style>[title*=\"" + QByteArray(n, 'a') + "b\"]{display:none}</style>" +
                     "<p title=\"" + QByteArray(2 * n, 'a') + "\">x</p>");
     },
     4000},
    {"attribute word, [class~=]",
     [](int n) {
         return body("<style>[class~=\"zz\"]{display:none}</style><p class=\"" +
                     QByteArray("a ").repeated(n) + "\">x</p>");
     },
     4000},
    {":has() over nested divs",
     [](int n) {
         return body("<style>div:has(b){display:block} div:has(~ i){display:block}</style>" +
                     nested("<div>", "</div>", n, "<i></i>x"));
     },
     2000},
    {":has() over sibling divs",
     [](int n) {
         // The only <b> follows the last div, so each div matches, but the first has to look past
         // all the others to find out.
         return body("<style>div:has(~ b){display:block}</style>" +
                     QByteArray("<div>x</div>").repeated(n) + "<b></b>");
     },
     2000},
    {"comments, <?>", [](int n) { return body(QByteArray("<?>").repeated(n)); }, 10000},
    {"tags with 200 attributes",
     [](int n) { return body(tagWithAttributes(200).repeated(n) + "x"); }, 20},
    {"one tag with many attributes", [](int n) { return body(tagWithAttributes(n) + "x"); }, 2000},
    {"nested divs", [](int n) { return body(nested("<div>", "</div>", n, "x")); }, 2000},
    {"nested spans", [](int n) { return body(nested("<span>", "</span>", n, "x")); }, 2000},
    {"nested bold", [](int n) { return body(nested("<b>", "</b>", n, "x")); }, 2000},
    {"unclosed divs", [](int n) { return body(QByteArray("<div>").repeated(n) + "x"); }, 4000},
    {"nested tables",
     [](int n) { return body(nested("<table><tr><td>", "</td></tr></table>", n, "x")); }, 1000},
    {"nested lists", [](int n) { return body(nested("<ul><li>", "</li></ul>", n, "x")); }, 1000},
    {"cells without rows, nested",
     [](int n) {
         return body("<style>div{display:table-cell}</style>" + nested("<div>", "</div>", n, "x"));
     },
     2000},
    {"nested templates", [](int n) { return body(nested("<template>", "</template>", n, "x")); },
     1000},
    {"templates in tables",
     [](int n) { return body(nested("<table><template>", "</template></table>", n, "x")); }, 1000},
    {"closed selects", [](int n) { return body(HostileMarkup::ClosedSelect.repeated(n)); }, 500},
    {"closed select, then nested divs",
     [](int n) { return body(HostileMarkup::ClosedSelect + nested("<div>", "</div>", n, "x")); },
     2000},
    {"selects in MathML", [](int n) { return body(HostileMarkup::ForeignSelects.repeated(n)); },
     500},
    {"svg groups", [](int n) { return body("<svg>" + QByteArray("<g>").repeated(n) + "x"); }, 4000},
    {"foreignObject in svg",
     [](int n) { return body(nested("<svg><foreignObject>", "</svg>", n, "x")); }, 1000},
    {"MathML text in tables",
     [](int n) { return body(nested("<table><math><mi>", "</mi></math></table>", n, "x")); }, 1000},
    {"misnested anchors", [](int n) { return body(HostileMarkup::misnestedAnchors(n)); }, 1000},
    {"anchors reopened in blocks", [](int n) { return body(nested("<a><span><div>", "", n, "x")); },
     1000},
    {"paragraphs reopening distinct bold",
     [](int n) { return body(HostileMarkup::paragraphsReopeningBold(n)); }, 1000},
    {"paragraphs reopening hidden formatting",
     [](int n) { return body(HiddenFormatting + QByteArray("<p>x").repeated(n)); }, 2000},
    {"misnested formatting, </b> past blocks",
     [](int n) { return body(nested("<b><p>", "</b>", n, "x")); }, 1000},
};

} // namespace

const std::vector<ScalingCase> &scalingCases()
{
    return Cases;
}
