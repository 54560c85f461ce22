// A box's help patcher and reference page: the files the documentation search lists for the
// class of what the box shows, opened as the search opens them.
#include <cstdio>
#include <string>

#include "rux_atom.h"
#include "rux_binbuf.h"
#include "rux_loader.h"
#include "rux_locatefile.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_post.h"
#include "app/classref.h"
#include "jbox_assist.h"
#include "patcher/files/jpatcher_help.h"
#include "patcher/interface/classattr.h"
#include "system/preferences/preferences.h"

namespace rux {

namespace {

t_object *shown_object(t_jbox *b) { return b->object ? b->object : reinterpret_cast<t_object *>(b); }

// The name the console gives the box by: its description, as its context menu shows it.
std::string box_name(t_jbox *b) {
    t_symbol *d = jbox_description(b);
    return d && d->name[0] ? d->name : object_classname(shown_object(b))->name;
}

}  // namespace

void jbox_openhelp(t_jbox *b) {
    if (!b) return;
    char found[MAX_PATH_CHARS] = "";
    if (!jpatcher_locatehelp(jbox_helpbase(b).c_str(), found)) {
        error("no help file found for %s", box_name(b).c_str());
        return;
    }
    t_atom args[10];
    crosshatch(args);
    long err = 0;
    if (!nameload_unique(found, 9, args + 1, 1, 1, &err))
        error("could not open the help file %s for %s", found, box_name(b).c_str());
}

void jbox_openreference(t_jbox *b) {
    if (!b) return;
    t_symbol *ref = classname_getrefname(object_classname(shown_object(b)));
    char page[MAX_PATH_CHARS] = "";
    const int n = std::snprintf(page, sizeof(page), "%s.ruxref.xml", ref ? ref->name : "");
    char found[MAX_PATH_CHARS];
    std::snprintf(found, sizeof(found), "%s", page);
    short path = 0;
    t_fourcc type = 0;
    if (!ref || n < 0 || n >= static_cast<int>(sizeof(page)) || locatefile_extended(found, &path, &type, nullptr, 0) != 0) {
        error("no reference page found for %s", box_name(b).c_str());
        return;
    }
    t_object *control = rux_control();
    if (!control) return;
    // The documentation window shows the page at its file's address, as a search result's link
    // does.
    t_atom av[2];
    atom_setsym(av, gensym(page));
    atom_setsym(av + 1, PATCHER_SYM("reference"));
    object_method_typed(control, PATCHER_SYM("showdoc"), 2, av, nullptr);
}

}  // namespace rux
