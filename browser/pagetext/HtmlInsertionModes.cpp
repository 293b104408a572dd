// The insertion modes of tree construction and the rules for foreign content.
#include "HtmlTreeBuilder.h"

#include "AsciiText.h"
#include "DoctypeQuirks.h"
#include "ParseArena.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

using Type = HtmlToken::Type;

// Covers the five ASCII characters that HTML counts as white space. Vertical tab is not among
// them, so callers that skip or classify text treat it as content.
bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool isStart(const HtmlToken &token)
{
    return token.type == Type::StartTag;
}

bool isEnd(const HtmlToken &token)
{
    return token.type == Type::EndTag;
}

bool tagIn(HtmlTag tag, std::initializer_list<HtmlTag> tags)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

bool isHeading(HtmlTag tag)
{
    return tagIn(tag, {HtmlTag::H1, HtmlTag::H2, HtmlTag::H3, HtmlTag::H4, HtmlTag::H5, HtmlTag::H6});
}

// Inside these five MathML elements, usesForeignRules leaves text and nearly every start tag to
// the HTML insertion modes. The break-out loops in processForeign also stop popping when they
// reach one.
bool isMathTextIntegrationPoint(const HtmlElement *element)
{
    return element->space == ElementNamespace::MathMl &&
           tagIn(element->tag, {HtmlTag::Mi, HtmlTag::Mo, HtmlTag::Mn, HtmlTag::Ms, HtmlTag::Mtext});
}

// For SVG the tag decides. In other namespaces the answer is the htmlAnnotation flag stored on the
// element, so it depends on what was recorded when the element was made.
bool isHtmlIntegrationPoint(const HtmlElement *element)
{
    if (element->space == ElementNamespace::Svg)
        return tagIn(element->tag, {HtmlTag::ForeignObject, HtmlTag::Desc, HtmlTag::Title});
    return element->htmlAnnotation;
}

// Returns a byte count, 0 for empty text. A result equal to text.size() means the text holds
// nothing but white space, and several callers use it as that test. For " \n a" it gives 3.
std::size_t whitespacePrefix(std::string_view text)
{
    std::size_t length = 0;
    while (length < text.size() && isWhitespace(text[length]))
        ++length;
    return length;
}

// Tests presence, whatever the value is. Names are compared byte for byte, so the caller's name
// must be in the same letter case as the token's.
bool hasAttribute(const HtmlToken &token, std::string_view name)
{
    for (std::size_t i = 0; i < token.attributeCount; ++i) {
        if (token.attributes[i].name == name)
            return true;
    }
    return false;
}

// The first attribute named type decides and the search ends there. Its value is compared without
// regard to ASCII case, so type="HIDDEN" counts; a missing attribute gives false.
bool typeIsHidden(const HtmlToken &token)
{
    for (std::size_t i = 0; i < token.attributeCount; ++i) {
        if (token.attributes[i].name == "type") {
            const std::string_view value = token.attributes[i].value;
            return equalsIgnoringAsciiCase(QByteArrayView(value.data(), qsizetype(value.size())), "hidden");
        }
    }
    return false;
}

} // namespace

// Decides for a single token whether the insertion mode is bypassed. The answer depends on the
// kind of token as well as the node: inside an SVG foreignObject a div start tag gets the HTML
// rules, but an end tag still gets the foreign ones. With no current node, or at end of input, the
// HTML rules apply.
bool HtmlTreeBuilder::usesForeignRules(const HtmlToken &token) const
{
    const HtmlElement *node = adjustedCurrentNode();
    if (!node || node->space == ElementNamespace::Html || token.type == Type::EndOfFile)
        return false;
    const bool start = isStart(token);
    const bool characters = token.type == Type::Characters;
    // The tags mglyph and malignmark are excepted, so within an mi element a b tag becomes HTML
    // while mglyph stays with the foreign rules.
    if (isMathTextIntegrationPoint(node)) {
        if (characters || (start && token.name != "mglyph" && token.name != "malignmark"))
            return false;
    }
    // Sent to the HTML rules, where inBodyStartTag creates the element in the SVG namespace. The
    // foreign rules would give it the namespace of its parent, which is MathML here.
    if (node->space == ElementNamespace::MathMl && node->tag == HtmlTag::AnnotationXml && start &&
        token.name == "svg")
        return false;
    if ((start || characters) && isHtmlIntegrationPoint(node))
        return false;
    return true;
}

// Deals with the pending newline and then dispatches. The newline check sits here and not in
// reprocess, so a token passed from mode to mode cannot lose a second newline.
void HtmlTreeBuilder::process(HtmlToken &token)
{
    if (m_skipNewline) {
        // The flag is cleared before the token is looked at, so it affects just the token that
        // directly follows the pre, listing or textarea start tag. "\n\nx" becomes "\nx", and a
        // token that was a lone newline is dropped whole.
        m_skipNewline = false;
        if (token.type == Type::Characters && !token.data.empty() && token.data.front() == '\n') {
            token.data.remove_prefix(1);
            if (token.data.empty())
                return;
        }
    }
    reprocess(token);
}

// The namespace test runs again on each pass, because the handler that sent the token back may
// have popped elements or changed the mode. Handlers that want another mode's rules without this
// test call that handler or processIn directly.
void HtmlTreeBuilder::reprocess(HtmlToken &token)
{
    if (usesForeignRules(token))
        processForeign(token);
    else
        processIn(m_mode, token);
}

// Applies the rules of the given mode without storing it in m_mode; changing the mode is left to
// the handlers.
void HtmlTreeBuilder::processIn(Mode mode, HtmlToken &token)
{
    switch (mode) {
    case Mode::Initial: return initial(token);
    case Mode::BeforeHtml: return beforeHtml(token);
    case Mode::BeforeHead: return beforeHead(token);
    case Mode::InHead: return inHead(token);
    case Mode::InHeadNoscript: return inHeadNoscript(token);
    case Mode::AfterHead: return afterHead(token);
    case Mode::InBody: return inBody(token);
    case Mode::Text: return text(token);
    case Mode::InTable: return inTable(token);
    case Mode::InTableText: return inTableText(token);
    case Mode::InCaption: return inCaption(token);
    case Mode::InColumnGroup: return inColumnGroup(token);
    case Mode::InTableBody: return inTableBody(token);
    case Mode::InRow: return inRow(token);
    case Mode::InCell: return inCell(token);
    case Mode::InTemplate: return inTemplate(token);
    case Mode::AfterBody: return afterBody(token);
    case Mode::InFrameset: return inFrameset(token);
    case Mode::AfterFrameset: return afterFrameset(token);
    case Mode::AfterAfterBody: return afterAfterBody(token);
    case Mode::AfterAfterFrameset: return afterAfterFrameset(token);
    }
}

// Takes leading white space off a character token, inserting it or not; true when nothing
// is left of the token.
bool HtmlTreeBuilder::skipLeadingWhitespace(HtmlToken &token, bool insert)
{
    const std::size_t length = whitespacePrefix(token.data);
    if (insert)
        insertCharacters(token.data.substr(0, length));
    // The token itself is shortened, so when a caller goes on to reprocess it, the next mode sees
    // just the rest. "  a" leaves "a".
    token.data.remove_prefix(length);
    return token.data.empty();
}

// Tokens that belong to HTML are passed to processIn, not reprocess. With foreignObject as the
// current node, a p end tag still satisfies usesForeignRules, so reprocess would send it straight
// back here without end.
void HtmlTreeBuilder::processForeign(HtmlToken &token)
{
    switch (token.type) {
    case Type::Characters: {
        std::string_view text = token.data;
        if (text.find('\0') != std::string_view::npos) {
            // Foreign content keeps a trace of NUL as U+FFFD, three bytes in UTF-8, whereas
            // insertBodyCharacters drops it. "a\0b" grows from 3 bytes to 5.
            std::string replaced;
            for (const char c : text) {
                if (c == '\0')
                    replaced += "\xEF\xBF\xBD";
                else
                    replaced += c;
            }
            // The local string is destroyed at the end of this block, before the text is inserted,
            // so its bytes must move to memory that outlives it. At least one NUL was found, so
            // the size is not zero.
            char *copy = static_cast<char *>(m_arena.allocate(replaced.size()));
            std::memcpy(copy, replaced.data(), replaced.size());
            text = std::string_view(copy, replaced.size());
        }
        insertCharacters(text);
        // Looks at the original data and not the replaced text. A run such as " \0" therefore does
        // not count as content, though its replacement character is not white space.
        for (const char c : token.data) {
            if (!isWhitespace(c) && c != '\0') {
                m_framesetOk = false;
                break;
            }
        }
        return;
    }
    case Type::Comment:
        insertComment(token);
        return;
    case Type::Doctype:
        return;
    case Type::StartTag: {
        const HtmlTag tag = htmlTagOf(token.name);
        // These start tags end foreign content instead of nesting in it. The font tag does so just
        // when it carries color, face or size; a plain font tag within svg becomes a foreign
        // child.
        const bool breaksOut =
            tagIn(tag, {HtmlTag::B, HtmlTag::Big, HtmlTag::Blockquote, HtmlTag::Body, HtmlTag::Br,
                        HtmlTag::Center, HtmlTag::Code, HtmlTag::Dd, HtmlTag::Div, HtmlTag::Dl,
                        HtmlTag::Dt, HtmlTag::Em, HtmlTag::Embed, HtmlTag::H1, HtmlTag::H2,
                        HtmlTag::H3, HtmlTag::H4, HtmlTag::H5, HtmlTag::H6, HtmlTag::Head,
                        HtmlTag::Hr, HtmlTag::I, HtmlTag::Img, HtmlTag::Li, HtmlTag::Listing,
                        HtmlTag::Menu, HtmlTag::Meta, HtmlTag::Nobr, HtmlTag::Ol, HtmlTag::P,
                        HtmlTag::Pre, HtmlTag::Ruby, HtmlTag::S, HtmlTag::Small, HtmlTag::Span,
                        HtmlTag::Strong, HtmlTag::Strike, HtmlTag::Sub, HtmlTag::Sup,
                        HtmlTag::Table, HtmlTag::Tt, HtmlTag::U, HtmlTag::Ul, HtmlTag::Var}) ||
            (tag == HtmlTag::Font && (hasAttribute(token, "color") || hasAttribute(token, "face") ||
                                      hasAttribute(token, "size")));
        if (breaksOut) {
            // Pops to the nearest HTML element or integration point, and keeps the root whatever
            // it is. With html, body, svg and g open, a div start tag pops g and svg and is then
            // handled in body.
            while (m_stack.size() > 1) {
                const HtmlElement *current = currentNode();
                if (current->space == ElementNamespace::Html ||
                    isMathTextIntegrationPoint(current) || isHtmlIntegrationPoint(current))
                    break;
                pop();
            }
            processIn(m_mode, token);
            return;
        }
        // A foreign child takes the namespace of its parent, so a circle inside svg is created as
        // SVG.
        insertForeignElement(token, adjustedCurrentNode()->space);
        return;
    }
    case Type::EndTag: {
        // These two end tags can create elements under the HTML rules, a br or an empty p, so they
        // leave foreign content the same way as the start tags above.
        if (token.name == "br" || token.name == "p") {
            while (m_stack.size() > 1) {
                const HtmlElement *current = currentNode();
                if (current->space == ElementNamespace::Html ||
                    isMathTextIntegrationPoint(current) || isHtmlIntegrationPoint(current))
                    break;
                pop();
            }
            processIn(m_mode, token);
            return;
        }
        if (m_stack.size() <= 1)
            return;
        // The match must lie above the HTML element whose index the top entry carries in its html
        // field; otherwise the tag is left to the HTML rules. With html at 0, body at 1, svg at 2
        // and g at 3, an svg end tag gives match 2, which is greater than 1, so g and svg are both
        // closed.
        const std::int32_t match = topmostForeignByName(token.name);
        if (match > 0 && match > m_stack.back().html) {
            popUntilIndex(match);
            return;
        }
        processIn(m_mode, token);
        return;
    }
    case Type::EndOfFile:
        processIn(m_mode, token);
        return;
    }
}

// Waits for a doctype, dropping white space and hanging comments on the document. The first token
// of another kind settles the question without one and is passed on.
void HtmlTreeBuilder::initial(HtmlToken &token)
{
    switch (token.type) {
    case Type::Characters:
        if (skipLeadingWhitespace(token, false))
            return;
        break;
    case Type::Comment:
        insertComment(token, m_document);
        return;
    case Type::Doctype: {
        // Built by placement new in arena memory, so there is no matching delete and the object
        // lives as long as the arena's storage.
        auto *doctype = new (m_arena.allocate(sizeof(HtmlDoctype))) HtmlDoctype();
        doctype->name = token.name;
        doctype->publicId = token.publicId;
        doctype->systemId = token.systemId;
        // The flags are kept beside the strings so that an identifier given as an empty string can
        // be told from one that was left out.
        doctype->hasPublicId = token.hasPublicId;
        doctype->hasSystemId = token.hasSystemId;
        appendChild(m_document, doctype);
        m_document->quirksMode = quirksModeOf(token);
        m_mode = Mode::BeforeHtml;
        return;
    }
    default:
        break;
    }
    // Reached when content comes before a doctype. The choice matters later: the table case in
    // inBodyStartTag reads it to decide whether a table closes an open paragraph.
    m_document->quirksMode = QuirksMode::Quirks;
    m_mode = Mode::BeforeHtml;
    reprocess(token);
}

// Makes sure a root element exists before the parse goes on. An html start tag supplies it along
// with its attributes; other content gets a bare one and is then reprocessed in the next mode.
void HtmlTreeBuilder::beforeHtml(HtmlToken &token)
{
    switch (token.type) {
    case Type::Doctype:
        return;
    case Type::Comment:
        insertComment(token, m_document);
        return;
    case Type::Characters:
        if (skipLeadingWhitespace(token, false))
            return;
        break;
    case Type::StartTag:
        if (token.name == "html") {
            // The root is attached to the document and pushed by hand, since no element is open
            // yet to insert it into.
            HtmlElement *html = createElement(token, ElementNamespace::Html);
            appendChild(m_document, html);
            push(html, token.name);
            m_mode = Mode::BeforeHead;
            return;
        }
        break;
    case Type::EndTag:
        // Other end tags vanish without creating anything. A br end tag passes this test here and
        // in the next modes, so html, head and body are built in turn until inBody turns it into a
        // br element.
        if (token.name != "head" && token.name != "body" && token.name != "html" && token.name != "br")
            return;
        break;
    case Type::EndOfFile:
        break;
    }
    HtmlElement *html = createElement(HtmlTag::Html, ElementNamespace::Html, "html", nullptr, 0);
    appendChild(m_document, html);
    push(html, "html");
    m_mode = Mode::BeforeHead;
    reprocess(token);
}

void HtmlTreeBuilder::beforeHead(HtmlToken &token)
{
    switch (token.type) {
    case Type::Characters:
        if (skipLeadingWhitespace(token, false))
            return;
        break;
    case Type::Comment:
        insertComment(token);
        return;
    case Type::Doctype:
        return;
    case Type::StartTag:
        // A further html tag builds no element. inBody adds its missing attributes to the root,
        // and the mode stays as it was.
        if (token.name == "html")
            return inBody(token);
        if (token.name == "head") {
            // Kept after the head is closed, because afterHead puts this element back on the stack
            // for late metadata.
            m_headElement = insertElement(token);
            m_mode = Mode::InHead;
            return;
        }
        break;
    case Type::EndTag:
        if (token.name != "head" && token.name != "body" && token.name != "html" && token.name != "br")
            return;
        break;
    case Type::EndOfFile:
        break;
    }
    // The head is implied. Reprocessing lets inHead judge the token, which may at once close this
    // head again.
    m_headElement = insertHtmlElement(HtmlTag::Head);
    m_mode = Mode::InHead;
    reprocess(token);
}

// Other modes call this directly for head-type tags while something else is the current node. They
// pass just tokens that one of the cases finishes, because the fall-through at the end pops the
// current node on the assumption that it is the head. Keep that in mind when adding a delegated
// tag.
void HtmlTreeBuilder::inHead(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    switch (token.type) {
    case Type::Characters:
        if (skipLeadingWhitespace(token, true))
            return;
        break;
    case Type::Comment:
        insertComment(token);
        return;
    case Type::Doctype:
        return;
    case Type::StartTag:
        switch (tag) {
        case HtmlTag::Html:
            return inBody(token);
        case HtmlTag::Base: case HtmlTag::Basefont: case HtmlTag::Bgsound: case HtmlTag::Link:
        case HtmlTag::Meta:
            // These elements have no content and no end tag, so they leave the stack as soon as
            // they are inserted.
            insertElement(token);
            pop();
            return;
        case HtmlTag::Title:
            // In RcData the tokenizer still decodes character references, so "&amp;" in a title
            // becomes "&". The raw text used for style and noframes keeps it as written.
            return insertRawText(token, HtmlTokenizer::State::RcData);
        case HtmlTag::Noscript:
            insertElement(token);
            m_mode = Mode::InHeadNoscript;
            return;
        case HtmlTag::Noframes: case HtmlTag::Style:
            return insertRawText(token, HtmlTokenizer::State::RawText);
        case HtmlTag::Script:
            return insertRawText(token, HtmlTokenizer::State::ScriptData);
        case HtmlTag::Template:
            insertElement(token);
            // A null entry is a marker in the formatting list. Formatting elements opened outside
            // the template are not reopened inside it, and endTemplate clears the list back to
            // this point. Captions, cells, applet, marquee and object use the same device.
            m_formatting.push_back(nullptr);
            m_framesetOk = false;
            m_mode = Mode::InTemplate;
            // Nested templates each need their own entry. inTemplate replaces the top one once the
            // content is known, and endTemplate removes it.
            m_templateModes.push_back(Mode::InTemplate);
            return;
        case HtmlTag::Head:
            return;
        default:
            break;
        }
        break;
    case Type::EndTag:
        switch (tag) {
        case HtmlTag::Head:
            pop();
            m_mode = Mode::AfterHead;
            return;
        // These three end the head by implication and are then looked at again in AfterHead.
        case HtmlTag::Body: case HtmlTag::Html: case HtmlTag::Br:
            break;
        case HtmlTag::Template:
            return endTemplate();
        default:
            return;
        }
        break;
    case Type::EndOfFile:
        break;
    }
    // Closes the head without an end tag. For a p start tag, this pops head, afterHead then
    // creates body, and inBody finally inserts the paragraph.
    pop();
    m_mode = Mode::AfterHead;
    reprocess(token);
}

// Shared by the modes that pass a template end tag to inHead. Without an open template it does
// nothing, so the marker and mode stacks stay in step.
void HtmlTreeBuilder::endTemplate()
{
    if (topmost(HtmlTag::Template) < 0)
        return;
    generateImpliedEndTags(HtmlTag::Unknown, true);
    popUntil(HtmlTag::Template);
    clearFormattingToMarker();
    if (!m_templateModes.empty())
        m_templateModes.pop_back();
    // Must come last, since the new mode depends on the open elements and the template modes that
    // remain once this template is gone.
    resetInsertionMode();
}

// Content of noscript is parsed as markup. Tags that may stand in the head are handed to inHead;
// others close the noscript, so a p inside it pops noscript, then head, and ends up in body.
void HtmlTreeBuilder::inHeadNoscript(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    switch (token.type) {
    case Type::Doctype:
        return;
    case Type::StartTag:
        if (tag == HtmlTag::Html)
            return inBody(token);
        if (tagIn(tag, {HtmlTag::Basefont, HtmlTag::Bgsound, HtmlTag::Link, HtmlTag::Meta,
                        HtmlTag::Noframes, HtmlTag::Style}))
            return inHead(token);
        if (tag == HtmlTag::Head || tag == HtmlTag::Noscript)
            return;
        break;
    case Type::EndTag:
        if (tag == HtmlTag::Noscript) {
            pop();
            m_mode = Mode::InHead;
            return;
        }
        // Of the remaining end tags, br alone goes on to close the noscript; the others are
        // dropped.
        if (tag != HtmlTag::Br)
            return;
        break;
    case Type::Comment:
        return inHead(token);
    case Type::Characters:
        if (skipLeadingWhitespace(token, true))
            return;
        break;
    case Type::EndOfFile:
        break;
    }
    pop();
    m_mode = Mode::InHead;
    reprocess(token);
}

void HtmlTreeBuilder::afterHead(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    switch (token.type) {
    case Type::Characters:
        if (skipLeadingWhitespace(token, true))
            return;
        break;
    case Type::Comment:
        insertComment(token);
        return;
    case Type::Doctype:
        return;
    case Type::StartTag:
        switch (tag) {
        case HtmlTag::Html:
            return inBody(token);
        case HtmlTag::Body:
            insertElement(token);
            // An explicit body tag rules out a later frameset. The implied body at the end of this
            // method leaves the flag alone, so a frameset may still replace that one.
            m_framesetOk = false;
            m_mode = Mode::InBody;
            return;
        case HtmlTag::Frameset:
            insertElement(token);
            m_mode = Mode::InFrameset;
            return;
        case HtmlTag::Base: case HtmlTag::Basefont: case HtmlTag::Bgsound: case HtmlTag::Link:
        case HtmlTag::Meta: case HtmlTag::Noframes: case HtmlTag::Script: case HtmlTag::Style:
        case HtmlTag::Template: case HtmlTag::Title: {
            // The break leaves the inner switch and leads to the implied body, where the tag is
            // then processed.
            if (!m_headElement)
                break;
            // Puts the closed head back as the current node, so that a link or script written
            // after the head's end tag still lands inside it.
            push(m_headElement, "head");
            inHead(token);
            // The head may no longer be on top: with html at 0, head at 1 and a new script at 2,
            // entry 1 is taken out and the script stays open. A negative openIndex means the
            // element is not on the stack.
            if (m_headElement->openIndex >= 0)
                removeFromStack(m_headElement->openIndex);
            return;
        }
        case HtmlTag::Head:
            return;
        default:
            break;
        }
        break;
    case Type::EndTag:
        if (tag == HtmlTag::Template)
            return inHead(token);
        if (tag != HtmlTag::Body && tag != HtmlTag::Html && tag != HtmlTag::Br)
            return;
        break;
    case Type::EndOfFile:
        break;
    }
    // Body is implied by content or by the end of input, and the token is then handled as body
    // content.
    insertHtmlElement(HtmlTag::Body);
    m_mode = Mode::InBody;
    reprocess(token);
}

// Inserts text and leaves out NULs: "ab\0cd" goes in as "ab" and then "cd". A run of nothing but
// NULs inserts no text, reopens no formatting and leaves m_framesetOk as it was.
void HtmlTreeBuilder::insertBodyCharacters(std::string_view text)
{
    bool reconstructed = false;
    while (!text.empty()) {
        const std::size_t nul = text.find('\0');
        // When no NUL is left, nul is npos and substr takes the whole remainder; the return below
        // then ends the loop after this last piece.
        const std::string_view piece = text.substr(0, nul);
        if (!piece.empty()) {
            // Once per run is enough, since inserting text does not close elements between pieces.
            // White space also triggers it.
            if (!reconstructed) {
                reconstructFormatting();
                reconstructed = true;
            }
            insertCharacters(piece);
            // Text that is more than white space bars a later frameset. The scan is skipped once
            // the flag is down.
            if (m_framesetOk && whitespacePrefix(piece) != piece.size())
                m_framesetOk = false;
        }
        if (nul == std::string_view::npos)
            return;
        text.remove_prefix(nul + 1);
    }
}

// Besides serving its own mode, this is the fallback for the table, caption, cell and template
// modes, so m_mode need not be InBody while it runs.
void HtmlTreeBuilder::inBody(HtmlToken &token)
{
    switch (token.type) {
    case Type::Characters:
        insertBodyCharacters(token.data);
        return;
    case Type::Comment:
        insertComment(token);
        return;
    case Type::Doctype:
        return;
    case Type::StartTag:
        return inBodyStartTag(token, htmlTagOf(token.name));
    case Type::EndTag:
        return inBodyEndTag(token, htmlTagOf(token.name));
    case Type::EndOfFile:
        // Templates still open have to be closed first. inTemplate closes one and reprocesses the
        // end of input, until none is left and parsing stops.
        if (!m_templateModes.empty())
            return inTemplate(token);
        m_stopped = true;
        return;
    }
}

void HtmlTreeBuilder::inBodyStartTag(HtmlToken &token, HtmlTag tag)
{
    switch (tag) {
    case HtmlTag::Html:
        // A repeated html tag merely completes the root's attributes. Inside a template it is
        // ignored.
        if (topmost(HtmlTag::Template) < 0 && !m_stack.empty())
            addMissingAttributes(m_stack.front().element, token);
        return;
    case HtmlTag::Base: case HtmlTag::Basefont: case HtmlTag::Bgsound: case HtmlTag::Link:
    case HtmlTag::Meta: case HtmlTag::Noframes: case HtmlTag::Script: case HtmlTag::Style:
    case HtmlTag::Template: case HtmlTag::Title:
        return inHead(token);
    case HtmlTag::Body:
        // The body element, when there is one, is the second stack entry, directly above html.
        // That place may be empty or hold another element, so both the size and the tag are
        // checked.
        if (m_stack.size() < 2 || !isHtmlElement(m_stack[1].element, HtmlTag::Body) ||
            topmost(HtmlTag::Template) >= 0)
            return;
        m_framesetOk = false;
        addMissingAttributes(m_stack[1].element, token);
        return;
    case HtmlTag::Frameset:
        if (m_stack.size() < 2 || !isHtmlElement(m_stack[1].element, HtmlTag::Body) || !m_framesetOk)
            return;
        // The frameset replaces the body. The body must be detached while its stack entry still
        // exists; popping from index 1 then leaves html as the parent of the frameset.
        detach(m_stack[1].element);
        popUntilIndex(1);
        insertElement(token);
        m_mode = Mode::InFrameset;
        return;
    case HtmlTag::Address: case HtmlTag::Article: case HtmlTag::Aside: case HtmlTag::Blockquote:
    case HtmlTag::Center: case HtmlTag::Details: case HtmlTag::Dialog: case HtmlTag::Dir:
    case HtmlTag::Div: case HtmlTag::Dl: case HtmlTag::Fieldset: case HtmlTag::Figcaption:
    case HtmlTag::Figure: case HtmlTag::Footer: case HtmlTag::Header: case HtmlTag::Hgroup:
    case HtmlTag::Main: case HtmlTag::Menu: case HtmlTag::Nav: case HtmlTag::Ol: case HtmlTag::P:
    case HtmlTag::Search: case HtmlTag::Section: case HtmlTag::Summary: case HtmlTag::Ul:
        // A paragraph cannot hold these blocks, so "<p>a<div>" ends the p and makes the div its
        // sibling.
        closePIfInButtonScope();
        insertElement(token);
        return;
    case HtmlTag::H1: case HtmlTag::H2: case HtmlTag::H3: case HtmlTag::H4: case HtmlTag::H5:
    case HtmlTag::H6:
        closePIfInButtonScope();
        // Looks at the current node alone. "<h1>a<h2>" gives two siblings, while a heading
        // separated by an open b element still nests.
        if (currentNode()->space == ElementNamespace::Html && isHeading(currentNode()->tag))
            pop();
        insertElement(token);
        return;
    case HtmlTag::Pre: case HtmlTag::Listing:
        closePIfInButtonScope();
        insertElement(token);
        // Takes effect in process when the next token arrives, so a line break directly after the
        // tag is not shown.
        m_skipNewline = true;
        m_framesetOk = false;
        return;
    case HtmlTag::Form: {
        // Forms in a template are independent: they neither look at m_formElement nor set it.
        // Elsewhere a second form is ignored while the first is still recorded.
        const bool inTemplate = topmost(HtmlTag::Template) >= 0;
        if (m_formElement && !inTemplate)
            return;
        closePIfInButtonScope();
        HtmlElement *form = insertElement(token);
        if (!inTemplate)
            m_formElement = form;
        return;
    }
    case HtmlTag::Li: case HtmlTag::Dd: case HtmlTag::Dt: {
        m_framesetOk = false;
        // Searches downwards for an open item to close. An li closes an li, while dd and dt close
        // each other. With ul, li, ul open, the inner ul stops the search and the outer li
        // survives; with li, div open, the div is passed over and both are closed.
        for (std::size_t i = m_stack.size(); i > 0; --i) {
            const HtmlElement *node = m_stack[i - 1].element;
            const bool matches = node->space == ElementNamespace::Html &&
                                 (tag == HtmlTag::Li ? node->tag == HtmlTag::Li
                                                     : node->tag == HtmlTag::Dd || node->tag == HtmlTag::Dt);
            if (matches) {
                generateImpliedEndTags(node->tag);
                popUntilIndex(std::int32_t(i - 1));
                break;
            }
            // An entry whose special field equals its own position is itself a special element.
            // Address, div and p are special too but do not stop the search.
            const bool special = m_stack[i - 1].special == std::int32_t(i - 1);
            const bool exempt = node->space == ElementNamespace::Html &&
                                tagIn(node->tag, {HtmlTag::Address, HtmlTag::Div, HtmlTag::P});
            if (special && !exempt)
                break;
        }
        closePIfInButtonScope();
        insertElement(token);
        return;
    }
    case HtmlTag::Plaintext:
        closePIfInButtonScope();
        insertElement(token);
        // From here on the rest of the input is text, because this tokenizer state recognizes no
        // tags, not even an end tag.
        m_tokenizer.setState(HtmlTokenizer::State::PlainText);
        return;
    case HtmlTag::Button:
        // Buttons do not nest; an open one is closed along with what is still open inside it.
        if (inScope(HtmlTag::Button, DefaultScope)) {
            generateImpliedEndTags();
            popUntil(HtmlTag::Button);
        }
        reconstructFormatting();
        insertElement(token);
        m_framesetOk = false;
        return;
    case HtmlTag::A: {
        const std::int32_t index = lastFormattingNamed("a");
        if (index >= 0) {
            // The element is held by pointer because adoptionAgency may rearrange both the list
            // and the stack. Its positions are looked up afresh afterwards, and it is removed from
            // whichever still holds it, so "<a>x<a>y" gives two separate links.
            HtmlElement *anchor = m_formatting[std::size_t(index)];
            adoptionAgency("a");
            const std::int32_t stillListed = formattingIndexOf(anchor);
            if (stillListed >= 0)
                m_formatting.erase(m_formatting.begin() + stillListed);
            if (anchor->openIndex >= 0)
                removeFromStack(anchor->openIndex);
        }
        reconstructFormatting();
        pushFormatting(insertElement(token));
        return;
    }
    case HtmlTag::B: case HtmlTag::Big: case HtmlTag::Code: case HtmlTag::Em: case HtmlTag::Font:
    case HtmlTag::I: case HtmlTag::S: case HtmlTag::Small: case HtmlTag::Strike:
    case HtmlTag::Strong: case HtmlTag::Tt: case HtmlTag::U:
        // Formatting elements that were closed early are reopened first, so the new element nests
        // inside them. Listing it afterwards lets it be reopened in turn: in "<p><b>x</p><p>y" the
        // second paragraph gets its own b.
        reconstructFormatting();
        pushFormatting(insertElement(token));
        return;
    case HtmlTag::Nobr:
        reconstructFormatting();
        // Checked after reconstruction, which may itself have reopened a nobr. Closing that one
        // can close other formatting elements too, hence the second reconstruction.
        if (inScope(HtmlTag::Nobr, DefaultScope)) {
            adoptionAgency("nobr");
            reconstructFormatting();
        }
        pushFormatting(insertElement(token));
        return;
    case HtmlTag::Applet: case HtmlTag::Marquee: case HtmlTag::Object:
        reconstructFormatting();
        insertElement(token);
        // The marker keeps formatting from outside from being reopened within this element. The
        // matching end tag clears back to it.
        m_formatting.push_back(nullptr);
        m_framesetOk = false;
        return;
    case HtmlTag::Table:
        // In quirks mode a table may sit inside an open paragraph; in the other modes it ends the
        // paragraph.
        if (m_document->quirksMode != QuirksMode::Quirks)
            closePIfInButtonScope();
        insertElement(token);
        m_framesetOk = false;
        m_mode = Mode::InTable;
        return;
    case HtmlTag::Area: case HtmlTag::Br: case HtmlTag::Embed: case HtmlTag::Img:
    case HtmlTag::Keygen: case HtmlTag::Wbr:
        reconstructFormatting();
        insertElement(token);
        pop();
        m_framesetOk = false;
        return;
    case HtmlTag::Input:
        // When a fragment is parsed inside a select, the input is dropped. Otherwise an open
        // select is closed first and the input follows it.
        if (m_context && isHtmlElement(m_context, HtmlTag::Select))
            return;
        if (inScope(HtmlTag::Select, DefaultScope))
            popUntil(HtmlTag::Select);
        reconstructFormatting();
        insertElement(token);
        pop();
        // A hidden input shows nothing, so a later frameset is still allowed.
        if (!typeIsHidden(token))
            m_framesetOk = false;
        return;
    case HtmlTag::Param: case HtmlTag::Source: case HtmlTag::Track:
        insertElement(token);
        pop();
        return;
    case HtmlTag::Hr:
        // Closes an open option or optgroup, so the rule becomes a direct child of the select.
        if (inScope(HtmlTag::Select, DefaultScope))
            generateImpliedEndTags();
        closePIfInButtonScope();
        insertElement(token);
        pop();
        m_framesetOk = false;
        return;
    case HtmlTag::Image:
        // The token is renamed before it is handled again, because the element is created from the
        // token's name.
        token.name = "img";
        return inBodyStartTag(token, HtmlTag::Img);
    case HtmlTag::Textarea:
        insertElement(token);
        m_skipNewline = true;
        m_tokenizer.setState(HtmlTokenizer::State::RcData);
        // The current mode has to be saved before m_mode is overwritten; text() returns to it at
        // the end tag or at the end of input.
        m_originalMode = m_mode;
        m_framesetOk = false;
        m_mode = Mode::Text;
        return;
    case HtmlTag::Xmp:
        closePIfInButtonScope();
        reconstructFormatting();
        m_framesetOk = false;
        return insertRawText(token, HtmlTokenizer::State::RawText);
    case HtmlTag::Iframe:
        m_framesetOk = false;
        return insertRawText(token, HtmlTokenizer::State::RawText);
    case HtmlTag::Noembed:
        return insertRawText(token, HtmlTokenizer::State::RawText);
    case HtmlTag::Select:
        if (m_context && isHtmlElement(m_context, HtmlTag::Select))
            return;
        // A select start tag inside an open select acts as its end tag: it closes the select and
        // inserts nothing, so "<select><select>" leaves none open.
        if (inScope(HtmlTag::Select, DefaultScope)) {
            popUntil(HtmlTag::Select);
            return;
        }
        reconstructFormatting();
        insertElement(token);
        m_framesetOk = false;
        return;
    case HtmlTag::Option: case HtmlTag::Optgroup:
        // Within a select, a new option ends the previous option but stays in its optgroup, while
        // a new optgroup ends both. Outside one, just an option that is the current node is
        // closed.
        if (inScope(HtmlTag::Select, DefaultScope))
            generateImpliedEndTags(tag == HtmlTag::Option ? HtmlTag::Optgroup : HtmlTag::Unknown);
        else if (currentIs(HtmlTag::Option))
            pop();
        reconstructFormatting();
        insertElement(token);
        return;
    case HtmlTag::Rb: case HtmlTag::Rtc:
        if (inScope(HtmlTag::Ruby, DefaultScope))
            generateImpliedEndTags();
        insertElement(token);
        return;
    case HtmlTag::Rp: case HtmlTag::Rt:
        // An open rtc is spared, so rp and rt can be its children, whereas rb and rtc close it.
        if (inScope(HtmlTag::Ruby, DefaultScope))
            generateImpliedEndTags(HtmlTag::Rtc);
        insertElement(token);
        return;
    case HtmlTag::Math:
        reconstructFormatting();
        // Once this element is the current node, usesForeignRules starts sending tokens to
        // processForeign.
        return insertForeignElement(token, ElementNamespace::MathMl);
    case HtmlTag::Svg:
        reconstructFormatting();
        return insertForeignElement(token, ElementNamespace::Svg);
    // These tags mean something just in their own contexts. Elsewhere the tag is dropped but its
    // content is kept, so "<div><td>x" leaves the text x in the div.
    case HtmlTag::Caption: case HtmlTag::Col: case HtmlTag::Colgroup: case HtmlTag::Frame:
    case HtmlTag::Head: case HtmlTag::Tbody: case HtmlTag::Td: case HtmlTag::Tfoot:
    case HtmlTag::Th: case HtmlTag::Thead: case HtmlTag::Tr:
        return;
    default:
        reconstructFormatting();
        insertElement(token);
        return;
    }
}

void HtmlTreeBuilder::inBodyEndTag(HtmlToken &token, HtmlTag tag)
{
    switch (tag) {
    case HtmlTag::Template:
        return inHead(token);
    case HtmlTag::Body:
        // The body stays on the stack and just the mode changes. Stray content after the end tag
        // can therefore resume inside the same body.
        if (inScope(HtmlTag::Body, DefaultScope))
            m_mode = Mode::AfterBody;
        return;
    case HtmlTag::Html:
        if (inScope(HtmlTag::Body, DefaultScope)) {
            m_mode = Mode::AfterBody;
            // The html end tag first counts as the end of body and is then seen again by
            // afterBody, which decides whether to move on.
            reprocess(token);
        }
        return;
    case HtmlTag::Address: case HtmlTag::Article: case HtmlTag::Aside: case HtmlTag::Blockquote:
    case HtmlTag::Button: case HtmlTag::Center: case HtmlTag::Details: case HtmlTag::Dialog:
    case HtmlTag::Dir: case HtmlTag::Div: case HtmlTag::Dl: case HtmlTag::Fieldset:
    case HtmlTag::Figcaption: case HtmlTag::Figure: case HtmlTag::Footer: case HtmlTag::Header:
    case HtmlTag::Hgroup: case HtmlTag::Listing: case HtmlTag::Main: case HtmlTag::Menu:
    case HtmlTag::Nav: case HtmlTag::Ol: case HtmlTag::Pre: case HtmlTag::Search:
    case HtmlTag::Section: case HtmlTag::Select: case HtmlTag::Summary: case HtmlTag::Ul:
        // Without a matching element in scope the tag is ignored. Otherwise what is still open
        // inside goes too: in "<div><span></div>" both are closed.
        if (!inScope(tag, DefaultScope))
            return;
        generateImpliedEndTags();
        popUntil(tag);
        return;
    case HtmlTag::Form:
        if (topmost(HtmlTag::Template) < 0) {
            // The record is cleared even when the form turns out not to be in scope, so that the
            // next form tag is accepted.
            HtmlElement *form = m_formElement;
            m_formElement = nullptr;
            if (!form || !indexInScope(form->openIndex, DefaultScope))
                return;
            generateImpliedEndTags();
            // The form is taken out of the middle of the stack and not popped to. In
            // "<form><div></form>" the div therefore stays open and goes on receiving content.
            removeFromStack(form->openIndex);
            return;
        }
        if (!inScope(HtmlTag::Form, DefaultScope))
            return;
        generateImpliedEndTags();
        popUntil(HtmlTag::Form);
        return;
    case HtmlTag::P:
        // An end tag with no open paragraph produces an empty p, which the next call closes.
        if (!inScope(HtmlTag::P, ButtonScope))
            insertHtmlElement(HtmlTag::P);
        closePElement();
        return;
    case HtmlTag::Li:
        // List item scope ends at ul and ol, so an li end tag inside a nested list cannot close
        // the item around that list.
        if (!inScope(HtmlTag::Li, ListItemScope))
            return;
        generateImpliedEndTags(HtmlTag::Li);
        popUntil(HtmlTag::Li);
        return;
    case HtmlTag::Dd: case HtmlTag::Dt:
        if (!inScope(tag, DefaultScope))
            return;
        // The tag itself is exempt from the implied end tags; the element it names is left for
        // popUntil.
        generateImpliedEndTags(tag);
        popUntil(tag);
        return;
    case HtmlTag::H1: case HtmlTag::H2: case HtmlTag::H3: case HtmlTag::H4: case HtmlTag::H5:
    case HtmlTag::H6: {
        // The level does not matter: an h3 end tag closes an open h1 if that is the nearest
        // heading in scope.
        const std::int32_t heading = topmostHeading();
        if (!indexInScope(heading, DefaultScope))
            return;
        generateImpliedEndTags();
        popUntilIndex(heading);
        return;
    }
    case HtmlTag::A: case HtmlTag::B: case HtmlTag::Big: case HtmlTag::Code: case HtmlTag::Em:
    case HtmlTag::Font: case HtmlTag::I: case HtmlTag::Nobr: case HtmlTag::S: case HtmlTag::Small:
    case HtmlTag::Strike: case HtmlTag::Strong: case HtmlTag::Tt: case HtmlTag::U:
        // A false result means the tag was not dealt with as formatting, so it is matched like an
        // ordinary end tag.
        if (!adoptionAgency(token.name))
            inBodyOtherEndTag(token);
        return;
    case HtmlTag::Applet: case HtmlTag::Marquee: case HtmlTag::Object:
        if (!inScope(tag, DefaultScope))
            return;
        generateImpliedEndTags();
        popUntil(tag);
        clearFormattingToMarker();
        return;
    case HtmlTag::Br: {
        // The end tag is treated as a br start tag. A fresh token is used so that attributes
        // written on the end tag are not carried over.
        HtmlToken start;
        start.type = Type::StartTag;
        start.name = "br";
        return inBodyStartTag(start, HtmlTag::Br);
    }
    default:
        return inBodyOtherEndTag(token);
    }
}

// Closes the nearest HTML element of that name, unless a special element lies above it. In
// "<span><div></span>" the end tag is ignored because of the div; in "<span><b></span>" both
// elements are closed.
void HtmlTreeBuilder::inBodyOtherEndTag(const HtmlToken &token)
{
    const std::int32_t match = topmostHtmlByName(token.name);
    if (match < 0 || m_stack.empty() || m_stack.back().special > match)
        return;
    // The tag of the matched element is exempt, so it is still on the stack for popUntilIndex to
    // remove.
    generateImpliedEndTags(m_stack[std::size_t(match)].element->tag);
    popUntilIndex(match);
}

// Runs while the tokenizer reads the content of elements such as textarea. The name of the end tag
// is not checked, because in those states the tokenizer emits an end tag just when it matches the
// open element.
void HtmlTreeBuilder::text(HtmlToken &token)
{
    switch (token.type) {
    case Type::Characters:
        insertCharacters(token.data);
        return;
    case Type::EndOfFile:
        // Input ended inside the element. It is closed, and the mode that opened it must still see
        // the end of input to finish the document.
        pop();
        m_mode = m_originalMode;
        reprocess(token);
        return;
    case Type::EndTag:
        pop();
        m_mode = m_originalMode;
        return;
    default:
        return;
    }
}

void HtmlTreeBuilder::startTableText(HtmlToken &token)
{
    m_pendingTableText.clear();
    m_pendingTableTextHasContent = false;
    // Saves the mode in force, which may be InTableBody or InRow, since both fall back on inTable.
    // inTableText returns to that one and not to InTable.
    m_originalMode = m_mode;
    m_mode = Mode::InTableText;
    reprocess(token);
}

// Also serves inTableBody and inRow for tokens they do not treat themselves. What it does not
// recognize goes to the foster parenting step at the end.
void HtmlTreeBuilder::inTable(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    switch (token.type) {
    case Type::Characters: {
        // Text directly within table structure is held back until it is known whether it is just
        // white space. Text elsewhere goes on to the last step.
        const HtmlElement *current = currentNode();
        if (current->space == ElementNamespace::Html &&
            tagIn(current->tag, {HtmlTag::Table, HtmlTag::Tbody, HtmlTag::Template,
                                 HtmlTag::Tfoot, HtmlTag::Thead, HtmlTag::Tr}))
            return startTableText(token);
        break;
    }
    case Type::Comment:
        insertComment(token);
        return;
    case Type::Doctype:
        return;
    case Type::StartTag:
        switch (tag) {
        case HtmlTag::Caption:
            // Drops open elements down to the table or template, so that the new part becomes its
            // direct child.
            clearStackBackTo({HtmlTag::Table, HtmlTag::Template});
            m_formatting.push_back(nullptr);
            insertElement(token);
            m_mode = Mode::InCaption;
            return;
        case HtmlTag::Colgroup:
            clearStackBackTo({HtmlTag::Table, HtmlTag::Template});
            insertElement(token);
            m_mode = Mode::InColumnGroup;
            return;
        case HtmlTag::Col:
            clearStackBackTo({HtmlTag::Table, HtmlTag::Template});
            // A col needs a colgroup around it, so one is implied and the tag is seen again inside
            // it.
            insertHtmlElement(HtmlTag::Colgroup);
            m_mode = Mode::InColumnGroup;
            return reprocess(token);
        case HtmlTag::Tbody: case HtmlTag::Tfoot: case HtmlTag::Thead:
            clearStackBackTo({HtmlTag::Table, HtmlTag::Template});
            insertElement(token);
            m_mode = Mode::InTableBody;
            return;
        case HtmlTag::Td: case HtmlTag::Th: case HtmlTag::Tr:
            clearStackBackTo({HtmlTag::Table, HtmlTag::Template});
            // A cell directly in a table is completed in stages: tbody is implied here,
            // inTableBody adds the tr, and inRow inserts the cell itself.
            insertHtmlElement(HtmlTag::Tbody);
            m_mode = Mode::InTableBody;
            return reprocess(token);
        case HtmlTag::Table:
            if (!inScope(HtmlTag::Table, TableScope))
                return;
            // A table start tag here, outside a cell, ends the open table. The mode is worked out
            // anew before the tag is tried again, so the two tables do not nest.
            popUntil(HtmlTag::Table);
            resetInsertionMode();
            return reprocess(token);
        case HtmlTag::Style: case HtmlTag::Script: case HtmlTag::Template:
            return inHead(token);
        case HtmlTag::Input:
            // A hidden input may stay inside the table. Others take the break and are placed
            // outside it.
            if (!typeIsHidden(token))
                break;
            insertElement(token);
            pop();
            return;
        case HtmlTag::Form:
            if (topmost(HtmlTag::Template) >= 0 || m_formElement)
                return;
            // The form is recorded but closed at once, so it holds no content. While it is
            // recorded, further form tags outside templates are ignored.
            m_formElement = insertElement(token);
            pop();
            return;
        default:
            break;
        }
        break;
    case Type::EndTag:
        switch (tag) {
        case HtmlTag::Table:
            if (!inScope(HtmlTag::Table, TableScope))
                return;
            popUntil(HtmlTag::Table);
            resetInsertionMode();
            return;
        case HtmlTag::Body: case HtmlTag::Caption: case HtmlTag::Col: case HtmlTag::Colgroup:
        case HtmlTag::Html: case HtmlTag::Tbody: case HtmlTag::Td: case HtmlTag::Tfoot:
        case HtmlTag::Th: case HtmlTag::Thead: case HtmlTag::Tr:
            return;
        case HtmlTag::Template:
            return inHead(token);
        default:
            break;
        }
        break;
    case Type::EndOfFile:
        return inBody(token);
    }
    // Content that has no place in table structure follows the body rules with foster parenting
    // on, which puts it before the table. The flag must drop straight afterwards, or later
    // legitimate table parts would be moved as well.
    m_fosterParenting = true;
    inBody(token);
    m_fosterParenting = false;
}

// Gathers consecutive character tokens, because the decision concerns the run as a whole: " " may
// be followed by "x" in the next token. The first token of another type ends the run.
void HtmlTreeBuilder::inTableText(HtmlToken &token)
{
    if (token.type == Type::Characters) {
        for (const char c : token.data) {
            if (c == '\0')
                continue;
            m_pendingTableText += c;
            if (!isWhitespace(c))
                m_pendingTableTextHasContent = true;
        }
        return;
    }
    // The pending text is copied into the arena, as text nodes keep what they are given.
    if (!m_pendingTableText.empty()) {
        char *copy = static_cast<char *>(m_arena.allocate(m_pendingTableText.size()));
        std::memcpy(copy, m_pendingTableText.data(), m_pendingTableText.size());
        const std::string_view text(copy, m_pendingTableText.size());
        // One character other than white space sends the entire run, spaces included, out of the
        // table. A run of pure white space stays where it is.
        if (m_pendingTableTextHasContent) {
            m_fosterParenting = true;
            insertBodyCharacters(text);
            m_fosterParenting = false;
        } else {
            insertCharacters(text);
        }
    }
    m_pendingTableText.clear();
    m_pendingTableTextHasContent = false;
    // The interrupted mode is restored before the token that ended the run is handled, so that
    // token is judged by its rules.
    m_mode = m_originalMode;
    reprocess(token);
}

void HtmlTreeBuilder::inCaption(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    const bool endCaption = isEnd(token) && tag == HtmlTag::Caption;
    // These tokens end the caption and are then handled again in InTable, whereas a caption end
    // tag is used up by closing it.
    const bool closesCaption =
        (isStart(token) && tagIn(tag, {HtmlTag::Caption, HtmlTag::Col, HtmlTag::Colgroup,
                                       HtmlTag::Tbody, HtmlTag::Td, HtmlTag::Tfoot, HtmlTag::Th,
                                       HtmlTag::Thead, HtmlTag::Tr})) ||
        (isEnd(token) && tag == HtmlTag::Table);
    if (endCaption || closesCaption) {
        if (!inScope(HtmlTag::Caption, TableScope))
            return;
        generateImpliedEndTags();
        popUntil(HtmlTag::Caption);
        // Removes the formatting entries added since the marker that inTable placed, so they are
        // not reopened after the caption.
        clearFormattingToMarker();
        m_mode = Mode::InTable;
        if (closesCaption)
            reprocess(token);
        return;
    }
    if (isEnd(token) && tagIn(tag, {HtmlTag::Body, HtmlTag::Col, HtmlTag::Colgroup, HtmlTag::Html,
                                    HtmlTag::Tbody, HtmlTag::Td, HtmlTag::Tfoot, HtmlTag::Th,
                                    HtmlTag::Thead, HtmlTag::Tr}))
        return;
    inBody(token);
}

void HtmlTreeBuilder::inColumnGroup(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    switch (token.type) {
    case Type::Characters:
        if (skipLeadingWhitespace(token, true))
            return;
        break;
    case Type::Comment:
        insertComment(token);
        return;
    case Type::Doctype:
        return;
    case Type::StartTag:
        if (tag == HtmlTag::Html)
            return inBody(token);
        if (tag == HtmlTag::Col) {
            insertElement(token);
            pop();
            return;
        }
        if (tag == HtmlTag::Template)
            return inHead(token);
        break;
    case Type::EndTag:
        if (tag == HtmlTag::Colgroup) {
            if (!currentIs(HtmlTag::Colgroup))
                return;
            pop();
            m_mode = Mode::InTable;
            return;
        }
        if (tag == HtmlTag::Col)
            return;
        if (tag == HtmlTag::Template)
            return inHead(token);
        break;
    case Type::EndOfFile:
        return inBody(token);
    }
    // Another token ends the colgroup by implication. When a template is the current node there is
    // no colgroup to close, and popping would remove the template, so the token is dropped.
    if (!currentIs(HtmlTag::Colgroup))
        return;
    pop();
    m_mode = Mode::InTable;
    reprocess(token);
}

void HtmlTreeBuilder::inTableBody(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    // Named because it is used several times. The list merely refers to an array that lives as
    // long as this variable, so it must not be kept beyond the call.
    const std::initializer_list<HtmlTag> bodyContext = {HtmlTag::Tbody, HtmlTag::Tfoot,
                                                         HtmlTag::Thead, HtmlTag::Template};
    if (isStart(token) && tag == HtmlTag::Tr) {
        clearStackBackTo(bodyContext);
        insertElement(token);
        m_mode = Mode::InRow;
        return;
    }
    if (isStart(token) && (tag == HtmlTag::Th || tag == HtmlTag::Td)) {
        clearStackBackTo(bodyContext);
        // A cell without a row gets an implied tr, and inRow then inserts the cell.
        insertHtmlElement(HtmlTag::Tr);
        m_mode = Mode::InRow;
        return reprocess(token);
    }
    if (isEnd(token) && tagIn(tag, {HtmlTag::Tbody, HtmlTag::Tfoot, HtmlTag::Thead})) {
        if (!inScope(tag, TableScope))
            return;
        clearStackBackTo(bodyContext);
        pop();
        m_mode = Mode::InTable;
        return;
    }
    if ((isStart(token) && tagIn(tag, {HtmlTag::Caption, HtmlTag::Col, HtmlTag::Colgroup,
                                       HtmlTag::Tbody, HtmlTag::Tfoot, HtmlTag::Thead})) ||
        (isEnd(token) && tag == HtmlTag::Table)) {
        // Some section must be in scope before the pop below. Inside a template without one, the
        // pop would take the template itself.
        if (!inScope(HtmlTag::Tbody, TableScope) && !inScope(HtmlTag::Thead, TableScope) &&
            !inScope(HtmlTag::Tfoot, TableScope))
            return;
        clearStackBackTo(bodyContext);
        pop();
        m_mode = Mode::InTable;
        // The section is closed and inTable then acts on the tag: it opens the next section or
        // ends the table.
        return reprocess(token);
    }
    if (isEnd(token) && tagIn(tag, {HtmlTag::Body, HtmlTag::Caption, HtmlTag::Col,
                                    HtmlTag::Colgroup, HtmlTag::Html, HtmlTag::Td, HtmlTag::Th,
                                    HtmlTag::Tr}))
        return;
    inTable(token);
}

void HtmlTreeBuilder::inRow(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    const std::initializer_list<HtmlTag> rowContext = {HtmlTag::Tr, HtmlTag::Template};
    if (isStart(token) && (tag == HtmlTag::Th || tag == HtmlTag::Td)) {
        clearStackBackTo(rowContext);
        insertElement(token);
        m_mode = Mode::InCell;
        // The marker stops formatting from outside from being reopened in the cell. inCell clears
        // back to it when the cell's end tag comes.
        m_formatting.push_back(nullptr);
        return;
    }
    const bool endRow = isEnd(token) && tag == HtmlTag::Tr;
    const bool leavesRow =
        (isStart(token) && tagIn(tag, {HtmlTag::Caption, HtmlTag::Col, HtmlTag::Colgroup,
                                       HtmlTag::Tbody, HtmlTag::Tfoot, HtmlTag::Thead,
                                       HtmlTag::Tr})) ||
        (isEnd(token) && tag == HtmlTag::Table);
    const bool endSection = isEnd(token) && tagIn(tag, {HtmlTag::Tbody, HtmlTag::Tfoot, HtmlTag::Thead});
    // A tr end tag is used up by closing the row, while the other tokens close it and go on to
    // inTableBody. A table end tag thus closes the row here, the section there and the table in
    // inTable.
    if (endRow || leavesRow || endSection) {
        // An end tag for a section that is not open is ignored and leaves the row as it is.
        if (endSection && !inScope(tag, TableScope))
            return;
        if (!inScope(HtmlTag::Tr, TableScope))
            return;
        clearStackBackTo(rowContext);
        pop();
        m_mode = Mode::InTableBody;
        if (!endRow)
            reprocess(token);
        return;
    }
    if (isEnd(token) && tagIn(tag, {HtmlTag::Body, HtmlTag::Caption, HtmlTag::Col,
                                    HtmlTag::Colgroup, HtmlTag::Html, HtmlTag::Td, HtmlTag::Th}))
        return;
    inTable(token);
}

void HtmlTreeBuilder::inCell(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    if (isEnd(token) && (tag == HtmlTag::Td || tag == HtmlTag::Th)) {
        // The kind must match: a th end tag does not close a td.
        if (!inScope(tag, TableScope))
            return;
        generateImpliedEndTags();
        popUntil(tag);
        clearFormattingToMarker();
        m_mode = Mode::InRow;
        return;
    }
    if (isStart(token) && tagIn(tag, {HtmlTag::Caption, HtmlTag::Col, HtmlTag::Colgroup,
                                      HtmlTag::Tbody, HtmlTag::Td, HtmlTag::Tfoot, HtmlTag::Th,
                                      HtmlTag::Thead, HtmlTag::Tr})) {
        // A new cell, row or section closes the present cell first; the tag is then seen again by
        // the mode that closeCell leaves.
        if (!inScope(HtmlTag::Td, TableScope) && !inScope(HtmlTag::Th, TableScope))
            return;
        closeCell();
        return reprocess(token);
    }
    if (isEnd(token) && tagIn(tag, {HtmlTag::Body, HtmlTag::Caption, HtmlTag::Col,
                                    HtmlTag::Colgroup, HtmlTag::Html}))
        return;
    if (isEnd(token) && tagIn(tag, {HtmlTag::Table, HtmlTag::Tbody, HtmlTag::Tfoot,
                                    HtmlTag::Thead, HtmlTag::Tr})) {
        // The cell is closed just when the element named by the tag is open, so a stray tfoot end
        // tag inside a tbody changes nothing.
        if (!inScope(tag, TableScope))
            return;
        closeCell();
        return reprocess(token);
    }
    // Cell content follows the ordinary body rules, without foster parenting.
    inBody(token);
}

// The first telling start tag fixes how the template's content is parsed: a tr selects InTableBody
// and a td selects InRow. Text, comments and metadata tags are handled without settling it.
void HtmlTreeBuilder::inTemplate(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    switch (token.type) {
    case Type::Characters: case Type::Comment: case Type::Doctype:
        return inBody(token);
    case Type::StartTag: {
        Mode next = Mode::InBody;
        switch (tag) {
        case HtmlTag::Base: case HtmlTag::Basefont: case HtmlTag::Bgsound: case HtmlTag::Link:
        case HtmlTag::Meta: case HtmlTag::Noframes: case HtmlTag::Script: case HtmlTag::Style:
        case HtmlTag::Template: case HtmlTag::Title:
            return inHead(token);
        case HtmlTag::Caption: case HtmlTag::Colgroup: case HtmlTag::Tbody: case HtmlTag::Tfoot:
        case HtmlTag::Thead:
            next = Mode::InTable;
            break;
        case HtmlTag::Col:
            next = Mode::InColumnGroup;
            break;
        case HtmlTag::Tr:
            next = Mode::InTableBody;
            break;
        case HtmlTag::Td: case HtmlTag::Th:
            next = Mode::InRow;
            break;
        default:
            break;
        }
        // The top entry is replaced, not added to, so each open template keeps a single entry for
        // endTemplate to remove.
        if (!m_templateModes.empty())
            m_templateModes.pop_back();
        m_templateModes.push_back(next);
        m_mode = next;
        return reprocess(token);
    }
    case Type::EndTag:
        if (tag == HtmlTag::Template)
            return inHead(token);
        return;
    case Type::EndOfFile:
        if (topmost(HtmlTag::Template) < 0) {
            m_stopped = true;
            return;
        }
        // The unclosed template is dismantled in the same order as in endTemplate, and the end of
        // input is then handled again in the mode that results.
        popUntil(HtmlTag::Template);
        clearFormattingToMarker();
        if (!m_templateModes.empty())
            m_templateModes.pop_back();
        resetInsertionMode();
        return reprocess(token);
    }
}

void HtmlTreeBuilder::afterBody(HtmlToken &token)
{
    switch (token.type) {
    case Type::Characters:
        // Pure white space goes into the body without changing the mode. Mixed text returns whole
        // to InBody, leading spaces included.
        if (whitespacePrefix(token.data) == token.data.size())
            return inBody(token);
        break;
    case Type::Comment:
        // The first stack entry is the html element, so the comment follows the body instead of
        // joining its content.
        insertComment(token, m_stack.front().element);
        return;
    case Type::Doctype:
        return;
    case Type::StartTag:
        if (token.name == "html")
            return inBody(token);
        break;
    case Type::EndTag:
        if (token.name == "html") {
            // When parsing a fragment the mode stays here.
            if (!m_context)
                m_mode = Mode::AfterAfterBody;
            return;
        }
        break;
    case Type::EndOfFile:
        m_stopped = true;
        return;
    }
    // Content after the body's end resumes in the body, which is still on the stack.
    m_mode = Mode::InBody;
    reprocess(token);
}

// Keeps only the white space of a run: the frameset modes drop everything else.
static std::string_view onlyWhitespace(std::string_view text, ParseArena &arena)
{
    std::size_t count = 0;
    for (const char c : text)
        count += isWhitespace(c) ? 1 : 0;
    // Nothing is copied when the run is wholly white space or has none. Otherwise the kept
    // characters are packed into arena memory, which outlives this call: " a b" yields two spaces.
    if (count == text.size() || count == 0)
        return count == 0 ? std::string_view() : text;
    char *copy = static_cast<char *>(arena.allocate(count));
    std::size_t at = 0;
    for (const char c : text) {
        if (isWhitespace(c))
            copy[at++] = c;
    }
    return std::string_view(copy, count);
}

void HtmlTreeBuilder::inFrameset(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    switch (token.type) {
    case Type::Characters:
        insertCharacters(onlyWhitespace(token.data, m_arena));
        return;
    case Type::Comment:
        insertComment(token);
        return;
    case Type::Doctype:
        return;
    case Type::StartTag:
        if (tag == HtmlTag::Html)
            return inBody(token);
        if (tag == HtmlTag::Frameset) {
            insertElement(token);
            return;
        }
        if (tag == HtmlTag::Frame) {
            insertElement(token);
            pop();
            return;
        }
        if (tag == HtmlTag::Noframes)
            return inHead(token);
        return;
    case Type::EndTag:
        if (tag == HtmlTag::Frameset) {
            // The root entry is not popped, so the stack cannot become empty here.
            if (m_stack.size() <= 1)
                return;
            pop();
            // Runs after the pop. Closing an inner frameset leaves an outer one as the current
            // node, and the mode changes just when the outermost is closed.
            if (!m_context && !currentIs(HtmlTag::Frameset))
                m_mode = Mode::AfterFrameset;
        }
        return;
    case Type::EndOfFile:
        m_stopped = true;
        return;
    }
}

void HtmlTreeBuilder::afterFrameset(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    switch (token.type) {
    case Type::Characters:
        insertCharacters(onlyWhitespace(token.data, m_arena));
        return;
    case Type::Comment:
        insertComment(token);
        return;
    case Type::StartTag:
        if (tag == HtmlTag::Html)
            return inBody(token);
        if (tag == HtmlTag::Noframes)
            return inHead(token);
        return;
    case Type::EndTag:
        // The html end tag closes no element and just moves to the last mode, in which comments go
        // to the document.
        if (tag == HtmlTag::Html)
            m_mode = Mode::AfterAfterFrameset;
        return;
    case Type::EndOfFile:
        m_stopped = true;
        return;
    default:
        return;
    }
}

void HtmlTreeBuilder::afterAfterBody(HtmlToken &token)
{
    switch (token.type) {
    case Type::Comment:
        // The root is finished by now, so the comment becomes a child of the document, not of
        // html.
        insertComment(token, m_document);
        return;
    case Type::Doctype:
        return inBody(token);
    case Type::Characters:
        if (whitespacePrefix(token.data) == token.data.size())
            return inBody(token);
        break;
    case Type::StartTag:
        if (token.name == "html")
            return inBody(token);
        break;
    case Type::EndOfFile:
        m_stopped = true;
        return;
    default:
        break;
    }
    // Other tokens reopen the body, as in afterBody, by going back to InBody with the stack
    // unchanged.
    m_mode = Mode::InBody;
    reprocess(token);
}

void HtmlTreeBuilder::afterAfterFrameset(HtmlToken &token)
{
    switch (token.type) {
    case Type::Comment:
        insertComment(token, m_document);
        return;
    case Type::Doctype:
        return inBody(token);
    case Type::Characters: {
        const std::string_view spaces = onlyWhitespace(token.data, m_arena);
        if (!spaces.empty()) {
            // Works on a copy, so that replacing the data does not alter the caller's token. The
            // white space goes through inBody, which reopens pending formatting before inserting
            // it, and the mode stays the same.
            HtmlToken whitespace = token;
            whitespace.data = spaces;
            inBody(whitespace);
        }
        return;
    }
    case Type::StartTag:
        if (token.name == "html")
            return inBody(token);
        if (token.name == "noframes")
            return inHead(token);
        return;
    case Type::EndOfFile:
        m_stopped = true;
        return;
    default:
        return;
    }
}
