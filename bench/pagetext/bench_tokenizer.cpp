// Tokenizer throughput on its own, on UTF-8 page files: the best of several runs, in CPU time
// of the process (the figure that other load on the machine disturbs least). The text
// elements switch the tokenizer's state as the tree builder would. Figures only.
// Run: build/bench/pagetext/bench_tokenizer FILE.html ...
//      (python3 bench/peers/make-result-page.py PAGE.html writes a 1 MB result page)

#include "HtmlTokenizer.h"
#include "ParseArena.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

namespace {

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

HtmlTokenizer::State stateAfter(std::string_view tag)
{
    if (tag == "title" || tag == "textarea")
        return HtmlTokenizer::State::RcData;
    if (tag == "style" || tag == "xmp" || tag == "iframe" || tag == "noembed" ||
        tag == "noframes")
        return HtmlTokenizer::State::RawText;
    if (tag == "script")
        return HtmlTokenizer::State::ScriptData;
    if (tag == "plaintext")
        return HtmlTokenizer::State::PlainText;
    return HtmlTokenizer::State::Data;
}

std::size_t tokenize(const std::string &page)
{
    ParseArena arena;
    HtmlTokenizer tokenizer(page, arena);
    std::size_t tokens = 0;
    for (HtmlToken token = tokenizer.next(); token.type != HtmlToken::Type::EndOfFile;
         token = tokenizer.next()) {
        ++tokens;
        if (token.type == HtmlToken::Type::StartTag)
            tokenizer.setState(stateAfter(token.name));
    }
    return tokens;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.html ...\n", argv[0]);
        return 2;
    }
    std::printf("| page | MB | tokens | best ms (CPU) | MB/s |\n|---|---:|---:|---:|---:|\n");
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        const std::string page{std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>()};
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        double best = 1e9;
        std::size_t tokens = 0;
        for (int run = 0; run < 10; ++run) {
            const double start = cpuSeconds();
            tokens = tokenize(page);
            best = std::min(best, cpuSeconds() - start);
        }
        const double megabytes = double(page.size()) / 1e6;
        std::printf("| %s | %.2f | %zu | %.2f | %.0f |\n", argv[i], megabytes, tokens,
                    best * 1e3, megabytes / best);
    }
    return 0;
}
