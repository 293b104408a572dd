#include "ConsoleOutput.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <climits>
#include <string>
#endif

namespace {

#ifdef _WIN32
// The console behind the stream, or nullptr when it is redirected to a file or a pipe.
HANDLE consoleOf(std::FILE *stream)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

bool writeConsole(HANDLE console, std::string_view utf8)
{
    if (utf8.empty())
        return true;
    if (utf8.size() > size_t(INT_MAX))
        return false;
    const int size = int(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (length <= 0)
        return false;
    std::wstring text(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), length);
    const wchar_t *next = text.data();
    DWORD left = DWORD(length);
    while (left > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(console, next, left, &written, nullptr) || written == 0)
            return false;
        next += written;
        left -= written;
    }
    return true;
}
#endif

} // namespace

void PrepareStandardStreams()
{
#ifdef _WIN32
    for (std::FILE *stream : {stdout, stderr}) {
        if (!consoleOf(stream))
            _setmode(_fileno(stream), _O_BINARY);
    }
#endif
}

bool WriteText(std::FILE *stream, std::string_view utf8)
{
#ifdef _WIN32
    if (HANDLE console = consoleOf(stream)) {
        // What the C library still holds goes out first, in its order.
        std::fflush(stream);
        return writeConsole(console, utf8);
    }
#endif
    return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
}
