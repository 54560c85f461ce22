// Binbuf text: tokenizing patcher-like text into a binbuf, and writing a binbuf as text, in
// bytes per second.
#include <benchmark/benchmark.h>

#include <string>

#include "rux.h"

namespace {

// Older patcher text: box lines with numbers, names and quoted texts, about `bytes` long.
std::string patcher_text(size_t bytes) {
    std::string text = "#N vpatcher 20 74 620 474;\r\n";
    // The length is tested only before a round of three lines, so the text is at least `bytes`
    // long and may run past it by most of a round.
    for (int i = 0; text.size() < bytes; ++i) {
        text += "#P newex " + std::to_string(i % 500) + " " + std::to_string(i % 300) +
                " 62 196617 metro " + std::to_string(100 + i % 50) + ";\r\n";
        // The C++ escape leaves \;; in the text: a semicolon escaped as part of the message, then
        // the one that ends the line.
        text += "#P message 10 " + std::to_string(i % 400) + " 41 196617 \"set " + std::to_string(i) +
                "\" 0.25 -3.5 $1 \\;;\r\n";
        text += "#P connect " + std::to_string(i) + " 0 " + std::to_string(i + 1) + " 1;\r\n";
    }
    return text;
}

void BM_BinbufTokenize(benchmark::State &state) {
    std::string text = patcher_text(static_cast<size_t>(state.range(0)));
    t_binbuf *b = binbuf_new();
    for (auto _ : state) {
        // binbuf_text gets the address of this pointer, so it is set anew each round and every
        // pass starts at the first byte of the text.
        char *p = text.data();
        if (binbuf_text(b, &p, static_cast<long>(text.size())) != 0) state.SkipWithError("binbuf_text failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    freeobject(b);
}
// 64 << 10 is 65,536 bytes and 4 << 20 is 4,194,304, the sizes asked of patcher_text.
BENCHMARK(BM_BinbufTokenize)->Arg(64 << 10)->Arg(4 << 20);

void BM_BinbufToText(benchmark::State &state) {
    std::string text = patcher_text(static_cast<size_t>(state.range(0)));
    t_binbuf *b = binbuf_new();
    char *p = text.data();
    binbuf_text(b, &p, static_cast<long>(text.size()));
    t_handle h = sysmem_newhandle(0);
    t_ptr_size size = 0;
    for (auto _ : state) {
        if (binbuf_totext(b, h, &size) != 0) state.SkipWithError("binbuf_totext failed");
    }
    // The size comes from binbuf_totext, so the rate counts the bytes written out, not those of
    // the text that was tokenized.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
    sysmem_freehandle(h);
    freeobject(b);
}
BENCHMARK(BM_BinbufToText)->Arg(4 << 20);

}  // namespace
