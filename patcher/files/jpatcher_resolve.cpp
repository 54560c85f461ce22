// Finding a box by scripting name or by a name path through nested patchers ("sub::osc",
// "parent::gain", ":mixer::fader", "voices.3::osc"), and unique names.
#include <cstdlib>
#include <string>
#include <vector>

#include "rux_attr.h"
#include "rux_hashtab.h"
#include "rux_jpatcher.h"
#include "rux_notify.h"
#include "rux_patcher.h"
#include "patcher/interface/classattr.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_script.h"

namespace rux {

namespace {

// Turns a scripting name or a colon path into a box, the patcher that holds it and, for
// "box::attribute", an attribute name. The whole name is first looked up as it stands in the
// starting patcher; only when that fails is it split into steps. Each step but the last moves a
// current patcher up, down or to a global one, and the last is looked up in the patcher reached. A
// step that leads nowhere ends the walk with an empty result, which the exported functions hand on
// as null. The resolving exports share this one walk and differ in the part of its result they
// give back.
t_jbox *named(t_jpatcher *x, t_symbol *name) {
    t_object *box = nullptr;
    if (!x || !x->nametable || !name || hashtab_lookup(x->nametable, name, &box) != RUX_ERR_NONE) return nullptr;
    return reinterpret_cast<t_jbox *>(box);
}

// A box without a separate object stands for itself, so this gives an object for every box.
t_object *shown(t_jbox *b) { return b->object ? b->object : &b->header; }

bool is_poly(t_object *o) { return o && object_classname(o) == PATCHER_SYM("poly~"); }

// The class name is checked before the cast; null or an object of another class gives null, which
// the walk takes as a dead end.
t_jpatcher *as_patcher(void *o) {
    return o && object_classname(o) == PATCHER_SYM("jpatcher") ? static_cast<t_jpatcher *>(o) : nullptr;
}

// Steps of a name path: runs of colons part them, a leading colon starts at "global".
std::vector<std::string> steps_of(const char *path) {
    // ":mixer::fader" gives "global", "mixer", "fader"; "a:b" and "a::b" both give "a", "b"; an
    // empty path gives no steps.
    std::vector<std::string> steps;
    if (path[0] == ':') steps.push_back("global");
    std::string step;
    // The loop also visits the terminating zero, so that the last step is put into the list before
    // the break.
    for (const char *c = path;; ++c) {
        if (*c == ':' || !*c) {
            if (!step.empty()) steps.push_back(step);
            step.clear();
            if (!*c) break;
        } else {
            step += *c;
        }
    }
    return steps;
}

t_jpatcher *parent_of(t_jpatcher *x) {
    if (t_jpatcher *p = as_patcher(object_attr_getobj(x, PATCHER_SYM("parentpatcher")))) return p;
    // A patcher a polyphonic holder loaded asks its holder.
    if (is_poly(x->assoc)) {
        // Starts as null, so a holder that fills nothing in counts as having no parent.
        t_object *parent = nullptr;
        object_method(x->assoc, PATCHER_SYM("parentpatcher"), &parent);
        return as_patcher(parent);
    }
    return nullptr;
}

// A box by name in a patcher; "name.N" names subpatcher N of a polyphonic box, given in *sub
// (null when the box has no such subpatcher), and sets *numbered.
t_jbox *box_in(t_jpatcher *x, const std::string &step, t_jpatcher **sub, bool *numbered = nullptr) {
    if (sub) *sub = nullptr;
    if (numbered) *numbered = false;
    // The full step goes first: a box really named "osc.2" wins over subpatcher 2 of a box named
    // "osc".
    if (t_jbox *b = named(x, gensym(step.c_str()))) return b;
    // The last dot counts: "a.b.3" means box "a.b", number 3. A step ending in a dot has no number
    // and names nothing.
    const size_t dot = step.rfind('.');
    if (dot == std::string::npos || dot + 1 >= step.size()) return nullptr;
    char *end = nullptr;
    const long n = std::strtol(step.c_str() + dot + 1, &end, 10);
    // The whole tail must be a number from 1 up: "osc.2x" and "osc.0" name no box.
    if (*end || n < 1) return nullptr;
    t_jbox *b = named(x, gensym(step.substr(0, dot).c_str()));
    if (!b || !is_poly(b->object)) return nullptr;
    // Names count from 1 and the subpatcher index from 0: "voices.3" asks for index 2.
    long index = n - 1;
    // Set before the subpatcher is looked up, so that the caller can tell a number without a
    // subpatcher from a plain box name.
    if (numbered) *numbered = true;
    if (sub) *sub = as_patcher(object_subpatcher(b->object, &index, nullptr));
    return b;
}

// The patcher a box holds: a subpatcher, or the first voice of a polyphonic box.
t_jpatcher *patcher_in(t_jbox *b) {
    // The object is tried as a patcher first; a box that is neither a patcher nor polyphonic gives
    // null.
    if (t_jpatcher *p = as_patcher(shown(b))) return p;
    if (is_poly(b->object)) {
        long index = 0;
        return as_patcher(object_subpatcher(b->object, &index, nullptr));
    }
    return nullptr;
}

t_hashtab *global_names() { return static_cast<t_hashtab *>(object_findregistered(gensym("nobox"), gensym("__pattr_marker_tab"))); }

// A box comes with its holder; a holder without a box means that the path itself named a patcher.
// All null means that nothing was found.
struct Resolved {
    t_jbox *box = nullptr;
    t_jpatcher *holder = nullptr;
    t_jpatcher *numbered = nullptr;  // the voice a "name.N" step chose
    t_symbol *attr = nullptr;
};

Resolved resolve(t_jpatcher *x, t_symbol *name) {
    Resolved r;
    if (!x || !name) return r;
    // Tried before splitting, so a box whose own name holds colons, or is "parent", is still
    // found.
    if ((r.box = named(x, name))) {
        r.holder = x;
        return r;
    }
    const std::vector<std::string> steps = steps_of(name->name);
    if (steps.empty()) return r;
    t_jpatcher *cur = x;
    size_t i = 0;
    // Stops before the last step, which is looked up after the loop. In "voices.3::osc" the loop
    // takes "voices.3" and leaves "osc".
    for (; i + 1 < steps.size(); ++i) {
        const std::string &step = steps[i];
        if (step == "parent") {
            if (!(cur = parent_of(cur))) return r;
        } else if (step == "global" && i == 0) {
            t_object *found = nullptr;
            t_hashtab *table = global_names();
            // "global" uses up two steps: the one after it is the key in the table. It has this
            // meaning only as the first step.
            if (!table || hashtab_lookup(table, gensym(steps[i + 1].c_str()), &found) != RUX_ERR_NONE) return r;
            cur = as_patcher(found);
            if (!cur) return r;
            ++i;
            // The global name was the last step, as in ":mixer": the result is that patcher,
            // without a box.
            if (i + 1 == steps.size()) {
                r.holder = cur;
                return r;
            }
        } else {
            t_jpatcher *sub = nullptr;
            bool numbered = false;
            t_jbox *b = box_in(cur, step, &sub, &numbered);
            if (!b) return r;
            // A numbered step that names no subpatcher leads nowhere.
            if (numbered && !sub) return r;
            // A numbered step enters the voice it chose; without a number a polyphonic box is
            // entered at its first voice.
            t_jpatcher *inner = sub ? sub : patcher_in(b);
            if (!inner) {
                // "box::attribute": the box's own attribute.
                if (i + 2 == steps.size()) {
                    t_symbol *attr = gensym(steps[i + 1].c_str());
                    // The box's object is asked first, then the box itself, since either may carry
                    // the attribute.
                    if (object_attr_get(shown(b), attr) || object_attr_get(&b->header, attr)) {
                        r.box = b;
                        r.holder = cur;
                        r.attr = attr;
                    }
                }
                return r;
            }
            cur = inner;
        }
    }
    t_jpatcher *sub = nullptr;
    r.box = box_in(cur, steps.back(), &sub);
    if (r.box) {
        // For a last step such as "voices.3" the box is "voices", while the holder is the chosen
        // voice and not the patcher around the box.
        r.holder = sub ? sub : cur;
        r.numbered = sub;
    } else if (steps.back() == "parent") {
        // Reached only when no box there is called "parent"; the result is then a patcher without
        // a box.
        r.holder = parent_of(cur);
    }
    return r;
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

// Both out values are written on every call, with null when there is nothing to give, so the
// caller need not set them first.
RUX_API t_object *jpatcher_resolvebox_ex(t_object *patcher, t_symbol *name, t_symbol **attrname, t_object **holder) {
    const Resolved r = resolve(as_patcher(patcher), name);
    if (attrname) *attrname = r.attr;
    if (holder) *holder = reinterpret_cast<t_object *>(r.holder);
    return r.box ? &r.box->header : nullptr;
}

RUX_API t_object *jpatcher_resolvebox(t_object *patcher, t_symbol *name, t_symbol **attrname) {
    return jpatcher_resolvebox_ex(patcher, name, attrname, nullptr);
}

RUX_API t_object *jpatcher_resolveobj(t_object *patcher, t_symbol *name, t_symbol **attrname) {
    t_object *box = jpatcher_resolvebox(patcher, name, attrname);
    return box ? shown(reinterpret_cast<t_jbox *>(box)) : nullptr;
}

RUX_API t_object *jpatcher_resolvepatcher(t_object *patcher, t_symbol *name) {
    const Resolved r = resolve(as_patcher(patcher), name);
    // The chosen voice must be asked for before the box: patcher_in would answer the first voice
    // for "voices.3".
    if (r.numbered) return &r.numbered->ob;
    // Without a box the holder is the patcher the path named, or null when the walk failed.
    if (!r.box) return reinterpret_cast<t_object *>(r.holder);
    t_jpatcher *inner = patcher_in(r.box);
    return inner ? &inner->ob : nullptr;
}

RUX_API t_symbol *jpatcher_uniqueboxname(t_object *patcher, t_symbol *name) {
    return jpatcher_uniquename(as_patcher(patcher), name);
}

}  // extern "C"
