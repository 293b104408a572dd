// Bytes from a server to page text: decoding, the parser's pre-pass, parsing and innerText.
// Also holds the pre-pass to its promise: whatever the page, the parser's tree stays within
// the nesting cap (see ParserPrepass.h) plus kCapSlack.
#include "PageDecoder.h"
#include "PageRenderer.h"
#include "ParsedHtml.h"
#include "ParserPrepass.h"
#include "TreeDepth.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The shipped cap, and a small one that short inputs reach.
constexpr int kShippedCap = 512;
constexpr int kSmallCap = 24;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte picks the charset a Content-Type header would declare, and the cap.
    static const QByteArray charsets[] = {"", "utf-8", "gbk", "gb18030", "big5", "shift_jis",
                                          "windows-1252", "utf-16le", "x-user-defined", "bogus"};
    if (size == 0)
        return 0;
    const QByteArray &charset = charsets[data[0] % std::size(charsets)];
    const int cap = (data[0] / std::size(charsets)) % 2 == 0 ? kShippedCap : kSmallCap;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1),
                                                     qsizetype(size - 1));
    const RenderedPage page = renderPage(bytes, charset);
    static_cast<void>(page);

    const ParsedHtml html(prepareForParser(decodePage(bytes, charset).utf8, cap));
    const int depth = elementDepth(html.root());
    if (depth > cap + kCapSlack) {
        std::fprintf(stderr, "the tree nests %d elements deep, past the cap of %d + %d\n", depth,
                     cap, kCapSlack);
        std::abort();
    }
    return 0;
}
