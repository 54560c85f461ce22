/*
 * Finds which patchers share one file. One walk climbs from a patcher through its parents to the
 * one whose file holds it, the other goes down through the boxes' subpatchers and gathers what is
 * written along with it. Both take a path of 0 to mean no file of its own.
 */
#include "jpatcher_document.h"

#include "rux_attr.h"
#include "rux_jpatcher.h"
#include "rux_patcher.h"
#include "rux_symbol.h"

namespace rux {

namespace {

t_jpatcher *parent_of(t_jpatcher *x) {
    return reinterpret_cast<t_jpatcher *>(jpatcher_getparentpatcher(reinterpret_cast<t_object *>(x)));
}

void add_below(t_jpatcher *x, std::vector<t_jpatcher *> &out) {
    for (t_jbox *box : jpatcher_items<t_jbox>(x->boxes)) {
        t_object *o = box->object ? box->object : &box->header;
        long index = 0;
        while (void *sub = object_subpatcher(o, &index, nullptr)) {
            auto *p = static_cast<t_jpatcher *>(sub);
            // A patcher with its own path is passed over whole, so those below it are not reached
            // either.
            if (p == x || !ispatcher(&p->ob) || p->path != 0) continue;
            out.push_back(p);
            add_below(p, out);
        }
    }
}

}  // namespace

t_jpatcher *jpatcher_document(t_jpatcher *x) {
    while (x && x->path == 0)
        if (t_jpatcher *up = parent_of(x))
            x = up;
        else
            break;
    return x;
}

std::vector<t_jpatcher *> jpatcher_documentpatchers(t_jpatcher *x) {
    std::vector<t_jpatcher *> out;
    if (!x) return out;
    out.push_back(x);
    add_below(x, out);
    return out;
}

}  // namespace rux
