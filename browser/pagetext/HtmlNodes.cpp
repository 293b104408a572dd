/*
 * Turns a parsed element into a lower-case name and compares names byte by byte, folding only
 * ASCII letters.
 */
#include "HtmlNodes.h"

#include "AsciiText.h"

std::string elementName(const GumboNode *element)
{
    const GumboElement &data = element->v.element;
    if (data.tag != GUMBO_TAG_UNKNOWN)
        return gumbo_normalized_tagname(data.tag);
    // gumbo rewrites the piece in place, from the whole source tag to its name, hence the copy.
    GumboStringPiece piece = data.original_tag;
    gumbo_tag_from_original_text(&piece);
    std::string name(piece.data ? piece.data : "", piece.data ? piece.length : 0);
    for (char &c : name)
        c = toLowerAscii(c);
    return name;
}

bool equalsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (toLowerAscii(a[i]) != toLowerAscii(b[i]))
            return false;
    }
    return true;
}
