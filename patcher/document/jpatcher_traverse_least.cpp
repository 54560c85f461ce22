// The patcher's walks over itself and the patchers inside its boxes, in the least form that the
// traversal of every window needs: "traverse", "traverseunique" and "getvnewobj".
#include "jpatcher.h"
#include "jpatcher_traverse_least.h"

#include "rux_class.h"
#include "rux_hashtab.h"
#include "rux_jbox.h"
#include "rux_linklist.h"
#include "rux_patcher.h"
#include "rux_symbol.h"

namespace rux {

namespace {

using t_patcherfn = long (*)(t_object *patcher, void *data);

// Most subpatchers asked of one object.
constexpr long kMostSubpatchers = 4096;

// Walks the patcher's boxes: the function for every subpatcher of every box's object, then that
// subpatcher's own boxes. True when the function stopped the walk.
bool walk_boxes(t_jpatcher *x, t_patcherfn fn, void *data, t_hashtab *visited, int depth);

bool visit(t_object *p, t_patcherfn fn, void *data, t_hashtab *visited, int depth) {
    if (visited) {
        t_object *seen = nullptr;
        if (hashtab_lookup(visited, reinterpret_cast<t_symbol *>(p), &seen) == RUX_ERR_NONE) return false;
        hashtab_storeflags(visited, reinterpret_cast<t_symbol *>(p), p, ITEM_FLAG_DATA);
    }
    if (static_cast<int16_t>(fn(p, data))) return true;
    return ispatcher(p) && walk_boxes(reinterpret_cast<t_jpatcher *>(p), fn, data, visited, depth + 1);
}

bool walk_boxes(t_jpatcher *x, t_patcherfn fn, void *data, t_hashtab *visited, int depth) {
    if (!x->boxes || depth > 256) return false;
    for (long i = 0; i < linklist_getsize(x->boxes); ++i) {
        auto *box = static_cast<t_jbox *>(linklist_getindex(x->boxes, i));
        if (!box) continue;
        t_object *object = box->object ? box->object : &box->header;
        long index = 0;
        while (index < kMostSubpatchers) {
            auto *sub = static_cast<t_object *>(object_subpatcher(object, &index, data));
            if (!sub) break;
            if (visit(sub, fn, data, visited, depth)) return true;
        }
    }
    return false;
}

void *traverse(t_jpatcher *x, t_patcherfn fn, void *data, long *out) {
    long r = 0;
    if (fn) {
        r = static_cast<int16_t>(fn(&x->ob, data));
        if (!r) r = walk_boxes(x, fn, data, nullptr, 0);
    }
    if (out) *out = r;
    return nullptr;
}

void *traverseunique(t_jpatcher *x, t_patcherfn fn, void *data, t_hashtab *visited, long *out) {
    long r = fn ? visit(&x->ob, fn, data, visited, 0) : 0;
    if (out) *out = r;
    return nullptr;
}

void *getvnewobj(t_jpatcher *x, t_object **out) {
    if (out) *out = x->box;
    return nullptr;
}

}  // namespace

void jpatcher_addtraversal(t_class *c) {
    class_addmethod(c, reinterpret_cast<t_method>(traverse), "traverse", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(traverseunique), "traverseunique", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(getvnewobj), "getvnewobj", A_CANT, 0);
}

}  // namespace rux
