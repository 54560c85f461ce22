// The clipboard, headless (a clipboard inside the process): copying and pasting 1,000 boxes
// with 1,000 cords through the controller beside loading them; compressed patcher text of a
// 2 MB patcher beside zlib's own compress2 and uncompress at level 9; and the questions the
// paste command's enabler asks of a 10 MB clipboard text before every menu.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_clipboard.h"
#include "rux_jpatchercontroller.h"
#include "rux_loader.h"
#include "rux_patchertext.h"
#include "rux_sysmem.h"
#include "patcher_chain_bench.h"
#include "patcher/editing/clipboard.h"
#include "patcher/document/jpatcher.h"
#include "platform/display/plat_clipboard.h"

namespace {

using benchchain::chain;
using benchchain::link_class;

// The ring's text, the ids to copy and the counts checked after a paste all derive from this
// number. The goals in milliseconds are written for 1,000 and do not follow it.
constexpr long kBoxes = 1000;

// A ring of n boxes: the chain and one cord from the last box back to the first.
std::string ring(long n) {
    std::string text = chain(n);
    // The new cord goes in front of the last three characters, so chain's text must end in exactly
    // the three brackets that close the list of cords, the patcher and the whole. The leading
    // comma needs a cord already in that list.
    text.insert(text.size() - 3, ",{\"patchline\":{\"source\":[\"obj-" + std::to_string(n) +
                                     "\",0],\"destination\":[\"obj-1\",0],\"hidden\":0,\"midpoints\":[]}}");
    return text;
}

rux::t_jpatcher *load(const std::string &text) {
    // The class of the chain's boxes must exist before the text that names it is read.
    link_class();
    return static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(text.c_str(), static_cast<long>(text.size())));
}

// Ids count from 1 as in the text of ring: index 0 holds obj-1 and index 999 holds obj-1000.
std::vector<t_atom> all_ids(long n) {
    std::vector<t_atom> ids(n);
    for (long i = 0; i < n; ++i) atom_setsym(&ids[i], gensym(("obj-" + std::to_string(i + 1)).c_str()));
    return ids;
}

// Puts a clipboard of its own in place for one scope. The board is declared before saved because
// the initialiser of saved installs its address, and the destructor puts the former backend back
// while the board still exists.
struct InProcessClipboard {
    plat::MemoryClipboard board;
    plat::ClipboardBackend *saved = plat::clipboard_setbackend(&board);
    ~InProcessClipboard() { plat::clipboard_setbackend(saved); }
};

void BM_LoadRing(benchmark::State &state) {
    const std::string text = ring(kBoxes);
    for (auto _ : state) {
        rux::t_jpatcher *p = load(text);
        if (!p) state.SkipWithError("no patcher");
        state.PauseTiming();
        freeobject(p);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadRing)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CopyRing(benchmark::State &state) {
    InProcessClipboard clip;
    rux::t_jpatcher *p = load(ring(kBoxes));
    std::vector<t_atom> ids = all_ids(kBoxes);
    for (auto _ : state)
        if (jpatchercontroller_copy(p->controller, kBoxes, ids.data(), 0) != 0) state.SkipWithError("no copy");
    // The goal is only printed beside the time; missing it does not fail the run.
    state.counters["goal_ms"] = 50;
    freeobject(p);
}
BENCHMARK(BM_CopyRing)->Unit(benchmark::kMillisecond)->Iterations(5);

// Each paste is undone (untimed) so every paste meets the same patcher.
void BM_PasteRing(benchmark::State &state) {
    InProcessClipboard clip;
    rux::t_jpatcher *p = load(ring(kBoxes));
    std::vector<t_atom> ids = all_ids(kBoxes);
    // One copy fills the clipboard for the whole run, so only the paste is timed.
    jpatchercontroller_copy(p->controller, kBoxes, ids.data(), 0);
    for (auto _ : state) {
        if (jpatchercontroller_paste(p->controller) != 0) state.SkipWithError("no paste");
        state.PauseTiming();
        // The ring has 1,000 boxes and 1,000 cords and a paste adds as many again, so both lists
        // must hold 2,000.
        if (linklist_getsize(p->boxes) != 2 * kBoxes || linklist_getsize(p->lines) != 2 * kBoxes)
            state.SkipWithError("the paste made something else");
        // Without the undo the second paste would end at 3,000 boxes and fail the check above.
        object_method(p->controller, gensym("undo"));
        state.ResumeTiming();
    }
    state.counters["goal_ms"] = 200;
    freeobject(p);
}
BENCHMARK(BM_PasteRing)->Unit(benchmark::kMillisecond)->Iterations(5);

// A patcher's JSON text of about 2 MB.
const std::string &json2mb() {
    // Built at the first call and then shared, so the four compression benchmarks work on
    // identical bytes. A chain is closed JSON that cannot be appended to, so each try builds a
    // longer one from the start, 1,000 boxes at a time, until it reaches 2,097,152 bytes.
    static const std::string text = [] {
        long n = 1000;
        std::string t = chain(n);
        while (t.size() < (size_t(2) << 20)) t = chain(n += 1000);
        return t;
    }();
    return text;
}

void BM_PatchertextCompress(benchmark::State &state) {
    const std::string &json = json2mb();
    t_handle h = sysmem_newhandle(0);
    for (auto _ : state) patchertext_compress(json.data(), static_cast<long>(json.size()), h);
    // The rate counts bytes of JSON, not compressed bytes, here and in the three benchmarks below,
    // so that their figures compare directly.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(json.size()));
    sysmem_freehandle(h);
}
BENCHMARK(BM_PatchertextCompress)->Unit(benchmark::kMillisecond);

void BM_ZlibCompress2(benchmark::State &state) {
    const std::string &json = json2mb();
    // compressBound gives the worst case, so the output always fits.
    std::vector<Bytef> out(compressBound(json.size()));
    for (auto _ : state) {
        // Goes in as the room in the buffer and comes back as the compressed length, so it must be
        // set anew for each pass.
        uLongf size = out.size();
        compress2(out.data(), &size, reinterpret_cast<const Bytef *>(json.data()), json.size(), 9);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(json.size()));
}
BENCHMARK(BM_ZlibCompress2)->Unit(benchmark::kMillisecond);

void BM_PatchertextUncompress(benchmark::State &state) {
    const std::string &json = json2mb();
    t_handle block = sysmem_newhandle(0);
    patchertext_compress(json.data(), static_cast<long>(json.size()), block);
    // Copied up to the first zero byte, which relies on the compressed form being text that ends
    // in one.
    const std::string text = *block;
    sysmem_freehandle(block);
    t_handle h = sysmem_newhandle(0);
    // A pass counts as good when the call returns 0 and the handle is one byte larger than the
    // JSON; the bytes themselves are not compared.
    for (auto _ : state)
        if (patchertext_uncompress(static_cast<long>(text.size()), text.c_str(), h) != 0 ||
            sysmem_handlesize(h) != json.size() + 1)
            state.SkipWithError("not read back");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(json.size()));
    sysmem_freehandle(h);
}
BENCHMARK(BM_PatchertextUncompress)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompress(benchmark::State &state) {
    const std::string &json = json2mb();
    std::vector<Bytef> packed(compressBound(json.size()));
    uLongf packedsize = packed.size();
    // Afterwards packedsize is the true compressed length, which uncompress needs as its input
    // size.
    compress2(packed.data(), &packedsize, reinterpret_cast<const Bytef *>(json.data()), json.size(), 9);
    std::vector<Bytef> out(json.size());
    for (auto _ : state) {
        uLongf size = out.size();
        uncompress(out.data(), &size, packed.data(), packedsize);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(json.size()));
}
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

// 10 MB of clipboard text: 0 a patcher's JSON, 1 older patcher text, 2 other text (nothing to
// find, every test reads to the end).
std::string text10mb(long kind) {
    std::string t;
    if (kind == 0) {
        long n = 20000;
        t = chain(n);
        while (t.size() < (size_t(10) << 20)) t = chain(n += 10000);
    } else {
        // Whole lines are added until the size is reached, so the text may run slightly over: the
        // 21-byte connect line is repeated 499,322 times, giving 10,485,762 bytes.
        const std::string line = kind == 1 ? "#P connect 0 0 1 0;\r\n" : "plain words of some text, line after line\r\n";
        while (t.size() < (size_t(10) << 20)) t += line;
    }
    return t;
}

// Sends one message again and again to a clipboard object while the text stays the same. The text
// kind comes from the benchmark's argument, and looking up the message's symbol is part of the
// time.
void clipboard_question(benchmark::State &state, const char *question, long arg) {
    InProcessClipboard clip;
    clip.board.setText(text10mb(state.range(0)));
    t_object *x = rux::clipboard_make();
    // The number travels as a pointer-sized argument, widened through intptr_t first.
    for (auto _ : state)
        benchmark::DoNotOptimize(object_method(x, gensym(question), reinterpret_cast<void *>(static_cast<intptr_t>(arg))));
    object_free(x);
    state.counters["goal_ms"] = 10;
}

void BM_HasDataType4(benchmark::State &state) { clipboard_question(state, "hasdatatype", 4); }
BENCHMARK(BM_HasDataType4)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
void BM_HasDataType2(benchmark::State &state) { clipboard_question(state, "hasdatatype", 2); }
BENCHMARK(BM_HasDataType2)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
// The shared helper always passes an argument, so this message gets a zero.
void BM_ObjectCount(benchmark::State &state) { clipboard_question(state, "objectcount", 0); }
BENCHMARK(BM_ObjectCount)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
// Calls the function directly, so no clipboard object is made and no message is looked up.
void BM_GetDataTypes(benchmark::State &state) {
    InProcessClipboard clip;
    clip.board.setText(text10mb(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(clipboard_getdatatypes());
}
BENCHMARK(BM_GetDataTypes)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
