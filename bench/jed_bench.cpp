// The text editor window without a display: opening a 5 MB text file (goal 300 ms) and a file of
// one 10 MB line without a blank (goal 2 s), "settext" of 5 MB (goal 150 ms, beside the toolkit
// editor's own setText of the same text), a character typed into 5 MB and taken back (goal 5 ms),
// find next over 5 MB without a match (goal 20 ms, beside a case-insensitive std::search of the
// same text) and saving 5 MB of text with LF line ends as CR LF (goal 50 ms, beside fwrite of the
// bytes saved).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "bench/bench_toolkit.h"
#include "rux.h"
#include "platform/plat_file.h"
#include "platform/plat_text.h"
#include "tools/jed/jed.h"
#include "tools/jed/jed_internal.h"

namespace {

// 5 MB of text: lines of 63 letters and spaces and a line feed.
const std::string &five_mb() {
    static const std::string text = [] {
        const std::string line = "the quick brown fox jumps over the lazy dog and keeps on running\n";
        std::string t;
        while (t.size() < 5u * 1024 * 1024) t += line;
        return t;
    }();
    return text;
}

struct Folder {
    Folder() : name(plat::private_temp_folder("rux-jed-bench")) {
        char leaf[MAX_FILENAME_CHARS];
        path_frompathname(name.c_str(), &path, leaf);
    }
    ~Folder() { plat::folder_remove_all(name); }
    std::string name;
    short path = 0;
};

t_object *editor() {
    benchtool::toolkit();
    static t_object *ed = jed_new(nullptr, 1);
    return ed;
}

void BM_SetText(benchmark::State &state) {
    t_object *ed = editor();
    for (auto _ : state) {
        object_method(ed, gensym("settext"), const_cast<char *>(five_mb().c_str()), gensym("utf-8"));
        state.PauseTiming();
        object_method(ed, gensym("settext"), const_cast<char *>(""), gensym("utf-8"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetText)->Unit(benchmark::kMillisecond)->Iterations(5);

// Opens the bytes as a file in a new text window, as "openastext" does; the window is closed
// outside the timing.
void open_file(benchmark::State &state, const std::string &bytes) {
    benchtool::toolkit();
    Folder f;
    std::FILE *out = std::fopen((f.name + "/text.txt").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    for (auto _ : state) {
        jed_openfile("text.txt", f.path);
        state.PauseTiming();
        t_object *ed = rux::jed_newest();
        if (!ed || rux::jed_text(ed).size() != bytes.size()) state.SkipWithError("the file did not open whole");
        if (ed) object_free(ed);
        state.ResumeTiming();
    }
}

void BM_OpenFile5MB(benchmark::State &state) { open_file(state, five_mb()); }
BENCHMARK(BM_OpenFile5MB)->Unit(benchmark::kMillisecond)->Iterations(5);

// One line of 10 MB of letters without a blank: every row breaks inside the one word.
void BM_OpenSingleLine10MB(benchmark::State &state) {
    std::string line(10u * 1024 * 1024, 'a');
    for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('a' + i % 26);
    open_file(state, line);
}
BENCHMARK(BM_OpenSingleLine10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// A character typed in the middle of 5 MB of text, then deleted again.
void BM_TypeInto5MB(benchmark::State &state) {
    t_object *ed = editor();
    object_method(ed, gensym("settext"), const_cast<char *>(five_mb().c_str()), gensym("utf-8"));
    auto *x = reinterpret_cast<rux::t_jed *>(ed);
    x->editor->setCaretPosition(static_cast<int>(five_mb().size() / 2));
    for (auto _ : state) {
        x->editor->keyPressed(juce::KeyPress('x', 0, 'x'));
        x->editor->keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey));
    }
}
BENCHMARK(BM_TypeInto5MB)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ToolkitSetText(benchmark::State &state) {
    benchtool::toolkit();
    juce::TextEditor te;
    te.setMultiLine(true, true);
    // The size and font of the editor's own text area, so that both lay the text out alike.
    te.setSize(640, 480);
    te.setFont(reinterpret_cast<rux::t_jed *>(editor())->editor->getFont());
    for (auto _ : state) {
        te.setText(plat::juce_text(five_mb().data(), five_mb().size()), false);
        state.PauseTiming();
        te.setText({}, false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ToolkitSetText)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FindNextNoMatch(benchmark::State &state) {
    t_object *ed = editor();
    object_method(ed, gensym("settext"), const_cast<char *>(five_mb().c_str()), gensym("utf-8"));
    auto *x = reinterpret_cast<rux::t_jed *>(ed);
    x->frame->findbar().setText("zebra");
    for (auto _ : state) benchmark::DoNotOptimize(rux::jed_find(ed, true));
}
BENCHMARK(BM_FindNextNoMatch)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CaseInsensitiveSearch(benchmark::State &state) {
    const std::string &text = five_mb();
    const std::string what = "zebra";
    for (auto _ : state) {
        auto it = std::search(text.begin(), text.end(), what.begin(), what.end(),
                              [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
        benchmark::DoNotOptimize(it);
    }
}
BENCHMARK(BM_CaseInsensitiveSearch)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SaveCrLf(benchmark::State &state) {
    t_object *ed = editor();
    object_method(ed, gensym("settext"), const_cast<char *>(five_mb().c_str()), gensym("utf-8"));
    Folder f;
    for (auto _ : state)
        object_method(ed, gensym("saveto"), const_cast<char *>("out.txt"), reinterpret_cast<void *>(static_cast<intptr_t>(f.path)));
}
BENCHMARK(BM_SaveCrLf)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FwriteCrLf(benchmark::State &state) {
    std::string crlf;
    for (char c : five_mb()) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    Folder f;
    const std::string file = f.name + "/out.txt";
    for (auto _ : state) {
        FILE *out = std::fopen(file.c_str(), "wb");
        std::fwrite(crlf.data(), 1, crlf.size(), out);
        std::fclose(out);
    }
}
BENCHMARK(BM_FwriteCrLf)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
