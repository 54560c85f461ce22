// What the console tests share: a console made afresh for each test (without a display it has
// its window patcher, list box and data view all the same), drained by hand, and a small object
// class whose post name a test chooses.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "common/toolkit_environment.h"
#include "graphics/dataview/jdataview.h"
#include "tools/console.h"
#include "tools/console/jruxwindow.h"
#include "tools/console/ruxviewer.h"

namespace consoletest {

// A console shown for the test and freed after it; the lines posted before the test are gone.
class Console : public ::testing::Test {
protected:
    void SetUp() override {
        rux::jruxwindow_release();
        rux::console_pending_clear();
        jruxwindow_show();
        rux::jruxwindow_drain();
        viewer = rux::ruxviewer_get();
        ASSERT_NE(viewer, nullptr);
        rux::ruxviewer_clearrows(viewer);
        rux::ruxviewer_takebatchsizes();
    }
    void TearDown() override {
        rux::jruxwindow_release();
        rux::console_pending_clear();
    }

    long rowcount() const { return rux::ruxviewer_rowcount(viewer); }
    rux::t_postrow *row(long i) const { return rux::ruxviewer_row(viewer, i < 0 ? rowcount() + i : i); }
    std::string text(long i) const { return row(i) && row(i)->text ? row(i)->text : "?"; }
    t_object *dataview() const { return viewer->dataview; }
    // The cell text as the list asks for it, with a buffer of the given size.
    std::string cell(const char *column, long i, long size = 2050) const {
        std::vector<char> buffer(static_cast<size_t>(size), 'x');
        object_method(&viewer->box.header, gensym("getcelltext"), gensym(column), row(i), buffer.data(),
                      reinterpret_cast<void *>(size));
        return buffer.data();
    }

    rux::t_ruxviewer *viewer = nullptr;
};

// An object that answers "postname" with a name the test sets (null: no answer).
struct t_poster {
    t_object ob;
    const char *name;
    bool postsitsname;  // its "postname" posts a line first
};

inline void *poster_postname(t_poster *x, t_symbol **out) {
    if (x->postsitsname) post("asked for the name of %s", x->name ? x->name : "nobody");
    if (out && x->name) *out = gensym(x->name);
    return nullptr;
}

inline t_class *poster_class() {
    static t_class *c = [] {
        t_class *k = class_new("consoletest_poster", nullptr, nullptr, sizeof(t_poster), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(poster_postname), "postname", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

inline t_poster *poster_new(const char *name = nullptr) {
    auto *x = static_cast<t_poster *>(object_alloc(poster_class()));
    x->name = name;
    x->postsitsname = false;
    return x;
}

}  // namespace consoletest
