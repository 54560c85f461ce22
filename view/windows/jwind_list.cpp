// The document windows of the process: the list that containers (and the owners tests put in)
// join and leave, the module functions over it, the cascade table, untitled names, activation
// and the click-to-front preference.
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>

#include "rux_attr.h"
#include "rux_jwind.h"
#include "rux_object.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "system/preferences/preferences.h"
#include "view/jwind_least.h"
#include "view/windows/jwind.h"
#include "view/windows/rux_toplevel_window.h"

namespace rux {

namespace {

// Every window owner in the order it came: containers and the stand-ins tests add.
std::vector<t_object *> &windows() {
    // A function-local static is built on the first call, so code that runs during static
    // initialisation can already use the list.
    static std::vector<t_object *> list;
    return list;
}

// The jwind containers alone, in order of arrival. jwind_list_add and jwind_list_remove change
// this list and windows() together.
std::vector<t_jwind *> &containers() {
    static std::vector<t_jwind *> list;
    return list;
}

constexpr int kCascadeSlots = 6;
signed char g_cascade[kCascadeSlots] = {0, 0, 0, 0, 0, 0};
long g_untitled = 0;

}  // namespace

const std::vector<t_jwind *> &jwind_all() { return containers(); }

// Only compares addresses and does not read through x, so a pointer to a container that has since
// been freed may be asked about.
bool jwind_alive(const t_jwind *x) {
    return x && std::find(containers().begin(), containers().end(), x) != containers().end();
}

void jwind_list_add(t_jwind *x) {
    if (!x || jwind_alive(x)) return;
    containers().push_back(x);
    windows().push_back(&x->ob);
}

void jwind_list_remove(t_jwind *x) {
    containers().erase(std::remove(containers().begin(), containers().end(), x), containers().end());
    windows().erase(std::remove(windows().begin(), windows().end(), &x->ob), windows().end());
}

// Returns a copy, newest first: owners added as A, B, C come back as C, B, A. The caller may
// change the list while walking the copy.
std::vector<t_object *> jwind_toplevelowners() { return std::vector<t_object *>(windows().rbegin(), windows().rend()); }

void jwind_toplevel_add(t_object *owner) {
    if (owner && std::find(windows().begin(), windows().end(), owner) == windows().end()) windows().push_back(owner);
}

void jwind_toplevel_remove(t_object *owner) {
    windows().erase(std::remove(windows().begin(), windows().end(), owner), windows().end());
}

// Symbols are unique per name, so comparing pointers is enough. x must still be a live object,
// because its class is read from it.
t_jwind *jwind_cast(void *x) {
    static t_symbol *const name = gensym("jwind");
    return x && object_classname(x) == name ? static_cast<t_jwind *>(x) : nullptr;
}

// Walks newest first and stops at the first nonzero answer, which becomes the result. A container
// whose assoc is null is passed over without a call.
long jwind_foreach(t_jwind_foreachfn fn, void *arg) {
    if (!fn) return 0;
    // A snapshot: the function may close windows.
    const std::vector<t_object *> snapshot = jwind_toplevelowners();
    for (t_object *w : snapshot) {
        // An owner that an earlier call removed is skipped here, before jwind_cast reads from it.
        // Owners added during the walk are not visited.
        if (std::find(windows().begin(), windows().end(), w) == windows().end()) continue;
        t_jwind *x = jwind_cast(w);
        long answer = 0;
        if (!x)
            answer = fn(w, arg, w);  // an owner without a container stands for itself
        else if (x->assoc)
            answer = fn(x->assoc, arg, &x->ob);
        if (answer) return answer;
    }
    return 0;
}

t_symbol *jwind_untitledname() {
    // The first name is "Untitled1". Numbers are not handed back when a window closes, and at the
    // limit the last name repeats instead of the counter overflowing.
    if (g_untitled < 0x7fffffffL) ++g_untitled;
    char name[32];
    std::snprintf(name, sizeof(name), "Untitled%ld", g_untitled);
    return gensym(name);
}

// Picks the least used slot. The strict comparison gives ties to the lowest index: counts {1, 1,
// 0, 0, 0, 0} yield slot 2, and the next call yields slot 3.
int jwind_cascade_take() {
    int best = 0;
    for (int i = 1; i < kCascadeSlots; ++i)
        if (g_cascade[i] < g_cascade[best]) best = i;
    // The counters are signed bytes: they stop at their largest value instead of wrapping.
    if (g_cascade[best] < 127) ++g_cascade[best];
    return best;
}

void jwind_cascade_release(int slot) {
    if (slot < 0 || slot >= kCascadeSlots) return;
    if (g_cascade[slot] > 0) --g_cascade[slot];
}

int jwind_cascade_count(int slot) { return slot >= 0 && slot < kCascadeSlots ? g_cascade[slot] : 0; }

void jwind_cascade_reset() { std::fill(std::begin(g_cascade), std::end(g_cascade), 0); }

// The active field is set before any message goes out, so handlers already see the new state.
// Deactivation leaves the control object's activewindow attribute as it was.
void jwind_activated(t_jwind *x, bool active) {
    if (!x) return;
    static t_symbol *const activewindow = gensym("activewindow");
    static t_symbol *const activate = gensym("activate");
    x->active = active ? 1 : 0;
    if (active) {
        if (t_object *control = rux_control()) object_attr_setobj(control, activewindow, &x->ob);
        if (x->assoc) object_method(x->assoc, activate, reinterpret_cast<void *>(static_cast<intptr_t>(-1)));
    } else if (x->assoc) {
        object_method(x->assoc, activate, reinterpret_cast<void *>(static_cast<intptr_t>(0)));
    }
}

namespace {

long apply_clicktofront(t_object *assoc, void *arg, t_object *container) {
    const bool allactive = *static_cast<long *>(arg) != 0;
    if (t_jwind *x = jwind_cast(container)) {
        // The preference and the argument are opposites: with all windows active, click-to-front
        // is switched off.
        if (x->window) x->window->applyClickToFront(!allactive);
        if (assoc) object_method(assoc, gensym("invalidatetoolbar"));
    }
    // Zero keeps jwind_foreach going, so one window cannot end the walk for the others.
    return 0;
}

}  // namespace

// Passing the address of the parameter works because the walk finishes before this function
// returns.
void jwind_allwindowsactive_changed(long value) { jwind_foreach(apply_clicktofront, &value); }

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_object *jwind_getactive(void) {
    // The cast gives null both when no window is active and when the active one is of another
    // kind.
    if (auto *w = dynamic_cast<RuxTopLevelWindow *>(juce::TopLevelWindow::getActiveTopLevelWindow()))
        return w->container() ? &w->container()->ob : nullptr;
    return nullptr;
}

// The toolkit's top-level windows, then the containers that live without one.
RUX_API long jwind_getcount(void) {
    long count = juce::TopLevelWindow::getNumTopLevelWindows();
    for (t_jwind *x : containers())
        if (!x->window) ++count;
    return count;
}

// Indices follow the order jwind_getcount counts in: with three toolkit windows and two windowless
// containers, 3 and 4 reach the containers. An index below the count can still give null, when
// that toolkit window has no container.
RUX_API t_object *jwind_getat(long index) {
    if (index < 0) return nullptr;
    const long toolkit = juce::TopLevelWindow::getNumTopLevelWindows();
    if (index < toolkit) {
        auto *w = dynamic_cast<RuxTopLevelWindow *>(juce::TopLevelWindow::getTopLevelWindow(static_cast<int>(index)));
        return w && w->container() ? &w->container()->ob : nullptr;
    }
    long i = toolkit;
    for (t_jwind *x : containers())
        if (!x->window && i++ == index) return &x->ob;
    return nullptr;
}

}  // extern "C"
