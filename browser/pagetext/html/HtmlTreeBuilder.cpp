#include "HtmlTreeBuilder.h"

#include "AsciiText.h"
#include "ForeignNames.h"
#include "HtmlParser.h"
#include "ParseArena.h"
#include "WorkCounter.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Past this many open elements, new elements go to the parent of the current node.
constexpr std::size_t kMaximumDepth = 512;
// The list of active formatting elements keeps at most this many entries after its last
// marker (besides the limit of three equal ones), which bounds the work of every search of
// the list and the clones of every reconstruction. Far more than a page's nesting of
// formatting needs: without it, each formatting tag would search a list as long as the page.
constexpr std::size_t kMaximumFormattingEntries = 256;
// The adoption agency rewrites the stack above the formatting element; past this many
// entries above it, a misnested end tag is ignored instead (see adoptionAgency()).
constexpr std::size_t kAdoptionReach = 128;
// A page whose nodes (elements, text, comments, doctype) and attributes come to more than
// this ends there, as if its input did. Each takes 50 to 100 bytes, so the tree stays
// within about 300 MB whatever the page, where a page of nothing but comments or of tags
// with hundreds of attributes would otherwise take many times its own size. A result page
// takes about one per 12 bytes, so even one of the largest body we load (32 MiB) stays
// below it.
constexpr std::size_t kNodeBudget = 3'000'000;

bool isHtml(const HtmlElement *element, HtmlTag tag)
{
    return element->tag == tag && element->space == ElementNamespace::Html;
}

// Attribute lists this long are compared in their order only, which keeps the comparison
// linear; a page only differs from the standard there by keeping a fourth equal element.
constexpr std::uint32_t kUnorderedAttributeComparison = 16;

bool sameAttributes(const HtmlElement *a, const HtmlElement *b)
{
    if (a->attributeCount != b->attributeCount)
        return false;
    if (a->attributeCount > kUnorderedAttributeComparison) {
        WorkCounter::add(a->attributeCount);
        for (std::uint32_t i = 0; i < a->attributeCount; ++i) {
            const ElementAttribute &x = a->attributes[i];
            const ElementAttribute &y = b->attributes[i];
            if (x.name != y.name || x.space != y.space || x.value != y.value)
                return false;
        }
        return true;
    }
    WorkCounter::add(std::uint64_t(a->attributeCount) * b->attributeCount);
    for (std::uint32_t i = 0; i < a->attributeCount; ++i) {
        const ElementAttribute &wanted = a->attributes[i];
        bool found = false;
        for (std::uint32_t j = 0; j < b->attributeCount && !found; ++j) {
            const ElementAttribute &other = b->attributes[j];
            found = other.name == wanted.name && other.space == wanted.space &&
                    other.value == wanted.value;
        }
        if (!found)
            return false;
    }
    return true;
}

} // namespace

bool HtmlTreeBuilder::isScopeBoundary(const HtmlElement *element, Scope scope)
{
    const HtmlTag tag = element->tag;
    switch (element->space) {
    case ElementNamespace::Html:
        switch (tag) {
        case HtmlTag::Html:
        case HtmlTag::Table:
        case HtmlTag::Template:
            return true;
        case HtmlTag::Applet:
        case HtmlTag::Caption:
        case HtmlTag::Td:
        case HtmlTag::Th:
        case HtmlTag::Marquee:
        case HtmlTag::Object:
        case HtmlTag::Select:
            return scope != TableScope;
        case HtmlTag::Ol:
        case HtmlTag::Ul:
            return scope == ListItemScope;
        case HtmlTag::Button:
            return scope == ButtonScope;
        default:
            return false;
        }
    case ElementNamespace::MathMl:
        return scope != TableScope &&
               (tag == HtmlTag::Mi || tag == HtmlTag::Mo || tag == HtmlTag::Mn ||
                tag == HtmlTag::Ms || tag == HtmlTag::Mtext || tag == HtmlTag::AnnotationXml);
    case ElementNamespace::Svg:
        return scope != TableScope &&
               (tag == HtmlTag::ForeignObject || tag == HtmlTag::Desc || tag == HtmlTag::Title);
    }
    return false;
}

bool HtmlTreeBuilder::isSpecial(const HtmlElement *element)
{
    if (element->space != ElementNamespace::Html)
        return isScopeBoundary(element, DefaultScope);
    switch (element->tag) {
    case HtmlTag::Address:
    case HtmlTag::Applet:
    case HtmlTag::Area:
    case HtmlTag::Article:
    case HtmlTag::Aside:
    case HtmlTag::Base:
    case HtmlTag::Basefont:
    case HtmlTag::Bgsound:
    case HtmlTag::Blockquote:
    case HtmlTag::Body:
    case HtmlTag::Br:
    case HtmlTag::Button:
    case HtmlTag::Caption:
    case HtmlTag::Center:
    case HtmlTag::Col:
    case HtmlTag::Colgroup:
    case HtmlTag::Dd:
    case HtmlTag::Details:
    case HtmlTag::Dir:
    case HtmlTag::Div:
    case HtmlTag::Dl:
    case HtmlTag::Dt:
    case HtmlTag::Embed:
    case HtmlTag::Fieldset:
    case HtmlTag::Figcaption:
    case HtmlTag::Figure:
    case HtmlTag::Footer:
    case HtmlTag::Form:
    case HtmlTag::Frame:
    case HtmlTag::Frameset:
    case HtmlTag::H1:
    case HtmlTag::H2:
    case HtmlTag::H3:
    case HtmlTag::H4:
    case HtmlTag::H5:
    case HtmlTag::H6:
    case HtmlTag::Head:
    case HtmlTag::Header:
    case HtmlTag::Hgroup:
    case HtmlTag::Hr:
    case HtmlTag::Html:
    case HtmlTag::Iframe:
    case HtmlTag::Img:
    case HtmlTag::Input:
    case HtmlTag::Keygen:
    case HtmlTag::Li:
    case HtmlTag::Link:
    case HtmlTag::Listing:
    case HtmlTag::Main:
    case HtmlTag::Marquee:
    case HtmlTag::Menu:
    case HtmlTag::Meta:
    case HtmlTag::Nav:
    case HtmlTag::Noembed:
    case HtmlTag::Noframes:
    case HtmlTag::Noscript:
    case HtmlTag::Object:
    case HtmlTag::Ol:
    case HtmlTag::P:
    case HtmlTag::Param:
    case HtmlTag::Plaintext:
    case HtmlTag::Pre:
    case HtmlTag::Script:
    case HtmlTag::Search:
    case HtmlTag::Section:
    case HtmlTag::Source:
    case HtmlTag::Style:
    case HtmlTag::Summary:
    case HtmlTag::Table:
    case HtmlTag::Tbody:
    case HtmlTag::Td:
    case HtmlTag::Template:
    case HtmlTag::Textarea:
    case HtmlTag::Tfoot:
    case HtmlTag::Th:
    case HtmlTag::Thead:
    case HtmlTag::Title:
    case HtmlTag::Tr:
    case HtmlTag::Track:
    case HtmlTag::Ul:
    case HtmlTag::Wbr:
    case HtmlTag::Xmp:
        return true;
    default:
        return false;
    }
}

// Elements that decide the insertion mode when it is reset.
bool HtmlTreeBuilder::decidesInsertionMode(const HtmlElement *element)
{
    if (element->space != ElementNamespace::Html)
        return false;
    switch (element->tag) {
    case HtmlTag::Td:
    case HtmlTag::Th:
    case HtmlTag::Tr:
    case HtmlTag::Tbody:
    case HtmlTag::Thead:
    case HtmlTag::Tfoot:
    case HtmlTag::Caption:
    case HtmlTag::Colgroup:
    case HtmlTag::Table:
    case HtmlTag::Template:
    case HtmlTag::Head:
    case HtmlTag::Body:
    case HtmlTag::Frameset:
    case HtmlTag::Html:
        return true;
    default:
        return false;
    }
}

bool HtmlTreeBuilder::stopsListItemSearch(const HtmlElement *element)
{
    return isSpecial(element) && !isHtml(element, HtmlTag::Address) &&
           !isHtml(element, HtmlTag::Div) && !isHtml(element, HtmlTag::P);
}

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

// ---- The stack of open elements ----

void HtmlTreeBuilder::indexEntry(std::size_t index)
{
    OpenElement &entry = m_stack[index];
    const OpenElement *below = index > 0 ? &m_stack[index - 1] : nullptr;
    const HtmlElement *element = entry.element;
    const auto here = std::int32_t(index);
    for (int scope = 0; scope < kScopes; ++scope)
        entry.boundary[scope] = isScopeBoundary(element, Scope(scope)) ? here
                                : below                                ? below->boundary[scope]
                                                                       : -1;
    entry.special = isSpecial(element) ? here : below ? below->special : -1;
    entry.listItemStop = stopsListItemSearch(element) ? here : below ? below->listItemStop : -1;
    entry.html = element->space == ElementNamespace::Html ? here : below ? below->html : -1;
    entry.modeDecider = decidesInsertionMode(element) ? here : below ? below->modeDecider : -1;
    std::int32_t *topmostSlot;
    if (element->space != ElementNamespace::Html)
        topmostSlot = &m_topmostForeign.try_emplace(entry.lowerName, -1).first->second;
    else if (element->tag == HtmlTag::Unknown)
        topmostSlot = &m_topmostUnknown.try_emplace(entry.lowerName, -1).first->second;
    else
        topmostSlot = &m_topmost[std::size_t(element->tag)];
    entry.previousSameName = *topmostSlot;
    *topmostSlot = here;
    entry.element->openIndex = here;
}

void HtmlTreeBuilder::unindexEntry(std::size_t index)
{
    const OpenElement &entry = m_stack[index];
    HtmlElement *element = entry.element;
    if (element->space != ElementNamespace::Html)
        m_topmostForeign[entry.lowerName] = entry.previousSameName;
    else if (element->tag == HtmlTag::Unknown)
        m_topmostUnknown[entry.lowerName] = entry.previousSameName;
    else
        m_topmost[std::size_t(element->tag)] = entry.previousSameName;
    element->openIndex = -1;
}

void HtmlTreeBuilder::push(HtmlElement *element, std::string_view lowerName)
{
    m_stack.push_back(OpenElement{element, lowerName, -1, {}, -1, -1, -1, -1});
    m_deepestStack = std::max(m_deepestStack, m_stack.size());
    indexEntry(m_stack.size() - 1);
}

void HtmlTreeBuilder::pop()
{
    WorkCounter::add();
    unindexEntry(m_stack.size() - 1);
    m_stack.pop_back();
}

void HtmlTreeBuilder::popUntilIndex(std::int32_t index)
{
    while (std::int32_t(m_stack.size()) > index && !m_stack.empty())
        pop();
}

void HtmlTreeBuilder::popUntil(HtmlTag tag)
{
    const std::int32_t index = topmost(tag);
    if (index >= 0)
        popUntilIndex(index);
}

void HtmlTreeBuilder::unindexFrom(std::size_t index)
{
    WorkCounter::add(m_stack.size() - std::min(index, m_stack.size()));
    for (std::size_t i = m_stack.size(); i > index; --i)
        unindexEntry(i - 1);
}

void HtmlTreeBuilder::indexFrom(std::size_t index)
{
    WorkCounter::add(m_stack.size() - std::min(index, m_stack.size()));
    for (std::size_t i = index; i < m_stack.size(); ++i)
        indexEntry(i);
}

void HtmlTreeBuilder::removeFromStack(std::int32_t index)
{
    if (index < 0)
        return;
    unindexFrom(std::size_t(index));
    WorkCounter::add(m_stack.size() - std::size_t(index));
    m_stack.erase(m_stack.begin() + index);
    indexFrom(std::size_t(index));
}

const HtmlElement *HtmlTreeBuilder::adjustedCurrentNode() const
{
    if (m_context && m_stack.size() == 1)
        return m_context;
    return currentNode();
}

bool HtmlTreeBuilder::currentIs(HtmlTag tag) const
{
    const HtmlElement *current = currentNode();
    return current && isHtml(current, tag);
}

bool HtmlTreeBuilder::indexInScope(std::int32_t index, Scope scope) const
{
    return index >= 0 && !m_stack.empty() && index >= m_stack.back().boundary[scope];
}

bool HtmlTreeBuilder::inScope(HtmlTag tag, Scope scope) const
{
    return indexInScope(topmost(tag), scope);
}

std::int32_t HtmlTreeBuilder::topmostHeading() const
{
    return std::max({topmost(HtmlTag::H1), topmost(HtmlTag::H2), topmost(HtmlTag::H3),
                     topmost(HtmlTag::H4), topmost(HtmlTag::H5), topmost(HtmlTag::H6)});
}

std::int32_t HtmlTreeBuilder::topmostHtmlByName(std::string_view lowerName) const
{
    const HtmlTag tag = htmlTagOf(lowerName);
    if (tag != HtmlTag::Unknown)
        return topmost(tag);
    const auto found = m_topmostUnknown.find(lowerName);
    return found == m_topmostUnknown.end() ? -1 : found->second;
}

std::int32_t HtmlTreeBuilder::topmostForeignByName(std::string_view lowerName) const
{
    const auto found = m_topmostForeign.find(lowerName);
    return found == m_topmostForeign.end() ? -1 : found->second;
}

// ---- Nodes ----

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

HtmlTreeBuilder::InsertionPlace HtmlTreeBuilder::appropriatePlace(HtmlNode *overrideTarget) const
{
    HtmlNode *target = overrideTarget ? overrideTarget : currentNode();
    InsertionPlace place{target, nullptr};
    const HtmlElement *element = isElement(target) ? asElement(target) : nullptr;
    if (m_fosterParenting && element && element->space == ElementNamespace::Html &&
        (element->tag == HtmlTag::Table || element->tag == HtmlTag::Tbody ||
         element->tag == HtmlTag::Tfoot || element->tag == HtmlTag::Thead ||
         element->tag == HtmlTag::Tr)) {
        const std::int32_t lastTemplate = topmost(HtmlTag::Template);
        const std::int32_t lastTable = topmost(HtmlTag::Table);
        if (lastTemplate >= 0 && (lastTable < 0 || lastTemplate > lastTable)) {
            return InsertionPlace{m_stack[std::size_t(lastTemplate)].element->templateContents,
                                  nullptr};
        }
        if (lastTable < 0) {
            place = InsertionPlace{m_stack.front().element, nullptr};
        } else {
            HtmlElement *table = m_stack[std::size_t(lastTable)].element;
            if (table->parent)
                place = InsertionPlace{table->parent, table};
            else
                place = InsertionPlace{m_stack[std::size_t(lastTable) - 1].element, nullptr};
        }
    }
    if (isElement(place.parent) && isHtml(asElement(place.parent), HtmlTag::Template))
        place.parent = asElement(place.parent)->templateContents;
    return place;
}

void HtmlTreeBuilder::insertAt(InsertionPlace place, HtmlNode *node, bool capDepth)
{
    // As Chromium does: deep in the stack, new nodes become siblings of the current node.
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

void HtmlTreeBuilder::insertForeignElement(HtmlToken &token, ElementNamespace space)
{
    insertElement(token, space);
    if (token.selfClosing)
        pop();
}

void HtmlTreeBuilder::insertRawText(HtmlToken &token, HtmlTokenizer::State state)
{
    insertElement(token);
    m_tokenizer.setState(state);
    m_originalMode = m_mode;
    m_mode = Mode::Text;
}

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

void HtmlTreeBuilder::closePElement()
{
    generateImpliedEndTags(HtmlTag::P);
    popUntil(HtmlTag::P);
}

void HtmlTreeBuilder::closePIfInButtonScope()
{
    if (inScope(HtmlTag::P, ButtonScope))
        closePElement();
}

void HtmlTreeBuilder::closeCell()
{
    generateImpliedEndTags();
    popUntilIndex(std::max(topmost(HtmlTag::Td), topmost(HtmlTag::Th)));
    clearFormattingToMarker();
    m_mode = Mode::InRow;
}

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

void HtmlTreeBuilder::resetInsertionMode()
{
    std::int32_t index = m_stack.empty() ? -1 : m_stack.back().modeDecider;
    const HtmlElement *node = index >= 0 ? m_stack[std::size_t(index)].element : nullptr;
    bool last = index <= 0;
    if (m_context && index <= 0) {
        node = m_context;
        last = true;
    }
    if (!node || node->space != ElementNamespace::Html) {
        m_mode = Mode::InBody;
        return;
    }
    switch (node->tag) {
    case HtmlTag::Td:
    case HtmlTag::Th:
        m_mode = last ? Mode::InBody : Mode::InCell;
        return;
    case HtmlTag::Tr:
        m_mode = Mode::InRow;
        return;
    case HtmlTag::Tbody:
    case HtmlTag::Thead:
    case HtmlTag::Tfoot:
        m_mode = Mode::InTableBody;
        return;
    case HtmlTag::Caption:
        m_mode = Mode::InCaption;
        return;
    case HtmlTag::Colgroup:
        m_mode = Mode::InColumnGroup;
        return;
    case HtmlTag::Table:
        m_mode = Mode::InTable;
        return;
    case HtmlTag::Template:
        m_mode = m_templateModes.empty() ? Mode::InBody : m_templateModes.back();
        return;
    case HtmlTag::Head:
        m_mode = last ? Mode::InBody : Mode::InHead;
        return;
    case HtmlTag::Body:
        m_mode = Mode::InBody;
        return;
    case HtmlTag::Frameset:
        m_mode = Mode::InFrameset;
        return;
    case HtmlTag::Html:
        m_mode = m_headElement ? Mode::AfterHead : Mode::BeforeHead;
        return;
    default:
        m_mode = Mode::InBody;
        return;
    }
}

// ---- The list of active formatting elements ----

void HtmlTreeBuilder::insertFormatting(std::size_t index, HtmlElement *element)
{
    if (element)
        element->formattingListed = true;
    m_formatting.insert(m_formatting.begin() + std::ptrdiff_t(index), element);
}

void HtmlTreeBuilder::replaceFormatting(std::size_t index, HtmlElement *element)
{
    m_formatting[index]->formattingListed = false;
    element->formattingListed = true;
    m_formatting[index] = element;
}

void HtmlTreeBuilder::eraseFormatting(std::size_t index)
{
    WorkCounter::add(m_formatting.size() - index);
    if (m_formatting[index])
        m_formatting[index]->formattingListed = false;
    m_formatting.erase(m_formatting.begin() + std::ptrdiff_t(index));
}

void HtmlTreeBuilder::pushMarker()
{
    m_formatting.push_back(nullptr);
}

std::int32_t HtmlTreeBuilder::formattingIndexOf(const HtmlElement *element) const
{
    // Most elements the adoption agency asks about are not listed; those that are leave the
    // list soon after, so the searches cost no more than the entries ever listed.
    if (!element->formattingListed)
        return -1;
    for (std::size_t i = m_formatting.size(); i > 0; --i) {
        WorkCounter::add();
        if (m_formatting[i - 1] == element)
            return std::int32_t(i - 1);
        if (!m_formatting[i - 1])
            return -1;
    }
    return -1;
}

std::int32_t HtmlTreeBuilder::lastFormattingNamed(std::string_view name) const
{
    for (std::size_t i = m_formatting.size(); i > 0; --i) {
        WorkCounter::add();
        const HtmlElement *entry = m_formatting[i - 1];
        if (!entry)
            return -1;
        if (entry->name == name)
            return std::int32_t(i - 1);
    }
    return -1;
}

void HtmlTreeBuilder::pushFormatting(HtmlElement *element)
{
    std::size_t equal = 0;
    std::size_t earliestEqual = 0;
    std::size_t entries = 0;
    std::size_t i = m_formatting.size();
    for (; i > 0 && m_formatting[i - 1]; --i) {
        WorkCounter::add();
        ++entries;
        const HtmlElement *entry = m_formatting[i - 1];
        if (entry->tag == element->tag && entry->name == element->name &&
            entry->space == element->space && sameAttributes(entry, element)) {
            ++equal;
            earliestEqual = i - 1;
        }
    }
    if (equal >= 3)
        eraseFormatting(earliestEqual);
    else if (entries >= kMaximumFormattingEntries)
        eraseFormatting(i);
    insertFormatting(m_formatting.size(), element);
}

void HtmlTreeBuilder::clearFormattingToMarker()
{
    while (!m_formatting.empty()) {
        WorkCounter::add();
        HtmlElement *entry = m_formatting.back();
        m_formatting.pop_back();
        if (!entry)
            return;
        entry->formattingListed = false;
    }
}

void HtmlTreeBuilder::reconstructFormatting()
{
    if (m_formatting.empty())
        return;
    const auto onStackOrMarker = [](const HtmlElement *entry) {
        return !entry || entry->openIndex >= 0;
    };
    if (onStackOrMarker(m_formatting.back()))
        return;
    std::size_t index = m_formatting.size() - 1;
    while (index > 0 && !onStackOrMarker(m_formatting[index - 1])) {
        WorkCounter::add();
        --index;
    }
    // Reopened elements take from a budget of two per input byte, so that a page that makes
    // every short block reopen dozens of elements loses its formatting there, not its text
    // (the node budget would end the page).
    if (m_formatting.size() - index > m_reopenBudget)
        return;
    m_reopenBudget -= m_formatting.size() - index;
    for (; index < m_formatting.size(); ++index) {
        WorkCounter::add();
        HtmlElement *clone = cloneElement(m_formatting[index]);
        insertAt(appropriatePlace(), clone, true);
        push(clone, clone->name);
        replaceFormatting(index, clone);
    }
}

// The adoption agency: mends misnested formatting end tags, step by step as the standard
// numbers them. Returns false where the end tag is to be handled as any other end tag.
bool HtmlTreeBuilder::adoptionAgency(std::string_view subject)
{
    // Step 2.
    HtmlElement *current = currentNode();
    if (current->space == ElementNamespace::Html && current->name == subject &&
        formattingIndexOf(current) < 0) {
        pop();
        return true;
    }
    // Steps 3 and 4.1-4.2.
    for (int outer = 0; outer < 8; ++outer) {
        // Step 4.3.
        std::int32_t formattingIndex = lastFormattingNamed(subject);
        if (formattingIndex < 0)
            return false;
        HtmlElement *formatting = m_formatting[std::size_t(formattingIndex)];
        const std::int32_t formattingPosition = formatting->openIndex;
        // Step 4.4.
        if (formattingPosition < 0) {
            eraseFormatting(std::size_t(formattingIndex));
            return true;
        }
        // Step 4.5.
        if (!indexInScope(formattingPosition, DefaultScope))
            return true;
        // Step 4.7 needs a walk up from the formatting element, and steps 4.13 and 4.19
        // rewrite the stack above it; past kAdoptionReach entries, an end tag that has a
        // furthest block to work on is ignored instead, which keeps each end tag's work
        // bounded (a page can repeat one such end tag over a deep stack). Without a furthest
        // block, step 4.8 only pops, which every element pays for once.
        const bool hasFurthestBlock = m_stack.back().special > formattingPosition;
        if (hasFurthestBlock && m_stack.size() - std::size_t(formattingPosition) > kAdoptionReach)
            return true;
        // Step 4.7.
        std::int32_t furthestPosition = -1;
        for (std::size_t i = std::size_t(formattingPosition) + 1; i < m_stack.size(); ++i) {
            WorkCounter::add();
            if (m_stack[i].special == std::int32_t(i)) {
                furthestPosition = std::int32_t(i);
                break;
            }
        }
        // Step 4.8.
        if (furthestPosition < 0) {
            popUntilIndex(formattingPosition);
            eraseFormatting(std::size_t(formattingIndex));
            return true;
        }
        ++m_deepenings; // the furthest block's content moves one level down
        // Steps 4.9-4.12.
        HtmlElement *commonAncestor = m_stack[std::size_t(formattingPosition) - 1].element;
        HtmlElement *furthestBlock = m_stack[std::size_t(furthestPosition)].element;
        std::int32_t bookmark = formattingIndex;

        // The stack between the formatting element and the furthest block is rewritten in
        // place (removed entries become null) and indexed again once at step 4.19.
        unindexFrom(std::size_t(formattingPosition));
        HtmlNode *lastNode = furthestBlock;
        std::int32_t position = furthestPosition;
        // Step 4.13.
        for (int inner = 1;; ++inner) {
            WorkCounter::add();
            // Steps 4.13.2-4.13.3.
            --position;
            if (position == formattingPosition)
                break;
            HtmlElement *node = m_stack[std::size_t(position)].element;
            std::int32_t nodeIndex = formattingIndexOf(node);
            // Step 4.13.4.
            if (inner > 3 && nodeIndex >= 0) {
                eraseFormatting(std::size_t(nodeIndex));
                if (nodeIndex < bookmark)
                    --bookmark;
                nodeIndex = -1;
            }
            // Step 4.13.5.
            if (nodeIndex < 0) {
                m_stack[std::size_t(position)].element = nullptr;
                continue;
            }
            // Step 4.13.6.
            HtmlElement *clone = cloneElement(node);
            replaceFormatting(std::size_t(nodeIndex), clone);
            m_stack[std::size_t(position)].element = clone;
            // Step 4.13.7.
            if (lastNode == furthestBlock)
                bookmark = nodeIndex + 1;
            // Steps 4.13.8-4.13.9.
            appendChild(clone, lastNode);
            lastNode = clone;
        }

        // Step 4.14.
        detach(lastNode);
        insertAt(appropriatePlace(commonAncestor), lastNode, false);

        // Steps 4.15-4.17.
        HtmlElement *replacement = cloneElement(formatting);
        // Read through the node type, as detach() writes it: once detach() is inlined (MinGW,
        // link-time optimisation), GCC 12 takes a read through the element type to be
        // independent of that write and hoists it out of the loop, which then never ends
        // (docs/gcc-hoisted-child-read.md).
        HtmlNode *block = furthestBlock;
        while (HtmlNode *child = block->firstChild) {
            WorkCounter::add();
            appendChild(replacement, child);
        }
        appendChild(furthestBlock, replacement);

        // Step 4.18.
        formattingIndex = formattingIndexOf(formatting);
        if (formattingIndex >= 0) {
            eraseFormatting(std::size_t(formattingIndex));
            if (formattingIndex < bookmark)
                --bookmark;
        }
        bookmark = std::min<std::int32_t>(bookmark, std::int32_t(m_formatting.size()));
        insertFormatting(std::size_t(bookmark), replacement);

        // Step 4.19.
        m_scratch.clear();
        for (std::size_t i = std::size_t(formattingPosition) + 1; i < m_stack.size(); ++i) {
            WorkCounter::add();
            if (!m_stack[i].element)
                continue;
            m_scratch.push_back(m_stack[i]);
            if (m_stack[i].element == furthestBlock)
                m_scratch.push_back(
                    OpenElement{replacement, replacement->name, -1, {}, -1, -1, -1, -1});
        }
        m_stack.resize(std::size_t(formattingPosition));
        m_stack.insert(m_stack.end(), m_scratch.begin(), m_scratch.end());
        indexFrom(std::size_t(formattingPosition));
    }
    return true;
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
