/*
 * Turns bytes into UTF-16 through Windows code pages. A table gives each listed encoding its
 * candidate pages, and the decoder tries them in order until one is installed and converts the
 * input. Lists end in 0, so the loop needs no count, and an unlisted name gets a list with just
 * the 0, which makes decoding return false.
 */
#include "SystemCodePages.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <climits>

namespace {

struct CodePageEntry
{
    std::string_view encoding;
    // Room for two pages and the closing 0; a third page would leave the loop in
    // decodeWithSystemCodePage without its end.
    unsigned codePages[3];
};

// Where a browser decodes a superset, so does its code page (GBK as gb18030, EUC-KR as 949).
// A system without 54936 (Wine has none) still reads gb18030's two-byte codes through 936.
constexpr CodePageEntry kCodePages[] = {
    {"Big5", {950, 0}},
    {"EUC-JP", {20932, 0}},
    {"EUC-KR", {949, 0}},
    {"GBK", {54936, 936, 0}},
    {"gb18030", {54936, 936, 0}},
    {"IBM866", {866, 0}},
    {"ISO-2022-JP", {50220, 0}},
    {"ISO-8859-2", {28592, 0}},
    {"ISO-8859-3", {28593, 0}},
    {"ISO-8859-4", {28594, 0}},
    {"ISO-8859-5", {28595, 0}},
    {"ISO-8859-6", {28596, 0}},
    {"ISO-8859-7", {28597, 0}},
    {"ISO-8859-8", {28598, 0}},
    {"ISO-8859-8-I", {38598, 28598, 0}},
    {"ISO-8859-13", {28603, 0}},
    {"ISO-8859-15", {28605, 0}},
    {"KOI8-R", {20866, 0}},
    {"KOI8-U", {21866, 0}},
    {"Shift_JIS", {932, 0}},
    {"macintosh", {10000, 0}},
    {"windows-874", {874, 0}},
    {"windows-1250", {1250, 0}},
    {"windows-1251", {1251, 0}},
    {"windows-1252", {1252, 0}},
    {"windows-1253", {1253, 0}},
    {"windows-1254", {1254, 0}},
    {"windows-1255", {1255, 0}},
    {"windows-1256", {1256, 0}},
    {"windows-1257", {1257, 0}},
    {"windows-1258", {1258, 0}},
    {"x-mac-cyrillic", {10017, 0}},
};

constexpr unsigned kNone[] = {0};

} // namespace

const unsigned *windowsCodePages(std::string_view encoding)
{
    for (const CodePageEntry &entry : kCodePages) {
        if (entry.encoding == encoding)
            return entry.codePages;
    }
    return kNone;
}

bool decodeWithSystemCodePage(std::string_view bytes, std::string_view encoding,
                              std::u16string &text)
{
#ifdef _WIN32
    // MultiByteToWideChar takes its lengths as int, so longer input is refused before the cast
    // could overflow.
    if (bytes.size() > size_t(INT_MAX))
        return false;
    const int size = int(bytes.size());
    for (const unsigned *codePage = windowsCodePages(encoding); *codePage; ++codePage) {
        if (!IsValidCodePage(*codePage))
            continue;
        text.clear();
        // MultiByteToWideChar reports failure for a length of 0, so empty input succeeds here,
        // once an installed page is found.
        if (size == 0)
            return true;
        // No flags: invalid bytes become the code page's default character, never an error.
        const int length = MultiByteToWideChar(*codePage, 0, bytes.data(), size, nullptr, 0);
        if (length <= 0)
            continue;
        text.resize(size_t(length));
        // The call above only measured; this one fills text. wchar_t has 16 bits on Windows, so
        // the cast keeps the layout.
        if (MultiByteToWideChar(*codePage, 0, bytes.data(), size,
                                reinterpret_cast<wchar_t *>(text.data()), length) == length)
            return true;
    }
    return false;
#else
    (void)bytes;
    (void)encoding;
    (void)text;
    return false;
#endif
}
