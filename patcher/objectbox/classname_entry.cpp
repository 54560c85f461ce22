// The names under which a class's help and reference page are found, and the file query.
#include <cstdio>
#include <cstring>

#include "rux_atom.h"
#include "rux_class.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_uiconvert.h"
#include "app/classref.h"
#include "app/nametab.h"
#include "rux_path.h"

namespace rux {

// The name under which the class's help would be found: the file registered for the object
// name, else the file of the box class of that name, else the name itself (1023 bytes at most).
void classname_helpname(const char *classname, char *out, size_t room) {
    out[0] = 0;
    if (!classname) return;
    char file[MAX_FILENAME_CHARS];
    t_symbol *name = gensym(classname);
    if (nametab_lookupfile(name, file) && file[0]) {
        std::snprintf(out, room, "%s", file);
        return;
    }
    t_class *c = class_findbyname(gensym("box"), name);
    if (c && c->filename && c->filename->name[0]) {
        std::snprintf(out, room, "%s", c->filename->name);
        return;
    }
    std::snprintf(out, room, "%s", classname);
}

}  // namespace rux

void classname_openhelp(const char *classname) {
    // No help browser in this runtime: the name is worked out and nothing is opened.
    char name[1024];
    rux::classname_helpname(classname, name, sizeof name);
}

void classname_openrefpage(const char *classname) {
    if (classname) rux::classname_getrefname(gensym(classname));
}

void classname_openquery(const char *text) {
    auto *control = static_cast<t_object *>(gensym("rux")->thing);
    if (!control || !text) return;
    // The atoms are made directly rather than parsed from a text holding the query, so that a
    // quote in the user's text cannot end the query and add atoms of its own.
    char query[1024];
    std::snprintf(query, sizeof query, "ezquery text contains %s", text);
    t_atom av[2];
    atom_setsym(av, gensym("@default_query"));
    atom_setsym(av + 1, gensym(query));
    object_method_typed(control, gensym("newfilebrowser"), 2, av, nullptr);
}
