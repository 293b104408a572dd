// The Windows branches of the Qt-free units, built with MinGW and run under Wine: decoding
// through the system's code pages, and stdout staying byte for byte when redirected.
// Prints what it writes to stdout for check-windows-units.sh to compare; exits 1 on a failure.
#include "ConsoleOutput.h"
#include "SystemCodePages.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

struct DecodeCase
{
    const char *encoding;
    std::string_view bytes;
    std::u16string_view text;
};

const DecodeCase kDecodeCases[] = {
    {"GBK", "\xB1\xB1\xBE\xA9\xBF\xD5\xC6\xF8", u"北京空气"},
    {"gb18030", "\xC9\xCF\xBA\xA3", u"上海"},
    {"Big5", "\xA5\x78\xA5\x5F", u"台北"},
    {"Shift_JIS", "\x93\x8C\x8B\x9E", u"東京"},
    {"EUC-KR", "\xBC\xAD\xBF\xEF", u"서울"},
    {"windows-1252", "caf\xE9 \x80", u"café €"},
    {"windows-1251", "\xCC\xEE\xF1\xEA\xE2\xE0", u"Москва"},
};

} // namespace

int main()
{
    PrepareStandardStreams();
    int failures = 0;
    for (const DecodeCase &test : kDecodeCases) {
        std::u16string text;
        if (!decodeWithSystemCodePage(test.bytes, test.encoding, text) || text != test.text) {
            std::fprintf(stderr, "FAIL: %s decoded wrong or not at all\n", test.encoding);
            ++failures;
        }
    }
    std::u16string text;
    if (decodeWithSystemCodePage("abc", "ISO-8859-16", text)) {
        std::fprintf(stderr, "FAIL: ISO-8859-16 has no Windows code page, yet decoded\n");
        ++failures;
    }
    if (!WriteText(stdout, "第一行\n第二行\r\n") || !WriteText(stdout, "end\n"))
        ++failures;
    return failures ? 1 : 0;
}
