// Data views of 10,000 rows x 4 text columns answered from the client's arrays, shown 800 x 600:
// a frame after scrolling one row and one page (goal 16 ms, beside a bare toolkit table drawing
// the same texts), adding the rows (5 ms), sorting by a text and a numeric column (100 ms), and
// the first type-ahead key (which fills the cache) and the next (which reuses it). The row index
// alone: adding 10,000 and 160,000 rows (goal: 160,000 within 100 ms, in proportion to the rows)
// and finding each of 160,000 rows by its id.
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "rux.h"
#include "graphics/dataview/dataview_component.h"
#include "graphics/dataview/datatable_component.h"
#include "graphics/dataview/indexmap.h"
#include "graphics/dataview/jdataview.h"
#include "bench/bench_dataview_host.h"
#include "bench/bench_toolkit.h"

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 4;
const char *const kNames[kColumns] = {"name", "kind", "value", "place"};

// The texts of every cell, by column and row (row ids are 1 .. kRows).
const std::vector<std::vector<std::string>> &texts() {
    static const std::vector<std::vector<std::string>> all = [] {
        std::vector<std::vector<std::string>> t(kColumns, std::vector<std::string>(kRows + 1));
        for (int r = 1; r <= kRows; ++r) {
            const unsigned h = static_cast<unsigned>(r) * 2654435761u;
            t[0][static_cast<size_t>(r)] = "item " + std::to_string(h % 100000);
            t[1][static_cast<size_t>(r)] = (h & 1) ? "number" : "symbol";
            t[2][static_cast<size_t>(r)] = std::to_string((h >> 7) % 5000);
            t[3][static_cast<size_t>(r)] = "patcher " + std::to_string(r % 37);
        }
        return t;
    }();
    return all;
}

int column_index(t_symbol *col) {
    for (int i = 0; i < kColumns; ++i)
        if (col == gensym(kNames[i])) return i;
    return 0;
}

struct t_client {
    t_object ob;
};

void client_getcelltext(t_client *, t_symbol *col, void *row, char *buf, long size) {
    const auto r = static_cast<size_t>(reinterpret_cast<intptr_t>(row));
    std::snprintf(buf, static_cast<size_t>(size), "%s", texts()[static_cast<size_t>(column_index(col))][r].c_str());
}

void client_getcellvalue(t_client *, t_symbol *col, void *row, long *count, t_atom *atoms) {
    const auto r = static_cast<size_t>(reinterpret_cast<intptr_t>(row));
    atom_setlong(atoms, std::atol(texts()[static_cast<size_t>(column_index(col))][r].c_str()));
    *count = 1;
}

t_object *client_new() {
    static t_class *c = [] {
        t_class *k = class_new("dvbench_client", nullptr, nullptr, sizeof(t_client), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(client_getcelltext), "getcelltext", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(client_getcellvalue), "getcellvalue", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<t_object *>(object_alloc(c));
}

using benchtool::dvhost_new;
using benchtool::t_dvhost;

std::vector<t_rowid> row_ids() {
    std::vector<t_rowid> ids;
    for (intptr_t r = 1; r <= kRows; ++r) ids.push_back(reinterpret_cast<t_rowid>(r));
    return ids;
}

// A data view with its client, columns and (optionally) rows.
struct Table {
    explicit Table(bool withRows = true) : client(client_new()), dv(jdataview_new()) {
        jdataview_setclient(dv, client);
        for (const char *name : kNames) jdataview_addcolumn(dv, gensym(name), nullptr);
        jcolumn_setnumeric(jdataview_getnamedcolumn(dv, gensym("value")), 1);
        if (withRows) {
            std::vector<t_rowid> ids = row_ids();
            jdataview_addrows(dv, kRows, ids.data());
        }
    }
    ~Table() {
        if (pv) object_free(pv);
        object_free(dv);
        object_free(client);
    }
    DataViewComponent *show() {
        pv = dvhost_new();
        jdataview_patchervis(dv, &pv->ob);
        auto *view = static_cast<DataViewComponent *>(pv->contained);
        view->setBounds(0, 0, 800, 600);
        return view;
    }
    t_object *client;
    t_object *dv;
    t_dvhost *pv = nullptr;
};

using benchtool::toolkit;

// Scrolls by `step` rows and paints the whole view into an image; items are frames.
void frames(benchmark::State &state, juce::Component &view, juce::ListBox &list, int step) {
    juce::Image image(juce::Image::ARGB, 800, 600, true);
    int top = 0;
    for (auto _ : state) {
        top = (top + step) % (kRows - 100);
        list.setVerticalPosition(static_cast<double>(top) / (kRows - 30));
        juce::Graphics g(image);
        view.paintEntireComponent(g, false);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DataViewFrame(benchmark::State &state) {
    toolkit();
    Table t;
    DataViewComponent *view = t.show();
    frames(state, *view, *view->getTable(), static_cast<int>(state.range(0)));
}
BENCHMARK(BM_DataViewFrame)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond);

// The same texts through a bare toolkit table.
class BareModel : public juce::TableListBoxModel {
public:
    int getNumRows() override { return kRows; }
    void paintRowBackground(juce::Graphics &g, int row, int, int, bool selected) override {
        g.fillAll(selected ? juce::Colours::lightblue : (row & 1 ? juce::Colours::white : juce::Colour(0xffeeeeee)));
    }
    void paintCell(juce::Graphics &g, int row, int column, int width, int height, bool) override {
        g.setColour(juce::Colours::black);
        g.setFont(12.0f);
        g.drawText(texts()[static_cast<size_t>(column - 1)][static_cast<size_t>(row + 1)], 2, 0, width - 4, height,
                   juce::Justification::centredLeft, true);
    }
};

void BM_BareTableFrame(benchmark::State &state) {
    toolkit();
    BareModel model;
    juce::TableListBox table({}, &model);
    for (int i = 0; i < kColumns; ++i) table.getHeader().addColumn(kNames[i], i + 1, 150);
    table.setBounds(0, 0, 800, 600);
    frames(state, table, table, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_BareTableFrame)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_AddRows(benchmark::State &state) {
    toolkit();
    std::vector<t_rowid> ids = row_ids();
    for (auto _ : state) {
        state.PauseTiming();
        auto t = std::make_unique<Table>(false);
        t->show();
        state.ResumeTiming();
        jdataview_addrows(t->dv, kRows, ids.data());
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddRows)->Unit(benchmark::kMillisecond);

void BM_IndexAddRows(benchmark::State &state) {
    const auto n = static_cast<intptr_t>(state.range(0));
    // A map made, filled and freed: the whole life of a data view's rows.
    for (auto _ : state) {
        rux::t_indexmap *x = rux::indexmap_new();
        for (intptr_t i = 1; i <= n; ++i) rux::indexmap_append(x, reinterpret_cast<void *>(i));
        freeobject(x);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IndexAddRows)->Arg(10000)->Arg(160000)->Unit(benchmark::kMillisecond);

void BM_IndexFindRows(benchmark::State &state) {
    const auto n = static_cast<intptr_t>(state.range(0));
    rux::t_indexmap *x = rux::indexmap_new();
    for (intptr_t i = 1; i <= n; ++i) rux::indexmap_append(x, reinterpret_cast<void *>(i));
    for (auto _ : state) {
        long sum = 0;
        for (intptr_t i = 1; i <= n; ++i) sum += rux::indexmap_getindex(x, reinterpret_cast<void *>(i));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    freeobject(x);
}
BENCHMARK(BM_IndexFindRows)->Arg(160000)->Unit(benchmark::kMillisecond);

void BM_Sort(benchmark::State &state) {
    toolkit();
    Table t;
    t.show();
    t_symbol *col = gensym(state.range(0) ? "value" : "name");
    long forwards = 1;
    for (auto _ : state) {
        jdataview_sort(t.dv, col, forwards);
        forwards = !forwards;
    }
}
BENCHMARK(BM_Sort)->Arg(0)->Arg(1)->ArgNames({"numeric"})->Unit(benchmark::kMillisecond);

// The first key fills the search cache from the client; the next one searches it.
void BM_TypeAhead(benchmark::State &state) {
    toolkit();
    Table t;
    t.show();
    rux::dataview_of(t.dv)->searchcolumn = rux::column_of(jdataview_getnamedcolumn(t.dv, gensym("name")));
    const bool next = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        rux::jdataview_typeahead(t.dv, "");
        if (next) rux::jdataview_typeahead(t.dv, "i");
        state.ResumeTiming();
        rux::jdataview_typeahead(t.dv, next ? "it" : "i");
    }
}
BENCHMARK(BM_TypeAhead)->Arg(0)->Arg(1)->ArgNames({"next"})->Unit(benchmark::kMicrosecond);

}  // namespace
