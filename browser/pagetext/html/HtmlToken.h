#pragma once

#include <cstddef>
#include <string_view>

// What the tokenizer hands the tree builder. Every view stays valid as long as the input and
// the arena the tokenizer was given: it points into the input where the text is unchanged,
// and into an arena copy otherwise, so the tree builder may keep it without copying.

struct HtmlAttribute
{
    std::string_view name; // ASCII-lowercased
    std::string_view value;
};

struct HtmlToken
{
    enum class Type { Doctype, StartTag, EndTag, Comment, Characters, EndOfFile };

    Type type = Type::EndOfFile;
    std::string_view name; // tag name (ASCII-lowercased), or the doctype's name
    // Characters: one run of text (newlines normalised, references resolved); it may hold
    // U+0000 in the data state, which the tree builder deals with. Comment: the comment's text.
    std::string_view data;
    // Tags: the attributes in source order, duplicates dropped (the first wins). An end
    // tag's attributes are dropped as well.
    const HtmlAttribute *attributes = nullptr;
    std::size_t attributeCount = 0;
    bool selfClosing = false;

    // Doctype only.
    bool forceQuirks = false;
    bool hasName = false;
    bool hasPublicId = false;
    bool hasSystemId = false;
    std::string_view publicId;
    std::string_view systemId;
};
