// The Windows branches of the Qt-free units, built with MinGW and run under Wine: decoding
// through the system's code pages, stdout staying byte for byte when redirected, and the
// version resource telling the version given as the argument.
// Prints what it writes to stdout for check-windows-units.sh to compare; exits 1 on a failure.
#include "ConsoleOutput.h"
#include "SystemCodePages.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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

// The version resource's numbers hold the same version as its text: 1.02.20160109 is
// 1,2,2016,109 (the date split into year and month-day).
bool versionResourceTells(const std::string &version)
{
    wchar_t path[MAX_PATH];
    if (!GetModuleFileNameW(nullptr, path, MAX_PATH))
        return false;
    DWORD ignored = 0;
    std::vector<char> data(GetFileVersionInfoSizeW(path, &ignored));
    if (data.empty() || !GetFileVersionInfoW(path, 0, DWORD(data.size()), data.data()))
        return false;
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&fixed), &size))
        return false;
    wchar_t *text = nullptr;
    if (!VerQueryValueW(data.data(), L"\\StringFileInfo\\080404B0\\FileVersion",
                        reinterpret_cast<void **>(&text), &size))
        return false;
    const std::wstring wide(version.begin(), version.end());
    const unsigned long major = std::strtoul(version.c_str(), nullptr, 10);
    const unsigned long minor = std::strtoul(version.c_str() + version.find('.') + 1, nullptr, 10);
    const unsigned long date = std::strtoul(version.c_str() + version.rfind('.') + 1, nullptr, 10);
    return wide == text && HIWORD(fixed->dwFileVersionMS) == major &&
           LOWORD(fixed->dwFileVersionMS) == minor &&
           HIWORD(fixed->dwFileVersionLS) * 10000ul + LOWORD(fixed->dwFileVersionLS) == date;
}

} // namespace

int main(int argc, char *argv[])
{
    PrepareStandardStreams();
    int failures = 0;
    if (argc != 2 || !versionResourceTells(argv[1])) {
        std::fprintf(stderr, "FAIL: the version resource does not tell the version\n");
        ++failures;
    }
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
