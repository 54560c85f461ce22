/*
 * Keeps a single "sysabout" object in g_about and, through it, the patcher that is shown as a
 * window with the version text and a picture. Opening registers the class, makes the object or
 * rebuilds its patcher when that pointer is null, and then shows the patcher. The object attaches
 * itself to the patcher, so a patcher that is freed elsewhere clears the pointer and the next
 * opening builds a new one. When the object itself goes, it detaches before it frees the patcher.
 */
#include "app/sysabout.h"

#include <cstdio>
#include <initializer_list>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jmonitor.h"
#include "rux_newobject.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "rux_typedcall.h"
#include "kernel/objects/object_internal.h"
#include "tools/service_patcher.h"

namespace rux {

namespace {

// Used for both the window rectangle and its centring; the picture's rectangle in build_patcher
// repeats the same numbers as text and has to change with them.
constexpr double kWidth = 570, kHeight = 486;

struct t_sysabout {
    t_object ob;
    // Null after a failed build or once the patcher has been freed; sysabout_open takes null as
    // the sign to build again.
    t_object *patcher;
};

t_class *g_class = nullptr;
t_sysabout *g_about = nullptr;

// Sends the patcher "window" with the atoms of the text.
void window_message(t_object *patcher, const char *text) {
    long ac = 0;
    t_atom *av = nullptr;
    // The zero count and null pointer make atom_setparse allocate the array, so it is freed here
    // after the call.
    atom_setparse(&ac, &av, text);
    object_method_typed(patcher, gensym("window"), ac, av, nullptr);
    if (av) sysmem_freeptr(av);
}

// Boxes of classes that are neither registered nor found by name are left out: the picture
// and the comment belong to plug-ins that may not be installed.
bool box_class_exists(const char *name) { return class_findorload(gensym("box"), gensym(name)) != nullptr; }

// Works on x and not on g_about, because during the first opening it runs inside object_new,
// before g_about is set.
t_object *build_patcher(t_sysabout *x) {
    t_rect desktop{0, 0, 0, 0};
    jmonitor_getdisplayrect_foralldisplays(1, &desktop);
    const t_pt at = sysabout_position(desktop);
    char text[256];
    std::snprintf(text, sizeof(text), "@defrect %.6f %.6f %.6f %.6f @presentation 0 @noedit 1 @toolbarid \"\"", at.x,
                  at.y, kWidth, kHeight);
    t_object *patcher = service_patcher_new(text);
    if (!patcher) return nullptr;
    object_attr_setlong(patcher, gensym("locked"), 1);
    object_attr_setsym(patcher, gensym("title"), gensym("About Rux 5"));
    object_method(patcher, gensym("noedit"));
    for (const char *w : {"flags nozoom", "flags nominimize", "flags nogrow", "nomenu", "exec"})
        window_message(patcher, w);
    // Without this attachment sysabout_notify would not hear the patcher's "free", and x->patcher
    // would be left dangling.
    object_attach_byptr_register(x, patcher, gensym("nobox"));
    char version[64];
    const FileVersion v = sysabout_fileversion();
    sysabout_versionstring(&v, version, sizeof(version));
    if (box_class_exists("comment"))
        newobject_sprintf(patcher,
                          "@ruxclass comment @patching_position 5 5 @fixwidth 1 @text \"%s\" @fontname Arial "
                          "@fontsize 11.6 @textcolor .8 .8 .8 1. @bgcolor 1. 1. 1. 0.",
                          version);
    if (box_class_exists("fpic"))
        newobject_sprintf(patcher, "@ruxclass fpic @patching_rect 0. 0. 570. 486. @pic rux5about.png @autofit 1");
    return patcher;
}

void *sysabout_new() {
    auto *x = static_cast<t_sysabout *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->patcher = build_patcher(x);
    return x;
}

void sysabout_free(t_sysabout *x) {
    if (t_object *p = x->patcher) {
        // Cleared and detached before the free, so the patcher's own "free" notice finds nothing
        // to match in this object.
        x->patcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
    if (g_about == x) g_about = nullptr;
}

void *sysabout_notify(t_sysabout *x, t_symbol *, t_symbol *message, void *sender, void *) {
    // The patcher is already on its way out, so the pointer is only forgotten, not freed. The null
    // test on sender matters because x->patcher may itself be null.
    if (message == gensym("free") && sender && sender == x->patcher) x->patcher = nullptr;
    return nullptr;
}

// The window has no commands of its own: its view answers for the others.
void *sysabout_updatecommand(t_sysabout *x, t_symbol *command, long *handled) {
    t_method enabler = nullptr;
    // With no enabler, handled keeps the value the caller gave it.
    if (object_getenabler(x, command, &enabler) != RUX_ERR_NONE || !enabler) return nullptr;
    if (handled) *handled = 1;
    return enabler(x, command);
}

void initclass() {
    if (g_class) return;
    t_class *c = class_new("sysabout", reinterpret_cast<t_method>(sysabout_new), reinterpret_cast<t_method>(sysabout_free),
                           sizeof(t_sysabout), nullptr, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<t_method>(sysabout_notify), "notify", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(sysabout_updatecommand), "updatecommand", A_CANT, 0);
    class_register(gensym("nobox"), c);
    // Set last, so a failed class_new leaves it null and the next opening tries again.
    g_class = c;
}

}  // namespace

FileVersion sysabout_fileversion() {
    return {RUX_FILEVERSION_MAJOR, RUX_FILEVERSION_MINOR, RUX_FILEVERSION_BUGFIX, RUX_FILEVERSION_BUILD};
}

// Null means that the class or the object could not be made. When only the patcher fails, the
// object is still returned, without a window.
t_object *sysabout_open() {
    initclass();
    if (!g_class) return nullptr;
    if (!g_about) {
        g_about = static_cast<t_sysabout *>(object_new(gensym("nobox"), gensym("sysabout")));
        if (!g_about) return nullptr;
    } else if (!g_about->patcher) {
        // Reached only for an existing object, since a new one has already built its patcher in
        // sysabout_new.
        g_about->patcher = build_patcher(g_about);
    }
    if (t_object *p = g_about->patcher) {
        object_method(p, gensym("vis"));
        // Done at every opening because a rebuilt patcher does not carry over the owner set on the
        // earlier view.
        if (t_object *view = object_attr_getobj(p, gensym("firstview"))) object_attr_setobj(view, gensym("owner"), &g_about->ob);
    }
    return &g_about->ob;
}

t_object *sysabout_patcher() { return g_about ? g_about->patcher : nullptr; }

// Numbers 5, 1, 2 and 30 give "Version 5.1.2 (30)"; text that is too long is cut to fit and still
// ends in a zero byte.
void sysabout_versionstring(const FileVersion *v, char *buffer, size_t size) {
    if (!buffer || !size) return;
    buffer[0] = 0;
    if (v) std::snprintf(buffer, size, "Version %d.%d.%d (%d)", v->major, v->minor, v->bugfix, v->build);
}

// A 1920 x 1080 desktop at 0, 0 gives x = 960 - 285 = 675 and y = 540 - 243 = 297. The desktop's
// own origin is added, so it need not start at zero.
t_pt sysabout_position(const t_rect &desktop) {
    return {desktop.x + desktop.width * 0.5 - kWidth / 2, desktop.y + desktop.height * 0.5 - kHeight / 2};
}

}  // namespace rux
