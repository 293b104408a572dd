// How much text a page can give for its size: the renderer's reply carries the title, the body
// text, the refresh address and the base, and the engine bounds it by the page's size. This
// prints, for constructions that expand most and for the pages given, the UTF-16 code units of
// each against the page's bytes, and the largest ratio of all. Figures only, no assertions.
// Run: build/bench/renderer/reply_ratio [FILE.html ...]   (e.g. ../shared/corpus/*.html)

#include "PageRenderer.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

constexpr qsizetype PageBytes = 1 << 20;

struct Page
{
    QString name;
    QByteArray bytes;
    QByteArray charset;
};

QByteArray filled(const QByteArray &head, const QByteArray &unit, const QByteArray &tail = {})
{
    QByteArray page = head;
    while (page.size() + unit.size() + tail.size() <= PageBytes)
        page += unit;
    return page + tail;
}

QList<Page> constructions()
{
    const QByteArray upper = "<body style=text-transform:uppercase>";
    // U+0390 in windows-1253 is the one byte 0xC0; upper-cased it is three code points.
    const QByteArray titleShown = "<body><title style=display:block>";
    return {
        {"ASCII text", filled("<body>", "x"), "utf-8"},
        {"preformatted line breaks", filled("<pre>", "\n"), "utf-8"},
        {"<br>", filled("<body>", "<br>"), "utf-8"},
        {"<p>x", filled("<body>", "<p>x"), "utf-8"},
        {"table cells", filled("<table><tr>", "<td>x"), "utf-8"},
        {"&lt without ;", filled("<body>", "&lt"), "utf-8"},
        {"&nGt; (two code points)", filled("<body>", "&nGt;"), "utf-8"},
        {"&NotNestedGreaterGreater;", filled("<body>", "&NotNestedGreaterGreater;"), "utf-8"},
        {"&#x10000 (a surrogate pair)", filled("<body>", "&#x10000"), "utf-8"},
        {"invalid UTF-8 bytes", filled("<body>", "\xff"), "utf-8"},
        {"UTF-16 text", filled("\xff\xfe", QByteArray("x\0", 2)), {}},
        {"title in the body, shown", filled(titleShown, "x"), "utf-8"},
        {"body not rendered: all text", filled("<body style=display:none>", "x"), "utf-8"},
        {"uppercase U+0390 in UTF-8", filled(upper, "\xce\x90"), "utf-8"},
        {"uppercase U+00DF in windows-1252", filled(upper, "\xdf"), "windows-1252"},
        {"lowercase U+0130 in windows-1254",
         filled("<body style=text-transform:lowercase>", "\xdd"), "windows-1254"},
        {"uppercase U+0390 in windows-1253", filled(upper, "\xc0"), "windows-1253"},
        {"shown title, uppercase U+0390 in windows-1253",
         filled("<body><title style=display:block;text-transform:uppercase>", "\xc0"),
         "windows-1253"},
        {"refresh address", filled("<meta http-equiv=refresh content='0;url=", "x", "'>"), "utf-8"},
        {"base address", filled("<base href='", "x", "'>"), "utf-8"},
    };
}

} // namespace

int main(int argc, char *argv[])
{
    QList<Page> pages = constructions();
    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        pages.append({QFileInfo(file).fileName(), file.readAll(), {}});
    }
    std::printf("| page | bytes | title | text | refresh + base | (title + text) / bytes | all "
                "/ bytes |\n|---|---:|---:|---:|---:|---:|---:|\n");
    double largestText = 0;
    double largestAll = 0;
    QString largestTextPage;
    for (const Page &page : pages) {
        const RenderedPage rendered = renderPage(page.bytes, page.charset);
        const qsizetype text = rendered.title.size() + rendered.bodyText.size();
        const qsizetype other = rendered.refreshUrl.size() + rendered.baseHref.size();
        const double bytes = double(qMax<qsizetype>(1, page.bytes.size()));
        std::printf("| %s | %lld | %lld | %lld | %lld | %.3f | %.3f |\n", qPrintable(page.name),
                    static_cast<long long>(page.bytes.size()),
                    static_cast<long long>(rendered.title.size()),
                    static_cast<long long>(rendered.bodyText.size()), static_cast<long long>(other),
                    text / bytes, (text + other) / bytes);
        if (text / bytes > largestText) {
            largestText = text / bytes;
            largestTextPage = page.name;
        }
        largestAll = qMax(largestAll, (text + other) / bytes);
    }
    std::printf("\nlargest (title + text) / bytes: %.3f (%s); largest of all four texts: %.3f "
                "code units per byte\n",
                largestText, qPrintable(largestTextPage), largestAll);
    return 0;
}
