#pragma once

// Decoding through the operating system's code pages, for Qt builds without ICU (Qt from the
// official Windows installer), whose decoders know only the Unicode encodings and Latin-1.
// Free of Qt, so it can be built and tried on its own.

#include <string>
#include <string_view>

// The Windows code page for an encoding name as encodingForLabel gives it, best first, ended by
// 0; an encoding without one gives just 0.
const unsigned *windowsCodePages(std::string_view encoding);

// Decodes the bytes through the system's code page for the encoding into UTF-16. False where
// the system has none: always off Windows, and on Windows where the code page is not installed.
bool decodeWithSystemCodePage(std::string_view bytes, std::string_view encoding,
                              std::u16string &text);
