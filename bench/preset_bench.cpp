// The preset box over large patchers: a store and a recall over 1,000 user-interface boxes that
// answer with preset_int, the names of 100 slots of 1,000 entries resolved after a load, and a
// grid of 2,048 bubbles painted.
#include <benchmark/benchmark.h>

#include <string>

#include "rux.h"
#include "rux_loader.h"
#include "objects/preset/preset.h"
#include "patcher/document/jpatcher.h"

namespace {

struct t_dial {
    t_jbox box;
    long value;
};

t_class *dial_class();

void *dial_new(t_symbol *, long argc, t_atom *argv) {
    auto *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(argc, argv));
    if (!d) return nullptr;
    auto *x = static_cast<t_dial *>(object_alloc(dial_class()));
    if (!x) return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN, argc, argv);
    x->box.object = &x->box.header;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void *dial_int(t_dial *x, long n) {
    x->value = n;
    return nullptr;
}

void *dial_preset(t_dial *x) {
    preset_int(&x->box.header, static_cast<t_atom_long>(x->value));
    return nullptr;
}

t_class *dial_class() {
    static t_class *c = [] {
        t_class *k = class_new("bench_dial", reinterpret_cast<t_method>(dial_new), reinterpret_cast<t_method>(jbox_free),
                               sizeof(t_dial), nullptr, A_GIMME, 0);
        k->flags |= CLASS_FLAG_NEWDICTIONARY;
        jbox_initclass(k, 0);
        class_addmethod(k, reinterpret_cast<t_method>(dial_int), "int", A_LONG, 0);
        class_addmethod(k, reinterpret_cast<t_method>(dial_preset), "preset", 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

// A patcher of a preset box and `dials` dials; the preset's box entry gets `extra`.
std::string patcher_text(long dials, const std::string &extra = "") {
    std::string boxes = "{\"box\":{\"ruxclass\":\"preset\",\"id\":\"p\",\"patching_rect\":[0,0,100,40]" + extra + "}}";
    for (long i = 0; i < dials; ++i)
        boxes += ",{\"box\":{\"ruxclass\":\"bench_dial\",\"id\":\"d" + std::to_string(i) + "\",\"patching_rect\":[" +
                 std::to_string(10 + (i % 40) * 25) + "," + std::to_string(60 + (i / 40) * 25) + ",20,20]}}";
    return "{\"patcher\":{\"boxes\":[" + boxes + "],\"lines\":[]}}";
}

rux::t_jpatcher *load(const std::string &text) {
    dial_class();
    return static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(text.c_str(), static_cast<long>(text.size())));
}

rux::t_preset *preset_of(rux::t_jpatcher *p) {
    return p ? reinterpret_cast<rux::t_preset *>(rux::jpatcher_boxwithid(p, gensym("p"))) : nullptr;
}

void BM_PresetStore(benchmark::State &state) {
    rux::t_jpatcher *p = load(patcher_text(state.range(0)));
    rux::t_preset *x = preset_of(p);
    if (!x) {
        state.SkipWithError("no preset");
        return;
    }
    for (auto _ : state) object_method(x, gensym("store"), reinterpret_cast<void *>(1L));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["goal_ms"] = 1;
    freeobject(p);
}
BENCHMARK(BM_PresetStore)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_PresetRecall(benchmark::State &state) {
    rux::t_jpatcher *p = load(patcher_text(state.range(0)));
    rux::t_preset *x = preset_of(p);
    if (!x) {
        state.SkipWithError("no preset");
        return;
    }
    object_method(x, gensym("store"), reinterpret_cast<void *>(1L));
    for (auto _ : state) object_method(x, gensym("int"), reinterpret_cast<void *>(1L));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["goal_ms"] = 0.5;
    freeobject(p);
}
BENCHMARK(BM_PresetRecall)->Arg(1000)->Unit(benchmark::kMicrosecond);

// 100 slots of 1,000 entries naming the 1,000 dials by id: the load, then the names resolved.
std::string saved_slots(long slots, long entries) {
    std::string data = ",\"preset_data\":[";
    for (long s = 1; s <= slots; ++s) {
        data += (s > 1 ? ",{\"number\":" : "{\"number\":") + std::to_string(s) + ",\"data\":[";
        for (long e = 0; e < entries; ++e)
            data += (e ? ",5,\"d" : "5,\"d") + std::to_string(e) + "\",\"bench_dial\",\"int\"," + std::to_string(s);
        data += "]}";
    }
    return data + "]";
}

// A loaded patcher of 1,000 dials whose preset holds 100 slots of 1,000 entries, with the slots'
// saved form (their dictionaries, objects by box id) kept to be given again.
class SavedPatcher {
public:
    SavedPatcher() : patcher_(load(patcher_text(1000, saved_slots(100, 1000)))), saved_(dictionary_new()) {
        x_ = preset_of(patcher_);
        if (x_) object_method(x_, gensym("jsave"), saved_);
        if (!x_ || dictionary_lookupatoms(saved_, gensym("preset_data"), &ac_, &av_) != RUX_ERR_NONE || ac_ != 100) x_ = nullptr;
    }
    ~SavedPatcher() {
        object_free(saved_);
        if (patcher_) freeobject(patcher_);
    }
    SavedPatcher(const SavedPatcher &) = delete;
    SavedPatcher &operator=(const SavedPatcher &) = delete;
    rux::t_preset *preset() const { return x_; }
    // The slots given again by their names, as a load gives them.
    void give() const { object_attr_setvalueof(x_, gensym("preset_data"), ac_, av_); }

private:
    rux::t_jpatcher *patcher_;
    t_dictionary *saved_;
    rux::t_preset *x_ = nullptr;
    long ac_ = 0;
    t_atom *av_ = nullptr;
};

// The load resolves the names at its loadbang; each round gives the slots their names again
// (untimed) and times the resolution alone.
void BM_PresetResolveNames(benchmark::State &state) {
    SavedPatcher saved;
    if (!saved.preset()) {
        state.SkipWithError("the slots did not load");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        saved.give();
        state.ResumeTiming();
        object_method(saved.preset(), gensym("loadbang"));
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    state.counters["goal_ms"] = 20;
}
BENCHMARK(BM_PresetResolveNames)->Unit(benchmark::kMillisecond)->Iterations(10);

// The 100 slots of 1,000 entries given to the preset from their dictionaries, as a load gives
// them (the JSON reading itself excluded).
void BM_PresetLoadSlots(benchmark::State &state) {
    SavedPatcher saved;
    if (!saved.preset()) {
        state.SkipWithError("the slots did not load");
        return;
    }
    for (auto _ : state) saved.give();
}
BENCHMARK(BM_PresetLoadSlots)->Unit(benchmark::kMillisecond)->Iterations(10);

// The whole load of the 1,000 dials, with no slots (0) or with the 100 slots (100).
void BM_PresetReload(benchmark::State &state) {
    const std::string text = patcher_text(1000, state.range(0) ? saved_slots(state.range(0), 1000) : "");
    for (auto _ : state) {
        rux::t_jpatcher *p = load(text);
        if (rux::t_preset *x = preset_of(p)) object_method(x, gensym("loadbang"));
        state.PauseTiming();
        if (p) freeobject(p);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PresetReload)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

// A box of 64 by 32 bubbles, every other slot stored, one current, one under the mouse.
void BM_PresetPaint2048(benchmark::State &state) {
    rux::t_jpatcher *p = load(patcher_text(0));
    rux::t_preset *x = preset_of(p);
    if (!x) {
        state.SkipWithError("no preset");
        return;
    }
    for (long n = 1; n <= 2048; n += 2) object_method(x, gensym("store"), reinterpret_cast<void *>(n));
    object_method(x, gensym("int"), reinterpret_cast<void *>(7L));
    x->hover = 100;
    const double w = 3 + 12 * 64, h = 3 + 12 * 32;
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, static_cast<int32_t>(w), static_cast<int32_t>(h));
    for (auto _ : state) {
        t_jgraphics *g = jgraphics_create(s);
        rux::preset_paint_grid(x, g, w, h);
        jgraphics_destroy(g);
    }
    state.SetItemsProcessed(state.iterations() * rux::preset_grid(x, w, h).columns * rux::preset_grid(x, w, h).rows);
    state.counters["goal_ms"] = 16;
    jgraphics_surface_destroy(s);
    freeobject(p);
}
BENCHMARK(BM_PresetPaint2048)->Unit(benchmark::kMillisecond);

}  // namespace
