// The sequencer and the score follower: reading and writing a 100,000-event single-track MIDI
// file (beside the outside MIDI file library's load and save where it is installed), reading
// files of notes an hour apart, 10,000
// events of no delay played in one clock call, and following a 10,000-note score.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "rux.h"
#include "objects/classic/seq/seq.h"

#ifdef RUX_BENCH_SMF
#include <smf.h>
#endif

namespace {

using rux::SeqEvent;

constexpr int kFileEvents = 100000;

// Note-ons and note-offs 10 ms apart.
std::vector<SeqEvent> notes(int count, uint16_t gap) {
    std::vector<SeqEvent> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.push_back(SeqEvent{static_cast<uint16_t>(i ? gap : 0), static_cast<uint8_t>(i % 2 ? 0x80 : 0x90),
                               static_cast<uint8_t>(36 + (i / 2) % 60), static_cast<uint8_t>(i % 2 ? 0 : 100), 0});
    return out;
}

// A private folder holding the benchmark's files while it runs.
struct Folder {
    Folder() {
        char tmpl[] = "/tmp/rux-seq-bench-XXXXXX";
        name = mkdtemp(tmpl) ? tmpl : "";
        if (!name.empty()) path_frompathname(name.c_str(), &path, leaf);
    }
    ~Folder() {
        if (!name.empty()) std::filesystem::remove_all(name);
    }
    std::string name;
    short path = 0;
    char leaf[MAX_PATH_CHARS] = "";
};

rux::t_seq *new_seq(const char *cls) { return static_cast<rux::t_seq *>(newinstance(gensym(cls), 0, nullptr)); }

void BM_SeqReadMidiFile(benchmark::State &state) {
    Folder folder;
    rux::t_seq *x = new_seq("seq");
    rux::seq_replace(x, notes(kFileEvents, 10));
    if (folder.name.empty() || !rux::seq_writefile(x, "bench.mid", folder.path, FOURCC('M', 'i', 'd', 'i'))) {
        state.SkipWithError("cannot write the file");
        freeobject(x);
        return;
    }
    for (auto _ : state) rux::seq_readfile(x, "bench.mid", folder.path, FOURCC('M', 'i', 'd', 'i'));
    if (rux::seq_count(x) < static_cast<size_t>(kFileEvents)) state.SkipWithError("the file read short");
    state.SetItemsProcessed(state.iterations() * kFileEvents);
    freeobject(x);
}
BENCHMARK(BM_SeqReadMidiFile)->Unit(benchmark::kMillisecond);

// A file of notes an hour apart: each gap becomes 55 fillers. Twice the notes should take twice
// the time (the events a file may make are bounded, not the work per event).
void BM_SeqReadHourGaps(benchmark::State &state) {
    Folder folder;
    rux::t_seq *x = new_seq("seq");
    std::vector<SeqEvent> events;
    for (int64_t i = 0; i < state.range(0); ++i) {
        events.insert(events.end(), 54, SeqEvent{rux::kSeqMaxDelta, rux::kSeqFiller, 0, 0, 0});
        events.push_back(SeqEvent{3600000 - 54 * 65535, 0x90, 60, 100, 0});
    }
    rux::seq_replace(x, events);
    if (folder.name.empty() || !rux::seq_writefile(x, "gaps.mid", folder.path, FOURCC('M', 'i', 'd', 'i'))) {
        state.SkipWithError("cannot write the file");
        freeobject(x);
        return;
    }
    for (auto _ : state) rux::seq_readfile(x, "gaps.mid", folder.path, FOURCC('M', 'i', 'd', 'i'));
    if (rux::seq_count(x) < events.size()) state.SkipWithError("the file read short");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    freeobject(x);
}
BENCHMARK(BM_SeqReadHourGaps)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_SeqWriteMidiFile(benchmark::State &state) {
    Folder folder;
    rux::t_seq *x = new_seq("seq");
    rux::seq_replace(x, notes(kFileEvents, 10));
    for (auto _ : state)
        if (!rux::seq_writefile(x, "bench.mid", folder.path, FOURCC('M', 'i', 'd', 'i'))) state.SkipWithError("write");
    state.SetItemsProcessed(state.iterations() * kFileEvents);
    freeobject(x);
}
BENCHMARK(BM_SeqWriteMidiFile)->Unit(benchmark::kMillisecond);

#ifdef RUX_BENCH_SMF
// The benchmark's file written into the folder; its full name.
std::string bench_file(const Folder &folder) {
    rux::t_seq *x = new_seq("seq");
    rux::seq_replace(x, notes(kFileEvents, 10));
    rux::seq_writefile(x, "bench.mid", folder.path, FOURCC('M', 'i', 'd', 'i'));
    freeobject(x);
    return folder.name + "/bench.mid";
}

// The outside library on the same file.
void BM_SmfLoad(benchmark::State &state) {
    Folder folder;
    std::string file = bench_file(folder);
    for (auto _ : state) {
        smf_t *smf = smf_load(file.c_str());
        if (!smf) {
            state.SkipWithError("smf_load");
            break;
        }
        smf_delete(smf);
    }
    state.SetItemsProcessed(state.iterations() * kFileEvents);
}
BENCHMARK(BM_SmfLoad)->Unit(benchmark::kMillisecond);

void BM_SmfSave(benchmark::State &state) {
    Folder folder;
    std::string in = bench_file(folder), out = folder.name + "/saved.mid";
    smf_t *smf = smf_load(in.c_str());
    if (!smf) {
        state.SkipWithError("smf_load");
        return;
    }
    for (auto _ : state)
        if (smf_save(smf, out.c_str())) state.SkipWithError("smf_save");
    smf_delete(smf);
    state.SetItemsProcessed(state.iterations() * kFileEvents);
}
// The outside library grows its output a few bytes at a time; under the address sanitizer's
// allocator every step copies the whole buffer, and one save takes minutes.
#ifndef RUX_ASAN
BENCHMARK(BM_SmfSave)->Unit(benchmark::kMillisecond);
#endif
#endif

// 10,000 events of no delay go out in the clock call that plays the first.
void BM_SeqPlayZeroDeltas(benchmark::State &state) {
    rux::t_seq *x = new_seq("seq");
    rux::seq_replace(x, std::vector<SeqEvent>(10000, SeqEvent{0, 0x90, 60, 100, 0}));
    for (auto _ : state) {
        rux::seq_start(x, 1024);
        rux::seq_clockfun(x);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    freeobject(x);
}
BENCHMARK(BM_SeqPlayZeroDeltas)->Unit(benchmark::kMicrosecond);

// A performer playing a 10,000-note score in order; the time is per note.
void BM_FollowScore(benchmark::State &state) {
    const int count = 10000;
    auto *x = static_cast<t_object *>(newinstance(gensym("follow"), 0, nullptr));
    std::vector<SeqEvent> score;
    for (int i = 0; i < count; ++i) {
        auto pitch = static_cast<uint8_t>(36 + (i * 7) % 60);
        score.push_back(SeqEvent{static_cast<uint16_t>(i ? 100 : 0), 0x90, pitch, 100, 0});
        score.push_back(SeqEvent{0, 0x90, pitch, 0, 0});
    }
    rux::seq_replace(reinterpret_cast<rux::t_seq *>(x), score);
    t_atom a;
    long played = 0;
    for (auto _ : state) {
        state.PauseTiming();
        atom_setlong(&a, 0);
        typedmess(x, gensym("follow"), 1, &a);
        state.ResumeTiming();
        for (int i = 0; i < count; ++i) {
            atom_setlong(&a, 36 + (i * 7) % 60);
            typedmess(x, gensym("int"), 1, &a);
        }
        played += count;
    }
    state.SetItemsProcessed(played);
    freeobject(x);
}
BENCHMARK(BM_FollowScore)->Unit(benchmark::kMillisecond);

}  // namespace
