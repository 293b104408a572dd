// What a Windows user's desktop shows of a program, read through the Win32 API, for the
// installed-program test under Wine; and the one thing a user does to trust a certificate.
//   window_probe find TITLE SECONDS   the window titled TITLE: client size, whether it can be
//                                     resized, and where its client area is on the screen
//   window_probe list TITLE           the other visible top-level windows of that window's
//                                     process (its popups and message boxes), one a line
//   window_probe trust FILE.der       adds the certificate to the user's trusted roots
#include <windows.h>

#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void printUtf8(const std::wstring &text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), bytes.data(), size, nullptr,
                        nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

std::wstring titleOf(HWND window)
{
    wchar_t title[512] = {};
    GetWindowTextW(window, title, 512);
    return title;
}

int find(const wchar_t *title, int seconds)
{
    HWND window = nullptr;
    for (int tries = 0; tries < seconds * 10 && !window; ++tries) {
        window = FindWindowW(nullptr, title);
        if (!window)
            Sleep(100);
    }
    if (!window) {
        std::fputs("no such window\n", stderr);
        return 1;
    }
    RECT client;
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    std::printf("client %ld %ld\nresizable %s\nmaximizable %s\norigin %ld %ld\n",
                client.right - client.left, client.bottom - client.top,
                (style & WS_THICKFRAME) ? "yes" : "no", (style & WS_MAXIMIZEBOX) ? "yes" : "no",
                origin.x, origin.y);
    return 0;
}

struct Search
{
    HWND main;
    DWORD process;
};

BOOL CALLBACK listWindow(HWND window, LPARAM data)
{
    const auto *search = reinterpret_cast<const Search *>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (window == search->main || process != search->process || !IsWindowVisible(window))
        return TRUE;
    RECT rect;
    GetWindowRect(window, &rect);
    std::printf("%ld %ld ", rect.right - rect.left, rect.bottom - rect.top);
    printUtf8(titleOf(window));
    std::fputs("\n", stdout);
    return TRUE;
}

int list(const wchar_t *title)
{
    Search search = {FindWindowW(nullptr, title), 0};
    if (!search.main) {
        std::fputs("no such window\n", stderr);
        return 1;
    }
    GetWindowThreadProcessId(search.main, &search.process);
    EnumWindows(listWindow, reinterpret_cast<LPARAM>(&search));
    return 0;
}

int trust(const wchar_t *path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> der{std::istreambuf_iterator<char>(file), {}};
    if (der.empty()) {
        std::fputs("no certificate read\n", stderr);
        return 1;
    }
    if (!CertAddEncodedCertificateToSystemStoreW(
            L"ROOT", reinterpret_cast<const BYTE *>(der.data()), DWORD(der.size()))) {
        std::fprintf(stderr, "not added: error %lu\n", GetLastError());
        return 1;
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"find" && argc == 4)
        return find(argv[2], _wtoi(argv[3]));
    if (command == L"list" && argc == 3)
        return list(argv[2]);
    if (command == L"trust" && argc == 3)
        return trust(argv[2]);
    std::fputs("usage: window_probe find TITLE SECONDS | list TITLE | trust FILE.der\n", stderr);
    return 2;
}
