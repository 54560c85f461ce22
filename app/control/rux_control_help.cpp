// The control object's messages for documentation pages, web pages and the local HTML
// reference: pages open in a documentation window, addresses with the desktop's opener.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "rux_atom.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_newobject.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "rux_control_methods.h"
#include "kernel/containers/dictionary.h"
#include "platform/plat_shell.h"
#include "tools/service_patcher.h"

extern "C" short g_ruxversion;

namespace rux {
namespace ctl {

namespace {

t_symbol *first_symbol(long ac, const t_atom *av) {
    return ac > 0 && av && av[0].a_type == A_SYM ? av[0].a_w.w_sym : nullptr;
}

void launch_failed(int status) { error("Rux could not launch URL. err = %d", status); }

// Hands the work to the main thread: queued from the scheduler, else at once (defer runs it
// there when the main thread sends).
void on_main_thread(t_object *x, t_defer_fun fn, t_symbol *s, long ac, t_atom *av) {
    const short n = static_cast<short>(ac > 0 && av ? 1 : 0);
    if (isr())
        defer_low(x, fn, s, n, av);
    else
        defer(x, fn, s, n, av);
}

void launch_now(void *, t_symbol *, short ac, t_atom *av) {
    if (t_symbol *address = first_symbol(ac, av)) open_address(address->name);
}

void htmlref_now(void *, t_symbol *, short ac, t_atom *av) {
    t_symbol *name = first_symbol(ac, av);
    if (!name) return;
    // One page of the reference: a name with a folder in it would reach any file.
    if (std::strchr(name->name, '/')) {
        error("htmlref: %s: a reference page is named without a folder", name->name);
        return;
    }
    char file[MAX_PATH_CHARS];
    char url[MAX_PATH_CHARS];
    const int n = std::snprintf(file, sizeof(file), "%s.html", name->name);
    if (n < 0 || n >= static_cast<int>(sizeof(file)) || path_tofileurl(url, file) != 0) {
        error("Rux could not locate %s.html", name->name);
        error("Please make sure that the html object ");
        error("reference is in the Rux search path.");
        return;
    }
    open_address(url);
}

// The web page patcher: a locked window holding one web view box on the address.
bool open_webpatcher(t_symbol *address) {
    if (!class_findorload(gensym("box"), gensym("jweb"))) return false;
    t_object *patcher = service_patcher_new(
        "@defrect 50.0 50.0 600.0 700.0 @title \"Web Page\" @bgcolor 1.0 1.0 1.0 1.0 @presentation 0");
    if (!patcher) return true;
    // The address is one atom of the box's dictionary: no text of it is read as attributes.
    t_dictionary *box = dictionary_fromstring("@ruxclass jweb @patching_rect 0.0 0.0 600.0 700.0 @scrollbars 1 @autosize 1");
    t_dictionary *outer = dictionary_new();
    if (box && outer) {
        dictionary_appendsym(box, gensym("url"), address);
        dictionary_appenddictionary(outer, gensym("box"), reinterpret_cast<t_object *>(box));
        box = nullptr;
        newobject_fromdictionary(patcher, outer);
    }
    if (box) object_free(box);
    if (outer) object_free(outer);
    object_method(patcher, gensym("vis"));
    return true;
}

// The page of a page message: the selector and the suffix ("docintro.ruxvig.xml").
void docpage(t_symbol *selector, const char *suffix) {
    char page[256];
    std::snprintf(page, sizeof(page), "%s.%s.xml", selector->name, suffix);
    docwindow_open(gensym(page), nullptr, false);
}

}  // namespace

void open_address(const char *address) {
    const int err = plat::shell_open_url(address, launch_failed);
    if (err == EINVAL)
        error("Rux could not launch URL %s: only http, https and file addresses are opened", address);
    else if (err)
        launch_failed(err);
}

void *launchbrowser(t_object *x, t_symbol *s, long ac, t_atom *av) {
    on_main_thread(x, launch_now, s, ac, av);
    return nullptr;
}

void *htmlref(t_object *x, t_symbol *s, long ac, t_atom *av) {
    on_main_thread(x, htmlref_now, s, ac, av);
    return nullptr;
}

void *openweb(t_object *, t_symbol *, long ac, t_atom *av) {
    if (ac < 1 || !av || (av[0].a_type == A_SYM && !av[0].a_w.w_sym)) {
        error("rux showweb needs URL/filename");
        return nullptr;
    }
    t_symbol *address = av[0].a_type == A_SYM ? av[0].a_w.w_sym : gensym("");
    // Without a web view class the desktop's browser shows the page.
    if (!open_webpatcher(address)) open_address(address->name);
    return nullptr;
}

void *vigpage(t_object *, t_symbol *s, long, t_atom *) {
    docpage(s, "ruxvig");
    return nullptr;
}

void *tutpage(t_object *, t_symbol *s, long, t_atom *) {
    docpage(s, "ruxtut");
    return nullptr;
}

// The page on this version: its major, minor and bug-fix digits ("version508.ruxvig.xml").
void *doctesting(t_object *, t_symbol *, long, t_atom *) {
    char page[64];
    std::snprintf(page, sizeof(page), "version%d%d%d.ruxvig.xml", (g_ruxversion >> 8) & 0xf, (g_ruxversion >> 4) & 0xf,
                  g_ruxversion & 0xf);
    docwindow_open(gensym(page), nullptr, false);
    return nullptr;
}

}  // namespace ctl
}  // namespace rux
