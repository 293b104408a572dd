// The table of tst_workscaling, timed: each construction rendered at n and 4n, best of three
// runs, next to its steps (WorkCounter) and its steps per input byte. Files named on the
// command line are measured instead of the table: the figures the fuzzers' bound is set from.
// Figures only, no assertions.
// Run: build/bench/pagetext/bench_workscaling [FILE ...]

#include "PageRenderer.h"
#include "ScalingCases.h"
#include "WorkCounter.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// The fastest time of several attempts, with the step count of the last one.
struct Run
{
    double bestMs = 0;
    std::uint64_t steps = 0;
};

Run render(const QByteArray &page, const QByteArray &charset = "utf-8")
{
    Run run;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const WorkCounter::Measure measure;
        const auto start = std::chrono::steady_clock::now();
        const RenderedPage rendered = renderPage(page, charset);
        // The clock is read while the rendered page is still alive, so releasing it is not part of
        // the time.
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        static_cast<void>(rendered);
        // Overwritten on each attempt, not summed: the count stands for one rendering.
        run.steps = measure.steps();
        // The first attempt has to replace the initial 0, which std::min would otherwise keep for
        // good.
        run.bestMs = attempt == 0 ? ms : std::min(run.bestMs, ms);
    }
    return run;
}

double perByte(std::uint64_t steps, qsizetype bytes)
{
    // The added 1 keeps an empty input from dividing by zero. 3000 steps over 999 bytes give 3.0.
    return double(steps) / double(bytes + 1);
}

void printTable()
{
    std::printf("| construction | bytes at n | ms at n | bytes at 4n | ms at 4n | time ratio "
                "| steps ratio | steps per byte |\n|---|---:|---:|---:|---:|---:|---:|---:|\n");
    double largest = 0;
    for (const ScalingCase &row : scalingCases()) {
        const QByteArray small = row.page(row.n);
        // With four times the size, work that grows linearly shows ratios near 4, and quadratic
        // work shows ratios near 16.
        const QByteArray large = row.page(4 * row.n);
        const Run a = render(small);
        const Run b = render(large);
        // The worse of the two sizes counts, so a cost that shows only on the small page is not
        // lost.
        const double ratio =
            std::max(perByte(a.steps, small.size()), perByte(b.steps, large.size()));
        largest = std::max(largest, ratio);
        std::printf("| %s | %lld | %.2f | %lld | %.2f | %.1f | %.1f | %.1f |\n", row.name,
                    static_cast<long long>(small.size()), a.bestMs,
                    static_cast<long long>(large.size()), b.bestMs, b.bestMs / a.bestMs,
                    double(b.steps) / double(a.steps), ratio);
    }
    std::printf("\nlargest steps per byte of the table: %.1f\n", largest);
}

void printFiles(int argc, char **argv)
{
    std::printf("| file | bytes | ms | steps per byte |\n|---|---:|---:|---:|\n");
    double largestFile = 0;
    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            // An unreadable file is reported and skipped, and the others are still measured. If
            // none can be read, the closing line prints 0.0.
            continue;
        }
        const QByteArray bytes = file.readAll();
        // The empty charset replaces the default utf-8, so no encoding is claimed for a file that
        // may be in another one.
        const Run run = render(bytes, {});
        const double ratio = perByte(run.steps, bytes.size());
        largestFile = std::max(largestFile, ratio);
        std::printf("| %s | %lld | %.2f | %.1f |\n", argv[i], static_cast<long long>(bytes.size()),
                    run.bestMs, ratio);
    }
    std::printf("\nlargest steps per byte of the files: %.1f\n", largestFile);
}

} // namespace

int main(int argc, char **argv)
{
    // One argument is enough to leave the table out.
    if (argc > 1)
        printFiles(argc, argv);
    else
        printTable();
    return 0;
}
