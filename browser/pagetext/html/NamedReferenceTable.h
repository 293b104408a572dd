#pragma once

#include <cstddef>
#include <string_view>

// Every named character reference of HTML, sorted by name (bytewise), so a name precedes the
// longer names it begins. Names are without the '&'; the legacy ones come both with and
// without their ';'.
struct NamedReference
{
    std::string_view name;
    std::string_view utf8;
};

extern const NamedReference kNamedReferences[];
extern const std::size_t kNamedReferenceCount;
