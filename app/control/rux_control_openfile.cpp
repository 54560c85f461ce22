// The control object's messages with which a patcher loads another patcher under a name of its
// own choosing and drives it: "openfile", "openfilefront" and "closefile", the highlighting of
// named boxes ("tinge", "showtinge") and the export of a patcher's picture ("exportimage").
#include <algorithm>
#include <cstring>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_binbuf.h"
#include "rux_class.h"
#include "rux_hashtab.h"
#include "rux_loader.h"
#include "rux_notify.h"
#include "rux_obex.h"
#include "rux_locatefile.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_reveal.h"
#include "rux_symbol.h"
#include "rux_control_methods.h"
#include "app/loading/loader.h"
#include "kernel/objects/object_internal.h"

namespace rux {
namespace ctl {

namespace {

// Name symbol -> patcher opened under it by "openfilefront"; made on first use.
t_hashtab *g_openfront = nullptr;

constexpr long kMostTinged = 256;

bool is_patcher(void *thing) {
    return thing && object_isalive_valid(thing) &&
           object_classname(static_cast<t_object *>(thing)) == gensym("jpatcher");
}

// What a patcher opened by "openfile" keeps in its storage: the names bound to it. A name is let
// go when its patcher goes, never before: the keeper hears the patcher's "free" notice, which
// comes before the patcher's boxes go, and lets the names go when the notice comes of the
// patcher's freeing; the notice of a registration that ends while the patcher lives (a plug-in
// gave up a name it had registered it under) lets nothing go. The keeper goes with the patcher's
// storage, which only the patcher's freeing frees, and lets go whatever is bound still, so no
// name is left naming memory another patcher may take next.
struct t_boundnames {
    t_object ob;
    t_object *patcher;
    std::vector<t_symbol *> *names;
};

t_symbol *keeper_key() {
    static t_symbol *key = gensym("openfile_names");
    return key;
}

void let_go(t_boundnames *x) {
    if (!x->names) return;
    for (t_symbol *name : *x->names)
        if (name->thing == x->patcher) name->thing = nullptr;
    x->names->clear();
}

void *boundnames_notify(t_boundnames *x, t_symbol *, t_symbol *message, void *sender, void *) {
    if (message == gensym("free") && sender == x->patcher && object_freeing(sender)) let_go(x);
    return nullptr;
}

void boundnames_free(t_boundnames *x) {
    let_go(x);
    delete x->names;
    x->names = nullptr;
}

t_class *boundnames_class() {
    static t_class *c = [] {
        t_class *made = class_new("openfile_names", nullptr, reinterpret_cast<t_method>(boundnames_free),
                                  sizeof(t_boundnames), nullptr, 0);
        class_addmethod(made, reinterpret_cast<t_method>(boundnames_notify), "notify", A_CANT, 0);
        class_register(gensym("nobox"), made);
        return made;
    }();
    return c;
}

// The keeper of the patcher's names, made when it has none.
t_boundnames *keeper_of(t_object *patcher) {
    t_object *found = nullptr;
    if (object_obex_lookup(patcher, keeper_key(), &found) == RUX_ERR_NONE && found)
        return reinterpret_cast<t_boundnames *>(found);
    auto *x = static_cast<t_boundnames *>(object_alloc(boundnames_class()));
    if (!x) return nullptr;
    x->patcher = patcher;
    x->names = new std::vector<t_symbol *>();
    if (object_obex_store(patcher, keeper_key(), &x->ob) != RUX_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    object_attach_byptr_register(x, patcher, gensym("nobox"));
    return x;
}

bool bind_name(t_symbol *name, t_object *patcher) {
    t_boundnames *keeper = keeper_of(patcher);
    if (!keeper) {
        error("openfile: %s: out of memory", name->name);
        return false;
    }
    keeper->names->push_back(name);
    name->thing = patcher;
    return true;
}

void unbind_name(t_symbol *name) {
    auto *patcher = static_cast<t_object *>(name->thing);
    name->thing = nullptr;
    t_object *found = nullptr;
    if (!patcher || object_obex_lookup(patcher, keeper_key(), &found) != RUX_ERR_NONE || !found) return;
    std::vector<t_symbol *> *names = reinterpret_cast<t_boundnames *>(found)->names;
    if (names) names->erase(std::remove(names->begin(), names->end(), name), names->end());
}

// The patcher bound to the name; none while it is being freed.
t_object *bound_patcher(t_symbol *name) {
    void *thing = name ? name->thing : nullptr;
    return is_patcher(thing) && !object_freeing(thing) ? static_cast<t_object *>(thing) : nullptr;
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
    // The name is taken before the document's loadbangs run: an "openfile" of it from there is
    // refused as any other of a name in use.
    t_object *patcher = nullptr;
    fileload_made(found, path, type, 10, args, &err, [&](void *loaded) {
        if (is_patcher(loaded) && bind_name(name, static_cast<t_object *>(loaded))) patcher = static_cast<t_object *>(loaded);
    });
    // Its loadbangs may have closed it already.
    if (!patcher || name->thing != patcher) return nullptr;
    object_method(patcher, gensym("front"));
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

void *openfile(t_object *, t_symbol *name, t_symbol *file) {
    openfile_bind(name, file);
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
    unbind_name(name);
    return nullptr;
}

void *notify(t_object *x, t_symbol *, t_symbol *message, void *sender, void *) {
    if (message != gensym("free") || !sender || !g_openfront) return nullptr;
    auto *patcher = static_cast<t_object *>(sender);
    t_symbol *front = object_attr_getsym(patcher, gensym("openfrontname"));
    if (front && openfront_lookup(front) == patcher) {
        hashtab_chuckkey(g_openfront, front);
        object_detach_byptr(x, patcher);
    }
    return nullptr;
}

void *closefile(t_object *, t_symbol *name) {
    t_object *patcher = bound_patcher(name);
    if (!patcher) {
        error("closefile: no patcher associated with %s", name ? name->name : "");
        return nullptr;
    }
    // Unbound before it goes: a "closefile" sent while it is freed (by its [freebang]) finds
    // nothing to free twice.
    unbind_name(name);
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
