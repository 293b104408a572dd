#pragma once

#include <cstdint>

// The few properties that decide what text a page shows and where its lines break.
enum class Display : std::uint8_t
{
    None,
    Contents,
    Inline,
    InlineBlock,
    Block,
    FlowRoot,
    ListItem,
    Flex,
    InlineFlex,
    Grid,
    InlineGrid,
    Table,
    InlineTable,
    TableRowGroup,
    TableHeaderGroup,
    TableFooterGroup,
    TableRow,
    TableCell,
    TableColumnGroup,
    TableColumn,
    TableCaption,
    Ruby,
    RubyText,
    // The legacy flexible boxes: laid out as flex containers, whose children stay as they are
    // but white space alone among them makes no box.
    WebkitBox,
    WebkitInlineBox,
};

enum class WhiteSpace : std::uint8_t
{
    Normal,  // collapse spaces and line breaks
    Nowrap,  // the same, for the text
    PreLine, // collapse spaces, keep line breaks
    Pre,     // keep everything
    PreWrap, // keep everything
};

enum class TextTransform : std::uint8_t
{
    None,
    Uppercase,
    Lowercase,
    Capitalize,
    MathAuto, // a text of one letter in mathematical italic (what <mi> gets by default)
};

// A box generated before or after an element's content (::before, ::after). innerText leaves
// out its text, but the box still takes its place in the lines.
struct GeneratedBox
{
    Display display = Display::None; // none: there is no box
    bool hasText = false;
    bool closingQuote = false; // the text is the closing quotation mark of <q>
};

struct ComputedStyle
{
    Display display = Display::Inline;
    bool visible = true; // visibility: visible
    WhiteSpace whiteSpace = WhiteSpace::Normal;
    TextTransform textTransform = TextTransform::None;
    bool outOfFlow = false;  // floated or absolutely placed: outside the lines around it
    bool positioned = false; // absolutely placed (position: absolute or fixed)
    // A flex or grid container, or an element without a box (display: contents) in one: its
    // children are laid out as blocks.
    bool blockifiesChildren = false;
    // Inside a ruby's line (a ruby, its annotation, or an inline in them): blocks in it are
    // laid out inline, and line breaks its white space keeps show as spaces.
    bool rubyLine = false;
    GeneratedBox before;
    GeneratedBox after;
};

// A block-level box: the text gets a line break before and after it.
inline bool isBlockLevel(Display display)
{
    switch (display) {
    case Display::Block:
    case Display::FlowRoot:
    case Display::ListItem:
    case Display::Flex:
    case Display::Grid:
    case Display::Table:
    case Display::TableCaption:
    case Display::WebkitBox:
        return true;
    default:
        return false;
    }
}

inline bool isRowGroup(Display display)
{
    return display == Display::TableRowGroup || display == Display::TableHeaderGroup ||
           display == Display::TableFooterGroup;
}

// The parts of a table other than the table itself.
inline bool isTableInternal(Display display)
{
    return isRowGroup(display) || display == Display::TableRow || display == Display::TableCell ||
           display == Display::TableColumnGroup || display == Display::TableColumn ||
           display == Display::TableCaption;
}

inline bool collapsesSpaces(WhiteSpace whiteSpace)
{
    return whiteSpace == WhiteSpace::Normal || whiteSpace == WhiteSpace::Nowrap ||
           whiteSpace == WhiteSpace::PreLine;
}

inline bool keepsLineBreaks(WhiteSpace whiteSpace)
{
    return whiteSpace == WhiteSpace::PreLine || !collapsesSpaces(whiteSpace);
}
