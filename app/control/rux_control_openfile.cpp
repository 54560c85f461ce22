// The control object's messages with which a patcher loads another patcher under a name of its
// own choosing and drives it: "openfile", "openfilefront" and "closefile", the highlighting of
// named boxes ("tinge", "showtinge") and the export of a patcher's picture ("exportimage").
#include <cstring>
#include <unordered_map>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_binbuf.h"
#include "rux_hashtab.h"
#include "rux_loader.h"
#include "rux_notify.h"
#include "rux_locatefile.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_reveal.h"
#include "rux_symbol.h"
#include "rux_control_methods.h"
#include "kernel/objects/object_internal.h"

namespace rux {
namespace ctl {

namespace {

// Name symbol -> patcher opened under it by "openfilefront"; made on first use.
t_hashtab *g_openfront = nullptr;

// Patcher -> the names "openfile" bound it to (one file opened twice may give the same
// patcher). The control object hears the patcher's free, so that its names are let go however
// the document goes (closed, disposed, its window closed, a quit), and never name memory that
// another patcher may take next.
std::unordered_multimap<t_object *, t_symbol *> &g_bound() {
    static std::unordered_multimap<t_object *, t_symbol *> bound;
    return bound;
}

constexpr long kMostTinged = 256;

bool is_patcher(void *thing) {
    return thing && object_isalive_valid(thing) &&
           object_classname(static_cast<t_object *>(thing)) == gensym("jpatcher");
}

t_object *openfront_lookup(t_symbol *name) {
    t_object *found = nullptr;
    if (!g_openfront || !name || hashtab_lookup(g_openfront, name, &found) != RUX_ERR_NONE) return nullptr;
    return found;
}

// The patcher of the file bound to the name: null, with the reason posted, when none was.
t_object *openfile_bind(t_symbol *name, t_symbol *file) {
    if (!name || !file) return nullptr;
    if (name->thing) {
        error("openfile: %s: symbol in use", name->name);
        return nullptr;
    }
    // A longer name would be cut and might name another file.
    if (std::strlen(file->name) > MAX_PATH_CHARS - 1) {
        error("openfile: %s: file name longer than %d characters", name->name, MAX_PATH_CHARS - 1);
        return nullptr;
    }
    char found[MAX_PATH_CHARS];
    std::strcpy(found, file->name);
    static const t_fourcc types[] = {FOURCC('r', 'u', 'x', 'b'), FOURCC('T', 'E', 'X', 'T'), FOURCC('J', 'S', 'O', 'N')};
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(found, &path, &type, types, 3) != 0) {
        error("openfile: %s: file not found", name->name);
        return nullptr;
    }
    t_atom args[10];
    crosshatch(args);
    long err = 0;
    void *loaded = fileload_extended(found, path, type, 10, args, &err);
    if (!is_patcher(loaded)) return nullptr;
    auto *patcher = static_cast<t_object *>(loaded);
    object_method(patcher, gensym("front"));
    name->thing = patcher;
    return patcher;
}

// The boxes of the patcher opened under the first argument whose script names the others give
// (at most 256).
std::vector<t_object *> named_boxes(long ac, t_atom *av) {
    std::vector<t_object *> boxes;
    if (ac < 2 || !av || av[0].a_type != A_SYM) return boxes;
    t_object *patcher = openfront_lookup(av[0].a_w.w_sym);
    if (!patcher) return boxes;
    for (long i = 1; i < ac && static_cast<long>(boxes.size()) < kMostTinged; ++i) {
        if (av[i].a_type != A_SYM || !av[i].a_w.w_sym) continue;
        if (auto *box = static_cast<t_object *>(object_method(patcher, gensym("getnamedbox"), av[i].a_w.w_sym)))
            boxes.push_back(box);
    }
    return boxes;
}

}  // namespace

void *openfile(t_object *x, t_symbol *name, t_symbol *file) {
    t_object *patcher = openfile_bind(name, file);
    if (!patcher) return nullptr;
    if (g_bound().count(patcher) == 0) object_attach_byptr_register(x, patcher, gensym("nobox"));
    g_bound().emplace(patcher, name);
    return nullptr;
}

void *openfilefront(t_object *x, t_symbol *name, t_symbol *file) {
    if (t_object *open = openfront_lookup(name)) {
        object_method(open, gensym("vis"));
        return nullptr;
    }
    t_object *patcher = openfile_bind(name, file);
    if (!patcher) return nullptr;
    if (!g_openfront) {
        // The table only points at the patchers: they go when their windows close.
        if (!(g_openfront = hashtab_new(0))) return nullptr;
        hashtab_flags(g_openfront, ITEM_FLAG_DATA);
    }
    hashtab_store(g_openfront, name, patcher);
    object_addattr(patcher, attribute_new("openfrontname", gensym("symbol"), 512, nullptr, nullptr));
    object_attr_setsym(patcher, gensym("openfrontname"), name);
    object_attach_byptr_register(x, patcher, gensym("nobox"));
    // Only the table keeps it: the name is free for "openfile" again.
    name->thing = nullptr;
    return nullptr;
}

void *notify(t_object *x, t_symbol *, t_symbol *message, void *sender, void *) {
    if (message != gensym("free") || !sender) return nullptr;
    auto *patcher = static_cast<t_object *>(sender);
    const auto bound = g_bound().equal_range(patcher);
    bool heard = bound.first != bound.second;
    for (auto it = bound.first; it != bound.second; ++it)
        if (it->second->thing == patcher) it->second->thing = nullptr;
    g_bound().erase(bound.first, bound.second);
    t_symbol *front = g_openfront ? object_attr_getsym(patcher, gensym("openfrontname")) : nullptr;
    if (front && openfront_lookup(front) == patcher) {
        hashtab_chuckkey(g_openfront, front);
        heard = true;
    }
    if (heard) object_detach_byptr(x, patcher);
    return nullptr;
}

void *closefile(t_object *, t_symbol *name) {
    if (!name || !is_patcher(name->thing)) {
        error("closefile: no patcher associated with %s", name ? name->name : "");
        return nullptr;
    }
    auto *patcher = static_cast<t_object *>(name->thing);
    // Unbound before it goes: a "closefile" sent while it is freed (by its [freebang]) finds
    // nothing to free twice.
    name->thing = nullptr;
    // Clean first: it closes without asking to save.
    object_method(patcher, gensym("clean"));
    object_free(patcher);
    return nullptr;
}

void *tinge(t_object *, t_symbol *, long ac, t_atom *av) {
    std::vector<t_object *> boxes = named_boxes(ac, av);
    if (boxes.empty()) return nullptr;
    if (t_object *view = object_reveal(boxes.front(), 1))
        patcherview_tingeobjects(static_cast<long>(boxes.size()), boxes.data(), view);
    return nullptr;
}

void *showtinge(t_object *, t_symbol *, long ac, t_atom *av) {
    std::vector<t_object *> boxes = named_boxes(ac, av);
    if (!boxes.empty()) object_show(static_cast<long>(boxes.size()), boxes.data());
    return nullptr;
}

void *exportimage(t_object *, t_symbol *, long ac, t_atom *av) {
    if (ac < 1 || !av) {
        error("exportimage: missing arguments\n");
        return nullptr;
    }
    t_symbol *name = av[0].a_type == A_SYM ? av[0].a_w.w_sym : nullptr;
    if (!name || !is_patcher(name->thing)) {
        error("exportimage: no patcher associated with %s", name ? name->name : "(null)");
        return nullptr;
    }
    t_object *view = object_attr_getobj(static_cast<t_object *>(name->thing), gensym("firstview"));
    if (!view) {
        error("exportimage: no patcherview for patcher");
        return nullptr;
    }
    long i = 1;
    t_symbol *file = nullptr;
    long format = 0;
    double rect[4] = {0, 0, 0, 0};
    if (i < ac && av[i].a_type == A_SYM) file = av[i++].a_w.w_sym;
    if (i < ac && av[i].a_type == A_LONG) format = av[i++].a_w.w_long;
    if (ac - i > 3)
        for (double &v : rect) v = atom_getfloat(av + i++);
    object_method(view, gensym("doexportimage"), file, reinterpret_cast<void *>(static_cast<intptr_t>(format)), rect[0],
                  rect[1], rect[2], rect[3]);
    return nullptr;
}

}  // namespace ctl
}  // namespace rux
