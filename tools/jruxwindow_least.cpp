/*
 * Makes a single console object on the first request to show it and counts each request. The
 * object holds the column widths read from the preferences, and they are freed with it. Releasing
 * it clears the shared pointer but not the count, so the next request makes a new object and reads
 * the widths again.
 */
#include "tools/jruxwindow_least.h"

#include <atomic>

#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_preferences.h"

namespace {

struct t_jruxwindow {
    t_object ob;
    t_dictionary *columnwidths;
};

std::atomic<long> g_shown{0};
t_jruxwindow *g_console = nullptr;

void jruxwindow_free(t_jruxwindow *x) {
    if (x->columnwidths) freeobject(x->columnwidths);
}

t_jruxwindow *jruxwindow_new() {
    static t_class *c = class_new("jruxwindow", nullptr, reinterpret_cast<t_method>(jruxwindow_free),
                                  sizeof(t_jruxwindow), nullptr, 0);
    auto *x = static_cast<t_jruxwindow *>(object_alloc(c));
    if (!x) return nullptr;
    t_dictionary *d = nullptr;
    // Stored only on a successful read; from then on the object owns it.
    if (preferences_readdictionary("ruxwindow.ruxpref", &d) == RUX_ERR_NONE) x->columnwidths = d;
    return x;
}

}  // namespace

extern "C" void jruxwindow_show(void) {
    ++g_shown;
    if (!g_console) g_console = jruxwindow_new();
}

namespace rux {
long jruxwindow_showcount() { return g_shown.load(); }
t_object *jruxwindow_get() { return g_console ? &g_console->ob : nullptr; }
t_dictionary *jruxwindow_getcolumnwidths() { return g_console ? g_console->columnwidths : nullptr; }
void jruxwindow_release() {
    if (!g_console) return;
    freeobject(g_console);
    g_console = nullptr;
}
}  // namespace rux
