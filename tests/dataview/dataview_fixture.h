// What the data view tests share: a client that answers cells from a table of texts and numbers
// and records the messages it gets, a patcher view that owns the contained component and lends
// its patcher component, and views that record the notifications they hear.
#pragma once

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rux.h"
#include "graphics/dataview/dataview_component.h"
#include "graphics/dataview/jdataview.h"

namespace dvtest {

// The state of a test client: texts and values by (column, row id), and a log of the messages.
struct ClientState {
    std::map<std::pair<std::string, intptr_t>, std::string> texts;
    std::map<std::pair<std::string, intptr_t>, double> values;
    std::vector<std::string> log;
    // Set: the text fills the whole buffer and leaves no end.
    bool unterminated = false;
    // The count the client writes back for a value (and the atoms it writes, up to 16).
    long valuecount = 1;
    // What "selected" saw of the first view's selection.
    std::vector<int> selection_seen;
    t_object *dataview = nullptr;
    long sortcalls = 0;
};

struct t_client {
    t_object ob;
    ClientState *state;
};

inline ClientState &state_of(void *x) { return *static_cast<t_client *>(x)->state; }

inline void client_getcelltext(t_client *x, t_symbol *col, void *row, char *buf, long size) {
    if (x->state->unterminated) {
        std::memset(buf, 'x', static_cast<size_t>(size));
        return;
    }
    auto it = x->state->texts.find({col->name, reinterpret_cast<intptr_t>(row)});
    std::snprintf(buf, static_cast<size_t>(size), "%s", it == x->state->texts.end() ? "" : it->second.c_str());
}

inline void client_getcellvalue(t_client *x, t_symbol *col, void *row, long *count, t_atom *atoms) {
    auto it = x->state->values.find({col->name, reinterpret_cast<intptr_t>(row)});
    const double v = it == x->state->values.end() ? 0 : it->second;
    const long n = x->state->valuecount;
    for (long i = 0; i < (n < 16 ? n : 16); ++i) atom_setfloat(&atoms[i], v);
    *count = n;
}

inline void log_cell(t_client *x, const char *what, t_symbol *col, void *row) {
    x->state->log.push_back(std::string(what) + " " + col->name + " " +
                            std::to_string(reinterpret_cast<intptr_t>(row)));
}

inline void client_selected(t_client *x, t_symbol *col, void *row) {
    log_cell(x, "selected", col, row);
    x->state->selection_seen.clear();
    if (DataViewComponent *view = rux::jdataview_firstview(rux::dataview_of(x->state->dataview)))
        if (view->getTable()) {
            const juce::SparseSet<int> rows = view->getTable()->getSelectedRows();
            for (int i = 0; i < rows.size(); ++i) x->state->selection_seen.push_back(rows[i]);
        }
}

inline void client_selectedrow(t_client *x, void *row) {
    x->state->log.push_back("selectedrow " + std::to_string(reinterpret_cast<intptr_t>(row)));
}

inline void client_sortdata(t_client *x, t_symbol *col, t_jdataview_sortrec *rec) {
    x->state->log.push_back(std::string("sortdata ") + col->name + (rec->forwards ? " 1" : " 0"));
}

// A comparison by row id, descending (a client's own sort).
inline long client_bydescendingid(void *a, void *b) {
    return reinterpret_cast<intptr_t>(a) >= reinterpret_cast<intptr_t>(b);
}

inline void client_free(t_client *x) { delete x->state; }

// A client with the optional messages, or with only the cell texts and values.
inline t_class *client_class(bool full) {
    static t_class *classes[2] = {nullptr, nullptr};
    t_class *&c = classes[full ? 1 : 0];
    if (!c) {
        c = class_new(full ? "dvtest_client_full" : "dvtest_client_plain", nullptr,
                      reinterpret_cast<t_method>(client_free), sizeof(t_client), nullptr, 0);
        class_addmethod(c, reinterpret_cast<t_method>(client_getcelltext), "getcelltext", A_CANT, 0);
        class_addmethod(c, reinterpret_cast<t_method>(client_getcellvalue), "getcellvalue", A_CANT, 0);
        if (full) {
            class_addmethod(c, reinterpret_cast<t_method>(client_selected), "selected", A_CANT, 0);
            class_addmethod(c, reinterpret_cast<t_method>(client_selectedrow), "selectedrow", A_CANT, 0);
            class_addmethod(c, reinterpret_cast<t_method>(client_sortdata), "sortdata", A_CANT, 0);
            class_addmethod(c, reinterpret_cast<t_method>(client_bydescendingid), "bydescendingid", A_CANT, 0);
        }
        class_register(gensym("nobox"), c);
    }
    return c;
}

inline t_client *client_new(bool full = true) {
    auto *x = static_cast<t_client *>(object_alloc(client_class(full)));
    x->state = new ClientState;
    return x;
}

// A patcher view: owns the component its box contains and lends a patcher component.
struct PatcherViewState {
    std::unique_ptr<juce::Component> patchercomponent = std::make_unique<juce::Component>();
    std::unique_ptr<juce::Component> contained;
    t_object *containedbox = nullptr;
};

struct t_patcherview {
    t_object ob;
    PatcherViewState *state;
};

inline void pv_setcontainedcomponent(t_patcherview *x, t_object *box, juce::Component *c) {
    x->state->contained.reset(c);
    x->state->containedbox = box;
    if (c) x->state->patchercomponent->addAndMakeVisible(c);
}

inline void pv_patchercomponent(t_patcherview *x, juce::Component **out) { *out = x->state->patchercomponent.get(); }
inline void pv_getcomponent(t_patcherview *x, juce::Component **out) { *out = x->state->patchercomponent.get(); }
inline void pv_free(t_patcherview *x) {
    x->state->contained.reset();
    delete x->state;
}

inline t_class *patcherview_class() {
    static t_class *c = [] {
        t_class *k = class_new("dvtest_patcherview", nullptr, reinterpret_cast<t_method>(pv_free),
                               sizeof(t_patcherview), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(pv_setcontainedcomponent), "setcontainedcomponent", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(pv_patchercomponent), "patchercomponent", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(pv_getcomponent), "getcomponent", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

inline t_patcherview *patcherview_new(int width = 400, int height = 300) {
    auto *x = static_cast<t_patcherview *>(object_alloc(patcherview_class()));
    x->state = new PatcherViewState;
    x->state->patchercomponent->setSize(width, height);
    return x;
}

inline t_object *obj(void *x) { return static_cast<t_object *>(x); }
inline void *row(intptr_t id) { return reinterpret_cast<void *>(id); }

// A view that records the notifications it hears, made while a RecordViews lives.
class RecordingView : public DataViewComponent {
public:
    RecordingView(rux::t_jdataview *dv, std::vector<std::string> *heard) : DataViewComponent(dv), heard(heard) {}
    void handleNotification(rux::t_jdataview *dv, t_symbol *s, void *arg) override {
        heard->push_back(s->name);
        DataViewComponent::handleNotification(dv, s, arg);
    }
    std::vector<std::string> *heard;
};

class RecordViews {
public:
    RecordViews() {
        DataViewComponent::setFactory([this](rux::t_jdataview *dv) { return new RecordingView(dv, &heard); });
    }
    ~RecordViews() { DataViewComponent::setFactory(nullptr); }
    std::vector<std::string> heard;
    long count(const std::string &name) const {
        long n = 0;
        for (const auto &h : heard) n += h == name;
        return n;
    }
};

// A data view with its client and one view in one patcher view.
struct Table {
    explicit Table(bool full = true) : client(client_new(full)), dv(jdataview_new()), pv(patcherview_new()) {
        client->state->dataview = dv;
        jdataview_setclient(dv, obj(client));
    }
    ~Table() {
        if (dv) object_free(dv);
        object_free(pv);
        object_free(client);
    }
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    // Shows the data view in the patcher view at the given size.
    DataViewComponent *show(int width = 300, int height = 200) {
        jdataview_patchervis(dv, obj(pv));
        auto *view = static_cast<DataViewComponent *>(pv->state->contained.get());
        view->setBounds(0, 0, width, height);
        return view;
    }
    DataViewComponent *view() const { return rux::jdataview_firstview(rux::dataview_of(dv)); }
    DataViewTable *table() const { return view() ? view()->getTable() : nullptr; }
    // Adds a column of texts, one per row in order.
    t_object *column(const char *name, const std::vector<std::string> &texts) {
        t_object *c = jdataview_addcolumn(dv, gensym(name), nullptr);
        for (size_t i = 0; i < texts.size(); ++i) client->state->texts[{name, static_cast<intptr_t>(i + 1)}] = texts[i];
        return c;
    }
    void rows(long n) {
        std::vector<void *> ids;
        for (long i = 1; i <= n; ++i) ids.push_back(row(i));
        jdataview_addrows(dv, n, ids.data());
    }
    // The row ids in display order.
    std::vector<intptr_t> order() const {
        std::vector<intptr_t> out;
        for (int i = 0, n = jdataview_getnumrows(dv); i < n; ++i)
            out.push_back(reinterpret_cast<intptr_t>(rux::jdataview_rowid(rux::dataview_of(dv), i)));
        return out;
    }

    t_client *client;
    t_object *dv;
    t_patcherview *pv;
};

}  // namespace dvtest
