// Small stand-ins for what the drawing layer asks of the patcher model and its views: a box
// with the font and rectangle attributes, a patcher listing its views, and a patcher view that
// places canvas points on the screen and hands out one component per box.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <map>

#include "rux.h"

namespace gtest_graphics {

// Gives the drawing layer objects it can query by attribute and message name, without a real
// patcher. The three class functions build and register their class on first use, and testbox_new
// and testview_new allocate from them. A patcher leads to its views through firstview, and each
// view to the next through nextview. A view turns canvas points into screen points and looks up
// the component of a box in a map that the test fills. Each struct begins with its t_object, which
// the casts to t_object rely on.
struct t_testbox {
    t_object ob;
    // The class is told the offset of this field with class_obexoffset_set, so the two must stay
    // together if the layout changes.
    t_hashtab *obex;
    double patching_rect[4];
    double presentation_rect[4];
    t_symbol *fontname;
    double fontsize;
    unsigned char fontface;
    // testbox_new does not set this. A test that needs the way from box to patcher and on to its
    // views fills it in.
    t_object *patcher;
};

struct t_testpatcher {
    t_object ob;
    t_hashtab *obex;
    t_object *firstview;
};

struct t_testview {
    t_object ob;
    t_hashtab *obex;
    unsigned char presentation;
    t_object *nextview;
    int32_t screen_x;  // where canvas (0, 0) lies on the screen
    int32_t screen_y;
    // Held by pointer because object_alloc hands out memory without running C++ constructors.
    // testview_new creates the map and testview_free deletes it, while the components in it still
    // belong to the test.
    std::map<t_object *, juce::Component *> *components;
};

inline void testview_canvastoscreen(t_testview *x, double cx, double cy, int32_t *sx, int32_t *sy) {
    *sx = x->screen_x + static_cast<int32_t>(cx);
    *sy = x->screen_y + static_cast<int32_t>(cy);
}

// A box that was not entered in the map yields null, as for a box the view does not show.
inline void testview_boxcomponent(t_testview *x, t_object *box, juce::Component **out) {
    auto it = x->components->find(box);
    *out = it == x->components->end() ? nullptr : it->second;
}

inline void testview_free(t_testview *x) { delete x->components; }

inline t_class *testbox_class() {
    // The static initialiser runs once, so the class is registered a single time and later calls
    // return the same pointer.
    static t_class *c = [] {
        t_class *k = class_new("gtest_graphics_box", nullptr, nullptr, sizeof(t_testbox), nullptr, 0);
        class_obexoffset_set(k, offsetof(t_testbox, obex));
        // The type name has to match the field, float64 for double and char for unsigned char,
        // since the attribute reads and writes raw memory at this offset. The 4 is the number of
        // elements.
        class_addattr(k, attr_offset_array_new("patching_rect", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(t_testbox, patching_rect)));
        class_addattr(k, attr_offset_array_new("presentation_rect", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(t_testbox, presentation_rect)));
        class_addattr(k, attr_offset_new("fontname", gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(t_testbox, fontname)));
        class_addattr(k, attr_offset_new("fontsize", gensym("float64"), 0, nullptr, nullptr,
                                         offsetof(t_testbox, fontsize)));
        class_addattr(k, attr_offset_new("fontface", gensym("char"), 0, nullptr, nullptr,
                                         offsetof(t_testbox, fontface)));
        class_addattr(k, attr_offset_new("patcher", gensym("object"), 0, nullptr, nullptr,
                                         offsetof(t_testbox, patcher)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

inline t_class *testpatcher_class() {
    static t_class *c = [] {
        t_class *k = class_new("gtest_graphics_patcher", nullptr, nullptr, sizeof(t_testpatcher), nullptr, 0);
        class_obexoffset_set(k, offsetof(t_testpatcher, obex));
        class_addattr(k, attr_offset_new("firstview", gensym("object"), 0, nullptr, nullptr,
                                         offsetof(t_testpatcher, firstview)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

inline t_class *testview_class() {
    static t_class *c = [] {
        // Without testview_free here, freeing a view would leak its map.
        t_class *k = class_new("gtest_graphics_view", nullptr, reinterpret_cast<t_method>(testview_free),
                               sizeof(t_testview), nullptr, 0);
        class_obexoffset_set(k, offsetof(t_testview, obex));
        class_addattr(k, attr_offset_new("presentation", gensym("char"), 0, nullptr, nullptr,
                                         offsetof(t_testview, presentation)));
        class_addattr(k, attr_offset_new("nextview", gensym("object"), 0, nullptr, nullptr,
                                         offsetof(t_testview, nextview)));
        // A_CANT marks a method whose arguments are not checked as atoms, so callers must pass
        // exactly the types in the function's signature, doubles and pointers included.
        class_addmethod(k, reinterpret_cast<t_method>(testview_canvastoscreen), "canvastoscreen", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(testview_boxcomponent), "boxcomponent", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A box at the given patching rectangle, in a 12-point regular Arial.
inline t_testbox *testbox_new(double x = 0, double y = 0, double w = 50, double h = 20) {
    auto *b = static_cast<t_testbox *>(object_alloc(testbox_class()));
    const double r[4] = {x, y, w, h};
    for (int i = 0; i < 4; ++i) b->patching_rect[i] = r[i];
    b->fontname = gensym("Arial");
    b->fontsize = 12;
    return b;
}

inline t_testview *testview_new(int32_t screen_x = 0, int32_t screen_y = 0) {
    auto *v = static_cast<t_testview *>(object_alloc(testview_class()));
    v->screen_x = screen_x;
    v->screen_y = screen_y;
    // Must exist before the first boxcomponent call, which uses the map without a null check.
    v->components = new std::map<t_object *, juce::Component *>;
    return v;
}

// Only for structs whose first member is a t_object, because going through void pointer gives the
// compiler no chance to check.
inline t_object *obj(void *x) { return static_cast<t_object *>(x); }

}  // namespace gtest_graphics
