// The service messages of the settings object. Whatever touches windows, the shell or the
// pointer runs on the main thread.
#include <cstdio>

#include "pxm_library.h"
#include "pxm_kernel_methods.h"
#include "matrix/core/pxm_settings.h"
#include "matrix/platform/pxm_plat_about.h"
#include "matrix/platform/pxm_plat_cursor.h"
#include "matrix/platform/pxm_plat_shell.h"
#include "rux_atom.h"
#include "rux_locatefile.h"
#include "rux_mess.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Looked up afresh for each use, because the symbol may be unbound or its object gone by then.
// Callers treat null as nobody to tell and send nothing.
t_object *control_object() {
    auto *rux = static_cast<t_object *>(gensym("rux")->thing);
    return rux && rux_object_isalive(rux) ? rux : nullptr;
}

void send_long_to_control(const char *selector, long n) {
    t_object *rux = control_object();
    if (!rux) return;
    t_atom a;
    // The value sent is at least 1: 0 and -20 go out as 1, 50 as 50.
    atom_setlong(&a, static_cast<t_atom_long>(n < 1 ? 1 : n));
    typedmess(rux, gensym(selector), 1, &a);
}

void about_deferred(void *, t_symbol *, short, t_atom *) { plat::about_show(); }

void launch_failed(int err) { post("Pixmo could not launch URL. err = %d", err); }

void launch_deferred(void *, t_symbol *, short ac, t_atom *av) {
    if (ac < 1 || !av) return;
    // A first atom that is not a symbol gives an empty text, which still goes to the shell call.
    const char *text = av[0].a_type == A_SYM && av[0].a_w.w_sym ? av[0].a_w.w_sym->name : "";
    // The same reporter serves twice: as the callback given to the platform, and directly when the
    // call itself returns a nonzero error.
    if (const int err = plat::shell_open_url(text, launch_failed)) launch_failed(err);
}

void html_ref_deferred(void *, t_symbol *, short ac, t_atom *av) {
    if (ac < 1 || !av || av[0].a_type != A_SYM || !av[0].a_w.w_sym) return;
    const char *topic = av[0].a_w.w_sym->name;
    char name[MAX_PATH_CHARS];
    // A topic "noise" looks for "noise.ruxref.xml"; a name too long for the buffer is cut.
    std::snprintf(name, sizeof name, "%s.ruxref.xml", topic);
    short path = 0;
    t_fourcc type = 0;
    char full[MAX_PATH_CHARS];
    // The second call needs the folder that the first one fills in, so the order of the two tests
    // matters.
    if (locatefile_extended(name, &path, &type, nullptr, 0) == 0 && path_topathname(path, name, full) == 0) {
        if (t_object *rux = control_object()) {
            t_atom a;
            atom_setsym(&a, gensym(full));
            typedmess(rux, gensym("showdoc"), 1, &a);
        }
        // Once the file is found the handler ends here, even without a control object to show it,
        // so the messages below appear only for a failed search.
        return;
    }
    post("Pixmo could not locate %s.ruxref.xml", topic);
    post("Please make sure that the xml object ");
    post("reference is in the Rux search path.");
}

void cursor_deferred(void *, t_symbol *, short ac, t_atom *av) {
    const bool show = ac > 0 && av && atom_getlong(av) != 0;
    // The exchange stores the new state and returns the old one in one step. Starting from 1, the
    // messages 0, 0, 1 hide the cursor once and show it once.
    std::atomic<int32_t> &shown = settings().cursor_shown;
    // Only a change of state moves the platform's show count.
    if (shown.exchange(show ? 1 : 0) == (show ? 1 : 0)) return;
    plat::cursor_show(show);
}

void postversion_deferred(void *, t_symbol *, short, t_atom *) { post("Pixmo version %s", PXM_VERSION_TEXT); }

}  // namespace

void *kernel_about(t_object *x) {
    defer_medium(x, about_deferred, nullptr, 0, nullptr);
    return nullptr;
}

void *kernel_pollthrottle(t_object *, long n) {
    send_long_to_control("setpollthrottle", n);
    return nullptr;
}

void *kernel_queuethrottle(t_object *, long n) {
    send_long_to_control("setqueuethrottle", n);
    return nullptr;
}

void *kernel_launch_browser(t_object *x, t_symbol *s, long ac, t_atom *av) {
    // The deferred function takes a short count, hence the narrowing.
    defer(x, launch_deferred, s, static_cast<short>(ac), av);
    return nullptr;
}

void *kernel_html_ref(t_object *x, t_symbol *s, long ac, t_atom *av) {
    defer(x, html_ref_deferred, s, static_cast<short>(ac), av);
    return nullptr;
}

void *kernel_cursor(t_object *x, long n) {
    t_atom a;
    // Reduces the number to 0 or 1, which cursor_deferred reads back from its first atom.
    atom_setlong(&a, n != 0);
    defer_low(x, cursor_deferred, nullptr, 1, &a);
    return nullptr;
}

void *kernel_postversion(t_object *x) {
    defer_low(x, postversion_deferred, nullptr, 0, nullptr);
    return nullptr;
}

}  // namespace pxm
