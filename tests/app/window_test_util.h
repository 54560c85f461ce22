// Document windows as the window list sees them: objects with a title, "listwindow", "visible"
// and "patcher", that join the window class's list while they live.
#pragma once

#include <cstddef>

#include "rux.h"
#include "view/jwind_least.h"

namespace ruxtest {

struct t_testwindow {
    t_object ob;
    t_symbol *title;
    t_atom_long listwindow;
    t_atom_long visible;
    t_object *patcher;
    long fronted;
};

inline void *testwindow_getwind(t_testwindow *x) { return x; }
inline void *testwindow_bringtofront(t_testwindow *x) {
    ++x->fronted;
    return nullptr;
}

inline t_class *testwindow_class() {
    static t_class *c = [] {
        t_class *k = class_new("s4test_window", nullptr, nullptr, sizeof(t_testwindow), nullptr, 0);
        class_addattr(k, attr_offset_new("title", gensym("symbol"), 0, nullptr, nullptr, offsetof(t_testwindow, title)));
        class_addattr(k, attr_offset_new("listwindow", gensym("long"), 0, nullptr, nullptr,
                                         offsetof(t_testwindow, listwindow)));
        class_addattr(k, attr_offset_new("visible", gensym("long"), 0, nullptr, nullptr, offsetof(t_testwindow, visible)));
        class_addattr(k, attr_offset_new("patcher", gensym("object"), 0, nullptr, nullptr,
                                         offsetof(t_testwindow, patcher)));
        class_addmethod(k, reinterpret_cast<t_method>(testwindow_getwind), "getwind", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(testwindow_bringtofront), "bringtofront", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A window that is listed and visible unless told otherwise; it leaves the list when it goes.
class TestWindow {
public:
    explicit TestWindow(const char *title, long listwindow = 1, long visible = 1, t_object *patcher = nullptr) {
        x_ = static_cast<t_testwindow *>(object_alloc(testwindow_class()));
        x_->title = title ? gensym(title) : nullptr;
        x_->listwindow = listwindow;
        x_->visible = visible;
        x_->patcher = patcher;
        rux::jwind_toplevel_add(&x_->ob);
    }
    ~TestWindow() {
        rux::jwind_toplevel_remove(&x_->ob);
        object_free(x_);
    }
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;
    t_object *object() { return &x_->ob; }
    long fronted() const { return x_->fronted; }

private:
    t_testwindow *x_;
};

}  // namespace ruxtest
