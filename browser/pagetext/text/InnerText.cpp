#include "InnerText.h"

#include "AsciiText.h"
#include "HtmlNodes.h"
#include "LineAssembler.h"
#include "StyleResolver.h"
#include "TextDecoding.h"
#include "WorkCounter.h"

#include <algorithm>
#include <initializer_list>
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
    std::size_t rowHolder = 0;        // where a row inside this frame leaves its line feed
    std::size_t boxHolder = 0;        // this frame, or for display: contents the box it is in
    std::uint64_t textRunsBefore = 0; // the line assembler's count when the frame began
    bool turkic = false;              // in Turkish or Azerbaijani: the dotted and dotless i
    bool summarySeen = false;         // for a closed <details>: its summary is shown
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

// "tr", "tr-TR", "az-Latn"...: languages whose i keeps its dot in capitals.
bool isTurkic(QByteArrayView language)
{
    const auto primary = language.first(std::min<qsizetype>(language.size(), 3));
    return equalsIgnoringAsciiCase(primary, "tr") || equalsIgnoringAsciiCase(primary, "az") ||
           equalsIgnoringAsciiCase(primary, "tr-") || equalsIgnoringAsciiCase(primary, "az-");
}

TextTransform transformFor(const Frame &frame)
{
    const TextTransform transform = frame.style.textTransform;
    if (!frame.turkic)
        return transform;
    return transform == TextTransform::Uppercase   ? TextTransform::UppercaseTurkic
           : transform == TextTransform::Lowercase ? TextTransform::LowercaseTurkic
                                                   : transform;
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
           display == Display::InlineFlex || display == Display::InlineGrid;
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

class InnerTextWalker
{
public:
    explicit InnerTextWalker(const StyleResolver &styles) : m_styles(styles) {}

    QString run(const HtmlNode *element, const ComputedStyle &style)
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
                first.turkic = isTurkic(asView(*language));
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
            if (isTextNode(child))
                visitText(child, m_stack.back());
            else if (isElement(child))
                visitElement(child);
        }
        return m_lines.finish();
    }

private:
    Frame frameFor(const HtmlNode *element, const ComputedStyle &style)
    {
        Frame frame{element, style};
        frame.nextChild = element->firstChild;
        const auto language = attributeValue(element, "lang");
        frame.turkic =
            language ? isTurkic(asView(*language)) : !m_stack.empty() && m_stack.back().turkic;
        if (isHtmlElement(element, HtmlTag::Select))
            frame.content = Content::Select;
        frame.closedDetails = isHtmlElement(element, HtmlTag::Details) &&
                              !attributeValue(element, "open").has_value();
        return frame;
    }

    // Frames go on the stack through here. A row leaves its line feed in its table,
    // through row groups and boxless elements (display: contents), or in the parent that
    // holds the table the layout makes up around it; a cell its tab in the nearest box. Those
    // frames' indexes are kept with every frame, so finding them costs no walk.
    void push(Frame frame)
    {
        const std::size_t index = m_stack.size();
        const bool passesThrough =
            isRowGroup(frame.style.display) || frame.style.display == Display::Contents;
        frame.rowHolder = index > 0 && passesThrough ? m_stack.back().rowHolder : index;
        frame.boxHolder = index > 0 && frame.style.display == Display::Contents
                              ? m_stack.back().boxHolder
                              : index;
        frame.textRunsBefore = m_lines.textRuns();
        m_stack.push_back(frame);
    }

    // A box of display `next` starts in the innermost frame: the separator waiting in it (a
    // cell's tab) or in its table, through row groups (a row's line feed), is written first.
    void startBox(Display next)
    {
        if (m_pendingSeparators == 0)
            return;
        Frame &box = m_stack[m_stack.back().boxHolder];
        flushSeparator(box, next);
        flushSeparator(m_stack[box.rowHolder], next);
    }

    void flushSeparator(Frame &holder, Display next)
    {
        if (!holder.separator)
            return;
        const char separator = holder.separator;
        holder.separator = 0;
        --m_pendingSeparators;
        // In a real row or table any box that follows is inside it, also in a row the layout
        // made up in a table or row group, until a real row follows; a row or table made up
        // in anything else ends before the first box that is not a table part.
        const Display display = holder.style.display;
        const bool inTable = display == Display::Table || display == Display::InlineTable;
        const bool rowFollows = next == Display::TableRow || isRowGroup(next);
        const bool real = separator == '\t' ? display == Display::TableRow ||
                                                  ((inTable || isRowGroup(display)) && !rowFollows)
                                            : inTable;
        // A table made up in a row's cell ends at the row's next cell.
        const bool inMadeUpTable =
            separator == '\t' ? next == Display::TableCell
                              : (next == Display::TableCell && display != Display::TableRow) ||
                                    isRowGroup(next) || next == Display::TableRow;
        if (!real && !inMadeUpTable)
            return;
        const char text[] = {separator, 0};
        m_lines.literal(text, holder.separatorVisible);
    }

    void visitText(const HtmlNode *text, Frame &parent)
    {
        if ((parent.content != Content::Normal && parent.content != Content::SvgText) ||
            parent.closedDetails)
            return;
        std::string_view content = textOf(text);
        // White space directly inside a table's structure is not rendered.
        if (isTablePart(parent.style.display) && isWhitespaceOnly(content))
            return;
        // White space first in a block makes no text at all, form feeds included (which CSS
        // would otherwise keep).
        if (!text->previousSibling && parent.style.display != Display::Inline &&
            content.find('\f') != std::string_view::npos && isWhitespaceOnly(content))
            return;
        // An object whose only content is white space shows nothing, as Chromium lays it out.
        if (isHtmlElement(parent.node, HtmlTag::Object) && !text->previousSibling &&
            !text->nextSibling && isWhitespaceOnly(content))
            return;
        if (m_pendingSeparators > 0 && !isWhitespaceOnly(content))
            startBox(Display::Inline);
        // A ruby's line, and a drawing's text, show the line breaks they keep as spaces.
        QByteArray spaced;
        if ((parent.style.rubyLine || parent.content == Content::SvgText) &&
            keepsLineBreaks(parent.style.whiteSpace) &&
            content.find('\n') != std::string_view::npos) {
            WorkCounter::add(content.size());
            spaced = QByteArray(content.data(), qsizetype(content.size())).replace('\n', ' ');
            content = std::string_view(spaced.constData(), std::size_t(spaced.size()));
        }
        m_lines.text(content.data(), qsizetype(content.size()), parent.style.whiteSpace,
                     parent.style.visible, transformFor(parent));
    }

    void visitElement(const HtmlNode *element)
    {
        Frame &parent = m_stack.back();
        if (parent.content == Content::Select) {
            visitInSelect(element, parent.style);
            return;
        }
        if (parent.closedDetails) {
            // Only the first <summary> of a closed <details> is shown.
            if (parent.summarySeen || !isHtmlElement(element, HtmlTag::Summary))
                return;
            parent.summarySeen = true;
        }
        const ComputedStyle style = m_styles.computeStyle(element, parent.style);
        const Display display = style.display;
        if (display == Display::None)
            return;
        // A caption sits outside the table's rows.
        if (display != Display::Contents && display != Display::TableCaption)
            startBox(display);
        const bool visible = style.visible;

        if (parent.content == Content::SvgText) {
            if (!isSvgTextPart(element))
                return;
            Frame frame = frameFor(element, style);
            frame.content = Content::SvgText;
            push(frame);
            return;
        }
        if (parent.content == Content::Svg) {
            Frame frame = frameFor(element, style);
            const bool foreignObject =
                isElementIn(element, ElementNamespace::Svg, HtmlTag::ForeignObject);
            if (foreignObject || isSvgText(element)) {
                // HTML content, or a run of SVG text: each is a box of its own, a line in
                // the drawing, unless a ruby's line lays it out inline.
                frame.breaksAfter = visible && !parent.style.rubyLine ? 1 : 0;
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
            return;
        }
        if (isColumn(display)) {
            // A column shows none of its content. Outside a table, the table the layout
            // makes up around it still takes lines of its own.
            const Display holder = parent.style.display;
            if (holder != Display::Table && holder != Display::InlineTable &&
                holder != Display::TableColumnGroup)
                showMadeUpTable(onTheLine(parent.style), visible);
            return;
        }
        if (isHtmlElement(element, HtmlTag::Option)) {
            showOption(element, visible);
            return;
        }
        if (isHtmlElement(element, HtmlTag::Br)) {
            m_lines.literal("\n", visible);
            return;
        }
        if (isHtmlElement(element, HtmlTag::Wbr)) {
            m_lines.wordBreakOpportunity();
            return;
        }
        if (isReplaced(element)) {
            const int breaks = isBlockLevel(display) && visible ? 1 : 0;
            if (style.outOfFlow)
                m_lines.beginOutOfFlow();
            if (isBlockLevel(display))
                m_lines.requiredLineBreaks(breaks);
            m_lines.atomicInline();
            if (isBlockLevel(display))
                m_lines.requiredLineBreaks(breaks);
            if (style.outOfFlow)
                m_lines.endOutOfFlow();
            if (isElementIn(element, ElementNamespace::Svg, HtmlTag::Svg)) {
                // The drawing's text makes lines of its own; the line around it goes on
                // after it as after any image.
                Frame drawing = frameFor(element, style);
                drawing.content = Content::Svg;
                drawing.outOfFlow = true;
                m_lines.beginOutOfFlow();
                push(drawing);
            }
            return;
        }

        Frame frame = frameFor(element, style);
        if (display == Display::Contents) {
            push(frame);
            showGeneratedBox(m_stack.back(), style.before);
            return;
        }
        if (style.outOfFlow) {
            m_lines.beginOutOfFlow();
            frame.outOfFlow = true;
        }
        frame.separatorAfter = display == Display::TableCell  ? '\t'
                               : display == Display::TableRow ? '\n'
                                                              : 0;
        // A paragraph takes two line breaks, whatever its display but a row's or a cell's.
        const int paragraphBreaks = isHtmlElement(element, HtmlTag::P) && visible &&
                                            display != Display::TableRow &&
                                            display != Display::TableCell
                                        ? 2
                                        : 0;
        if (isAtomicInlineBox(display)) {
            m_lines.atomicInline();
            m_lines.requiredLineBreaks(paragraphBreaks);
            m_lines.lineBoundary();
            frame.breaksAfter = paragraphBreaks;
            frame.atomicAfter = true;
            frame.boundaryAfter = true;
        } else if (isBlockLevel(display) || display == Display::TableCell || isTablePart(display)) {
            // A caption, cell, row or row group in an inline sits in a table the layout makes
            // up on that line.
            if (isTableInternal(display) && onTheLine(parent.style)) {
                m_lines.atomicInline();
                frame.atomicAfter = true;
            }
            frame.breaksAfter = paragraphBreaks > 0                ? paragraphBreaks
                                : isBlockLevel(display) && visible ? 1
                                                                   : 0;
            m_lines.requiredLineBreaks(frame.breaksAfter);
            frame.boundaryAfter = true;
        } else if (paragraphBreaks > 0) {
            // An inline paragraph: its breaks are not the ends of lines.
            frame.breaksAfter = paragraphBreaks;
            frame.breaksInLine = true;
            m_lines.requiredLineBreaksInLine(paragraphBreaks);
        }
        push(frame);
        showGeneratedBox(m_stack.back(), style.before);
    }

    // A ::before or ::after box in `holder`: its text is not innerText's, but a block still
    // ends the line and follows the cell before it, and a box with something in it keeps
    // the white space around it as an image does.
    void showGeneratedBox(const Frame &holder, const GeneratedBox &box)
    {
        if (box.display == Display::None || holder.content != Content::Normal ||
            holder.closedDetails)
            return;
        if (isBlockLevel(box.display) || isTableInternal(box.display)) {
            startBox(Display::Block);
            m_lines.lineBoundary();
            return;
        }
        if (isAtomicInlineBox(box.display) || box.hasText) {
            if (m_pendingSeparators > 0)
                startBox(Display::Inline);
            m_lines.atomicInline();
        }
    }

    // Whether a table the layout makes up in a box of style `holder` sits on its line: in an
    // inline or a ruby, not in a block.
    static bool onTheLine(const ComputedStyle &holder)
    {
        return holder.display == Display::Inline || holder.rubyLine;
    }

    // An empty table the layout makes up: a block of its own, or on the line one box that
    // still breaks it.
    void showMadeUpTable(bool onLine, bool visible)
    {
        const int breaks = visible ? 1 : 0;
        if (onLine)
            m_lines.atomicInline();
        m_lines.requiredLineBreaks(breaks);
        if (onLine)
            m_lines.atomicInline();
    }

    // A closed select shows its options' text, each on a line, whatever markup holds them
    // or is inside them and whatever their display; nothing else in it is shown.
    void visitInSelect(const HtmlNode *element, const ComputedStyle &parentStyle)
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

    // An option is a line of its text, whatever its display and markup, with its letters
    // as they are.
    void showOption(const HtmlNode *option, bool visible)
    {
        const int breaks = visible ? 1 : 0;
        const QByteArray text = optionText(option);
        m_lines.requiredLineBreaks(breaks);
        m_lines.text(text.constData(), text.size(), WhiteSpace::Normal, visible,
                     TextTransform::None);
        m_lines.requiredLineBreaks(breaks);
    }

    // `frame` is off the stack already.
    void leave(const Frame &frame)
    {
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
        else if (frame.breaksAfter > 0 && !frame.outOfFlow && !m_stack.empty() &&
                 m_stack.back().style.display == Display::Inline)
            m_lines.requiredLineBreaksAfterBlockInInline(frame.breaksAfter,
                                                         m_lines.textRuns() > frame.textRunsBefore);
        else if (frame.breaksAfter > 0)
            m_lines.requiredLineBreaks(frame.breaksAfter);
        else if (frame.boundaryAfter)
            m_lines.lineBoundary();
        if (frame.atomicAfter)
            m_lines.atomicInline();
        if (frame.outOfFlow)
            m_lines.endOutOfFlow();
    }

    const StyleResolver &m_styles;
    std::vector<Frame> m_stack;
    int m_pendingSeparators = 0;
    LineAssembler m_lines;
};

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
