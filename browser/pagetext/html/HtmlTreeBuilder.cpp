#include "HtmlTreeBuilder.h"

#include "AsciiText.h"
#include "ForeignNames.h"
#include "HtmlParser.h"
#include "ParseArena.h"
#include "TreeBuilderRules.h"
#include "WorkCounter.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// NOTE: past this many open elements, new elements go to the parent of the current node, as
// Chromium does; it keeps the tree's depth, and the work of every walk down it, bounded.
constexpr std::size_t kMaximumDepth = 512;
// NOTE: a page whose nodes (elements, text, comments, doctype) and attributes come to more than
// this ends there, as if its input did. Each takes 50 to 100 bytes, so the tree stays
// within about 300 MB whatever the page, where a page of nothing but comments or of tags
// with hundreds of attributes would otherwise take many times its own size. A result page
// takes about one per 12 bytes, so even one of the largest body we load (32 MiB) stays
// below it.
constexpr std::size_t kNodeBudget = 3'000'000;

} // namespace

using namespace treebuilder;

HtmlTreeBuilder::HtmlTreeBuilder(std::string_view utf8, ParseArena &arena)
    : m_tokenizer(utf8, arena), m_arena(arena), m_reopenBudget(2 * utf8.size() + 4096)
{
    m_topmost.fill(-1);
    m_document = new (m_arena.allocate(sizeof(HtmlDocument))) HtmlDocument();
}

HtmlDocument *HtmlTreeBuilder::parseDocument()
{
    run();
    capDepth();
    return m_document;
}

// HTML standard, parsing.html#parsing-html-fragments
HtmlNode *HtmlTreeBuilder::parseFragment(ElementNamespace contextSpace,
                                         std::string_view contextName)
{
    std::string lowerName(contextName);
    for (char &c : lowerName)
        c = toLowerAscii(c);
    HtmlElement *context =
        createElement(htmlTagOf(lowerName), contextSpace, contextName, nullptr, 0);
    m_context = context;
    if (contextSpace == ElementNamespace::Html) {
        switch (context->tag) {
        case HtmlTag::Title:
        case HtmlTag::Textarea:
            m_tokenizer.setState(HtmlTokenizer::State::RcData);
            break;
        case HtmlTag::Style:
        case HtmlTag::Xmp:
        case HtmlTag::Iframe:
        case HtmlTag::Noembed:
        case HtmlTag::Noframes:
            m_tokenizer.setState(HtmlTokenizer::State::RawText);
            break;
        case HtmlTag::Script:
            m_tokenizer.setState(HtmlTokenizer::State::ScriptData);
            break;
        case HtmlTag::Plaintext:
            m_tokenizer.setState(HtmlTokenizer::State::PlainText);
            break;
        default:
            break;
        }
    }
    HtmlElement *root = createElement(HtmlTag::Html, ElementNamespace::Html, "html", nullptr, 0);
    appendChild(m_document, root);
    push(root, "html");
    if (isHtml(context, HtmlTag::Template))
        m_templateModes.push_back(Mode::InTemplate);
    resetInsertionMode();
    run();
    return root;
}

// NOTE: the depth cap (kMaximumDepth), applied once more after the adoption agency.
// The adoption agency moves content one level deeper each time it wraps a furthest block's
// children; where that may have taken elements past the depth limit, the elements below an
// element at the limit become its following siblings, as if the limit had applied when they
// were inserted. The walk follows the links, without recursion.
void HtmlTreeBuilder::capDepth()
{
    if (m_deepestStack + m_deepenings < kMaximumDepth)
        return;
    HtmlNode *node = m_document->firstChild;
    std::size_t depth = 1;
    while (node) {
        WorkCounter::add();
        if (isElement(node) && depth == kMaximumDepth + 1) {
            HtmlNode *after = node;
            for (HtmlNode *child = node->firstChild; child;) {
                WorkCounter::add();
                HtmlNode *next = child->nextSibling;
                if (isElement(child)) {
                    insertBefore(node->parent, child, after->nextSibling);
                    after = child;
                }
                child = next;
            }
        } else if (isElement(node) && node->firstChild) {
            node = node->firstChild;
            ++depth;
            continue;
        }
        while (node && !node->nextSibling) {
            WorkCounter::add();
            node = node->parent;
            --depth;
        }
        if (node)
            node = node->nextSibling;
    }
}

// HTML standard, parsing.html#tree-construction
// NOTE: past the node budget (kNodeBudget) the input ends, as if it were all read.
void HtmlTreeBuilder::run()
{
    for (;;) {
        const HtmlElement *adjusted = adjustedCurrentNode();
        m_tokenizer.setCdataAllowed(adjusted && adjusted->space != ElementNamespace::Html);
        HtmlToken token = m_nodeCost < kNodeBudget ? m_tokenizer.next() : HtmlToken();
        const bool end = token.type == Type::EndOfFile;
        process(token);
#ifdef BRISVANE_CHECK_PARSER_INDEXES
        checkStackIndexes();
#endif
        if (end || m_stopped)
            return;
    }
}

// ---- Nodes ----

// HTML standard, parsing.html#create-an-element-for-the-token
HtmlElement *HtmlTreeBuilder::createElement(HtmlTag tag, ElementNamespace space,
                                            std::string_view name,
                                            const ElementAttribute *attributes,
                                            std::uint32_t attributeCount)
{
    ++m_nodeCost;
    auto *element = new (m_arena.allocate(sizeof(HtmlElement))) HtmlElement();
    element->space = space;
    element->tag = tag;
    element->name = name;
    element->attributes = attributes;
    element->attributeCount = attributeCount;
    if (space == ElementNamespace::Html && tag == HtmlTag::Template) {
        ++m_nodeCost;
        element->templateContents =
            new (m_arena.allocate(sizeof(HtmlNode))) HtmlNode(NodeKind::Fragment);
    }
    return element;
}

// HTML standard, parsing.html#create-an-element-for-the-token
// Names and attributes are adjusted for foreign elements:
// HTML standard, parsing.html#adjust-svg-attributes
HtmlElement *HtmlTreeBuilder::createElement(const HtmlToken &token, ElementNamespace space)
{
    ElementAttribute *attributes = nullptr;
    if (token.attributeCount > 0) {
        m_nodeCost += token.attributeCount;
        WorkCounter::add(token.attributeCount);
        attributes = static_cast<ElementAttribute *>(
            m_arena.allocate(sizeof(ElementAttribute) * token.attributeCount));
        for (std::size_t i = 0; i < token.attributeCount; ++i) {
            ElementAttribute &attribute = *new (attributes + i) ElementAttribute();
            attribute.name = token.attributes[i].name;
            attribute.value = token.attributes[i].value;
            if (space == ElementNamespace::Svg)
                attribute.name = svgAttributeName(attribute.name);
            else if (space == ElementNamespace::MathMl)
                attribute.name = mathMlAttributeName(attribute.name);
            if (space != ElementNamespace::Html)
                adjustForeignAttribute(attribute);
        }
    }
    const std::string_view name =
        space == ElementNamespace::Svg ? svgElementName(token.name) : token.name;
    HtmlElement *element = createElement(htmlTagOf(token.name), space, name, attributes,
                                         std::uint32_t(token.attributeCount));
    if (space == ElementNamespace::MathMl && element->tag == HtmlTag::AnnotationXml) {
        const auto encoding = attributeValue(element, "encoding");
        element->htmlAnnotation =
            encoding && (equalsIgnoringAsciiCase(asView(*encoding), "text/html") ||
                         equalsIgnoringAsciiCase(asView(*encoding), "application/xhtml+xml"));
    }
    return element;
}

HtmlElement *HtmlTreeBuilder::cloneElement(const HtmlElement *element)
{
    return createElement(element->tag, element->space, element->name, element->attributes,
                         element->attributeCount);
}

void HtmlTreeBuilder::detach(HtmlNode *node)
{
    HtmlNode *parent = node->parent;
    if (!parent)
        return;
    (node->previousSibling ? node->previousSibling->nextSibling : parent->firstChild) =
        node->nextSibling;
    (node->nextSibling ? node->nextSibling->previousSibling : parent->lastChild) =
        node->previousSibling;
    node->parent = node->previousSibling = node->nextSibling = nullptr;
}

void HtmlTreeBuilder::insertBefore(HtmlNode *parent, HtmlNode *child, HtmlNode *before)
{
    detach(child);
    child->parent = parent;
    if (!before) {
        child->previousSibling = parent->lastChild;
        (parent->lastChild ? parent->lastChild->nextSibling : parent->firstChild) = child;
        parent->lastChild = child;
        return;
    }
    child->nextSibling = before;
    child->previousSibling = before->previousSibling;
    (before->previousSibling ? before->previousSibling->nextSibling : parent->firstChild) = child;
    before->previousSibling = child;
}

void HtmlTreeBuilder::appendChild(HtmlNode *parent, HtmlNode *child)
{
    insertBefore(parent, child, nullptr);
}

// HTML standard, parsing.html#appropriate-place-for-inserting-a-node
// Steps 2.1 and 2.2 (the last template and the last table in the stack) are two index reads
// (topmost), checked against a fresh walk in StackIndexCheck.cpp.
HtmlTreeBuilder::InsertionPlace HtmlTreeBuilder::appropriatePlace(HtmlNode *overrideTarget) const
{
    // 1. If there was an override target specified, then let target be the override target.
    //    Otherwise, let target be the current node.
    HtmlNode *target = overrideTarget ? overrideTarget : currentNode();
    InsertionPlace place{target, nullptr};
    const HtmlElement *element = isElement(target) ? asElement(target) : nullptr;
    // 2. If foster parenting is enabled and target is a table, tbody, tfoot, thead, or tr
    //    element:
    if (m_fosterParenting && element && element->space == ElementNamespace::Html &&
        (element->tag == HtmlTag::Table || element->tag == HtmlTag::Tbody ||
         element->tag == HtmlTag::Tfoot || element->tag == HtmlTag::Thead ||
         element->tag == HtmlTag::Tr)) {
        const std::int32_t lastTemplate = topmost(HtmlTag::Template);
        const std::int32_t lastTable = topmost(HtmlTag::Table);
        // 2.3. If there is a last template and either there is no last table, or there is one,
        //      but last template is lower (more recently added) than last table in the stack of
        //      open elements: inside last template's template contents, after its last child.
        if (lastTemplate >= 0 && (lastTable < 0 || lastTemplate > lastTable)) {
            return InsertionPlace{m_stack[std::size_t(lastTemplate)].element->templateContents,
                                  nullptr};
        }
        // 2.4. If there is no last table: inside the first element in the stack of open
        //      elements (the html element), after its last child (fragment case).
        if (lastTable < 0) {
            place = InsertionPlace{m_stack.front().element, nullptr};
        } else {
            // 2.5. If last table has a parent node: inside it, immediately before last table.
            // 2.6.-2.7. Otherwise inside the element immediately above last table in the stack,
            // after
            //           its last child.
            HtmlElement *table = m_stack[std::size_t(lastTable)].element;
            if (table->parent)
                place = InsertionPlace{table->parent, table};
            else
                place = InsertionPlace{m_stack[std::size_t(lastTable) - 1].element, nullptr};
        }
    }
    // 3. If the adjusted insertion location is inside a template element, let it instead be
    //    inside the template element's template contents, after its last child.
    if (isElement(place.parent) && isHtml(asElement(place.parent), HtmlTag::Template))
        place.parent = asElement(place.parent)->templateContents;
    return place;
}

void HtmlTreeBuilder::insertAt(InsertionPlace place, HtmlNode *node, bool capDepth)
{
    // NOTE: the depth cap (kMaximumDepth): deep in the stack, new nodes become siblings of the
    // current node, as Chromium does.
    if (capDepth && m_stack.size() > kMaximumDepth && !place.before && place.parent->parent &&
        isElement(place.parent->parent))
        place.parent = place.parent->parent;
    insertBefore(place.parent, node, place.before);
}

void HtmlTreeBuilder::appendText(HtmlCharacterData *node, std::string_view text)
{
    if (node->capacity == 0 && node->data + node->size == text.data()) {
        node->size += text.size();
        return;
    }
    const std::size_t needed = node->size + text.size();
    if (needed > node->capacity) {
        const std::size_t capacity = std::max({needed, node->capacity * 2, std::size_t(32)});
        char *data = static_cast<char *>(m_arena.allocate(capacity));
        if (node->size > 0)
            std::memcpy(data, node->data, node->size);
        if (node->capacity > 0)
            m_arena.release(const_cast<char *>(node->data));
        node->data = data;
        node->capacity = capacity;
    }
    std::memcpy(const_cast<char *>(node->data) + node->size, text.data(), text.size());
    node->size = needed;
}

// HTML standard, parsing.html#insert-a-character
// NOTE: a run of characters is inserted at once, not one character at a time.
void HtmlTreeBuilder::insertCharacters(std::string_view text)
{
    if (text.empty())
        return;
    const InsertionPlace place = appropriatePlace();
    if (place.parent->kind == NodeKind::Document)
        return;
    HtmlNode *previous = place.before ? place.before->previousSibling : place.parent->lastChild;
    if (previous && previous->kind == NodeKind::Text) {
        appendText(static_cast<HtmlCharacterData *>(previous), text);
        return;
    }
    ++m_nodeCost;
    auto *node =
        new (m_arena.allocate(sizeof(HtmlCharacterData))) HtmlCharacterData(NodeKind::Text);
    node->data = text.data();
    node->size = text.size();
    insertAt(place, node, false);
}

// HTML standard, parsing.html#insert-a-comment
void HtmlTreeBuilder::insertComment(const HtmlToken &token, HtmlNode *parent)
{
    ++m_nodeCost;
    auto *node =
        new (m_arena.allocate(sizeof(HtmlCharacterData))) HtmlCharacterData(NodeKind::Comment);
    node->data = token.data.data();
    node->size = token.data.size();
    if (parent)
        appendChild(parent, node);
    else
        insertAt(appropriatePlace(), node, true);
}

// HTML standard, parsing.html#insert-an-html-element
// HTML standard, parsing.html#insert-a-foreign-element
HtmlElement *HtmlTreeBuilder::insertElement(const HtmlToken &token, ElementNamespace space)
{
    HtmlElement *element = createElement(token, space);
    insertAt(appropriatePlace(), element, true);
    push(element, token.name);
    return element;
}

HtmlElement *HtmlTreeBuilder::insertHtmlElement(HtmlTag tag)
{
    const std::string_view name = htmlTagName(tag);
    HtmlElement *element = createElement(tag, ElementNamespace::Html, name, nullptr, 0);
    insertAt(appropriatePlace(), element, true);
    push(element, name);
    return element;
}

// A start tag in MathML or SVG: inserted, and popped at once when it is self-closing.
void HtmlTreeBuilder::insertForeignElement(HtmlToken &token, ElementNamespace space)
{
    insertElement(token, space);
    if (token.selfClosing)
        pop();
}

// HTML standard, parsing.html#generic-raw-text-element-parsing-algorithm
// HTML standard, parsing.html#generic-rcdata-element-parsing-algorithm
void HtmlTreeBuilder::insertRawText(HtmlToken &token, HtmlTokenizer::State state)
{
    insertElement(token);
    m_tokenizer.setState(state);
    m_originalMode = m_mode;
    m_mode = Mode::Text;
}

// A start tag "html" or "body" in body: for each attribute on the token, add it to the
// element if the element does not already have an attribute with the same name.
void HtmlTreeBuilder::addMissingAttributes(HtmlElement *element, const HtmlToken &token)
{
    // Every stray <html> or <body> tag is checked against the attributes gathered so far;
    // beyond this many, no more are gathered, which keeps each check bounded.
    constexpr std::uint32_t kMaximumMergedAttributes = 256;
    if (element->attributeCount >= kMaximumMergedAttributes)
        return;
    std::size_t missing = 0;
    for (std::size_t i = 0; i < token.attributeCount; ++i) {
        WorkCounter::add(element->attributeCount);
        if (!attributeValue(element, token.attributes[i].name))
            ++missing;
    }
    if (missing == 0)
        return;
    m_nodeCost += element->attributeCount + missing;
    WorkCounter::add(element->attributeCount);
    auto *attributes = static_cast<ElementAttribute *>(
        m_arena.allocate(sizeof(ElementAttribute) * (element->attributeCount + missing)));
    std::uint32_t count = 0;
    for (; count < element->attributeCount; ++count)
        new (attributes + count) ElementAttribute(element->attributes[count]);
    for (std::size_t i = 0; i < token.attributeCount && count < kMaximumMergedAttributes; ++i) {
        WorkCounter::add(count);
        if (attributeValue(element, token.attributes[i].name))
            continue;
        ElementAttribute &added = *new (attributes + count++) ElementAttribute();
        added.name = token.attributes[i].name;
        added.value = token.attributes[i].value;
    }
    element->attributes = attributes;
    element->attributeCount = count;
}

// ---- Shared steps ----

// HTML standard, parsing.html#generate-implied-end-tags
// HTML standard, parsing.html#generate-all-implied-end-tags-thoroughly
// (thoroughly)
void HtmlTreeBuilder::generateImpliedEndTags(HtmlTag except, bool thoroughly)
{
    for (;;) {
        WorkCounter::add();
        const HtmlElement *current = currentNode();
        if (!current || current->space != ElementNamespace::Html || current->tag == except)
            return;
        switch (current->tag) {
        case HtmlTag::Dd:
        case HtmlTag::Dt:
        case HtmlTag::Li:
        case HtmlTag::Optgroup:
        case HtmlTag::Option:
        case HtmlTag::P:
        case HtmlTag::Rb:
        case HtmlTag::Rp:
        case HtmlTag::Rt:
        case HtmlTag::Rtc:
            pop();
            break;
        case HtmlTag::Caption:
        case HtmlTag::Colgroup:
        case HtmlTag::Tbody:
        case HtmlTag::Td:
        case HtmlTag::Tfoot:
        case HtmlTag::Th:
        case HtmlTag::Thead:
        case HtmlTag::Tr:
            if (!thoroughly)
                return;
            pop();
            break;
        default:
            return;
        }
    }
}

// HTML standard, parsing.html#close-a-p-element
void HtmlTreeBuilder::closePElement()
{
    // 1. Generate implied end tags, except for p elements.
    // 2.-3. Pop elements from the stack of open elements until a p element has been popped.
    generateImpliedEndTags(HtmlTag::P);
    popUntil(HtmlTag::P);
}

// "If the stack of open elements has a p element in button scope, then close a p element."
void HtmlTreeBuilder::closePIfInButtonScope()
{
    if (inScope(HtmlTag::P, ButtonScope))
        closePElement();
}

// HTML standard, parsing.html#close-the-cell
void HtmlTreeBuilder::closeCell()
{
    // 1. Generate implied end tags.
    // 2.-3. Pop elements from the stack of open elements until a td or th element has been
    //       popped.
    // 4. Clear the list of active formatting elements up to the last marker.
    // 5. Switch the insertion mode to "in row".
    generateImpliedEndTags();
    popUntilIndex(std::max(topmost(HtmlTag::Td), topmost(HtmlTag::Th)));
    clearFormattingToMarker();
    m_mode = Mode::InRow;
}

// HTML standard, parsing.html#clear-the-stack-back-to-a-table-context
// HTML standard, parsing.html#clear-the-stack-back-to-a-table-body-context
// HTML standard, parsing.html#clear-the-stack-back-to-a-table-row-context
void HtmlTreeBuilder::clearStackBackTo(std::initializer_list<HtmlTag> tags)
{
    while (m_stack.size() > 1) {
        WorkCounter::add();
        const HtmlElement *current = currentNode();
        if (current->space == ElementNamespace::Html &&
            std::find(tags.begin(), tags.end(), current->tag) != tags.end())
            return;
        if (isHtml(current, HtmlTag::Html))
            return;
        pop();
    }
}

// HTML standard, parsing.html#reset-the-insertion-mode-appropriately
// The loop of steps 3 to 16 down the stack, to the first element that decides the mode, is
// one read of the top entry's modeDecider, checked against a fresh walk in
// StackIndexCheck.cpp.
void HtmlTreeBuilder::resetInsertionMode()
{
    // 1.-2. Let last be false; let node be the last node in the stack of open elements.
    std::int32_t index = m_stack.empty() ? -1 : m_stack.back().modeDecider;
    const HtmlElement *node = index >= 0 ? m_stack[std::size_t(index)].element : nullptr;
    bool last = index <= 0;
    // 3. If node is the first node in the stack of open elements, then set last to true, and,
    //    in the fragment case, set node to the context element.
    if (m_context && index <= 0) {
        node = m_context;
        last = true;
    }
    if (!node || node->space != ElementNamespace::Html) {
        m_mode = Mode::InBody;
        return;
    }
    switch (node->tag) {
    // 4. td or th, and last is false: "in cell".
    case HtmlTag::Td:
    case HtmlTag::Th:
        m_mode = last ? Mode::InBody : Mode::InCell;
        return;
    // 5. tr: "in row".
    case HtmlTag::Tr:
        m_mode = Mode::InRow;
        return;
    // 6. tbody, thead or tfoot: "in table body".
    case HtmlTag::Tbody:
    case HtmlTag::Thead:
    case HtmlTag::Tfoot:
        m_mode = Mode::InTableBody;
        return;
    // 7. caption: "in caption".
    case HtmlTag::Caption:
        m_mode = Mode::InCaption;
        return;
    // 8. colgroup: "in column group".
    case HtmlTag::Colgroup:
        m_mode = Mode::InColumnGroup;
        return;
    // 9. table: "in table".
    case HtmlTag::Table:
        m_mode = Mode::InTable;
        return;
    // 10. template: the current template insertion mode.
    case HtmlTag::Template:
        m_mode = m_templateModes.empty() ? Mode::InBody : m_templateModes.back();
        return;
    // 11. head, and last is false: "in head".
    case HtmlTag::Head:
        m_mode = last ? Mode::InBody : Mode::InHead;
        return;
    // 12. body: "in body".
    case HtmlTag::Body:
        m_mode = Mode::InBody;
        return;
    // 13. frameset: "in frameset".
    case HtmlTag::Frameset:
        m_mode = Mode::InFrameset;
        return;
    // 14. html: "before head" if the head element pointer is null, else "after head".
    case HtmlTag::Html:
        m_mode = m_headElement ? Mode::AfterHead : Mode::BeforeHead;
        return;
    // 15. If last is true, then switch the insertion mode to "in body".
    default:
        m_mode = Mode::InBody;
        return;
    }
}

// ---- Entry points ----

HtmlDocument *parseHtmlDocument(std::string_view utf8, ParseArena &arena)
{
    HtmlTreeBuilder builder(utf8, arena);
    return builder.parseDocument();
}

HtmlNode *parseHtmlFragment(std::string_view utf8, ParseArena &arena, ElementNamespace contextSpace,
                            std::string_view contextName)
{
    HtmlTreeBuilder builder(utf8, arena);
    return builder.parseFragment(contextSpace, contextName);
}
