// Bytes from a server to page text: decoding, parsing and innerText, in work (WorkCounter
// steps) within WorkBound's steps per input byte, so that a path slower than linear is
// found by its count before it shows in time.
#include "PageRenderer.h"
#include "WorkBound.h"
#include "WorkCounter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte picks the charset a Content-Type header would declare.
    static const QByteArray charsets[] = {
        "",          "utf-8",        "gbk",      "gb18030",        "big5",
        "shift_jis", "windows-1252", "utf-16le", "x-user-defined", "bogus"};
    if (size == 0)
        return 0;
    const QByteArray &charset = charsets[data[0] % std::size(charsets)];
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const WorkCounter::Measure work;
    const RenderedPage page = renderPage(bytes, charset);
    static_cast<void>(page);
    if (!WorkBound::holds(work.steps(), size)) {
        std::fprintf(stderr, "%llu steps for %zu bytes\n",
                     static_cast<unsigned long long>(work.steps()), size);
        std::abort();
    }
    return 0;
}
