// The stack of open elements, with the indexes each entry keeps (StackIndexCheck.cpp checks
// them against a fresh walk).
// HTML standard, parsing.html#the-stack-of-open-elements
#include "HtmlTreeBuilder.h"

#include "TreeBuilderRules.h"
#include "WorkCounter.h"

#include <algorithm>

using namespace treebuilder;

// HTML standard, parsing.html#has-an-element-in-the-specific-scope
// The element types of each scope:
// HTML standard, parsing.html#has-an-element-in-scope
// HTML standard, parsing.html#has-an-element-in-list-item-scope
// HTML standard, parsing.html#has-an-element-in-button-scope
// HTML standard, parsing.html#has-an-element-in-table-scope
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

// HTML standard, parsing.html#special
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

// The elements steps 4 to 14 of resetting the insertion mode look for (resetInsertionMode()).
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

// Where the start tags "li", "dd" and "dt" stop their walk down the stack (step 4 of each):
// a special element other than address, div and p.
bool HtmlTreeBuilder::stopsListItemSearch(const HtmlElement *element)
{
    return isSpecial(element) && !isHtml(element, HtmlTag::Address) &&
           !isHtml(element, HtmlTag::Div) && !isHtml(element, HtmlTag::P);
}
// The indexes of one entry, each from the entry below it: they replace the walks down the
// stack of the scope checks, the end tag searches, resetting the insertion mode and the
// foreign-content rules, and StackIndexCheck.cpp checks them against a fresh walk.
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

// "Pop elements from the stack of open elements until an HTML element with the same tag name
// has been popped": topmost() replaces the search.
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

// HTML standard, parsing.html#adjusted-current-node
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

// HTML standard, parsing.html#has-an-element-in-the-specific-scope
// Steps 2 to 4 (the walk down from the current node, which fails at the first element of the
// scope's types) are one comparison with the top entry's nearest boundary of that scope,
// checked against a fresh walk in StackIndexCheck.cpp.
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
