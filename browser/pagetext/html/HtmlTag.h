/*
 * Holds one list of id and name pairs from which the tag numbers and the name array in HtmlTag.cpp
 * are both expanded, so the two stay in the same order. htmlTagOf() turns a name into its number
 * and htmlTagName() turns it back. Matching is exact, so "DIV" gives Unknown where "div" gives
 * Div. A new element needs just an entry in the list, as long as its name is within the length
 * limit in HtmlTag.cpp.
 */
#pragma once

#include <cstdint>
#include <string_view>

// The element names the parser and the page text treat specially, each with a number so that
// rules are table lookups rather than string comparisons. Every other name is Unknown.
#define BRISVANE_HTML_TAGS(X)                                                                      \
    X(A, "a") X(Abbr, "abbr") X(Address, "address") X(AnnotationXml, "annotation-xml")            \
    X(Applet, "applet") X(Area, "area") X(Article, "article") X(Aside, "aside") X(Audio, "audio")  \
    X(B, "b") X(Base, "base") X(Basefont, "basefont") X(Bgsound, "bgsound") X(Big, "big")         \
    X(Blockquote, "blockquote") X(Body, "body") X(Br, "br") X(Button, "button")                   \
    X(Caption, "caption") X(Center, "center") X(Code, "code") X(Col, "col")                       \
    X(Colgroup, "colgroup") X(Datalist, "datalist") X(Dd, "dd") X(Desc, "desc")                   \
    X(Details, "details") X(Dialog, "dialog") X(Dir, "dir") X(Div, "div") X(Dl, "dl")             \
    X(Dt, "dt") X(Em, "em") X(Embed, "embed") X(Fieldset, "fieldset")                             \
    X(Figcaption, "figcaption") X(Figure, "figure") X(Font, "font") X(Footer, "footer")           \
    X(ForeignObject, "foreignobject") X(Form, "form") X(Frame, "frame") X(Frameset, "frameset")   \
    X(H1, "h1") X(H2, "h2") X(H3, "h3") X(H4, "h4") X(H5, "h5") X(H6, "h6") X(Head, "head")       \
    X(Header, "header") X(Hgroup, "hgroup") X(Hr, "hr") X(Html, "html") X(I, "i")                 \
    X(Iframe, "iframe") X(Image, "image") X(Img, "img") X(Input, "input") X(Keygen, "keygen")     \
    X(Label, "label") X(Legend, "legend") X(Li, "li") X(Link, "link") X(Listing, "listing")       \
    X(Main, "main") X(Malignmark, "malignmark") X(Marquee, "marquee") X(Math, "math")             \
    X(Menu, "menu") X(Meta, "meta") X(Meter, "meter") X(Mglyph, "mglyph") X(Mi, "mi")             \
    X(Mn, "mn") X(Mo, "mo") X(Ms, "ms") X(Mtext, "mtext") X(Nav, "nav") X(Nobr, "nobr")           \
    X(Noembed, "noembed") X(Noframes, "noframes") X(Noscript, "noscript") X(Object, "object")     \
    X(Ol, "ol") X(Optgroup, "optgroup") X(Option, "option") X(P, "p") X(Param, "param")           \
    X(Plaintext, "plaintext") X(Pre, "pre") X(Progress, "progress") X(Rb, "rb") X(Rp, "rp")       \
    X(Rt, "rt") X(Rtc, "rtc") X(Ruby, "ruby") X(S, "s") X(Script, "script") X(Search, "search")   \
    X(Section, "section") X(Select, "select") X(Small, "small") X(Source, "source")               \
    X(Span, "span") X(Strike, "strike") X(Strong, "strong") X(Style, "style") X(Sub, "sub")       \
    X(Summary, "summary") X(Sup, "sup") X(Svg, "svg") X(Table, "table") X(Tbody, "tbody")         \
    X(Td, "td") X(Template, "template") X(Textarea, "textarea") X(Tfoot, "tfoot") X(Th, "th")     \
    X(Thead, "thead") X(Title, "title") X(Tr, "tr") X(Track, "track") X(Tt, "tt") X(U, "u")       \
    X(Ul, "ul") X(Var, "var") X(Video, "video") X(Wbr, "wbr") X(Xmp, "xmp")

// Values run without gaps from Unknown at 0: A is 1, Abbr is 2, Address is 3. That lets a tag
// index an array of Count entries. The 8-bit type caps Count at 255, and a longer list does not
// compile.
enum class HtmlTag : std::uint8_t
{
    // Must stay first and zero: the lookup table's zero-initialised slots count as free because
    // they equal Unknown, and entry 0 of the name array is the empty name that htmlTagName()
    // returns for it.
    Unknown,
#define BRISVANE_TAG_ENUM(id, name) id,
    // Count follows the last listed tag, so it is one past the valid values and must not be passed
    // to htmlTagName(), which does not check its index.
    BRISVANE_HTML_TAGS(BRISVANE_TAG_ENUM)
#undef BRISVANE_TAG_ENUM
        Count
};

// The tag of a lower-case local name (the name as the tokenizer gives it), or Unknown.
HtmlTag htmlTagOf(std::string_view lowerCaseName);
// The lower-case name of a known tag.
std::string_view htmlTagName(HtmlTag tag);
