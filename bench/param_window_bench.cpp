// The "Parameter Objects" window of 1,000 parameters: opening it (goal 100 ms: the window patcher,
// its list box, the 17 columns and the rows), and a frame after scrolling a page (goal 16 ms,
// beside a bare toolkit table of labels, combo boxes and toggle buttons showing the same cells).
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_patcher.h"
#include "rux.h"
#include "app/startup/main_idletick.h"
#include "graphics/dataview/dataview_component.h"
#include "objects/parameter/param_internal.h"
#include "bench/bench_dataview_host.h"
#include "bench/bench_toolkit.h"

namespace {

// Makes a patcher of 1,000 parameter objects, then times opening the window that lists them and
// painting that window as it scrolls. The hub connects the steps: it is found from the patcher, it
// opens the window, and the list box and data view are reached through it. The reference is a
// plain toolkit table, painted by the same frames() function so that both scroll and draw alike.
constexpr long kParameters = 1000;

t_object *new_patcher() { return bench_newpatcher(10, 20, 300, 200); }

// A top patcher with its parameters registered and gathered by its hub.
t_object *patcher_with_parameters() {
    t_object *patcher = new_patcher();
    t_atom off;
    atom_setlong(&off, 0);
    std::vector<rux::t_param_object *> params;
    for (long i = 0; i < kParameters; ++i) {
        t_object *box = newobject_sprintf(patcher, "@ruxclass newobj @patching_rect 10 10 80 20 @text param_tester");
        t_object *o = box ? jbox_get_object(box) : nullptr;
        // A box that was not made is passed over, so there can be fewer than 1,000 parameters; the
        // row check in BM_OpenParameterWindow reports that.
        if (!o) continue;
        object_attr_setlong(o, gensym("parameter_enable"), 1);
        object_attr_attr_setvalueof(o, gensym("valueof"), gensym("parameter_linknames"), 1, &off);
        t_atom a;
        atom_setsym(&a, gensym(("p" + std::to_string(i)).c_str()));
        object_attr_attr_setvalueof(o, gensym("valueof"), gensym("parameter_longname"), 1, &a);
        params.push_back(rux::param_of(o));
    }
    // Registration waits for a second loop, when all the objects exist and have their long names.
    for (rux::t_param_object *p : params) {
        // Cancels a call still pending on this parameter's queue element, since the registration
        // is made directly on the next line.
        qelem_unset(p->qelem);
        rux::param_register(p);
    }
    // Lets idle work run here, outside the timed part. It is a fixed number of ticks, not a wait
    // for some condition.
    for (int i = 0; i < 20; ++i) main_idletick();
    return patcher;
}

void BM_OpenParameterWindow(benchmark::State &state) {
    benchtool::toolkit();
    t_object *patcher = patcher_with_parameters();
    rux::t_param_hub *hub = rux::param_hub_of(patcher);
    if (!hub) {
        state.SkipWithError("no hub");
        return;
    }
    long rows = 0;
    for (auto _ : state) {
        rux::param_hub_show_window(hub);
        state.PauseTiming();
        rows = rux::param_hub_window_rowcount(hub->window);
        // The window's patcher is freed with the clock stopped, after the rows are read, so each
        // pass opens a new window.
        if (t_object *w = rux::param_hub_window_patcher(hub->window)) freeobject(w);
        state.ResumeTiming();
    }
    if (rows != kParameters) state.SkipWithError("not every parameter is a row");
    freeobject(patcher);
}
BENCHMARK(BM_OpenParameterWindow)->Unit(benchmark::kMillisecond);

// Paints the view into an image after each page of scrolling.
void frames(benchmark::State &state, juce::Component &view, juce::ListBox &list) {
    juce::Image image(juce::Image::ARGB, 800, 600, true);
    int top = 0;
    for (auto _ : state) {
        // Moves on by 30 rows and wraps at 960, so the positions run 30, 60 and so on up to 930,
        // and then back to 0.
        top = (top + 30) % (kParameters - 40);
        // The list box expects a proportion, with 0 for the top and 1 for the bottom: row 930
        // gives 930 / 970, about 0.96.
        list.setVerticalPosition(static_cast<double>(top) / (kParameters - 30));
        juce::Graphics g(image);
        // Paints the component and its children at once into the image, so no window on screen is
        // needed.
        view.paintEntireComponent(g, false);
    }
}

void BM_ParameterWindowFrame(benchmark::State &state) {
    benchtool::toolkit();
    t_object *patcher = patcher_with_parameters();
    rux::t_param_hub *hub = rux::param_hub_of(patcher);
    rux::param_hub_show_window(hub);
    t_object *listbox = hub ? rux::param_hub_window_listbox(hub->window) : nullptr;
    t_object *dv = listbox ? object_attr_getobj(listbox, gensym("dv")) : nullptr;
    if (!dv) {
        state.SkipWithError("no data view");
        return;
    }
    benchtool::t_dvhost *pv = benchtool::dvhost_new();
    jdataview_patchervis(dv, &pv->ob);
    // Read only after jdataview_patchervis has been given the host, since the component is taken
    // from the host.
    auto *view = static_cast<DataViewComponent *>(pv->contained);
    view->setBounds(0, 0, 800, 600);
    frames(state, *view, *view->getTable());
    // The view is taken out of the host while the host still exists; the host and then the patcher
    // are freed after it.
    jdataview_patcherinvis(dv, &pv->ob);
    object_free(pv);
    freeobject(patcher);
}
BENCHMARK(BM_ParameterWindowFrame)->Unit(benchmark::kMillisecond);

// The same cells through a bare toolkit table: labels, a combo box for the two menus, a toggle
// for the check box, made by the table as rows come into view.
class BareModel : public juce::TableListBoxModel {
public:
    int getNumRows() override { return kParameters; }
    void paintRowBackground(juce::Graphics &g, int row, int, int, bool) override {
        g.fillAll(row & 1 ? juce::Colour(0xfff2f2f2) : juce::Colours::white);
    }
    // Draws nothing because components fill the cells. Columns 7 and 8 have none and show just the
    // row background.
    void paintCell(juce::Graphics &, int, int, int, int, bool) override {}
    // The table hands over the cell's current component, or null, and expects either the same one
    // back or a replacement. Whatever is not returned must be deleted here, which is why each
    // branch deletes existing before it makes another kind.
    juce::Component *refreshComponentForCell(int row, int column, bool, juce::Component *existing) override {
        if (column == 4 || column == 12) {
            auto *box = dynamic_cast<juce::ComboBox *>(existing);
            if (!box) {
                delete existing;
                box = new juce::ComboBox;
                box->addItem("Float", 1);
                box->addItem("Int", 2);
                box->addItem("Enum", 3);
            }
            // Chooses ids 1 to 3 in turn, so row 4 shows "Int". No notification is sent, because
            // this is a refresh and not a user's choice.
            box->setSelectedId(1 + row % 3, juce::dontSendNotification);
            return box;
        }
        if (column == 10) {
            auto *toggle = dynamic_cast<juce::ToggleButton *>(existing);
            if (!toggle) {
                delete existing;
                toggle = new juce::ToggleButton;
            }
            toggle->setToggleState(row & 1, juce::dontSendNotification);
            return toggle;
        }
        if (column == 7 || column == 8) {
            delete existing;
            return nullptr;
        }
        auto *label = dynamic_cast<juce::Label *>(existing);
        if (!label) {
            delete existing;
            label = new juce::Label;
        }
        label->setText("p" + juce::String(row) + "/" + juce::String(column), juce::dontSendNotification);
        return label;
    }
};

void BM_BareTableFrame(benchmark::State &state) {
    benchtool::toolkit();
    BareModel model;
    // The table keeps a pointer to the model, so the model is declared first and is destroyed
    // last.
    juce::TableListBox table({}, &model);
    // Column ids run from 1 because the toolkit does not accept 0, and they are the numbers
    // refreshComponentForCell compares with. 17 columns of 50 make 850 pixels, so column 17 starts
    // at the right edge of the 800-pixel view.
    for (int i = 1; i <= 17; ++i) table.getHeader().addColumn(juce::String(i), i, 50);
    table.setBounds(0, 0, 800, 600);
    frames(state, table, table);
}
BENCHMARK(BM_BareTableFrame)->Unit(benchmark::kMillisecond);

}  // namespace
