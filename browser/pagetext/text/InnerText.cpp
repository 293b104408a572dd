// innerText, read beside the standards it follows.
//
// The getter, HTML standard, dom.html#the-innertext-idl-attribute:
//   1. Not being rendered: its descendant text content  descendantText(), which
//                                                       renderPage() takes for a body
//                                                       without a box
//   2.-3. The rendered text collection steps per child  InnerTextWalker::run()
//   4.-7. Empty strings go, and the line break counts   LineAssembler::finish()
//         at the start and end; a run of counts gives
//         as many line feeds as its largest
//
// The rendered text collection steps,
// HTML standard, dom.html#rendered-text-collection-steps:
//   1. The children's items first, in tree order        run(): a frame per element, no
//                                                       recursion; what follows them, leave()
//   2. Not visible: only the children's items           `visible` goes with every item; the
//                                                       assembler collapses it, writes none
//   3. Not being rendered: only the children's items    visitElement() (display: none);
//                                                       select and option: visitInSelect()
//   4. A text node: its text after white-space          visitText(), LineAssembler::text()
//      processing and text-transform
//   5. <br>: a line feed                                visitElement()
//   6. A cell not the last of its row: a tab            leave() leaves it in the row or
//   7. A row not the last of its table: a line feed     table, startBox() writes it once a
//                                                       box follows
//   8. <p>: 2 required line breaks around it            paragraphBreaksOf(), leave()
//   9. Block-level or a caption: 1 around it            openBlock(), leave()
//
// CSS Text's white-space processing and text-transform are the line assembler's; its file opens
// with their map. Where we follow Chromium rather than the standard, a function of its own says
// why, headed "Differs from the standard:". Fieldsets, legends and dialogs differ through their
// styles (StyleResolver.cpp, DefaultStyle.cpp), not here.

#include "InnerText.h"

#include "AsciiText.h"
#include "HtmlNodes.h"
#include "LineAssembler.h"
#include "StyleResolver.h"
#include "TextDecoding.h"
#include "WorkCounter.h"

#include <QList>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// What the walk does with an element's children.
enum class Content : std::uint8_t
{
    Normal,
    Select,  // only the <option>s, at any depth, are rendered
    Svg,     // drawn: only <text> and the HTML inside a <foreignObject> are rendered
    SvgText, // a drawing's text: only its text and its text's parts are rendered
};

struct Frame
{
    const HtmlNode *node;
    ComputedStyle style;
    Content content = Content::Normal;
    const HtmlNode *nextChild = nullptr;
    int breaksAfter = 0;        // required line breaks once the children are done
    bool boundaryAfter = false; // the content is its own formatting context
    bool atomicAfter = false;   // an inline-block: on the outer line it is one box
    bool breaksInLine = false;  // the breaks after it do not end the line
    bool outOfFlow = false;     // a float or an absolutely placed box
    // For a row or a table: the tab after a cell or the line feed after a row, written only
    // if another box follows in it.
    char separator = 0;
    bool separatorVisible = false;
    // The separator this cell or row leaves in the frame that holds it.
    char separatorAfter = 0;
    std::size_t rowHolder = 0; // where a row inside this frame leaves its line feed
    std::size_t boxHolder = 0; // this frame, or for display: contents the box it is in
    CaseLanguage language = CaseLanguage::Other; // from lang, for upper and lower case
    bool wrapsNextChild = false;     // a block-level child ended: see isTextWrappedAfter()
    bool lastChildTablePart = false; // the child before was a table part: see visitText()
    bool summarySeen = false;        // for a closed <details>: its summary is shown
    bool closedDetails = false;
};

// Elements that are replaced by something without text (an image, a control, a frame...).
bool isReplaced(const HtmlNode *element)
{
    if (namespaceOf(element) == ElementNamespace::Svg)
        return tagOf(element) == HtmlTag::Svg;
    if (namespaceOf(element) != ElementNamespace::Html)
        return false;
    switch (tagOf(element)) {
    case HtmlTag::Img:
    case HtmlTag::Image:
    case HtmlTag::Iframe:
    case HtmlTag::Embed:
    case HtmlTag::Video:
    case HtmlTag::Audio:
    case HtmlTag::Input:
    case HtmlTag::Textarea:
    case HtmlTag::Meter:
    case HtmlTag::Progress:
    case HtmlTag::Frame:
    case HtmlTag::Keygen:
        return true;
    default:
        return false;
    }
}

bool isSvgNamed(const HtmlNode *element, std::initializer_list<std::string_view> names)
{
    if (namespaceOf(element) != ElementNamespace::Svg)
        return false;
    const std::string_view name = elementName(element);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The elements of a drawing whose content is drawn: groups and the like, which may hold text.
// Shapes, gradients, filters and unknown elements draw none of what they hold.
bool isSvgContainer(const HtmlNode *element)
{
    return isSvgNamed(element, {"svg", "g", "a", "switch", "defs", "symbol", "clipPath", "mask",
                                "pattern", "marker"});
}

// The parts of a drawing's text that are drawn with it.
bool isSvgTextPart(const HtmlNode *element)
{
    return isSvgNamed(element, {"tspan", "textPath", "a"});
}

bool isSvgText(const HtmlNode *element)
{
    return isSvgNamed(element, {"text"});
}

bool isMathToken(const HtmlNode *element)
{
    switch (tagOf(element)) {
    case HtmlTag::Mi:
    case HtmlTag::Mn:
    case HtmlTag::Mo:
    case HtmlTag::Ms:
    case HtmlTag::Mtext:
        return true;
    default:
        return false;
    }
}

bool isColumn(Display display)
{
    return display == Display::TableColumn || display == Display::TableColumnGroup;
}

// A table and the parts of its structure, which hold no text of their own.
bool isTablePart(Display display)
{
    return display == Display::Table || display == Display::InlineTable ||
           (isTableInternal(display) && display != Display::TableCell &&
            display != Display::TableCaption);
}

bool isAtomicInlineBox(Display display)
{
    return display == Display::InlineBlock || display == Display::InlineTable ||
           display == Display::InlineFlex || display == Display::InlineGrid ||
           display == Display::WebkitInlineBox;
}

bool isWhitespaceOnly(std::string_view text)
{
    WorkCounter::add(text.size());
    for (const char c : text) {
        if (!isAsciiWhitespace(c))
            return false;
    }
    return true;
}

// The text an option shows: all of its descendants' text but scripts.
QByteArray optionText(const HtmlNode *option)
{
    QByteArray text;
    std::vector<const HtmlNode *> pending{option};
    while (!pending.empty()) {
        const HtmlNode *current = pending.back();
        pending.pop_back();
        WorkCounter::add();
        if (isTextNode(current)) {
            text += asView(textOf(current));
            continue;
        }
        if (isElementIn(current, ElementNamespace::Html, HtmlTag::Script) ||
            isElementIn(current, ElementNamespace::Svg, HtmlTag::Script))
            continue;
        for (const HtmlNode *child = current->lastChild; child; child = child->previousSibling)
            pending.push_back(child);
    }
    // Its white space collapses as HTML's, which counts the form feed too.
    text.replace('\f', ' ');
    return text;
}

// Whether a table the layout makes up in a box of style `holder` sits on its line: in an
// inline or a ruby, not in a block.
bool onTheLine(const ComputedStyle &holder)
{
    return holder.display == Display::Inline || holder.rubyLine;
}

// capitalize: a box of its own (anything but an inline) holds the text after its start, so
// that text's first word starts afresh.
bool startsBox(Display display)
{
    return display != Display::Inline && display != Display::Contents && display != Display::Ruby &&
           display != Display::RubyText;
}

// Differs from the standard (capitalize): Chromium lays what follows a block-level box in a
// block container out in a block the layout makes up (an anonymous block), so the first word
// after it starts afresh; after any other box, as after a block inside an inline or after the
// container's last child, words go on from the box's last text. A table part outside an inline
// is in a block-level table the layout makes up.
bool isTextWrappedAfter(const Frame &box, const Frame &holder)
{
    const Display display = box.style.display;
    return !box.outOfFlow && (isBlockLevel(display) || isTableInternal(display)) &&
           !onTheLine(holder.style);
}

// The last character of UTF-8 `text`, white space included unless `trimmed`; 0 for none.
char32_t lastCharacter(QByteArrayView text, bool trimmed)
{
    while (trimmed && !text.isEmpty() && isAsciiWhitespace(text.back()))
        text.chop(1);
    const QString decoded = decodeUtf8(text.last(std::min<qsizetype>(text.size(), 4)));
    return decoded.isEmpty() ? 0 : decoded.toUcs4().constLast();
}

// Differs from the standard (capitalize): a control is replaced content there. Chromium lays
// out the text some controls show (a text field's value, a button's label, a file chooser's
// "No file chosen"), and the words after the control go on from it: the last character of
// that text, 0 when the control shows none. A password's dots, and the buttons after the
// value of a search or number field, end the words.
char32_t controlTextEnd(const HtmlNode *element)
{
    if (isHtmlElement(element, HtmlTag::Textarea)) {
        const HtmlNode *text = element->lastChild;
        return text && isTextNode(text) ? lastCharacter(asView(textOf(text)), false) : 0;
    }
    if (!isHtmlElement(element, HtmlTag::Input))
        return 0;
    const auto typeAttribute = attributeValue(element, "type");
    const QByteArrayView type = typeAttribute ? asView(*typeAttribute) : QByteArrayView();
    const auto value = attributeValue(element, "value");
    // A text field's value loses its line breaks.
    const auto valueEnd = [&](QByteArrayView fallback) {
        QByteArrayView shown = value ? asView(*value) : fallback;
        while (!shown.isEmpty() && (shown.back() == '\n' || shown.back() == '\r'))
            shown.chop(1);
        return lastCharacter(shown, false);
    };
    if (equalsIgnoringAsciiCase(type, "submit"))
        return valueEnd("Submit");
    if (equalsIgnoringAsciiCase(type, "reset"))
        return valueEnd("Reset");
    if (equalsIgnoringAsciiCase(type, "file"))
        return 'n'; // "No file chosen", Chromium's own label in English
    for (const char *shown : {"button", "text", "email", "url", "tel"}) {
        if (equalsIgnoringAsciiCase(type, shown))
            return valueEnd({});
    }
    for (const char *other :
         {"password", "search", "number", "checkbox", "radio", "range", "color", "date",
          "datetime-local", "month", "week", "time", "image", "hidden"}) {
        if (equalsIgnoringAsciiCase(type, other))
            return 0;
    }
    return valueEnd({}); // a missing or unknown type is a text field
}

bool isDisabledOption(const HtmlNode *option)
{
    if (attributeValue(option, "disabled"))
        return true;
    const HtmlNode *group = parentElement(option);
    return group && isHtmlElement(group, HtmlTag::Optgroup) && attributeValue(group, "disabled");
}

// Differs from the standard (capitalize): Chromium's select box lays out the label of its
// selected option (a list box, every option's), and the words after it go on from that: the
// last character of the label, 0 for none. The selected option is the last that says so, or
// else the first not disabled (HTML standard, form-elements.html#selectedness-setting-algorithm).
char32_t selectLabelEnd(const HtmlNode *select)
{
    const auto size = attributeValue(select, "size");
    const bool listBox = attributeValue(select, "multiple").has_value() ||
                         (size && !size->empty() && *size != "0" && *size != "1");
    const HtmlNode *selected = nullptr;
    const HtmlNode *firstEnabled = nullptr;
    const HtmlNode *last = nullptr;
    std::vector<const HtmlNode *> pending{select};
    while (!pending.empty()) {
        const HtmlNode *current = pending.back();
        pending.pop_back();
        WorkCounter::add();
        if (current != select && isHtmlElement(current, HtmlTag::Option)) {
            last = current;
            if (attributeValue(current, "selected"))
                selected = current;
            if (!firstEnabled && !isDisabledOption(current))
                firstEnabled = current;
            continue;
        }
        for (const HtmlNode *child = current->lastChild; child; child = child->previousSibling) {
            if (isElement(child))
                pending.push_back(child);
        }
    }
    const HtmlNode *shown = listBox ? last : selected ? selected : firstEnabled;
    if (!shown)
        return 0;
    if (const auto label = attributeValue(shown, "label"); label && !label->empty())
        return lastCharacter(asView(*label), true);
    return lastCharacter(optionText(shown), true);
}

// 8. <p>: 2 required line breaks (none when it is not visible, step 2).
// Differs from the standard: a <p> shown as a row or a cell takes none; Chromium gives it only
// the row's or the cell's separator.
int paragraphBreaksOf(const HtmlNode *element, const ComputedStyle &style)
{
    return isHtmlElement(element, HtmlTag::P) && style.visible &&
                   style.display != Display::TableRow && style.display != Display::TableCell
               ? 2
               : 0;
}

// Differs from the standard: white space that CSS would lay out, but Chromium shows as nothing:
// first in a block when it holds a form feed (which CSS keeps), all that an <object> holds, and
// white space it collapses right after a table part (its table then made up in an inline).
bool isWhiteSpaceWithoutBox(const HtmlNode *text, std::string_view content, const Frame &parent,
                            bool afterTablePart)
{
    if (afterTablePart && !keepsLineBreaks(parent.style.whiteSpace) && isWhitespaceOnly(content))
        return true;
    if (!text->previousSibling && parent.style.display != Display::Inline &&
        content.find('\f') != std::string_view::npos && isWhitespaceOnly(content))
        return true;
    return isHtmlElement(parent.node, HtmlTag::Object) && !text->previousSibling &&
           !text->nextSibling && isWhitespaceOnly(content);
}

// Differs from the standard: white-space processing keeps these line breaks, but Chromium shows
// those a ruby's line or a drawing's text keeps as spaces. The view returned may point into
// `spaced`.
std::string_view lineBreaksAsSpaces(std::string_view content, WhiteSpace whiteSpace,
                                    QByteArray &spaced)
{
    if (!keepsLineBreaks(whiteSpace) || content.find('\n') == std::string_view::npos)
        return content;
    WorkCounter::add(content.size());
    spaced = QByteArray(content.data(), qsizetype(content.size())).replace('\n', ' ');
    return std::string_view(spaced.constData(), std::size_t(spaced.size()));
}

// 6. and 7. Whether a cell's tab (or a row's line feed) left in a box of display `holder` is
// written before a box of display `next`; `inRowGroup`: the box starts inside a row group of
// the holder's.
// Differs from the standard: its steps know only real rows and tables. Chromium's layout makes
// up the missing ones (anonymous table boxes): in a real row or table any box that follows is
// inside it, also in a row the layout made up in a table or row group, until a real row or a
// column follows; so is any box in a row group, whose table the layout may have made up; a row
// or table made up in anything else ends before the first box that is not a table part, and a
// table made up in a row's cell ends at the row's next cell.
bool isSeparatorWritten(char separator, Display holder, Display next, bool inRowGroup)
{
    const bool inTable = holder == Display::Table || holder == Display::InlineTable;
    // A row group in a row group is in a row made up for it.
    const bool rowFollows = next == Display::TableRow || (isRowGroup(next) && inTable);
    const bool real = separator == '\t'
                          ? holder == Display::TableRow ||
                                ((inTable || isRowGroup(holder)) && !rowFollows && !isColumn(next))
                          : inTable || inRowGroup;
    const bool inMadeUpTable = separator == '\t'
                                   ? next == Display::TableCell
                                   : (next == Display::TableCell && holder != Display::TableRow) ||
                                         isRowGroup(next) || next == Display::TableRow;
    return real || inMadeUpTable;
}

class InnerTextWalker
{
public:
    explicit InnerTextWalker(const StyleResolver &styles) : m_styles(styles) {}

    QString run(const HtmlNode *element, const ComputedStyle &style);

private:
    Frame frameFor(const HtmlNode *element, const ComputedStyle &style) const;
    void push(Frame frame);
    void leave(const Frame &frame);

    // The rendered text collection steps for a text node and an element.
    void visitText(const HtmlNode *text, Frame &parent, bool afterTablePart);
    void visitElement(const HtmlNode *element);
    void openBlock(Frame &frame, const ComputedStyle &parentStyle, int paragraphBreaks);
    void startBox(Display next);
    void flushSeparator(Frame &holder, Display next, bool inRowGroup);

    // Where Chromium's rendering decides instead of the standard's steps.
    bool showsInClosedDetails(Frame &details, const HtmlNode *element) const;
    void visitInSelect(const HtmlNode *element, const ComputedStyle &parentStyle);
    void showOption(const HtmlNode *option, bool visible);
    void showReplaced(const HtmlNode *element, const ComputedStyle &style);
    void openDrawing(const HtmlNode *element, const ComputedStyle &style);
    void visitInDrawing(const HtmlNode *element, const ComputedStyle &style, const Frame &parent);
    void visitInDrawingText(const HtmlNode *element, const ComputedStyle &style);
    void showColumn(const ComputedStyle &parentStyle, int breaks);
    void showMadeUpTable(bool onLine, int breaks);
    void openInMadeUpTableOnLine(Frame &frame);
    void openAtomicInline(Frame &frame, int paragraphBreaks);
    void openInlineParagraph(Frame &frame, int paragraphBreaks);
    void showGeneratedBox(const Frame &holder, const GeneratedBox &box);
    void followSelectLabel(const HtmlNode *select);

    const StyleResolver &m_styles;
    std::vector<Frame> m_stack;
    int m_pendingSeparators = 0;
    LineAssembler m_lines;
};

// frameFor(), push(), startBox(), flushSeparator() and showGeneratedBox() run for every element,
// called from several places: they are defined inline so that the compiler keeps inlining them
// (out of line, bench_pagetext's renderPage ran 0.8% more instructions).

// Getter steps 2 and 3: the collection steps for each child, as a walk with a stack of frames
// instead of recursion. A frame's children are its step 1; leave() adds what comes after them.
QString InnerTextWalker::run(const HtmlNode *element, const ComputedStyle &style)
{
    // A body shown as a column shows nothing.
    if (isColumn(style.display))
        return m_lines.finish();
    Frame first = frameFor(element, style);
    // The body's language comes from its ancestors.
    for (const HtmlNode *up = parentElement(element); up && !attributeValue(element, "lang");
         up = parentElement(up)) {
        WorkCounter::add();
        if (const auto language = attributeValue(up, "lang")) {
            first.language = caseLanguageOf(asView(*language));
            break;
        }
    }
    push(first);
    showGeneratedBox(first, first.style.before);
    while (!m_stack.empty()) {
        WorkCounter::add();
        Frame &frame = m_stack.back();
        const HtmlNode *child = frame.nextChild;
        if (!child) {
            showGeneratedBox(frame, frame.style.after);
            const Frame done = m_stack.back();
            m_stack.pop_back();
            if (done.separator)
                --m_pendingSeparators; // nothing followed it
            leave(done);
            continue;
        }
        frame.nextChild = child->nextSibling;
        const bool afterTablePart = std::exchange(frame.lastChildTablePart, false);
        if (isTextNode(child))
            visitText(child, m_stack.back(), afterTablePart);
        else if (isElement(child))
            visitElement(child);
    }
    // Getter steps 4 to 7.
    return m_lines.finish();
}

inline Frame InnerTextWalker::frameFor(const HtmlNode *element, const ComputedStyle &style) const
{
    Frame frame{element, style};
    frame.nextChild = element->firstChild;
    const auto language = attributeValue(element, "lang");
    frame.language = language          ? caseLanguageOf(asView(*language))
                     : m_stack.empty() ? CaseLanguage::Other
                                       : m_stack.back().language;
    if (isHtmlElement(element, HtmlTag::Select))
        frame.content = Content::Select;
    frame.closedDetails =
        isHtmlElement(element, HtmlTag::Details) && !attributeValue(element, "open").has_value();
    return frame;
}

// Frames go on the stack through here. A row leaves its line feed in its table, through row
// groups and boxless elements (display: contents), or in the parent that holds the table the
// layout makes up around it; a cell its tab in the nearest box. Those frames' indexes are kept
// with every frame, so finding them costs no walk.
inline void InnerTextWalker::push(Frame frame)
{
    const std::size_t index = m_stack.size();
    const bool passesThrough =
        isRowGroup(frame.style.display) || frame.style.display == Display::Contents;
    frame.rowHolder = index > 0 && passesThrough ? m_stack.back().rowHolder : index;
    frame.boxHolder =
        index > 0 && frame.style.display == Display::Contents ? m_stack.back().boxHolder : index;
    m_stack.push_back(frame);
}

// The end of an element's collection steps: the tab or line feed of steps 6 and 7, left for
// the box after it, and the required line breaks of steps 8 and 9. `frame` is off the stack
// already.
void InnerTextWalker::leave(const Frame &frame)
{
    if (!m_stack.empty())
        m_stack.back().lastChildTablePart = isTableInternal(frame.style.display);
    if (frame.separatorAfter && !m_stack.empty()) {
        // A cell leaves its tab in its row, or in the parent of the row made up for it.
        Frame &holder = frame.separatorAfter == '\t' ? m_stack[m_stack.back().boxHolder]
                                                     : m_stack[m_stack.back().rowHolder];
        if (!holder.separator)
            ++m_pendingSeparators;
        holder.separator = frame.separatorAfter;
        holder.separatorVisible = frame.style.visible;
    }
    if (frame.breaksInLine)
        m_lines.requiredLineBreaksInLine(frame.breaksAfter);
    else if (frame.breaksAfter > 0)
        m_lines.requiredLineBreaks(frame.breaksAfter);
    else if (frame.boundaryAfter)
        m_lines.lineBoundary();
    if (frame.atomicAfter)
        m_lines.atomicInline();
    if (frame.outOfFlow)
        m_lines.endOutOfFlow();
    if (m_stack.empty())
        return;
    if (isHtmlElement(frame.node, HtmlTag::Select))
        followSelectLabel(frame.node);
    else if (frame.wrapsNextChild && frame.style.display == Display::Contents)
        m_stack.back().wrapsNextChild = true; // its children are its parent's
    else if (isTextWrappedAfter(frame, m_stack[m_stack.back().boxHolder]))
        m_stack.back().wrapsNextChild = true;
}

// Step 4: a text node's text, after white-space processing and text-transform (both in the
// line assembler). Step 2's visibility travels with it: invisible text still collapses the
// white space around it.
void InnerTextWalker::visitText(const HtmlNode *text, Frame &parent, bool afterTablePart)
{
    if ((parent.content != Content::Normal && parent.content != Content::SvgText) ||
        parent.closedDetails)
        return;
    // MathML shows text only in its token elements (mi, mn, mo, ms, mtext).
    if (namespaceOf(parent.node) == ElementNamespace::MathMl && !isMathToken(parent.node))
        return;
    std::string_view content = textOf(text);
    // White space directly inside a table's structure makes no box (CSS tables), nor inside a
    // flex or grid container, even where it is kept
    // (https://drafts.csswg.org/css-flexbox-1/#flex-items), a -webkit-box among them; through
    // display: contents too.
    const Frame &box = m_stack[parent.boxHolder];
    if ((isTablePart(box.style.display) || box.style.blockifiesChildren ||
         box.style.display == Display::WebkitBox ||
         box.style.display == Display::WebkitInlineBox) &&
        isWhitespaceOnly(content))
        return;
    if (isWhiteSpaceWithoutBox(text, content, parent, afterTablePart))
        return;
    if (m_pendingSeparators > 0 && !isWhitespaceOnly(content))
        startBox(Display::Inline);
    if (parent.wrapsNextChild && !isWhitespaceOnly(content)) {
        parent.wrapsNextChild = false;
        m_lines.startWord();
    }
    QByteArray spaced;
    if (parent.style.rubyLine || parent.content == Content::SvgText)
        content = lineBreaksAsSpaces(content, parent.style.whiteSpace, spaced);
    m_lines.text(content.data(), qsizetype(content.size()), parent.style.whiteSpace,
                 parent.style.visible, parent.style.textTransform, parent.language);
    // capitalize: white space alone at the start of a line has no box, but first in an inline
    // Chromium gives it one, and so a space before the next word.
    if (!text->previousSibling && parent.style.display == Display::Inline &&
        isWhitespaceOnly(content))
        m_lines.startWord();
}

// The collection steps for an element. Its children come later, from run(), once its frame
// is pushed; what goes after them is leave()'s.
void InnerTextWalker::visitElement(const HtmlNode *element)
{
    Frame &parent = m_stack.back();
    if (parent.content == Content::Select) {
        visitInSelect(element, parent.style);
        return;
    }
    if (parent.closedDetails && !showsInClosedDetails(parent, element))
        return;
    const ComputedStyle style = m_styles.computeStyle(element, parent.style);
    const Display display = style.display;
    // 3. Not being rendered: nothing of it, nor of its children.
    if (display == Display::None)
        return;
    // 6. and 7. A box follows: the tab or line feed waiting for one is written. A caption sits
    // outside the table's rows.
    if (display != Display::Contents && display != Display::TableCaption)
        startBox(display);
    if (parent.content == Content::SvgText) {
        visitInDrawingText(element, style);
        return;
    }
    if (parent.content == Content::Svg) {
        visitInDrawing(element, style, parent);
        return;
    }
    // capitalize. Differs from the standard, as isTextWrappedAfter(): Chromium goes on with the
    // words before an absolutely placed box in it, also after a block, and after it.
    if (parent.wrapsNextChild) {
        parent.wrapsNextChild = false;
        if (!style.positioned)
            m_lines.startWord();
    }
    if (startsBox(display) && !style.positioned)
        m_lines.startWord();
    if (isColumn(display)) {
        const int paragraphBreaks = paragraphBreaksOf(element, style);
        showColumn(parent.style, paragraphBreaks > 0 ? paragraphBreaks : style.visible ? 1 : 0);
        return;
    }
    if (isHtmlElement(element, HtmlTag::Option)) {
        showOption(element, style.visible);
        return;
    }
    // 5. <br>: a line feed.
    if (isHtmlElement(element, HtmlTag::Br)) {
        m_lines.literal("\n", style.visible);
        m_lines.startWord(); // Chromium's text of a <br> is a line feed
        return;
    }
    // <wbr>: no text, but laid out as a zero-width space, which can take a segment break away.
    if (isHtmlElement(element, HtmlTag::Wbr)) {
        m_lines.wordBreakOpportunity();
        return;
    }
    if (isReplaced(element)) {
        showReplaced(element, style);
        return;
    }

    Frame frame = frameFor(element, style);
    if (display == Display::Contents) {
        // No box of its own: its children are laid out in its parent's.
        push(frame);
        showGeneratedBox(m_stack.back(), style.before);
        return;
    }
    // Floats and absolutely placed boxes are block-level (step 9), on lines of their own.
    if (style.outOfFlow) {
        m_lines.beginOutOfFlow();
        frame.outOfFlow = true;
    }
    // 6. and 7. What a cell or a row leaves for the box after it, in leave().
    frame.separatorAfter = display == Display::TableCell  ? '\t'
                           : display == Display::TableRow ? '\n'
                                                          : 0;
    // 8. <p>: 2 required line breaks at the start and the end.
    const int paragraphBreaks = paragraphBreaksOf(element, style);
    if (isAtomicInlineBox(display))
        openAtomicInline(frame, paragraphBreaks);
    else if (isBlockLevel(display) || display == Display::TableCell || isTablePart(display))
        openBlock(frame, parent.style, paragraphBreaks);
    else if (paragraphBreaks > 0)
        openInlineParagraph(frame, paragraphBreaks);
    push(frame);
    showGeneratedBox(m_stack.back(), style.before);
}

// 9. Block-level (a caption too): 1 required line break at the start and the end, or the
// paragraph's 2. Cells, rows and the table's other parts end the line as well.
void InnerTextWalker::openBlock(Frame &frame, const ComputedStyle &parentStyle, int paragraphBreaks)
{
    const Display display = frame.style.display;
    if (isTableInternal(display) && onTheLine(parentStyle))
        openInMadeUpTableOnLine(frame);
    frame.breaksAfter = paragraphBreaks > 0                            ? paragraphBreaks
                        : isBlockLevel(display) && frame.style.visible ? 1
                                                                       : 0;
    m_lines.requiredLineBreaks(frame.breaksAfter);
    frame.boundaryAfter = true;
}

// 6. and 7. "Not the last cell of its row", "not the last row of its table": known only once
// the next box comes, so the tab or line feed waits in its holder until then. A box of display
// `next` starts in the innermost frame: the separator waiting in it (a cell's tab) or in its
// table, through row groups (a row's line feed), is written first.
inline void InnerTextWalker::startBox(Display next)
{
    if (m_pendingSeparators == 0)
        return;
    Frame &box = m_stack[m_stack.back().boxHolder];
    flushSeparator(box, next, false);
    flushSeparator(m_stack[box.rowHolder], next, isRowGroup(box.style.display));
}

inline void InnerTextWalker::flushSeparator(Frame &holder, Display next, bool inRowGroup)
{
    if (!holder.separator)
        return;
    const char separator = holder.separator;
    holder.separator = 0;
    --m_pendingSeparators;
    if (!isSeparatorWritten(separator, holder.style.display, next, inRowGroup))
        return;
    const char text[] = {separator, 0};
    m_lines.literal(text, holder.separatorVisible);
}

// Differs from the standard: it leaves a closed <details> to its rendering, which we do not
// lay out; as Chromium renders one, only the first <summary> child shows, and none of the rest.
bool InnerTextWalker::showsInClosedDetails(Frame &details, const HtmlNode *element) const
{
    if (details.summarySeen || !isHtmlElement(element, HtmlTag::Summary))
        return false;
    details.summarySeen = true;
    return true;
}

// Differs from the standard: its select box holds only the option and optgroup children.
// Chromium's closed select shows its options' text, each on a line, at any depth and whatever
// markup holds them or is inside them and whatever their display; nothing else in it is shown.
void InnerTextWalker::visitInSelect(const HtmlNode *element, const ComputedStyle &parentStyle)
{
    const ComputedStyle style = m_styles.computeStyle(element, parentStyle);
    if (isHtmlElement(element, HtmlTag::Option)) {
        // Shown as the select shows it: the option's own visibility does not count.
        showOption(element, parentStyle.visible);
        return;
    }
    Frame frame = frameFor(element, style);
    frame.content = Content::Select;
    // What holds the options does not hide them either: the select shows them.
    frame.style.visible = parentStyle.visible;
    push(frame);
}

void InnerTextWalker::followSelectLabel(const HtmlNode *select)
{
    if (const char32_t last = selectLabelEnd(select))
        m_lines.followText(last);
    else
        m_lines.startWord();
}

// Differs from the standard: its option box is laid out as any block's content. Chromium shows
// an option as a line of its text (scripts left out), whatever its display and markup, with
// its letters as they are.
void InnerTextWalker::showOption(const HtmlNode *option, bool visible)
{
    const int breaks = visible ? 1 : 0;
    const QByteArray text = optionText(option);
    m_lines.requiredLineBreaks(breaks);
    m_lines.text(text.constData(), text.size(), WhiteSpace::Normal, visible, TextTransform::None,
                 CaseLanguage::Other);
    m_lines.requiredLineBreaks(breaks);
}

// An image, a control, a frame: no text, but one box on its line (or a block of its own,
// step 9), which keeps the white space around it.
void InnerTextWalker::showReplaced(const HtmlNode *element, const ComputedStyle &style)
{
    // A caption's display does not make an input a block in Chromium.
    const bool blockLevel =
        isBlockLevel(style.display) &&
        !(style.display == Display::TableCaption && isHtmlElement(element, HtmlTag::Input));
    const int breaks = blockLevel && style.visible ? 1 : 0;
    if (style.outOfFlow)
        m_lines.beginOutOfFlow();
    if (blockLevel)
        m_lines.requiredLineBreaks(breaks);
    m_lines.atomicInline();
    if (blockLevel)
        m_lines.requiredLineBreaks(breaks);
    if (style.outOfFlow)
        m_lines.endOutOfFlow();
    // A block-level box in flow is followed by a block the layout makes up (see
    // isTextWrappedAfter()).
    // An absolutely placed one changes no word start, as any such box.
    const char32_t last = controlTextEnd(element);
    if (last && (!blockLevel || style.outOfFlow))
        m_lines.followText(last);
    else if (!style.positioned)
        m_lines.startWord();
    if (isElementIn(element, ElementNamespace::Svg, HtmlTag::Svg))
        openDrawing(element, style);
}

// Differs from the standard: a drawing (<svg>) is replaced content, which gives no text there.
// Chromium gives its <text> and the HTML in its <foreignObject>, on lines of their own; the
// line around the drawing goes on after it as after any image.
void InnerTextWalker::openDrawing(const HtmlNode *element, const ComputedStyle &style)
{
    Frame drawing = frameFor(element, style);
    drawing.content = Content::Svg;
    drawing.outOfFlow = true;
    m_lines.beginOutOfFlow();
    push(drawing);
}

// Differs from the standard (see openDrawing()): inside a drawing, HTML content or a run of
// SVG text is each a box of its own, a line in the drawing, unless a ruby's line lays it out
// inline; groups and the like may hold text; shapes, gradients, filters and unknown elements
// draw none of what they hold.
void InnerTextWalker::visitInDrawing(const HtmlNode *element, const ComputedStyle &style,
                                     const Frame &parent)
{
    Frame frame = frameFor(element, style);
    const bool foreignObject = isElementIn(element, ElementNamespace::Svg, HtmlTag::ForeignObject);
    if (foreignObject || isSvgText(element)) {
        m_lines.startWord();
        frame.breaksAfter = style.visible && !parent.style.rubyLine ? 1 : 0;
        m_lines.requiredLineBreaks(frame.breaksAfter);
        frame.boundaryAfter = true;
        if (!foreignObject)
            frame.content = Content::SvgText;
    } else if (isSvgContainer(element)) {
        frame.content = Content::Svg;
    } else {
        return;
    }
    push(frame);
}

// Differs from the standard (see openDrawing()): in a drawing's text only its parts (tspan,
// textPath, a) are drawn.
void InnerTextWalker::visitInDrawingText(const HtmlNode *element, const ComputedStyle &style)
{
    if (!isSvgTextPart(element))
        return;
    Frame frame = frameFor(element, style);
    frame.content = Content::SvgText;
    push(frame);
}

// Differs from the standard: a column is rendered, so the steps would take its text. Chromium
// shows none of its content, but lays a column (or column group) out on lines of its own, in a
// table too; outside one, in a table the layout makes up around it. `breaks`: its required line
// break count (a <p>'s 2 too).
void InnerTextWalker::showColumn(const ComputedStyle &parentStyle, int breaks)
{
    const Display holder = parentStyle.display;
    const bool inTable = holder == Display::Table || holder == Display::InlineTable;
    showMadeUpTable(!inTable && onTheLine(parentStyle), breaks);
}

// Differs from the standard: the table the layout makes up (an anonymous table box) is no
// element, so the steps never see it. Chromium lays an empty one out as a block of its own, or
// on the line as one box that still breaks it.
void InnerTextWalker::showMadeUpTable(bool onLine, int breaks)
{
    m_lines.startWord();
    if (onLine)
        m_lines.atomicInline();
    m_lines.requiredLineBreaks(breaks);
    if (onLine)
        m_lines.atomicInline();
}

// Differs from the standard (as showMadeUpTable()): a caption, cell, row or row group in an
// inline sits in a table the layout makes up on that line, one box on it.
void InnerTextWalker::openInMadeUpTableOnLine(Frame &frame)
{
    m_lines.atomicInline();
    frame.atomicAfter = true;
}

// Differs from the standard: an inline-block (or inline table, flex or grid) is not
// block-level, so step 9 gives it no line breaks. Chromium lays its content out on lines of
// its own, and on the outer line it is one box; a <p> shown so keeps step 8's breaks.
void InnerTextWalker::openAtomicInline(Frame &frame, int paragraphBreaks)
{
    m_lines.atomicInline();
    m_lines.requiredLineBreaks(paragraphBreaks);
    m_lines.lineBoundary();
    frame.breaksAfter = paragraphBreaks;
    frame.atomicAfter = true;
    frame.boundaryAfter = true;
}

// Differs from the standard: step 8's breaks around an inline <p> end no line in Chromium, so
// white space before them stays if the line goes on after them.
void InnerTextWalker::openInlineParagraph(Frame &frame, int paragraphBreaks)
{
    frame.breaksAfter = paragraphBreaks;
    frame.breaksInLine = true;
    m_lines.requiredLineBreaksInLine(paragraphBreaks);
}

// Differs from the standard: ::before and ::after boxes are no nodes, so the steps never see
// them. Chromium leaves their text out of innerText too, but lays them out: a block still ends
// the line and follows the cell before it, and a box with something in it keeps the white space
// around it as an image does.
inline void InnerTextWalker::showGeneratedBox(const Frame &holder, const GeneratedBox &box)
{
    if (box.display == Display::None || holder.content != Content::Normal || holder.closedDetails)
        return;
    if (isBlockLevel(box.display) || isTableInternal(box.display)) {
        startBox(Display::Block);
        m_lines.lineBoundary();
        m_lines.startWord();
        return;
    }
    if (isAtomicInlineBox(box.display) || box.hasText) {
        if (m_pendingSeparators > 0)
            startBox(Display::Inline);
        m_lines.atomicInline();
        // capitalize: we do not keep the text, so the words after it start afresh, as after
        // most generated text (a symbol, a separator); a <q>'s closing mark Chromium does not
        // count.
        if (!box.closingQuote)
            m_lines.startWord();
    }
}

} // namespace

QString renderedInnerText(const HtmlNode *element, const ComputedStyle &style,
                          const StyleResolver &styles)
{
    return InnerTextWalker(styles).run(element, style);
}

QString descendantText(const HtmlNode *node)
{
    QByteArray text;
    std::vector<const HtmlNode *> pending{node};
    while (!pending.empty()) {
        WorkCounter::add();
        const HtmlNode *current = pending.back();
        pending.pop_back();
        if (isTextNode(current)) {
            WorkCounter::add(textOf(current).size());
            text += asView(textOf(current));
            continue;
        }
        for (const HtmlNode *child = current->lastChild; child; child = child->previousSibling)
            pending.push_back(child);
    }
    WorkCounter::add(std::uint64_t(text.size()));
    return decodeUtf8(text);
}
