/*
 * Sorts a doctype token into quirks, limited quirks or no quirks by comparing its name and
 * identifiers with fixed strings, ignoring ASCII case in the identifiers. The checks run in a
 * fixed order and the first that matches decides, so moving one can change the result. A doctype
 * that none of them catches gets NoQuirks. The token's flags keep a missing identifier apart from
 * an empty one.
 */
#include "DoctypeQuirks.h"

#include "AsciiText.h"

#include <array>
#include <string_view>

namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    // Keeps text[i] in range in the loop below. An empty prefix passes and matches any text.
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (toLowerAscii(text[i]) != toLowerAscii(prefix[i]))
            return false;
    }
    return true;
}

// Once the sizes agree, a prefix match covers the whole string.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && startsWithIgnoringCase(a, b);
}

// Matched as prefixes, so the language at the end does not matter: "-//W3C//DTD HTML 3.2//EN" is
// caught by the entry ending in "3.2//". The closing slashes keep "HTML 3//" from catching "HTML
// 3.2//". The array size must equal the number of entries: a larger one would leave empty strings
// at the end, and an empty prefix matches every public identifier.
constexpr std::array<std::string_view, 55> kQuirkyPublicPrefixes = {
    "+//Silmaril//dtd html Pro v0r11 19970101//",
    "-//AS//DTD HTML 3.0 asWedit + extensions//",
    "-//AdvaSoft Ltd//DTD HTML 3.0 asWedit + extensions//",
    "-//IETF//DTD HTML 2.0 Level 1//",
    "-//IETF//DTD HTML 2.0 Level 2//",
    "-//IETF//DTD HTML 2.0 Strict Level 1//",
    "-//IETF//DTD HTML 2.0 Strict Level 2//",
    "-//IETF//DTD HTML 2.0 Strict//",
    "-//IETF//DTD HTML 2.0//",
    "-//IETF//DTD HTML 2.1E//",
    "-//IETF//DTD HTML 3.0//",
    "-//IETF//DTD HTML 3.2 Final//",
    "-//IETF//DTD HTML 3.2//",
    "-//IETF//DTD HTML 3//",
    "-//IETF//DTD HTML Level 0//",
    "-//IETF//DTD HTML Level 1//",
    "-//IETF//DTD HTML Level 2//",
    "-//IETF//DTD HTML Level 3//",
    "-//IETF//DTD HTML Strict Level 0//",
    "-//IETF//DTD HTML Strict Level 1//",
    "-//IETF//DTD HTML Strict Level 2//",
    "-//IETF//DTD HTML Strict Level 3//",
    "-//IETF//DTD HTML Strict//",
    "-//IETF//DTD HTML//",
    "-//Metrius//DTD Metrius Presentational//",
    "-//Microsoft//DTD Internet Explorer 2.0 HTML Strict//",
    "-//Microsoft//DTD Internet Explorer 2.0 HTML//",
    "-//Microsoft//DTD Internet Explorer 2.0 Tables//",
    "-//Microsoft//DTD Internet Explorer 3.0 HTML Strict//",
    "-//Microsoft//DTD Internet Explorer 3.0 HTML//",
    "-//Microsoft//DTD Internet Explorer 3.0 Tables//",
    "-//Netscape Comm. Corp.//DTD HTML//",
    "-//Netscape Comm. Corp.//DTD Strict HTML//",
    "-//O'Reilly and Associates//DTD HTML 2.0//",
    "-//O'Reilly and Associates//DTD HTML Extended 1.0//",
    "-//O'Reilly and Associates//DTD HTML Extended Relaxed 1.0//",
    "-//SQ//DTD HTML 2.0 HoTMetaL + extensions//",
    "-//SoftQuad Software//DTD HoTMetaL PRO 6.0::19990601::extensions to HTML 4.0//",
    "-//SoftQuad//DTD HoTMetaL PRO 4.0::19970916::extensions to HTML 4.0//",
    "-//Spyglass//DTD HTML 2.0 Extended//",
    "-//Sun Microsystems Corp.//DTD HotJava HTML//",
    "-//Sun Microsystems Corp.//DTD HotJava Strict HTML//",
    "-//W3C//DTD HTML 3 1995-03-24//",
    "-//W3C//DTD HTML 3.2 Draft//",
    "-//W3C//DTD HTML 3.2 Final//",
    "-//W3C//DTD HTML 3.2//",
    "-//W3C//DTD HTML 3.2S Draft//",
    "-//W3C//DTD HTML 4.0 Frameset//",
    "-//W3C//DTD HTML 4.0 Transitional//",
    "-//W3C//DTD HTML Experimental 19960712//",
    "-//W3C//DTD HTML Experimental 970421//",
    "-//W3C//DTD W3 HTML//",
    "-//W3O//DTD W3 HTML 3.0//",
    "-//WebTechs//DTD Mozilla HTML 2.0//",
    "-//WebTechs//DTD Mozilla HTML//",
};

} // namespace

QuirksMode quirksModeOf(const HtmlToken &doctype)
{
    const std::string_view publicId = doctype.hasPublicId ? doctype.publicId : std::string_view();
    const std::string_view systemId = doctype.hasSystemId ? doctype.systemId : std::string_view();
    // The name is compared exactly, so it has to arrive in lower case; "HTML" would end up in
    // quirks mode.
    if (doctype.forceQuirks || doctype.name != "html")
        return QuirksMode::Quirks;
    // These must match as a whole. As a prefix, "HTML" would catch every public identifier that
    // begins with those letters.
    if (doctype.hasPublicId &&
        (equalsIgnoringCase(publicId, "-//W3O//DTD W3 HTML Strict 3.0//EN//") ||
         equalsIgnoringCase(publicId, "-/W3C/DTD HTML 4.0 Transitional/EN") ||
         equalsIgnoringCase(publicId, "HTML")))
        return QuirksMode::Quirks;
    // Applies with or without a public identifier, and comes before the XHTML 1.0 test below: with
    // a Transitional public identifier this system identifier still gives Quirks, not
    // LimitedQuirks.
    if (doctype.hasSystemId &&
        equalsIgnoringCase(systemId, "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd"))
        return QuirksMode::Quirks;
    if (doctype.hasPublicId) {
        for (const std::string_view prefix : kQuirkyPublicPrefixes) {
            if (startsWithIgnoringCase(publicId, prefix))
                return QuirksMode::Quirks;
        }
        const bool html401 =
            startsWithIgnoringCase(publicId, "-//W3C//DTD HTML 4.01 Frameset//") ||
            startsWithIgnoringCase(publicId, "-//W3C//DTD HTML 4.01 Transitional//");
        // Only the presence of a system identifier counts, not its text: an empty one still gives
        // LimitedQuirks, and none at all gives Quirks.
        if (html401)
            return doctype.hasSystemId ? QuirksMode::LimitedQuirks : QuirksMode::Quirks;
        if (startsWithIgnoringCase(publicId, "-//W3C//DTD XHTML 1.0 Frameset//") ||
            startsWithIgnoringCase(publicId, "-//W3C//DTD XHTML 1.0 Transitional//"))
            return QuirksMode::LimitedQuirks;
    }
    return QuirksMode::NoQuirks;
}
