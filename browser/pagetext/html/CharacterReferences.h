#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The text that character references stand for, as browsers read them.

struct NamedReferenceMatch
{
    std::size_t length = 0; // of the longest name `text` starts with; 0 when none
    std::string_view utf8;  // what it stands for
};

// The longest named reference (without its '&') that `text` begins with.
NamedReferenceMatch matchNamedReference(std::string_view text);

// The character a numeric reference to `number` gives: U+FFFD for zero, surrogates and
// numbers past U+10FFFF, the windows-1252 characters for the C1 controls that have one, and
// the number itself otherwise. Numbers too large for 32 bits should be passed as 0x110000.
char32_t characterForNumericReference(std::uint32_t number);

void appendUtf8(std::string &out, char32_t character);
