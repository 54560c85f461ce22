// What the web box does with its views: navigation, back and forward, loaded pages, failures,
// the links of the private schemes, the window title and autosize.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_critical.h"
#include "rux_jpatcher.h"
#include "rux_object.h"
#include "rux_outlet.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "patcher/interface/classattr.h"
#include "view/web/jweb.h"
#include "view/web/my_web_component.h"
#include "view/web/web_links.h"

namespace rux {

namespace {

t_symbol *empty() { return PATCHER_SYM(""); }

bool starts_with(const char *s, const char *prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

// A null value goes out as the empty symbol, so the message has one argument in every case.
void send_symbol(t_jweb *x, const char *selector, t_symbol *value) {
    t_atom a;
    atom_setsym(&a, value ? value : empty());
    outlet_anything(static_cast<t_outlet *>(x->outlet), gensym(selector), 1, &a);
}

// The page title becomes the window's title: after the prefix and ": " when there is one.
void set_window_title(t_jweb *x) {
    t_object *patcher = x->box.patcher;
    if (!patcher) return;
    std::string text;
    t_symbol *prefix = x->patcher_title_prefix;
    if (prefix && prefix->name[0]) text = std::string(prefix->name) + ": ";
    text += x->title ? x->title->name : "";
    t_symbol *title = gensym(text.c_str());
    jpatcher_set_title(patcher, title);
    if (t_object *view = object_attr_getobj(patcher, PATCHER_SYM("firstview"))) object_attr_setsym(view, PATCHER_SYM("title"), title);
}

// The box's rectangle in the view's mode.
t_symbol *rect_name(t_object *view) {
    return view && object_attr_getlong(view, PATCHER_SYM("presentation")) ? PATCHER_SYM("presentation_rect")
                                                                           : PATCHER_SYM("patching_rect");
}

// Fails when the attribute can't be read or has fewer than four values. The atom array belongs to
// this function once the getter has filled it, so both ways out free it.
bool box_rect(t_jweb *x, t_object *view, t_rect *r) {
    long ac = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(&x->box.header, rect_name(view), &ac, &av) != 0 || ac < 4) {
        if (av) sysmem_freeptr(av);
        return false;
    }
    *r = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    sysmem_freeptr(av);
    return true;
}

}  // namespace

void jweb_handaction(t_jweb *x, char action) {
    if (!x || !x->views) return;
    // applyAction takes no action argument and reads this field instead, so it must be set before
    // the loop. The reset to JWEB_NONE afterwards makes a stray applyAction do nothing.
    x->pendingaction = action;
    // A copy: a component may go while it acts.
    const std::vector<MyWebComponent *> views = *x->views;
    // A component's destructor takes it out of x->views. Looking each pointer up there before use
    // skips those deleted by an earlier step of this loop, whose pointers in the copy are dead.
    for (MyWebComponent *c : views)
        if (std::find(x->views->begin(), x->views->end(), c) != x->views->end()) c->applyAction(x);
    x->pendingaction = JWEB_NONE;
}

// Sets the box's URL at once, before any page has loaded. jweb_pageloaded later replaces it with
// the URL that was reached, or jweb_navfailed puts the previous one back.
void jweb_navigate(t_jweb *x, t_symbol *url, bool backforward) {
    if (!x || !url) return;
    // The private schemes are messages, not pages: a navigation to one sends its message once
    // and leaves the page as it is.
    if (starts_with(url->name, "ruxmessage:")) {
        // 11 is the length of "ruxmessage:", and 4 below that of "rux:". The order of the two
        // tests doesn't matter, since the fourth character differs.
        jweb_link(x, false, url->name + 11);
        return;
    }
    if (starts_with(url->name, "rux:")) {
        jweb_link(x, true, url->name + 4);
        return;
    }
    if (url->name[0]) {
        // The old URL and title must be saved before they are overwritten below, as jweb_navfailed
        // restores them. An empty URL skips this and leaves recordonload as it was.
        x->prevurl = x->url;
        x->prevtitle = x->title;
        x->recordonload = backforward ? 0 : 1;
    }
    x->url = url;
    x->title = empty();
    // With no view there is nothing to load the page, so the URL is left in pendingurl.
    if (!x->views || x->views->empty()) {
        x->pendingurl = url;
        return;
    }
    jweb_handaction(x, JWEB_NAVIGATE);
}

// Back and forward move the stack's position once, whatever number of views show the page
// (each view then loads the page).
namespace {
// by is +1 for an older page and -1 for a newer one, because the newest is at index 0. In a stack
// of three at position 2, a step back gives 3, which is out of range and ignored. Passing true to
// jweb_navigate keeps the load from altering the stack.
void step(t_jweb *x, int by) {
    if (!x || !x->history) return;
    JwebHistory &h = *x->history;
    const long to = static_cast<long>(h.position) + by;
    if (to < 0 || to >= static_cast<long>(h.stack.size())) return;
    h.position = static_cast<int32_t>(to);
    jweb_navigate(x, h.stack[static_cast<size_t>(to)], true);
}
}  // namespace

void jweb_back(t_jweb *x) {
    // The position and the navigation that follows from it change inside one critical region.
    critical_enter(nullptr);
    step(x, 1);
    critical_exit(nullptr);
}

void jweb_forward(t_jweb *x) {
    critical_enter(nullptr);
    step(x, -1);
    critical_exit(nullptr);
}

void jweb_reload(t_jweb *x) {
    critical_enter(nullptr);
    jweb_handaction(x, JWEB_RELOAD);
    critical_exit(nullptr);
}

bool jweb_canback(const t_jweb *x) {
    if (!x || !x->history) return false;
    const JwebHistory &h = *x->history;
    // At the last index there is nothing older: with three pages, position 2 gives false, and
    // positions 0 and 1 give true.
    return !h.stack.empty() && static_cast<long>(h.stack.size()) != static_cast<long>(h.position) + 1;
}

bool jweb_canforward(const t_jweb *x) {
    if (!x || !x->history) return false;
    return !x->history->stack.empty() && x->history->position != 0;
}

// Only stores the title. It goes out of the outlet when jweb_pageloaded runs, so a title that
// arrives after the load isn't sent by this call.
void jweb_titlechanged(t_jweb *x, const std::string &title) {
    if (x) x->title = gensym(title.c_str());
}

void jweb_pageloaded(t_jweb *x, const std::string &url) {
    if (!x) return;
    t_symbol *u = gensym(url.c_str());
    // The visit is recorded before anything is sent, so a patch that reacts to the title or url
    // message finds the history up to date. The slash added for the history key does not reach
    // x->url.
    jweb_recordvisit(x, u);
    x->url = u;
    send_symbol(x, "title", x->title);
    if (x->patcher_title) set_window_title(x);
    send_symbol(x, "url", x->url);
    jbox_redraw(&x->box);
}

// Undoes the early change made by jweb_navigate, then sends the status. The history is untouched,
// since only a finished load records a visit.
void jweb_navfailed(t_jweb *x, long status) {
    if (!x) return;
    x->url = x->prevurl ? x->prevurl : empty();
    x->title = x->prevtitle ? x->prevtitle : empty();
    t_atom a;
    atom_setlong(&a, static_cast<t_atom_long>(status));
    outlet_anything(static_cast<t_outlet *>(x->outlet), PATCHER_SYM("error"), 1, &a);
    jbox_redraw(&x->box);
}

// Splits the text after the scheme into atoms. For the patch they all follow "ruxmessage", even
// when there are none. For the application the first is the method name, so three atoms make a
// call with two arguments, and no atoms make no call.
void jweb_link(t_jweb *x, bool toApplication, const std::string &rest) {
    if (!x) return;
    std::vector<t_atom> atoms = web_linkatoms(rest);
    if (!toApplication) {
        outlet_anything(static_cast<t_outlet *>(x->outlet), PATCHER_SYM("ruxmessage"), static_cast<short>(atoms.size()),
                        atoms.data());
        return;
    }
    if (atoms.empty()) return;
    // The application object is whatever is bound to this symbol; while nothing is, the link is
    // dropped.
    t_object *app = static_cast<t_object *>(PATCHER_SYM("rux")->thing);
    if (!app) return;
    t_symbol *selector = atoms[0].a_type == A_SYM ? atom_getsym(&atoms[0]) : empty();
    t_atom rv;
    atom_setlong(&rv, 0);
    object_method_typed(app, selector, static_cast<long>(atoms.size() - 1), atoms.data() + 1, &rv);
}

// Keeps the gaps between the box and the right and bottom edges of the visible canvas, for
// jweb_autosize to hold later. A box at x 20, 700 wide, in a canvas 800 wide has a right margin of
// 80.
void jweb_recordmargins(t_jweb *x, t_object *view) {
    t_rect visible{0, 0, 0, 0}, r;
    if (!x || !view || !box_rect(x, view, &r)) return;
    object_method(view, PATCHER_SYM("getvisiblecanvasrect"), &visible);
    x->rightmargin = visible.width - (r.x + r.width);
    x->bottommargin = visible.height - (r.y + r.height);
}

void jweb_autosize(t_jweb *x, t_object *view) {
    t_rect visible{0, 0, 0, 0}, r;
    if (!x || !x->autosize || !view || !box_rect(x, view, &r)) return;
    object_method(view, PATCHER_SYM("getvisiblecanvasrect"), &visible);
    t_rect want = r;
    // The margin is kept by solving for the width: a canvas grown to 1000, with x 20 and margin
    // 80, gives 900. The box never goes below 80 by 60, even if the margin is then lost.
    want.width = std::max(80.0, visible.width - r.x - x->rightmargin);
    want.height = std::max(60.0, visible.height - r.y - x->bottommargin);
    // Leaves the attribute alone when the size is already right, so a resize that changes nothing
    // sets nothing.
    if (want.width == r.width && want.height == r.height) return;
    t_atom av[4];
    atom_setfloat(av, want.x);
    atom_setfloat(av + 1, want.y);
    atom_setfloat(av + 2, want.width);
    atom_setfloat(av + 3, want.height);
    object_attr_setvalueof(&x->box.header, rect_name(view), 4, av);
}

}  // namespace rux
