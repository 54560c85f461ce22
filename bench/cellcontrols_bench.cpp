// A data view of 1,000 rows x 4 control columns (check box, text, slider, menu), shown 800 x 600:
// a frame after scrolling one page (goal 16 ms), beside a bare toolkit table whose cells are a
// ToggleButton, a Label, a Slider and a ComboBox.
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "rux.h"
#include "graphics/dataview/dataview_component.h"
#include "graphics/dataview/jdataview.h"
#include "bench/bench_dataview_host.h"
#include "bench/bench_toolkit.h"

namespace {

constexpr int kRows = 1000;
constexpr int kPage = 30;
const char *const kNames[4] = {"on", "name", "level", "mode"};

// Symbols are unique per name, so comparing pointers is enough. The columns in the order of kNames
// give 1, 2, 3 and 5; an unknown column gives 0.
long kind_of(t_symbol *col) {
    for (long i = 0; i < 4; ++i)
        if (col == gensym(kNames[i])) return i == 0 ? 1 : i == 1 ? 2 : i == 2 ? 3 : 5;
    return 0;
}

// The object header must come first, as the client is handled as a plain t_object.
struct t_client {
    t_object ob;
};

void client_rowcomponent(t_client *, t_symbol *col, void *, long *kind, long *options) {
    *kind = kind_of(col);
    *options = *kind == 5 ? 0x1 : 0;
}
void client_getcellvalue(t_client *, t_symbol *col, void *row, long *count, t_atom *atoms) {
    // The row id is a number carried in a pointer, never an address to follow. Row 250 gives a
    // level of 50 / 100 = 0.5; row 5 gives 1 for the check box and 5 % 3 = 2, the third menu item.
    const auto r = static_cast<long>(reinterpret_cast<intptr_t>(row));
    const long kind = kind_of(col);
    if (kind == 3)
        atom_setfloat(atoms, (r % 100) / 100.0);
    else
        atom_setlong(atoms, kind == 5 ? r % 3 : r & 1);
    *count = 1;
}
void client_getcelltext(t_client *, t_symbol *, void *row, char *buf, long size) {
    std::snprintf(buf, static_cast<size_t>(size), "item %ld", static_cast<long>(reinterpret_cast<intptr_t>(row)));
}
// count comes in as the room in atoms and goes out as the number written, at most 3. The order of
// the items must fit the index r % 3 from client_getcellvalue.
void client_getcellmenu(t_client *, t_symbol *, void *, long *count, t_atom *atoms, char **) {
    const char *items[3] = {"low", "mid", "high"};
    const long n = *count < 3 ? *count : 3;
    for (long i = 0; i < n; ++i) atom_setsym(atoms + i, gensym(items[i]));
    *count = n;
}
// Values sent back from the controls are dropped, so the cells keep showing what
// client_getcellvalue computes from the row.
void client_value(t_client *, t_symbol *, void *, long, t_atom *) {}

t_object *client_new() {
    // The class is made and registered once, on the first call; later clients share it.
    static t_class *c = [] {
        t_class *k = class_new("cellbench_client", nullptr, nullptr, sizeof(t_client), nullptr, 0);
        // A_CANT methods are called with raw C arguments and no type check, so each function's
        // parameters must match what the data view passes.
        class_addmethod(k, reinterpret_cast<t_method>(client_rowcomponent), "rowcomponent", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(client_getcellvalue), "getcellvalue", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(client_getcelltext), "getcelltext", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(client_getcellmenu), "getcellmenu", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(client_value), "cellvalue", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<t_object *>(object_alloc(c));
}

using benchtool::dvhost_new;
using benchtool::t_dvhost;

// Shared by both benchmarks, so that each scrolls and paints in the same way. view is what gets
// painted and list is what gets scrolled; for the bare table they are the same component.
void frames(benchmark::State &state, juce::Component &view, juce::ListBox &list) {
    juce::Image image(juce::Image::ARGB, 800, 600, true);
    int top = 0;
    for (auto _ : state) {
        // Each round moves on by 30 rows and wraps at 940: after 900 and 930 comes 960 % 940 = 20,
        // so later passes stop at other rows than the first.
        top = (top + kPage) % (kRows - 60);
        // The list takes its position as a proportion from 0 to 1, not as a row: row 30 becomes 30
        // / 970, about 0.031.
        list.setVerticalPosition(static_cast<double>(top) / (kRows - 30));
        juce::Graphics g(image);
        view.paintEntireComponent(g, false);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CellControlsFrame(benchmark::State &state) {
    benchtool::toolkit();
    t_object *client = client_new();
    t_object *dv = jdataview_new();
    jdataview_setclient(dv, client);
    for (const char *name : kNames) {
        t_object *col = jdataview_addcolumn(dv, gensym(name), nullptr);
        // These names must match the methods registered in client_new, as the messages are looked
        // up by symbol.
        jcolumn_setrowcomponentmsg(col, gensym("rowcomponent"));
        jcolumn_setvaluemsg(col, gensym("cellvalue"), nullptr, nullptr);
    }
    std::vector<t_rowid> ids;
    // Ids start at 1, because 0 would make a null row id.
    for (intptr_t r = 1; r <= kRows; ++r) ids.push_back(reinterpret_cast<t_rowid>(r));
    jdataview_addrows(dv, kRows, ids.data());
    t_dvhost *pv = dvhost_new();
    jdataview_patchervis(dv, &pv->ob);
    // The component is taken from the host, which has it only after jdataview_patchervis.
    auto *view = static_cast<DataViewComponent *>(pv->contained);
    view->setBounds(0, 0, 800, 600);
    frames(state, *view, *view->getTable());
    // The host goes first, then the data view, and last the client that the data view refers to.
    object_free(pv);
    object_free(dv);
    object_free(client);
}
BENCHMARK(BM_CellControlsFrame)->Unit(benchmark::kMillisecond);

class BareModel : public juce::TableListBoxModel {
public:
    int getNumRows() override { return kRows; }
    void paintRowBackground(juce::Graphics &g, int row, int, int, bool) override {
        g.fillAll(row & 1 ? juce::Colours::white : juce::Colour(0xffeeeeee));
    }
    void paintCell(juce::Graphics &, int, int, int, int, bool) override {}
    // The table hands over the cell's earlier component, or null, and owns what is returned. A
    // component of the right type is reused with new values; another one must be deleted here, as
    // the table no longer does it. Casting or deleting null is harmless, so a new cell takes the
    // same path.
    juce::Component *refreshComponentForCell(int row, int column, bool, juce::Component *existing) override {
        switch (column) {
            case 1: {
                auto *b = dynamic_cast<juce::ToggleButton *>(existing);
                if (!b) { delete existing; b = new juce::ToggleButton; }
                // No notification is sent, here or in the other cells, so refreshing a cell
                // doesn't act like a user's change.
                b->setToggleState(row & 1, juce::dontSendNotification);
                return b;
            }
            case 2: {
                auto *l = dynamic_cast<juce::Label *>(existing);
                if (!l) { delete existing; l = new juce::Label; }
                // The row is counted from 0 here, so 1 is added to give the same texts as the data
                // view, whose ids start at 1.
                l->setText("item " + juce::String(row + 1), juce::dontSendNotification);
                return l;
            }
            case 3: {
                auto *s = dynamic_cast<juce::Slider *>(existing);
                if (!s) { delete existing; s = new juce::Slider(juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight); }
                s->setValue((row % 100) / 100.0, juce::dontSendNotification);
                return s;
            }
            default: {
                auto *m = dynamic_cast<juce::ComboBox *>(existing);
                if (!m) {
                    delete existing;
                    m = new juce::ComboBox;
                    // Item ids start at 1, since a combo box keeps 0 for no selection; the choice
                    // below goes by index, 0 to 2. The items are added only when the box is made,
                    // or reuse would append them again.
                    m->addItemList({"low", "mid", "high"}, 1);
                }
                m->setSelectedItemIndex(row % 3, juce::dontSendNotification);
                return m;
            }
        }
    }
};

void BM_BareControlsFrame(benchmark::State &state) {
    benchtool::toolkit();
    // The table keeps a pointer to the model, so the model is declared first and outlives it.
    BareModel model;
    juce::TableListBox table({}, &model);
    // Column ids run from 1 to 4, as the header doesn't allow 0, and they are the cases of
    // refreshComponentForCell. Four columns of 190 take 760 of the 800 pixels, which leaves room
    // for the scroll bar.
    for (int i = 0; i < 4; ++i) table.getHeader().addColumn(kNames[i], i + 1, 190);
    table.setBounds(0, 0, 800, 600);
    frames(state, table, table);
}
BENCHMARK(BM_BareControlsFrame)->Unit(benchmark::kMillisecond);

}  // namespace
