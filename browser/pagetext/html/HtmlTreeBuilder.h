#pragma once

#include "HtmlNodes.h"
#include "HtmlToken.h"
#include "HtmlTokenizer.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ParseArena;

// Tree construction: takes the tokenizer's tokens and builds the document in the arena.
// One class, its parts in files of their own: the run loop, the nodes and where they are
// inserted (HtmlTreeBuilder.cpp); the dispatch and the modes outside <body> and tables
// (HtmlInsertionModes.cpp), "in body" (HtmlInBodyMode.cpp), the table modes
// (HtmlTableModes.cpp); foreign content (HtmlForeignContent.cpp); the stack of open elements
// (HtmlOpenElements.cpp) and its check (StackIndexCheck.cpp); the list of active formatting
// elements (HtmlActiveFormatting.cpp); the adoption agency (HtmlAdoptionAgency.cpp).
// The stack of open elements keeps, for every entry, where the nearest scope boundary and
// the nearest special element below it are and where the previous element of the same name
// is, so that scope checks and end tag searches take constant time whatever the depth.
class HtmlTreeBuilder
{
public:
    HtmlTreeBuilder(std::string_view utf8, ParseArena &arena);

    HtmlDocument *parseDocument();
    HtmlNode *parseFragment(ElementNamespace contextSpace, std::string_view contextName);

private:
    enum class Mode : std::uint8_t
    {
        Initial,
        BeforeHtml,
        BeforeHead,
        InHead,
        InHeadNoscript,
        AfterHead,
        InBody,
        Text,
        InTable,
        InTableText,
        InCaption,
        InColumnGroup,
        InTableBody,
        InRow,
        InCell,
        InTemplate,
        AfterBody,
        InFrameset,
        AfterFrameset,
        AfterAfterBody,
        AfterAfterFrameset
    };
    enum Scope : std::uint8_t
    {
        DefaultScope,
        ListItemScope,
        ButtonScope,
        TableScope,
        kScopes
    };

    struct OpenElement
    {
        HtmlElement *element;
        std::string_view lowerName;                 // the name end tags are matched against
        std::int32_t previousSameName;              // the next entry below with this name, or -1
        std::array<std::int32_t, kScopes> boundary; // nearest boundary at or below, or -1
        std::int32_t special;                       // nearest special element at or below
        // Nearest special element other than address, div and p at or below: where the
        // li, dd and dt start tags stop looking for an open list item.
        std::int32_t listItemStop;
        std::int32_t html;        // nearest HTML element at or below
        std::int32_t modeDecider; // nearest element that resetting the insertion mode looks for
    };

    struct InsertionPlace
    {
        HtmlNode *parent;
        HtmlNode *before; // nullptr: append
    };

    using Type = HtmlToken::Type;

    void run();
    void capDepth();
    void process(HtmlToken &token);
    void processIn(Mode mode, HtmlToken &token);

    // Foreign content.
    bool usesForeignRules(const HtmlToken &token) const;
    void processForeign(HtmlToken &token);
    void popUntilHtmlOrIntegrationPoint();

    // The insertion modes.
    void initial(HtmlToken &token);
    void beforeHtml(HtmlToken &token);
    void beforeHead(HtmlToken &token);
    void inHead(HtmlToken &token);
    void inHeadNoscript(HtmlToken &token);
    void afterHead(HtmlToken &token);
    void inBody(HtmlToken &token);
    void inBodyStartTag(HtmlToken &token, HtmlTag tag);
    void inBodyEndTag(HtmlToken &token, HtmlTag tag);
    void inBodyOtherEndTag(const HtmlToken &token);
    void text(HtmlToken &token);
    void inTable(HtmlToken &token);
    void inTableText(HtmlToken &token);
    void inCaption(HtmlToken &token);
    void inColumnGroup(HtmlToken &token);
    void inTableBody(HtmlToken &token);
    void inRow(HtmlToken &token);
    void inCell(HtmlToken &token);
    void inTemplate(HtmlToken &token);
    void afterBody(HtmlToken &token);
    void inFrameset(HtmlToken &token);
    void afterFrameset(HtmlToken &token);
    void afterAfterBody(HtmlToken &token);
    void afterAfterFrameset(HtmlToken &token);

    // Nodes.
    HtmlElement *createElement(const HtmlToken &token, ElementNamespace space);
    HtmlElement *createElement(HtmlTag tag, ElementNamespace space, std::string_view name,
                               const ElementAttribute *attributes, std::uint32_t attributeCount);
    HtmlElement *cloneElement(const HtmlElement *element);
    InsertionPlace appropriatePlace(HtmlNode *overrideTarget = nullptr) const;
    void insertAt(InsertionPlace place, HtmlNode *node, bool capDepth);
    void appendChild(HtmlNode *parent, HtmlNode *child);
    void insertBefore(HtmlNode *parent, HtmlNode *child, HtmlNode *before);
    void detach(HtmlNode *node);
    void appendText(HtmlCharacterData *node, std::string_view text);
    void insertCharacters(std::string_view text);
    void insertComment(const HtmlToken &token, HtmlNode *parent = nullptr);
    HtmlElement *insertElement(const HtmlToken &token,
                               ElementNamespace space = ElementNamespace::Html);
    HtmlElement *insertHtmlElement(HtmlTag tag);
    void insertForeignElement(HtmlToken &token, ElementNamespace space);
    void insertRawText(HtmlToken &token, HtmlTokenizer::State state);
    void addMissingAttributes(HtmlElement *element, const HtmlToken &token);

    // Shared steps.
    void insertBodyCharacters(std::string_view text);
    void resetInsertionMode();
    void closePElement();
    void closePIfInButtonScope();
    void closeCell();
    void generateImpliedEndTags(HtmlTag except = HtmlTag::Unknown, bool thoroughly = false);
    void clearStackBackTo(std::initializer_list<HtmlTag> tags);
    void startTableText(HtmlToken &token);
    void reprocess(HtmlToken &token);
    void endTemplate();
    bool skipLeadingWhitespace(HtmlToken &token, bool insert);

    // The list of active formatting elements.
    void reconstructFormatting();
    void pushFormatting(HtmlElement *element);
    void pushMarker();
    void insertFormatting(std::size_t index, HtmlElement *element);
    void replaceFormatting(std::size_t index, HtmlElement *element);
    void eraseFormatting(std::size_t index);
    void clearFormattingToMarker();
    std::int32_t formattingIndexOf(const HtmlElement *element) const;
    std::int32_t lastFormattingNamed(std::string_view name) const;
    bool adoptionAgency(std::string_view subject);

    // The stack of open elements.
    void push(HtmlElement *element, std::string_view lowerName);
    void pop();
    void popUntil(HtmlTag tag);             // pops up to and including the topmost HTML `tag`
    void popUntilIndex(std::int32_t index); // leaves the entries below `index`
    void removeFromStack(std::int32_t index);
    static bool isScopeBoundary(const HtmlElement *element, Scope scope);
    static bool isSpecial(const HtmlElement *element);
    static bool stopsListItemSearch(const HtmlElement *element);
    static bool decidesInsertionMode(const HtmlElement *element);
#ifdef BRISVANE_CHECK_PARSER_INDEXES
    void checkStackIndexes();
#endif
    void indexEntry(std::size_t index);
    void unindexEntry(std::size_t index);
    void indexFrom(std::size_t index);
    void unindexFrom(std::size_t index);
    HtmlElement *currentNode() const
    {
        return m_stack.empty() ? nullptr : m_stack.back().element;
    }
    const HtmlElement *adjustedCurrentNode() const;
    bool currentIs(HtmlTag tag) const;
    bool inScope(HtmlTag tag, Scope scope) const;
    bool indexInScope(std::int32_t index, Scope scope) const;
    std::int32_t topmost(HtmlTag tag) const
    {
        return m_topmost[std::size_t(tag)];
    }
    std::int32_t topmostHeading() const;
    std::int32_t topmostHtmlByName(std::string_view lowerName) const;
    std::int32_t topmostForeignByName(std::string_view lowerName) const;

    HtmlTokenizer m_tokenizer;
    ParseArena &m_arena;
    HtmlDocument *m_document = nullptr;
    Mode m_mode = Mode::Initial;
    Mode m_originalMode = Mode::Initial;
    std::vector<Mode> m_templateModes;
    std::vector<OpenElement> m_stack;
    std::vector<OpenElement> m_scratch;
    std::array<std::int32_t, std::size_t(HtmlTag::Count)> m_topmost;
    std::unordered_map<std::string_view, std::int32_t> m_topmostUnknown; // HTML, by name
    std::unordered_map<std::string_view, std::int32_t> m_topmostForeign; // by lower-case name
    std::vector<HtmlElement *> m_formatting;                             // nullptr is a marker
    HtmlElement *m_headElement = nullptr;
    HtmlElement *m_formElement = nullptr;
    const HtmlElement *m_context = nullptr; // fragment parsing only
    std::string m_pendingTableText;
    bool m_pendingTableTextHasContent = false;
    std::size_t m_nodeCost = 0;     // nodes and attributes made so far
    std::size_t m_reopenBudget;     // formatting elements that may still be reopened
    std::size_t m_deepestStack = 0; // the most open elements there were at once
    std::size_t m_deepenings = 0;   // times the adoption agency moved content down a level
    bool m_framesetOk = true;
    bool m_fosterParenting = false;
    bool m_skipNewline = false;
    bool m_stopped = false;
#ifdef BRISVANE_CHECK_PARSER_INDEXES
    std::size_t m_tokensSinceCheck = 0;
#endif
};
