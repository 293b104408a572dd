// Looks at the installed program's windows from inside Wine, through the Win32 calls a test
// robot on Windows would use. Qt draws its widgets itself: the test clicks them through the X
// server and reads them back through the clipboard.
//
//   window_probe wait TITLE SECONDS        the window's client area and frame style
//   window_probe popup TITLE SECONDS       the size of a popup (menu) of TITLE's process
//   window_probe clipboard                 prints the clipboard's text
//   window_probe trust CERTIFICATE.der     adds a certificate to the machine's root store
//
// Exit status 0 on success, 1 when something was not found, 2 for a usage error.
#include <windows.h>

#include <wincrypt.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Converts in two passes, the first only measuring. The length is passed explicitly, so no
// terminating null is counted or written.
void writeLine(const std::wstring &line)
{
    const std::wstring withEnd = line + L"\n";
    const int size = WideCharToMultiByte(CP_UTF8, 0, withEnd.data(), int(withEnd.size()), nullptr,
                                         0, nullptr, nullptr);
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, withEnd.data(), int(withEnd.size()), bytes.data(), size,
                        nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), DWORD(bytes.size()), &written,
              nullptr);
}

// Returns the exit status for "not found", so a caller can report and leave in one statement.
int fail(const std::wstring &message)
{
    writeLine(L"window_probe: " + message);
    return 1;
}

// Looks before it checks the deadline, so even zero seconds gives one try. A window that exists
// but is still hidden keeps the loop going.
HWND findVisibleWindow(const std::wstring &title, double seconds)
{
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(seconds * 1000);
    for (;;) {
        const HWND window = FindWindowW(nullptr, title.c_str());
        if (window && IsWindowVisible(window))
            return window;
        if (GetTickCount64() >= deadline)
            return nullptr;
        Sleep(100);
    }
}

// Carries the criteria into the EnumWindows callback and the result back out, through its single
// LPARAM.
struct PopupSearch
{
    DWORD processId;
    HWND owner;
    HWND found;
};

BOOL CALLBACK takePopup(HWND window, LPARAM context)
{
    auto *search = reinterpret_cast<PopupSearch *>(context);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    // The owner is excluded because it belongs to the same process and could carry WS_POPUP
    // itself.
    if (processId == search->processId && window != search->owner && IsWindowVisible(window) &&
        (GetWindowLongW(window, GWL_STYLE) & WS_POPUP)) {
        search->found = window;
        // FALSE stops the enumeration at the first match, so a later window cannot overwrite it.
        return FALSE;
    }
    return TRUE;
}

HWND findPopupOf(HWND owner, double seconds)
{
    PopupSearch search{0, owner, nullptr};
    // Must run before the enumeration, since takePopup() compares every window's process with this
    // id.
    GetWindowThreadProcessId(owner, &search.processId);
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(seconds * 1000);
    for (;;) {
        // The return value is no use here: it is FALSE after an early stop too, so search.found
        // tells the outcome.
        EnumWindows(takePopup, reinterpret_cast<LPARAM>(&search));
        if (search.found || GetTickCount64() >= deadline)
            return search.found;
        Sleep(100);
    }
}

int printClipboard()
{
    if (!OpenClipboard(nullptr))
        return fail(L"the clipboard cannot be opened");
    const HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const auto *text = data ? static_cast<const wchar_t *>(GlobalLock(data)) : nullptr;
    // The memory belongs to the clipboard, so the text is copied before it is unlocked and the
    // clipboard closed.
    const std::wstring copied = text ? text : L"";
    if (text)
        GlobalUnlock(data);
    CloseClipboard();
    // Tests the pointer, not the copy: empty text still succeeds and prints an empty line, while a
    // clipboard without text fails.
    if (!text)
        return fail(L"no text on the clipboard");
    writeLine(copied);
    return 0;
}

// Prints the client size, its place on the screen and two frame styles, one per line, for a script
// to parse.
int describe(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    // The client area's own origin is 0,0; converted to screen coordinates it tells where to aim
    // clicks. A window whose client area starts at 100,80 and measures 640 by 480 prints "screen
    // 100 80 640 480".
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    writeLine(L"client " + std::to_wstring(client.right - client.left) + L" " +
              std::to_wstring(client.bottom - client.top));
    writeLine(L"screen " + std::to_wstring(origin.x) + L" " + std::to_wstring(origin.y) + L" " +
              std::to_wstring(client.right - client.left) + L" " +
              std::to_wstring(client.bottom - client.top));
    writeLine(std::wstring(L"resizable ") + ((style & WS_THICKFRAME) ? L"yes" : L"no"));
    writeLine(std::wstring(L"maximizable ") + ((style & WS_MAXIMIZEBOX) ? L"yes" : L"no"));
    return 0;
}

int trust(const std::wstring &path)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<BYTE> der((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
    // A file that cannot be opened and an empty one both end here, as neither yields any bytes.
    if (der.empty())
        return fail(L"cannot read " + path);
    if (!CertAddEncodedCertificateToSystemStoreW(L"ROOT", der.data(), DWORD(der.size())))
        return fail(L"the root store refused the certificate: " + std::to_wstring(GetLastError()));
    return 0;
}

} // namespace

// The two commands that need no window are handled first; the others share the window search, so
// they differ only in what they do with its result.
int wmain(int argc, wchar_t **argv)
{
    const std::vector<std::wstring> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == L"trust")
        return trust(args[1]);
    if (args.size() == 1 && args[0] == L"clipboard")
        return printClipboard();
    if (args.size() < 3) {
        writeLine(L"usage: window_probe wait|popup|clipboard|trust ...");
        return 2;
    }
    const std::wstring &command = args[0];
    // Text that is not a number gives 0, which means a single look without waiting.
    const double seconds = _wtof(args[2].c_str());
    // For a popup, SECONDS limits the wait for the popup itself, and its owner gets a fixed ten
    // seconds.
    const HWND window = findVisibleWindow(args[1], command == L"wait" ? seconds : 10);
    if (!window)
        return fail(L"no visible window titled \"" + args[1] + L"\"");
    if (command == L"wait" && args.size() == 3)
        return describe(window);
    if (command == L"popup" && args.size() == 3) {
        const HWND popup = findPopupOf(window, seconds);
        if (!popup)
            return fail(L"no popup appeared");
        RECT frame{};
        // The whole frame in screen coordinates, borders included, unlike the client size from
        // describe().
        GetWindowRect(popup, &frame);
        writeLine(L"popup " + std::to_wstring(frame.right - frame.left) + L" " +
                  std::to_wstring(frame.bottom - frame.top));
        return 0;
    }
    // Reached only after a window was found; with an unknown command and no such window, the run
    // ends above with status 1.
    writeLine(L"window_probe: unknown command or wrong arguments");
    return 2;
}
