// What the inspector tests share: two small classes of objects with attributes of every kind
// (categories, orders, styles, defaults), a patcher to hold boxes, and the rows of an inspector
// box in the order its data view lists them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "graphics/dataview/jdataview.h"
#include "patcher/interface/classattr.h"
#include "tools/inspector/inspector.h"
#include "tools/inspector/inspector_internal.h"

namespace insptest {

// Backs both test classes: thing_class registers attributes by their offset into this struct, and
// insptest2 simply exposes fewer of them. The field ob stays first because pointers are cast
// between t_thing and t_object.
struct t_thing {
    t_object ob;
    void *obex;
    t_atom_long alpha, beta, gamma, delta, plain, hidden, speed, level;
    t_symbol *tag;
    double ratio;
    double quad[4];
    double colour[4];
    t_atom_long flag;
    double fontsize;
    t_atom_long parameter_enable, gain;
    t_atom_long readonly;
};

// One list for the whole program, since an inline function's static is shared by every file that
// includes this header. Entries outlive a test, so SetUp clears them.
inline std::vector<std::string> &heard() {
    static std::vector<std::string> h;
    return h;
}

// Declared ahead because thing_class needs the constructors' addresses while the constructors call
// thing_class to allocate.
inline void *thing_new(t_symbol *, long ac, t_atom *av);
inline void *thing2_new(t_symbol *, long ac, t_atom *av);
inline void thing_free(t_thing *) {}

// "notify" from an inspected object's own clients is not needed; the things note what reaches
// them through "attr_renamed" (sent to their clients, heard by a listener below).
inline void add_long(t_class *c, const char *name, size_t offset, const char *category, long order = 0) {
    class_addattr(c, attr_offset_new(name, gensym("long"), 0, nullptr, nullptr, static_cast<long>(offset)));
    if (category) rux::attr_meta(c, name, "category", category);
    // An order of 0 is not written, so it counts as having no order at all.
    if (order) rux::attr_meta_long(c, name, "order", order);
}

// "insptest" (box namespace, made by object boxes too) and "insptest2" (fewer attributes).
inline t_class *thing_class(bool second = false) {
    static t_class *classes[2] = {nullptr, nullptr};
    // A reference into the cache, so assigning c below also fills the slot. Later calls return at
    // the next line and never register a class twice.
    t_class *&c = classes[second ? 1 : 0];
    if (c) return c;
    c = class_new(second ? "insptest2" : "insptest", reinterpret_cast<t_method>(second ? thing2_new : thing_new),
                  reinterpret_cast<t_method>(thing_free), sizeof(t_thing), nullptr, A_GIMME, 0);
    class_obexoffset_set(c, offsetof(t_thing, obex));
    add_long(c, "alpha", offsetof(t_thing, alpha), "Value", 2);
    add_long(c, "beta", offsetof(t_thing, beta), "Value");
    class_addattr(c, attr_offset_new("tag", gensym("symbol"), 0, nullptr, nullptr, offsetof(t_thing, tag)));
    // Both classes have tag, but this mark keeps it out of the rows when several objects are
    // inspected together.
    rux::attr_meta_long(c, "tag", "unique", 1);
    if (!second) {
        // With these orders the Value rows run alpha (2), beta (none), gamma (-1), delta (-2). By
        // label alone delta would come before gamma, so the pair shows that the order counts.
        add_long(c, "gamma", offsetof(t_thing, gamma), "Value", -1);
        add_long(c, "delta", offsetof(t_thing, delta), "Value", -2);
        add_long(c, "plain", offsetof(t_thing, plain), nullptr);
        add_long(c, "hidden", offsetof(t_thing, hidden), "Value");
        rux::attr_meta_long(c, "hidden", "invisible", 1);
        add_long(c, "speed", offsetof(t_thing, speed), "Behavior");
        add_long(c, "level", offsetof(t_thing, level), "Appearance");
        // The default is only a note on the attribute: a new thing's level still reads 0, so
        // setting it to 7 from the row menu is a visible change.
        rux::attr_meta_parse(c, "level", "default", "long", "7");
        class_addattr(c, attr_offset_new("ratio", gensym("float64"), 0, nullptr, nullptr, offsetof(t_thing, ratio)));
        // The same type and length as colour below, which differs by its rgba style. The two rows
        // show that the style picks the editor.
        class_addattr(c, attr_offset_array_new("quad", gensym("float64"), 4, 0, nullptr, nullptr, 0, offsetof(t_thing, quad)));
        class_addattr(c, attr_offset_array_new("colour", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(t_thing, colour)));
        rux::attr_meta(c, "colour", "style", "rgba");
        class_addattr(c, attr_offset_new("flag", gensym("long"), 0, nullptr, nullptr, offsetof(t_thing, flag)));
        rux::attr_meta(c, "flag", "style", "onoff");
        class_addattr(c, attr_offset_new("fontsize", gensym("float64"), 0, nullptr, nullptr, offsetof(t_thing, fontsize)));
        rux::attr_meta(c, "fontsize", "style", "enum");
        add_long(c, "parameter_enable", offsetof(t_thing, parameter_enable), "Parameter");
        add_long(c, "gain", offsetof(t_thing, gain), "Parameter");
        class_addattr(c, attr_offset_new("readonly", gensym("long"), 0x200, nullptr, nullptr, offsetof(t_thing, readonly)));
    }
    class_register(gensym("box"), c);
    return c;
}

inline void *thing_new(t_symbol *, long, t_atom *) {
    auto *x = static_cast<t_thing *>(object_alloc(thing_class()));
    // The tests rely on the other numbers starting at 0 from the allocation. A failed allocation
    // is passed on as null.
    if (x) x->parameter_enable = 1;
    return x;
}
inline void *thing2_new(t_symbol *, long, t_atom *) { return object_alloc(thing_class(true)); }

// The caller owns the object: hand it to keep() unless the test frees it itself.
inline t_object *thing(bool second = false) {
    return static_cast<t_object *>(object_new(gensym("box"), gensym(second ? "insptest2" : "insptest")));
}

// Sets a view's selected boxes, as a click or a drag would.
inline void select(void *view, std::vector<t_object *> boxes) {
    // An empty vector sends a count of 0, which leaves nothing selected.
    std::vector<t_atom> av(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) atom_setobj(&av[i], boxes[i]);
    object_attr_setvalueof(view, gensym("selectedboxes"), static_cast<long>(av.size()), av.data());
}

// A patcher without a window, holding boxes.
class Inspector : public ::testing::Test {
protected:
    void SetUp() override {
        // The classes have to exist before a test makes an object or a box by name. This runs for
        // each test, and from the second one on thing_class returns what it cached.
        thing_class();
        thing_class(true);
        rux::inspector_initclass();
        t_atom rect[4];
        // Gives the rectangle 0 0 400 400.
        for (int i = 0; i < 4; ++i) atom_setfloat(rect + i, i < 2 ? 0 : 400);
        patcher = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 4, rect));
        ASSERT_NE(patcher, nullptr);
        heard().clear();
    }
    void TearDown() override {
        // Kept objects go before the patcher, so inspector boxes inside it are still there to hear
        // that their inspectees are freed. The check for life skips those a test has already
        // freed.
        for (t_object *o : owned)
            if (rux::inspector_alive(o)) object_free(o);
        if (patcher) object_free(patcher);
    }

    t_object *keep(t_object *o) {
        owned.push_back(o);
        return o;
    }
    // The box belongs to the patcher and goes with it, so it needs no keep(). Boxes differ only in
    // x, as in 10 and 100 for two that must not overlap.
    t_object *box(const char *text, double x = 10) {
        return newobject_sprintf(patcher, "@ruxclass newobj @patching_rect %.1f 10 60 20 @text %s", x, text);
    }
    // An inspector box in the patcher for the objects.
    rux::t_inspector *inspect(std::vector<t_object *> objects, long boxtarget = 0) {
        // This list is freed once the box is made; tests read x->inspectees afterwards.
        rux::t_objectlist *list = rux::objectlist_new(static_cast<long>(objects.size()), objects.data());
        rux::t_inspector *x = rux::inspector_newbox(patcher, nullptr, list, boxtarget, 22, {0.94, 0.94, 0.94, 1});
        object_free(list);
        return x;
    }
    static std::vector<rux::t_attreditor *> rows(rux::t_inspector *x) {
        std::vector<rux::t_attreditor *> out;
        rux::t_jdataview *dv = rux::dataview_of(x->dv);
        // Walks the data view's row map from the top, so the result has the order shown on screen,
        // not the order in which rows were made.
        for (long i = 0, n = indexmap_getsize(dv->rows); i < n; ++i)
            out.push_back(rux::attreditor_cast(rux::jdataview_rowid(dv, i)));
        return out;
    }
    static std::vector<std::string> names(rux::t_inspector *x) {
        std::vector<std::string> out;
        for (rux::t_attreditor *r : rows(x)) out.push_back(r ? r->name->name : "?");
        return out;
    }
    static std::string cell(rux::t_inspector *x, const char *column, rux::t_attreditor *row, long size = 512) {
        std::vector<char> buffer(static_cast<size_t>(size), 'x');
        // The size travels as a pointer-sized argument because object_method passes its arguments
        // untyped. With a size of 4, "beta {5}" comes back as "bet".
        object_method(x, gensym("getcelltext"), gensym(column), row, buffer.data(), reinterpret_cast<void *>(size));
        return buffer.data();
    }
    // The flag inner tells a box's own attribute from one of the object inside it, as both may
    // have the same name.
    static rux::t_attreditor *row(rux::t_inspector *x, const char *name, bool inner = false) {
        return rux::inspector_findrow(x, gensym(name), inner);
    }

    t_object *patcher = nullptr;
    std::vector<t_object *> owned;
};

}  // namespace insptest
