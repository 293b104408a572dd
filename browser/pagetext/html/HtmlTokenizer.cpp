// The tokenizer's face and the tokens it builds: tags with their attributes (later duplicates
// dropped), comments and doctypes, queued for next(). The states that read the input are in
// HtmlTokenizerStates.cpp.
#include "HtmlTokenizer.h"

#include "ParseArena.h"
#include "WorkCounter.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

// Up to this many attributes, duplicates are dropped as they come; past it, by one sort when
// the tag ends.
constexpr std::size_t kAttributesScanned = 8;

} // namespace

HtmlTokenizer::HtmlTokenizer(std::string_view utf8, ParseArena &arena)
    : m_input(utf8.data()), m_size(utf8.size()), m_arena(arena), m_text(m_input),
      m_tagName(m_input), m_attributeName(m_input), m_attributeValue(m_input), m_comment(m_input),
      m_doctypeName(m_input), m_publicId(m_input), m_systemId(m_input)
{}

HtmlToken HtmlTokenizer::next()
{
    if (m_queueSize == 0) {
        m_queueHead = 0;
        run();
    }
    --m_queueSize;
    return m_queue[m_queueHead++];
}

void HtmlTokenizer::setState(State state)
{
    switch (state) {
    case State::Data:
        m_mode = Mode::Data;
        break;
    case State::RcData:
        m_mode = Mode::RcData;
        break;
    case State::RawText:
        m_mode = Mode::RawText;
        break;
    case State::ScriptData:
        m_mode = Mode::ScriptData;
        break;
    case State::PlainText:
        m_mode = Mode::PlainText;
        break;
    case State::CdataSection:
        m_mode = Mode::CdataSection;
        break;
    }
}

void HtmlTokenizer::setCdataAllowed(bool allowed)
{
    m_cdataAllowed = allowed;
}

void HtmlTokenizer::setLastStartTag(std::string_view name)
{
    m_lastStartTag = name;
}

void HtmlTokenizer::startTag(bool isEndTag)
{
    m_isEndTag = isEndTag;
    m_selfClosing = false;
    m_tagName.clear();
    m_attributes.clear();
    m_attributesUnchecked = false;
    m_attributeOpen = false;
}

void HtmlTokenizer::startAttribute()
{
    commitAttribute();
    m_attributeOpen = true;
    m_attributeDropped = m_isEndTag;
    m_attributeName.clear();
    m_attributeValue.clear();
}

// On leaving the attribute name: while the tag has few attributes, a name it already has drops
// the attribute; past that, dropLaterDuplicates() drops it when the tag ends.
void HtmlTokenizer::finishAttributeName()
{
    if (m_attributeDropped)
        return;
    if (m_attributes.size() < kAttributesScanned) {
        const std::string_view name = m_attributeName.view();
        WorkCounter::add(m_attributes.size());
        for (const HtmlAttribute &attribute : m_attributes) {
            if (attribute.name == name) {
                m_attributeDropped = true;
                return;
            }
        }
    } else {
        m_attributesUnchecked = true;
    }
    m_attributeKeptName = m_attributeName.keep(m_arena);
}

// Drops every attribute whose name an earlier one has. A stable sort by name rather than a
// hash table: a page can choose names that all fall in one bucket of any hash it can predict,
// while the sort takes n log n comparisons whatever the names.
void HtmlTokenizer::dropLaterDuplicates()
{
    const std::size_t count = m_attributes.size();
    const auto nameOf = [this](std::size_t i) { return m_attributes[i].name; };
    const auto compareCost = [](std::string_view a, std::string_view b) {
        return 1 + std::min(a.size(), b.size());
    };
    m_attributeOrder.resize(count);
    std::iota(m_attributeOrder.begin(), m_attributeOrder.end(), std::size_t(0));
    std::stable_sort(m_attributeOrder.begin(), m_attributeOrder.end(),
                     [&](std::size_t a, std::size_t b) {
                         WorkCounter::add(compareCost(nameOf(a), nameOf(b)));
                         return nameOf(a) < nameOf(b);
                     });
    // Equal names sit together, the first in source order first.
    m_attributeDuplicate.assign(count, false);
    for (std::size_t i = 1; i < count; ++i) {
        const std::string_view previous = nameOf(m_attributeOrder[i - 1]);
        const std::string_view name = nameOf(m_attributeOrder[i]);
        WorkCounter::add(compareCost(previous, name));
        if (name == previous)
            m_attributeDuplicate[m_attributeOrder[i]] = true;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!m_attributeDuplicate[i])
            m_attributes[kept++] = m_attributes[i];
    }
    m_attributes.resize(kept);
}

void HtmlTokenizer::commitAttribute()
{
    if (m_attributeOpen && !m_attributeDropped)
        m_attributes.push_back({m_attributeKeptName, m_attributeValue.keep(m_arena)});
    m_attributeOpen = false;
}

void HtmlTokenizer::startDoctype()
{
    m_doctypeHasName = false;
    m_forceQuirks = false;
    m_hasPublicId = false;
    m_hasSystemId = false;
    m_doctypeName.clear();
    m_publicId.clear();
    m_systemId.clear();
}

// Queues `token`, after the text read before it.
void HtmlTokenizer::queueToken(const HtmlToken &token)
{
    if (!m_text.empty()) {
        HtmlToken characters;
        characters.type = HtmlToken::Type::Characters;
        characters.data = m_text.keep(m_arena);
        m_queue[m_queueSize++] = characters;
        m_text.clear();
    }
    m_queue[m_queueSize++] = token;
}

void HtmlTokenizer::emitTag()
{
    HtmlToken token;
    token.name = m_tagName.keep(m_arena);
    if (m_isEndTag) {
        token.type = HtmlToken::Type::EndTag;
    } else {
        commitAttribute();
        if (m_attributesUnchecked)
            dropLaterDuplicates();
        token.type = HtmlToken::Type::StartTag;
        token.selfClosing = m_selfClosing;
        if (!m_attributes.empty()) {
            WorkCounter::add(m_attributes.size());
            const std::size_t bytes = m_attributes.size() * sizeof(HtmlAttribute);
            auto *attributes = static_cast<HtmlAttribute *>(m_arena.allocate(bytes));
            std::memcpy(static_cast<void *>(attributes), m_attributes.data(), bytes);
            token.attributes = attributes;
            token.attributeCount = m_attributes.size();
        }
        m_lastStartTag.assign(token.name);
    }
    m_mode = Mode::Data;
    queueToken(token);
}

void HtmlTokenizer::emitComment()
{
    HtmlToken token;
    token.type = HtmlToken::Type::Comment;
    token.data = m_comment.keep(m_arena);
    queueToken(token);
}

void HtmlTokenizer::emitDoctype()
{
    HtmlToken token;
    token.type = HtmlToken::Type::Doctype;
    token.hasName = m_doctypeHasName;
    token.name = m_doctypeName.keep(m_arena);
    token.forceQuirks = m_forceQuirks;
    token.hasPublicId = m_hasPublicId;
    token.publicId = m_publicId.keep(m_arena);
    token.hasSystemId = m_hasSystemId;
    token.systemId = m_systemId.keep(m_arena);
    queueToken(token);
}

void HtmlTokenizer::emitEndOfFile()
{
    m_mode = Mode::Finished;
    queueToken(HtmlToken());
}
