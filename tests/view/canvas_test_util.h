// A patcher with a view and its canvas for canvas tests, with stand-in box and cord views that
// take their canvas rectangles from the model.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/patcher_probe.h"
#include "rux.h"
#include "patcher/document/jpatcher.h"
#include "rux_jpatchline.h"
#include "rux_loader.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/patcherview/patcherview_canvas.h"

namespace canvastest {

// A box view placed at its box's patching rectangle (presentation rectangle in a presentation
// view when the box is in the presentation).
class StandInBoxView : public SelectableComponent {
public:
    StandInBoxView(PatcherComponent *canvas, t_object *box) : SelectableComponent(canvas->getZoomState()), canvas(canvas), box(box) {}
    ~StandInBoxView() override { ++destroyed(); }
    t_object *getModelObject() override { return box; }
    t_symbol *getKind() override { return gensym("box"); }
    bool isSelectable() override { return selectable; }
    void leavingCanvas() override {
        leftWhileEditing = canvas->getEditBox() == this;
        ++left();
        if (onLeaving) onLeaving();
    }
    void getCanvasBounds(double *x, double *y, double *w, double *h) override {
        const auto *b = reinterpret_cast<const t_jbox *>(box);
        const t_rect r = canvas->isPresentation() && b->presentation ? b->presentation_rect : b->patching_rect;
        *x = r.x;
        *y = r.y;
        *w = r.width;
        *h = r.height;
    }
    static int &destroyed() {
        static int n = 0;
        return n;
    }
    static int &left() {
        static int n = 0;
        return n;
    }
    PatcherComponent *canvas;
    t_object *box;
    bool selectable = true;
    bool leftWhileEditing = false;
    std::function<void()> onLeaving;
};

class StandInCordView : public SelectableComponent {
public:
    StandInCordView(PatcherComponent *canvas, t_object *cord) : SelectableComponent(canvas->getZoomState()), cord(cord) {}
    t_object *getModelObject() override { return cord; }
    t_symbol *getKind() override { return gensym("patchline"); }
    bool isSelectable() override { return true; }
    void getCanvasBounds(double *x, double *y, double *w, double *h) override {
        *x = *y = 0;
        *w = *h = 1;
    }
    t_object *cord;
};

inline SelectableComponent *make_box_view(PatcherComponent *canvas, t_object *box) {
    return new StandInBoxView(canvas, box);
}
inline SelectableComponent *make_cord_view(PatcherComponent *canvas, t_object *cord) {
    return new StandInCordView(canvas, cord);
}

// A patcher loaded from its boxes and lines, with one "patcherview" on it.
class CanvasFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ruxtest::probe_class();
        patchercomponent_set_boxview_maker(make_box_view);
        patchercomponent_set_cordview_maker(make_cord_view);
    }
    void TearDown() override {
        // The patcher takes its views with it.
        if (patcher)
            freeobject(patcher);
        else if (view)
            freeobject(view);
        patchercomponent_set_boxview_maker(nullptr);
        patchercomponent_set_cordview_maker(nullptr);
    }
    void load(const std::string &boxes, const std::string &lines = "") {
        const std::string json = ruxtest::patcher_json(boxes, lines);
        patcher = static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        ASSERT_NE(patcher, nullptr);
        t_atom a;
        atom_setobj(&a, patcher);
        view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a));
        ASSERT_NE(view, nullptr);
        canvas = patchercomponent_of_view(view);
        ASSERT_NE(canvas, nullptr);
        canvas->setSize(400, 300);
        // Patchers open locked; these tests edit.
        object_attr_setlong(patcher, gensym("locked"), 0);
    }
    // Three probe boxes a, b, c side by side, a cord from a to b.
    void three() {
        load(ruxtest::newobj_json("a", "lprobe a", 10, 10) + "," + ruxtest::newobj_json("b", "lprobe b", 100, 10) + "," +
                 ruxtest::newobj_json("c", "lprobe c", 200, 10),
             ruxtest::line_json("a", 0, "b", 0));
    }
    t_jbox *box(const char *id) const { return rux::jpatcher_boxwithid(patcher, gensym(id)); }
    SelectableComponent *viewOf(const char *id) const { return canvas->findBoxView(&box(id)->header); }
    // A text box fits its height to its text when it is made: the height it kept, in units.
    int heightOf(const char *id) const { return static_cast<int>(box(id)->patching_rect.height); }
    t_object *cord(long i) const { return static_cast<t_object *>(linklist_getindex(patcher->lines, i)); }
    void setView(const char *attr, long v) { object_attr_setlong(view, gensym(attr), v); }

    rux::t_jpatcher *patcher = nullptr;
    t_object *view = nullptr;
    PatcherComponent *canvas = nullptr;
};

}  // namespace canvastest
