// The inspector: an inspector box for one object of 150 attributes, rows built and sorted (goal
// 20 ms, beside the toolkit's table list box given the same 150 texts and sorting them: at most 4
// times as long), a selection change that rebuilds the floating window's box and tabs (goal
// 40 ms), 10,000 "attr_modified" of a watched attribute in one tick (goal 2 ms, beside 10,000
// qelem_set on one queue element: at most 1.5 times as long) and choosing a category over 300
// rows (goal 3 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "bench/bench_toolkit.h"
#include "rux.h"
#include "tools/inspector/inspector.h"
#include "tools/inspector/inspector_internal.h"

namespace {

constexpr int kMostAttrs = 300;

struct t_many {
    t_object ob;
    void *obex;
    t_atom_long values[kMostAttrs];
};

// "benchmany<n>": a class of n long attributes in five categories, some with an order.
t_class *many_class(int n) {
    static t_class *classes[kMostAttrs + 1] = {};
    if (classes[n]) return classes[n];
    char name[32];
    std::snprintf(name, sizeof(name), "benchmany%d", n);
    t_class *c = class_new(name, nullptr, nullptr, sizeof(t_many), nullptr, 0);
    class_obexoffset_set(c, offsetof(t_many, obex));
    const char *categories[] = {"Appearance", "Behavior", "Value", "Font", "Extra"};
    for (int i = 0; i < n; ++i) {
        char attr[32];
        std::snprintf(attr, sizeof(attr), "attr%03d", (i * 37) % n);
        class_addattr(c, attr_offset_new(attr, gensym("long"), 0, nullptr, nullptr,
                                         static_cast<long>(offsetof(t_many, values) + sizeof(t_atom_long) * i)));
        class_attr_addattr_format(c, attr, "category", gensym("symbol"), 0, "s", gensym(categories[i % 5]));
        if (i % 7 == 0) class_attr_addattr_format(c, attr, "order", gensym("long"), 0, "l", static_cast<long>(i % 3) - 1);
    }
    class_register(gensym("nobox"), c);
    return classes[n] = c;
}

t_object *window_patcher() {
    static t_object *p = [] {
        t_atom rect[4];
        for (int i = 0; i < 4; ++i) atom_setfloat(rect + i, i < 2 ? 0 : 400);
        return static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 4, rect));
    }();
    return p;
}

rux::t_inspector *inspect(t_object *o) {
    rux::t_objectlist *list = rux::objectlist_new(1, &o);
    rux::t_inspector *x = rux::inspector_newbox(window_patcher(), nullptr, list, 0, 22, {0.94, 0.94, 0.94, 1});
    object_free(list);
    return x;
}

void BM_InspectorRows150(benchmark::State &state) {
    benchtool::toolkit();
    rux::inspector_initclass();
    t_object *o = static_cast<t_object *>(object_alloc(many_class(150)));
    for (auto _ : state) {
        rux::t_inspector *x = inspect(o);
        benchmark::DoNotOptimize(x);
        state.PauseTiming();
        object_free(x);
        state.ResumeTiming();
    }
    object_free(o);
}
BENCHMARK(BM_InspectorRows150)->Unit(benchmark::kMillisecond);

// The anchor: a table list box given the same 150 texts, sorted and laid out.
struct Texts : juce::TableListBoxModel {
    std::vector<juce::String> rows;
    int getNumRows() override { return static_cast<int>(rows.size()); }
    void paintRowBackground(juce::Graphics &, int, int, int, bool) override {}
    void paintCell(juce::Graphics &, int, int, int, int, bool) override {}
    void sortOrderChanged(int, bool forwards) override {
        std::sort(rows.begin(), rows.end(), [forwards](const juce::String &a, const juce::String &b) {
            return forwards ? a.compare(b) < 0 : b.compare(a) < 0;
        });
    }
};

void BM_TableListBox150(benchmark::State &state) {
    benchtool::toolkit();
    for (auto _ : state) {
        Texts model;
        for (int i = 0; i < 150; ++i) model.rows.push_back(juce::String::formatted("attr%03d", (i * 37) % 150));
        juce::TableListBox table("attributes", &model);
        for (int c = 1; c <= 4; ++c) table.getHeader().addColumn(juce::String(c), c, 100);
        table.setBounds(0, 0, 500, 400);
        table.getHeader().setSortColumnId(1, true);
        table.updateContent();
        benchmark::DoNotOptimize(table.getNumRows());
    }
}
BENCHMARK(BM_TableListBox150)->Unit(benchmark::kMillisecond);

// A selection change in the floating window: the box and the tab bar made anew.
void BM_SelectionChange(benchmark::State &state) {
    benchtool::toolkit();
    rux::inspector_initclass();
    rux::t_inspectorcontroller *controller = rux::inspectorcontroller_get();
    t_object *a = static_cast<t_object *>(object_alloc(many_class(150)));
    t_object *b = static_cast<t_object *>(object_alloc(many_class(100)));
    t_atom which[2];
    atom_setobj(which, a);
    atom_setobj(which + 1, b);
    long i = 0;
    for (auto _ : state) rux::inspectorcontroller_setinspectees(controller, nullptr, 1, which + (i++ & 1));
    rux::inspectorcontroller_setinspectees(controller, nullptr, 0, nullptr);
    if (t_object *w = rux::inspector_window()) object_free(w);
    object_free(a);
    object_free(b);
}
BENCHMARK(BM_SelectionChange)->Unit(benchmark::kMillisecond);

// 10,000 changes of a watched attribute before the next tick: each only queues the redraw.
void BM_AttrModified10000(benchmark::State &state) {
    benchtool::toolkit();
    rux::inspector_initclass();
    t_object *o = static_cast<t_object *>(object_alloc(many_class(150)));
    rux::t_inspector *x = inspect(o);
    t_object *attr = object_attr_get(o, gensym("attr001"));
    // The symbols come interned, as the kernel's notifications carry them.
    t_symbol *const notify = gensym("notify"), *const name = gensym("x"), *const modified = gensym("attr_modified");
    for (auto _ : state) {
        for (int k = 0; k < 10000; ++k) object_method(x, notify, name, modified, o, attr);
        state.PauseTiming();
        qelem_unset(rux::dataview_of(x->dv)->redrawqelem);
        state.ResumeTiming();
    }
    object_free(x);
    object_free(o);
}
BENCHMARK(BM_AttrModified10000)->Unit(benchmark::kMicrosecond);

void nothing(void *) {}

// The anchor: 10,000 qelem_set on one queue element.
void BM_QelemSet10000(benchmark::State &state) {
    t_qelem *q = qelem_new(nullptr, nothing);
    for (auto _ : state) {
        for (int k = 0; k < 10000; ++k) qelem_set(q);
        state.PauseTiming();
        qelem_unset(q);
        state.ResumeTiming();
    }
    qelem_free(q);
}
BENCHMARK(BM_QelemSet10000)->Unit(benchmark::kMicrosecond);

// Choosing a category over 300 rows, and "All" again.
void BM_SelectCategory300(benchmark::State &state) {
    benchtool::toolkit();
    rux::inspector_initclass();
    t_object *o = static_cast<t_object *>(object_alloc(many_class(300)));
    rux::t_inspector *x = inspect(o);
    long i = 0;
    for (auto _ : state) rux::inspector_selectcategory(x, gensym((i++ & 1) ? "All" : "Value"));
    object_free(x);
    object_free(o);
}
BENCHMARK(BM_SelectCategory300)->Unit(benchmark::kMillisecond);

}  // namespace
