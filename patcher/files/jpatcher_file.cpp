// The patcher's file identity ("filename") and its edit protection ("noedit", "setclass").
#include <cstring>
#include <string>
#include <vector>

#include "rux_hashtab.h"
#include "rux_jbox.h"
#include "rux_jpatcher.h"
#include "rux_linklist.h"
#include "rux_loader.h"
#include "rux_mess.h"
#include "rux_outlet.h"
#include "rux_path.h"

#include "rux_fileformat.h"
#include "rux_symbol.h"
#include "patcher/interface/classattr.h"
#include "patcher/document/jpatcher.h"
#include "jpatcher_filestamp.h"
#include "jpatcher_help.h"
#include "patcher/document/jpatcher_methods.h"
#include "patcher/document/jpatcher_notify.h"
#include "rux_patcher.h"
#include "system/files/fileformat.h"
#include "tools/clue/jclue.h"

namespace rux {

namespace {

void set_noedit_all(t_jpatcher *x) {
    x->noedit = 1;
    for (long i = 0; x->boxes && i < linklist_getsize(x->boxes); ++i) {
        auto *box = static_cast<t_object *>(linklist_getindex(x->boxes, i));
        long index = 0;
        while (void *sub = object_subpatcher(box, &index, nullptr))
            if (sub != x && ispatcher(static_cast<t_object *>(sub))) set_noedit_all(static_cast<t_jpatcher *>(sub));
    }
}

void *m_noedit(t_jpatcher *x) {
    set_noedit_all(x);
    return nullptr;
}

// A legacy file (a patcher made from atoms) keeps only its name: it has no file of its own.
void *m_filename(t_jpatcher *x, const char *name, intptr_t path, intptr_t) {
    if (!name) return nullptr;
    char copy[512];
    std::strncpy(copy, name, sizeof(copy) - 1);
    copy[sizeof(copy) - 1] = 0;
    const t_fourcc json = FOURCC('J', 'S', 'O', 'N');
    fileformat_stripsuffix_extended(copy, &json, 1, 0);
    x->path = static_cast<int32_t>(static_cast<short>(path));
    if (x->madefromatoms) {
        static const t_fourcc types[] = {FOURCC('J', 'S', 'O', 'N'), FOURCC('r', 'u', 'x', 'b'), FOURCC('T', 'E', 'X', 'T')};
        fileformat_stripsuffix_extended(copy, types, 3, 1);
        x->name = gensym(copy);
        x->importedfilename = gensym(name);
    } else {
        x->name = gensym(copy);
        x->filename = gensym(name);
    }
    // Told its file right after reading or writing it: what the file is now is this copy.
    jpatcher_filestamp_take(x);
    jpatcher_notifyviews(x, PATCHER_SYM("filepath"), nullptr);
    jpatcher_notifyviews(x, PATCHER_SYM("title"), nullptr);
    return nullptr;
}

// The subpatchers of every box of the patcher, in box-list order.
std::vector<t_jpatcher *> subpatchers_of(t_jpatcher *x, void *data) {
    std::vector<t_jpatcher *> subs;
    for (t_jbox *box : jpatcher_items<t_jbox>(x->boxes)) {
        t_object *o = box->object ? box->object : &box->header;
        long index = 0;
        while (void *sub = object_subpatcher(o, &index, data))
            if (sub != x && ispatcher(static_cast<t_object *>(sub))) subs.push_back(static_cast<t_jpatcher *>(sub));
    }
    return subs;
}

using t_traversefn = long (*)(t_jpatcher *, void *);

// Calls fn on every subpatcher below x, depth first; true when a call answered non-zero.
bool walk_below(t_jpatcher *x, t_traversefn fn, void *data, t_hashtab *visited) {
    for (t_jpatcher *sub : subpatchers_of(x, data)) {
        if (visited) {
            t_object *seen = nullptr;
            if (hashtab_lookup(visited, reinterpret_cast<t_symbol *>(sub), &seen) == RUX_ERR_NONE) continue;
            hashtab_storeflags(visited, reinterpret_cast<t_symbol *>(sub), reinterpret_cast<t_object *>(sub),
                               ITEM_FLAG_REFERENCE);
        }
        if (static_cast<int16_t>(fn(sub, data))) return true;
        if (walk_below(sub, fn, data, visited)) return true;
    }
    return false;
}

void *traverse(t_jpatcher *x, t_traversefn fn, void *data, t_hashtab *visited, long *out) {
    if (!fn) return nullptr;
    long result = static_cast<int16_t>(fn(x, data));
    if (!result) result = walk_below(x, fn, data, visited) ? 1 : 0;
    if (out) *out = result;
    return nullptr;
}

void *m_traverse(t_jpatcher *x, t_traversefn fn, void *data, long *out) { return traverse(x, fn, data, nullptr, out); }

void *m_traverseunique(t_jpatcher *x, t_traversefn fn, void *data, t_hashtab *visited, long *out) {
    if (visited) {
        t_object *seen = nullptr;
        if (hashtab_lookup(visited, reinterpret_cast<t_symbol *>(x), &seen) == RUX_ERR_NONE) {
            if (out) *out = 0;
            return nullptr;
        }
        hashtab_storeflags(visited, reinterpret_cast<t_symbol *>(x), reinterpret_cast<t_object *>(x), ITEM_FLAG_REFERENCE);
    }
    return traverse(x, fn, data, visited, out);
}

void clear_visited(t_jpatcher *x) {
    x->visited = 0;
    for (t_jpatcher *sub : subpatchers_of(x, nullptr)) clear_visited(sub);
}

void *m_traverseclear(t_jpatcher *x) {
    clear_visited(x);
    return nullptr;
}

void *m_dumpboxes(t_jpatcher *x) {
    for (t_jbox *box : jpatcher_items<t_jbox>(x->boxes)) object_method(box, PATCHER_SYM("dump"));
    return nullptr;
}

void *m_getvnewobj(t_jpatcher *x, t_object **out) {
    if (out) *out = x->box;
    return nullptr;
}

t_jpatcher *parent_of(t_jpatcher *x) {
    return reinterpret_cast<t_jpatcher *>(jpatcher_getparentpatcher(reinterpret_cast<t_object *>(x)));
}

void clear_noedit_without_file(t_jpatcher *x) {
    for (t_jpatcher *sub : subpatchers_of(x, nullptr)) {
        if (sub->path == 0) sub->noedit = 0;
        clear_noedit_without_file(sub);
    }
}

// A legacy file opened for editing warns that saving writes the new format: the clue's text joins
// the patcher's error list, which its window shows.
void jpatcher_allowmodwarning(t_jpatcher *x) {
    const char *clue = jclue_lookup(PATCHER_SYM("jpatcher"), PATCHER_SYM("allowmodwarning"));
    if (clue) jpatcher_errorlist_append(x, clue, &x->ob);
}

// Lifts the edit protection from the nearest patcher with a file, and below it.
void *m_allowmod(t_jpatcher *x) {
    t_jpatcher *p = x;
    while (p && p->path == 0) p = parent_of(p);
    if (!p) return nullptr;
    p->noedit = 0;
    p->allowmod = 1;
    clear_noedit_without_file(p);
    if (p->madefromatoms) jpatcher_allowmodwarning(p);
    return nullptr;
}

// Opens the patcher's file again (or the legacy file it was imported from).
long m_openoriginal(t_jpatcher *x) {
    t_symbol *file = x->filename && x->filename->name[0] ? x->filename : x->importedfilename;
    if (!file || !file->name[0]) return -1;
    t_atom args[10];
    for (int i = 0; i < 10; ++i) {
        const char name[3] = {'#', static_cast<char>('0' + i), 0};
        atom_setsym(args + i, gensym(name));
    }
    long err = 0;
    void *loaded = fileload_extended(file->name, static_cast<short>(x->path), 0, 10, args, &err);
    if (!loaded) return -1;
    object_method(loaded, PATCHER_SYM("vis"));
    return 0;
}

// Sends the folder of the patcher's file, with a trailing slash, as a selector out of the outlet
// the "thispatcher" object in use has put in its slot (its right outlet).
void *m_path(t_jpatcher *x) {
    auto **slot = static_cast<t_outlet **>(PATCHER_SYM("g_thispatcher_out2")->thing);
    if (!slot || !*slot || !x->filename || !x->filename->name[0]) return nullptr;
    char folder[MAX_PATH_CHARS];
    if (path_topathname(static_cast<short>(x->path), "", folder) != 0) return nullptr;
    path_nameaddslash(folder);
    outlet_anything(*slot, gensym(folder), 0, nullptr);
    return nullptr;
}

}  // namespace

void jpatcher_addfilemethods(t_class *c) {
    class_addmethod(c, as_method(m_path), "path", 0);
    class_addmethod(c, as_method(m_traverse), "traverse", A_CANT, 0);
    class_addmethod(c, as_method(m_traverseunique), "traverseunique", A_CANT, 0);
    class_addmethod(c, as_method(m_traverseclear), "traverseclear", A_CANT, 0);
    class_addmethod(c, as_method(m_dumpboxes), "dumpboxes", 0);
    class_addmethod(c, as_method(m_getvnewobj), "getvnewobj", A_CANT, 0);
    class_addmethod(c, as_method(m_allowmod), "allowmod", A_CANT, 0);
    class_addmethod(c, as_method(m_openoriginal), "openoriginal", A_CANT, 0);
    class_addmethod(c, as_method(m_noedit), "noedit", A_CANT, 0);
    class_addmethod(c, as_method(m_noedit), "setclass", A_CANT, 0);
    class_addmethod(c, as_method(m_filename), "filename", A_CANT, 0);
}

}  // namespace rux
