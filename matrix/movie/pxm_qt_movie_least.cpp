// The least movie class: the record's first fields, the constructor and destructor around the
// movie services and the version probe, the dispatch tables and the class's quit task.
#include "matrix/movie/pxm_qt_movie_least.h"

#include <algorithm>

#include "pxm_object.h"
#include "matrix/movie/pxm_qt_framework.h"
#include "matrix/movie/pxm_qt_start.h"
#include "rux_hashtab.h"
#include "rux_quittask.h"

using namespace pxm;

namespace {

struct t_pxm_qt_movie_obj {
    t_object ob;
    t_pxm_qt_gworld gworld;
    t_pxm_qt_movie movie;
    long width;
    long height;
};

t_class *g_class = nullptr;
t_hashtab *g_selectors = nullptr;
t_hashtab *g_attrs = nullptr;

void *movie_new(long width, long height) {
    auto *x = static_cast<t_pxm_qt_movie_obj *>(pxm_object_alloc(g_class));
    if (!x) return nullptr;
    // Entered only once the object exists, and paired with the exit_movies in movie_free.
    qt().enter_movies();
    // Runs while the flag is clear, so later objects skip the probe once it has been marked as
    // done.
    if (!qt_version().checked) qt_movie_checkversion();
    x->gworld = nullptr;
    x->movie = nullptr;
    // Sizes are at least 1: a width of 0 or -5 becomes 1, while 320 stays 320.
    x->width = std::max(1L, width);
    x->height = std::max(1L, height);
    return x;
}

void movie_free(t_pxm_qt_movie_obj *) { qt().exit_movies(); }

// May answer null when the table cannot be made; the quit task checks for that.
t_hashtab *table_new() {
    t_hashtab *t = hashtab_new(0);
    if (t) hashtab_flags(t, ITEM_FLAG_DATA);  // the values are handler functions
    return t;
}

}  // namespace

namespace pxm {

t_hashtab *qt_movie_selectors() { return g_selectors; }

t_hashtab *qt_movie_attrhandlers() { return g_attrs; }

}  // namespace pxm

extern "C" {

long pxm_qt_movie_init(void) {
    if (g_class) return 0;
    g_selectors = table_new();
    g_attrs = table_new();
    t_class *c = pxm_class_new("pxm_qt_movie", reinterpret_cast<t_method>(movie_new),
                               reinterpret_cast<t_method>(movie_free), sizeof(t_pxm_qt_movie_obj), A_DEFLONG, A_DEFLONG,
                               0);
    if (!c) return 0;
    pxm_class_register(c);
    g_class = c;
    quittask_install(reinterpret_cast<t_method>(pxm_qt_movie_quittask), nullptr);
    // Cleared at registration so that the first object made afterwards probes the framework.
    qt_version().checked = false;
    return 0;
}

// Handlers are functions, so only the tables go. The pointers are nulled afterwards, which makes a
// second run skip the freeing and lets the two accessors answer null.
void pxm_qt_movie_quittask(void *) {
    if (g_selectors) hashtab_chuck(g_selectors);
    if (g_attrs) hashtab_chuck(g_attrs);
    g_selectors = g_attrs = nullptr;
    qt_version().library = false;
}

}  // extern "C"
