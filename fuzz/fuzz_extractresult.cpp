// Result extraction on arbitrary page text; an accepted snippet must keep its promises.
#include "ExtractResult.h"
#include "Unit_Kovrel_StringSearch.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString page = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString snippet = ExtractResult(page);
    // An empty result is the accepted way to refuse a page, so it makes no promise to check.
    if (snippet.isEmpty())
        return 0;
    // The empty case has returned, so front() and back() have a unit to read. The ends must be
    // above 0x20, as trimming leaves them.
    const bool kept = snippet.front().unicode() > 0x20 && snippet.back().unicode() > 0x20
                      && !snippet.contains(QStringLiteral("_PM2.5监测网"))
                      && !snippet.contains(QStringLiteral("数据来源："))
                      && MatchWildcard(snippet, QStringLiteral("*空气质量指数*"));
    if (!kept)
        std::abort();
    return 0;
}
