// Decode + parse + innerText of generated result pages, next to the parse alone of the same
// UTF-8. Every run is a fresh child process that does the work once, so that each starts
// from the same cold heap and its peak resident memory is its own. Times are the best of a
// few runs, in CPU time of the process (the figure that other load on the machine disturbs
// least) and in wall time; the phases of the pipeline come from one more run. Figures only,
// no assertions.
// Run: build/bench/pagetext/bench_pagetext [SIZE_MB | FILE.html ...]     (default: 1 10)

#include "HtmlParser.h"
#include "InnerText.h"
#include "PageDecoder.h"
#include "PageFacts.h"
#include "PageRenderer.h"
#include "ParseArena.h"
#include "ParsedHtml.h"
#include "StyleResolver.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QStringEncoder>
#include <QStringList>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// A search result page of about `bytes` bytes: a style sheet that hides some of it, result
// blocks with links, Chinese and English text, inline formatting, small tables and lists.
QByteArray resultPage(qsizetype bytes)
{
    QByteArray page = "<!DOCTYPE html><html><head><meta charset=utf-8><title>北京空气质量指数"
                      "</title><style>.ad{display:none} #side .more{visibility:hidden}"
                      " .c-row > span.tip{display:none} @media print{.r{display:none}}"
                      " a[href^='javascript:']{display:none}</style></head><body>"
                      "<div id=head><form><input name=wd value=北京></form></div>"
                      "<div id=content>";
    for (int n = 0; page.size() < bytes; ++n) {
        const QByteArray number = QByteArray::number(n);
        page += "<div class=\"result c-container\" id=\"" + number +
                "\"><h3 class=t><a href=\"/link?url=" + number + "\">北京空气质量指数 第" + number +
                "条 - Air quality index</a></h3>\n<div class=c-row><span class=tip>"
                "广告</span>空气质量指数：<b>85</b> 良\n  PM2.5：62 微克/立方米，"
                "更新于 10:00 <span class=ad>sponsored</span> the quick brown fox"
                " jumps over the lazy dog &amp; more&nbsp;text</div>\n"
                "<table class=data><tr><td>AQI</td><td>85</td><td>良</td></tr>"
                "<tr><td>PM10</td><td>70</td><td>良</td></tr></table>\n"
                "<ul><li>相关搜索一</li><li>相关搜索二<br>第二行</li></ul>"
                "<p>数据来源：中国环境监测总站 <a href=\"javascript:void(0)\">more</a></p>"
                "</div>\n";
    }
    page += "</div><div id=side><span class=more>x</span></div></body></html>";
    return page;
}

struct Figures
{
    double cpuSeconds = 0;
    double wallSeconds = 0;
    long peakKiB = 0;
};

double clockSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs `work` once in a fresh child process, `runs` times over; the fastest run and the
// largest peak RSS.
Figures measure(const std::function<void()> &work, int runs)
{
    Figures best{1e300, 1e300, 0};
    for (int run = 0; run < runs; ++run) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            std::abort();
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            close(pipeFds[0]);
            const double cpu = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
            const double wall = clockSeconds(CLOCK_MONOTONIC);
            work();
            Figures figures{clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu,
                            clockSeconds(CLOCK_MONOTONIC) - wall, 0};
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            figures.peakKiB = usage.ru_maxrss;
            (void)!write(pipeFds[1], &figures, sizeof figures);
            _exit(0);
        }
        close(pipeFds[1]);
        Figures figures;
        (void)!read(pipeFds[0], &figures, sizeof figures);
        close(pipeFds[0]);
        waitpid(child, nullptr, 0);
        best.cpuSeconds = std::min(best.cpuSeconds, figures.cpuSeconds);
        best.wallSeconds = std::min(best.wallSeconds, figures.wallSeconds);
        best.peakKiB = std::max(best.peakKiB, figures.peakKiB);
    }
    return best;
}

// The pipeline's phases, in CPU milliseconds, from one run in a child process.
void reportPhases(const QByteArray &page)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child != 0) {
        waitpid(child, nullptr, 0);
        return;
    }
    double mark = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto lap = [&mark] {
        const double now = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double milliseconds = (now - mark) * 1000;
        mark = now;
        return milliseconds;
    };
    const DecodedPage decoded = decodePage(page, "utf-8");
    const double decode = lap();
    double facts = 0;
    double text = 0;
    {
        const ParsedHtml html(decoded.utf8);
        const double parse = lap();
        const PageFacts pageFacts = readPageFacts(html.document(), html.root());
        const StyleResolver styles(pageFacts.styleSheets, html.quirksMode(),
                                   pageFacts.elementCount);
        facts = lap();
        const ComputedStyle rootStyle = styles.computeStyle(html.root(), ComputedStyle());
        const ComputedStyle bodyStyle = styles.computeStyle(pageFacts.body, rootStyle);
        const QString bodyText = renderedInnerText(pageFacts.body, bodyStyle, styles);
        text = lap();
        std::printf("  phases (CPU ms): decode %.1f, parse %.1f, title/refresh/"
                    "style sheets %.1f, innerText %.1f",
                    decode, parse, facts, text);
    }
    std::printf(", release %.1f\n", lap());
    std::fflush(stdout);
    _exit(0);
}

void report(const char *what, qsizetype bytes, const Figures &figures)
{
    const double megabytes = bytes / (1024.0 * 1024.0);
    std::printf("  %-50s %8.1f ms CPU %7.1f MB/s  %8.1f ms wall  %7.1f MiB peak RSS\n", what,
                figures.cpuSeconds * 1000, megabytes / figures.cpuSeconds,
                figures.wallSeconds * 1000, figures.peakKiB / 1024.0);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList pages = QCoreApplication::arguments().mid(1);
    if (pages.isEmpty())
        pages = {"1", "10"};

    for (const QString &what : pages) {
        // A number is the size of a generated page in MiB; anything else a UTF-8 page file.
        bool isSize = false;
        const double size = what.toDouble(&isSize);
        QFile file(what);
        if (!isSize && !file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(what));
            return 1;
        }
        const QByteArray page = isSize ? resultPage(qsizetype(size * 1024 * 1024)) : file.readAll();
        const int runs = 3;
        std::printf("%s (%lld bytes UTF-8), best of %d runs:\n",
                    qPrintable(isSize ? what + " MiB page" : what),
                    static_cast<long long>(page.size()), runs);

        std::printf("  %-50s %7.1f MiB peak RSS\n", "the process with the page in memory",
                    measure([] {}, 1).peakKiB / 1024.0);

        const Figures parseOnly = measure(
            [&page] {
                ParseArena arena;
                parseHtmlDocument(std::string_view(page.constData(), std::size_t(page.size())),
                                  arena);
            },
            runs);
        report("parser alone (parseHtmlDocument)", page.size(), parseOnly);

        QString text;
        const Figures pipeline =
            measure([&page, &text] { text = renderPage(page, "utf-8").bodyText; }, runs);
        report("renderPage: decode + parse + innerText", page.size(), pipeline);

        // The same page in GBK, which goes through the library decoder instead.
        const QByteArray gbkPage = QStringEncoder("GB18030").encode(QString::fromUtf8(page));
        const Figures gbk =
            measure([&gbkPage, &text] { text = renderPage(gbkPage, "gbk").bodyText; }, runs);
        report("renderPage of the page in GBK", gbkPage.size(), gbk);

        reportPhases(page);
        std::printf("  renderPage / parser alone: %.2fx CPU time\n\n",
                    pipeline.cpuSeconds / parseOnly.cpuSeconds);
    }
    return 0;
}
