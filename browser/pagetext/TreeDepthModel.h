#pragma once

#include "MarkupScanner.h"

#include <QByteArrayView>

#include <gumbo.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

// Follows the parser's stack of open elements through a page's tags, to know how deep the
// parser will nest each element before it builds anything: the rules that open and close
// elements implicitly (a <p> closed by a <div>, table parts, options), foreign content, the
// formatting elements the parser opens again after a block, and the adoption agency's moves.
// It keeps no tree, and its work per tag is bounded by the depth it reports and the list of
// formatting elements.
//
// Where a rule is not followed exactly, the model errs towards deeper: an element the parser
// opens lies no deeper than the model says (tests compare the two on generated pages).
// Elements the parser opens and closes within one tag are not counted: a void element, the
// <p> of a stray </p>, and the form, label and input of an <isindex>, up to three levels below
// the current node. One known exception: where the adoption agency leaves a fourth formatting
// element on the stack (as this parser does, unlike the standard), a later one can move a
// finished subtree below it, deeper than it was made (<nobr><a><b><span><span><li><nobr></b>).
class TreeDepthModel
{
public:
    TreeDepthModel();

    // How deep the current node lies in the tree, counting <html> and <body>, with the
    // framesets on top.
    int depth() const { return int(m_stack.size()) + m_outOfStack + m_framesets; }

    // Feeds a start tag. Returns how the tokenizer reads what follows it.
    MarkupScanner::Content startTag(const MarkupScanner::Token &token);
    void endTag(const MarkupScanner::Token &token);
    void text(bool whitespaceOnly);

    // Whether the element the last start tag created is the current node: an end tag of
    // the same name closes it again right away.
    bool lastStartTagIsCurrent() const;
    // Whether the last tag fed is for an SVG or MathML element named like an HTML element
    // that sets the parser's insertion mode (<select>, <td>, <colgroup>...). The parser
    // mistakes such an element for the HTML one when it resets its mode, and can then fail
    // an internal check and abort; the element must reach it under another name.
    bool lastTagNeedsNewName() const { return m_lastTagNeedsNewName; }
    // Whether the current node is an SVG or MathML element (character data may follow).
    bool inForeignContent() const;
    // Whether the current node is where SVG or MathML text turns back to HTML (<mi>,
    // <foreignObject>...). The parser buffers character data there as foreign text and then
    // aborts when HTML text follows in a table; it must reach it as plain text.
    bool atIntegrationPoint() const;
    // Whether the tags read now are the text of <script>, <style>, <title>...
    bool inRawText() const { return m_inText; }

    // Formatting elements that text would open again here, most recent last.
    int reopenableCount() const;
    // The tag name of the most recent of them, for an end tag that drops it.
    QByteArrayView lastReopenableName() const;
    // How many elements have been opened again so far.
    qsizetype reopenedCount() const { return m_reopened; }

private:
    enum class Mode
    {
        Body,
        Table,
        Caption,
        ColumnGroup,
        TableBody,
        Row,
        Cell,
        Select,
        SelectInTable,
        Template,
    };

    struct Element
    {
        GumboTag tag;
        GumboNamespaceEnum ns;
        QByteArrayView name; // as written
        std::uint32_t id;
        std::uint16_t categories = 0; // what the parser's rules say of its kind
        bool htmlIntegrationPoint = false;
        bool renamed = false;
        // Elements between this one and the one below it on the stack: taken out of the stack
        // (a form closed while it held other elements), still its ancestors in the tree.
        int outOfStack = 0;
    };

    struct Formatting
    {
        bool marker = false;
        GumboTag tag = GUMBO_TAG_UNKNOWN;
        QByteArrayView name;
        QByteArrayView attributes;
        std::uint32_t id = 0; // the open element it stands for
        int position = -1;    // where that element is (or was) on the stack
    };

    enum class Scope
    {
        Default,
        ListItem,
        Button,
        Table,
        Select
    };

    MarkupScanner::Content startInMode(const MarkupScanner::Token &token);
    MarkupScanner::Content startInBody(const MarkupScanner::Token &token);
    MarkupScanner::Content startInTable(const MarkupScanner::Token &token);
    MarkupScanner::Content startInSelect(const MarkupScanner::Token &token);
    MarkupScanner::Content startForeign(const MarkupScanner::Token &token);
    MarkupScanner::Content startInHead(const MarkupScanner::Token &token);
    MarkupScanner::Content startInTemplate(const MarkupScanner::Token &token);
    void endTemplate();
    bool templateOpen() const;
    void endInMode(const MarkupScanner::Token &token);
    void endInBody(const MarkupScanner::Token &token);
    void endForm();
    void endInTable(const MarkupScanner::Token &token);
    void endForeign(const MarkupScanner::Token &token);
    bool usesForeignRules(const MarkupScanner::Token &token) const;

    void push(const MarkupScanner::Token &token, GumboNamespaceEnum ns);
    void pushImplied(GumboTag tag);
    void pushElement(Element element);
    void pop();
    void truncate(size_t size);             // pops down to `size` elements
    void removeFromStack(std::uint32_t id); // that element, wherever it is
    void popUntil(GumboTag tag);            // through the topmost HTML element with this tag
    void popUntilAny(std::initializer_list<GumboTag> tags);
    const Element &current() const { return m_stack.back(); }
    bool currentIs(GumboTag tag) const;
    bool inScope(GumboTag tag, Scope scope) const;
    bool inScopeAny(std::initializer_list<GumboTag> tags, Scope scope) const;
    bool elementInScope(std::uint32_t id) const; // that very element, in the default scope
    void generateImpliedEndTags(GumboTag except = GUMBO_TAG_LAST);
    void closeP();
    void closeCell();
    void clearBackTo(std::initializer_list<GumboTag> stops);
    void resetMode();
    Mode selectModeAt(size_t index) const;

    void addFormatting(const MarkupScanner::Token &token);
    void insertMarker();
    void clearFormattingToMarker();
    bool isOpen(const Formatting &entry) const;
    void reconstructFormatting();
    void adoptionAgency(GumboTag tag);
    int lastFormattingIndex(GumboTag tag) const;
    int formattingIndexOf(std::uint32_t id) const; // the entry for this open element, or -1
    void renumberFormatting();

    std::vector<Element> m_stack;
    int m_outOfStack = 0; // the sum of the elements' outOfStack
    std::vector<Formatting> m_formatting;
    Mode m_mode = Mode::Body;
    std::vector<Mode> m_templateModes;
    std::uint32_t m_nextId = 1;
    qsizetype m_reopened = 0;
    std::uint32_t m_lastStartId = 0;
    std::uint32_t m_formId = 0; // the parser's form element, open or not; 0 for none
    bool m_inText = false;      // inside <script>, <style>, <title>...: only their end tag comes
    bool m_lastTagNeedsNewName = false;
    // Framesets the parser may hold open. Before anything shows, a <frameset> takes the
    // body's place, and then the parser nests framesets and ignores every other element;
    // later it ignores <frameset>. The model counts each one on top of its stack either way,
    // so that the stack itself holds only what the parser opens in the body.
    int m_framesets = 0;
    bool m_lastStartTagIsFrameset = false;
};
