// "listfiles": the files a patcher depends on, posted to the console: the patcher files of its
// abstractions and subpatchers, then the external files of the classes its objects belong to.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_object.h"
#include "rux_patcher.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "patcher/document/jpatcher_boxlist.h"
#include "jpatcher_help.h"

namespace rux {

namespace {

// Filled by visit during one walk and sorted before posting. The pointers are borrowed: nothing
// here frees them.
struct Listing {
    std::vector<t_jpatcher *> patchers;
    std::vector<t_class *> externals;
};

bool empty(t_symbol *s) { return !s || !s->name[0]; }

bool has_file(t_jpatcher *p) { return !empty(object_attr_getsym(p, gensym("filepath"))); }

// Names are symbols, so comparing pointers is enough: an abstraction used in ten boxes is listed
// once. A subpatcher without a file path is left out.
void add_patcher(Listing &l, t_jpatcher *p) {
    if (!has_file(p)) return;
    for (t_jpatcher *q : l.patchers)
        if (q->name == p->name) return;
    l.patchers.push_back(p);
}

// Patchers and other objects take separate ways: a patcher is listed itself, any other object
// stands for its class.
long visit(void *arg, t_object *o) {
    Listing &l = *static_cast<Listing *>(arg);
    if (ispatcher(o)) {
        add_patcher(l, reinterpret_cast<t_jpatcher *>(o));
        return 0;
    }
    t_class *c = object_class_of(o);
    // A class without a path was not loaded from an external file, so there is nothing to list for
    // it.
    if (!c || !class_getpath(c)) return 0;
    for (t_class *k : l.externals)
        if (k->name == c->name) return 0;
    l.externals.push_back(c);
    // The index carries the position from one call to the next, and null ends the loop. Patchers
    // found this way pass through add_patcher, so the same file and name checks hold for them.
    long index = 0;
    while (t_object *sub = static_cast<t_object *>(object_subpatcher(o, &index, nullptr)))
        if (ispatcher(sub)) add_patcher(l, reinterpret_cast<t_jpatcher *>(sub));
    return 0;
}

// Gives the sort and the heading a string to work with even when the patcher has no name.
const char *name_of(t_jpatcher *p) { return p->name ? p->name->name : ""; }

// The patcher's full file path; its title or imported file name when it has no file of its own.
std::string patcher_line(t_jpatcher *p) {
    t_symbol *path = object_attr_getsym(p, gensym("filepath"));
    if (!empty(path)) return path->name;
    if (!empty(p->title)) return p->title->name;
    if (!empty(p->importedfilename)) return p->importedfilename->name;
    return std::string();
}

}  // namespace

void jpatcher_listfiles(t_jpatcher *x) {
    post("Externals and subpatcher files for %s:", name_of(x));
    Listing l;
    jpatcher_iterate(x, visit, &l, JPATCHER_ITERATE_SUBPATCHERS, nullptr);
    // strcmp compares bytes, so capitals come before small letters: "Zed" is posted ahead of
    // "alpha".
    std::sort(l.patchers.begin(), l.patchers.end(),
              [](t_jpatcher *a, t_jpatcher *b) { return std::strcmp(name_of(a), name_of(b)) < 0; });
    std::sort(l.externals.begin(), l.externals.end(),
              [](t_class *a, t_class *b) { return std::strcmp(a->name->name, b->name->name) < 0; });
    for (t_jpatcher *p : l.patchers) {
        const std::string line = patcher_line(p);
        if (!line.empty()) post("%s", line.c_str());
    }
    for (t_class *c : l.externals) {
        char file[MAX_PATH_CHARS];
        // The file may be named differently from the class, so the class's file name is used when
        // it has one.
        std::snprintf(file, sizeof(file), "%s.vqe", c->filename ? c->filename->name : c->name->name);
        char full[MAX_PATH_CHARS];
        // An external whose full path cannot be built is passed over without a line.
        if (path_topathname(class_getpath(c), file, full) == 0) post("%s", full);
    }
    post("--------------");
}

}  // namespace rux
