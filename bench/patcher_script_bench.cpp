// Scripting: a box found by a three-step name path through two subpatchers, each patcher holding
// 1,000 named boxes, and "script send" to a named box.
#include <benchmark/benchmark.h>

#include <string>

#include "rux.h"
#include "rux_jpatcher.h"
#include "rux_loader.h"

namespace {

// Times name lookup and message delivery in a patcher nested three deep, built as JSON text and
// loaded from memory. A small box class is registered first, and its instances fill the patchers
// and store the last integer they receive. Each benchmark loads its own patcher, repeats one
// operation in the timed loop, then checks outside the loop that the operation really worked
// before freeing the patcher.
struct t_target {
    // Must stay the first member: object pointers are cast straight to t_target.
    t_object ob;
    long last;
};

t_class *target_class() {
    static t_class *c = [] {
        t_class *k = class_new("benchtarget",
                               reinterpret_cast<t_method>(+[](t_symbol *, long, t_atom *) -> void * {
                                   // Runs only when a box is created, after the static above is
                                   // initialised, so this call does not re-enter the initialiser.
                                   return object_alloc(target_class());
                               }),
                               nullptr, sizeof(t_target), nullptr, A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_target *x, long n) -> void * {
                            x->last = n;
                            return nullptr;
                        }),
                        "int", A_LONG, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

// A patcher of n named boxes ("b1" ...), the last one named `last` and holding `inner` as its
// subpatcher when one is given.
std::string level(long n, const std::string &last, const std::string &inner) {
    std::string text = "{\"patcher\":{\"fileversion\":1,\"boxes\":[";
    for (long i = 1; i <= n; ++i) {
        // Only the last box can hold the subpatcher; its text becomes "p " plus its name instead
        // of the class name.
        const bool sub = i == n && !inner.empty();
        const std::string name = i == n ? last : "b" + std::to_string(i);
        text += i > 1 ? "," : "";
        // Boxes are laid out in a grid 40 wide: box 41 lands at x 20, y 30.
        text += "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"obj-" + std::to_string(i) + "\",\"text\":\"" +
                (sub ? "p " + name : std::string("benchtarget")) + "\",\"varname\":\"" + name +
                "\",\"patching_rect\":[" + std::to_string((i % 40) * 20) + "," + std::to_string((i / 40) * 30) +
                ",60,20]" + (sub ? ",\"patcher\":" + inner : "") + "}}";
    }
    return text + "]}}";
}

t_object *nested() {
    // The class has to be registered before loading, since the box texts name it.
    target_class();
    // Built from the inside out, giving 3,000 boxes in all.
    const std::string text = level(1000, "outer", level(1000, "inner", level(1000, "osc", "")));
    return static_cast<t_object *>(lowload_jpatcher_frombuffer(text.c_str(), static_cast<long>(text.size())));
}

void BM_ResolveThreeStepPath(benchmark::State &state) {
    t_object *p = nested();
    if (!p) {
        state.SkipWithError("the patcher did not load");
        return;
    }
    t_symbol *path = gensym("outer::inner::osc");
    for (auto _ : state) benchmark::DoNotOptimize(jpatcher_resolvebox(p, path, nullptr));
    if (!jpatcher_resolvebox(p, path, nullptr)) state.SkipWithError("the path found nothing");
    state.counters["goal_us"] = 1;
    freeobject(p);
}
BENCHMARK(BM_ResolveThreeStepPath)->Unit(benchmark::kMicrosecond);

void BM_ScriptSend(benchmark::State &state) {
    t_object *p = nested();
    if (!p) {
        state.SkipWithError("the patcher did not load");
        return;
    }
    t_atom av[3];
    atom_setsym(av, gensym("send"));
    atom_setsym(av + 1, gensym("b500"));
    atom_setlong(av + 2, 7);
    for (auto _ : state) typedmess(p, gensym("script"), 3, av);
    // b500 is not the last box of the top patcher, so it is a benchtarget and the cast holds.
    auto *target = reinterpret_cast<t_target *>(jpatcher_resolveobj(p, gensym("b500"), nullptr));
    if (!target || target->last != 7) state.SkipWithError("the box did not hear the message");
    state.counters["goal_us"] = 2;
    freeobject(p);
}
BENCHMARK(BM_ScriptSend)->Unit(benchmark::kMicrosecond);

}  // namespace
