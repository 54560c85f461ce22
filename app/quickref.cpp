// The quick reference of a class: the methods a user may send, without the plumbing, the
// undocumented ones and, for objects wrapping a matrix-library object, its attributes and
// internal messages.
#include "app/quickref.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "rux_attr.h"
#include "rux_mess.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "kernel/objects/pixmo_bridge.h"

namespace rux {

namespace {

// The most help names an "undocumentedfor" record is read for.
constexpr long kMostUndocumentedFor = 32;

// A fixed set of selectors, compared as symbols.
class Names {
public:
    // The names are turned into symbols once, here, so that each later lookup is a comparison of
    // pointers and not of strings.
    Names(std::initializer_list<const char *> names) {
        for (const char *n : names) syms_.push_back(gensym(n));
    }
    bool has(const t_symbol *s) const { return std::find(syms_.begin(), syms_.end(), s) != syms_.end(); }
    // The place of the selector, or the number of names when it is none of them.
    long rank(const t_symbol *s) const {
        // In `first`, "bang" has rank 0 and "anything" rank 4, while a selector outside the set
        // gets 5, the size, and so sorts behind all of them.
        return static_cast<long>(std::find(syms_.begin(), syms_.end(), s) - syms_.begin());
    }
    long size() const { return static_cast<long>(syms_.size()); }

private:
    std::vector<t_symbol *> syms_;
};

// The selector groups that the filters below test against. Members are built by gensym, so an
// instance may only be made once symbols can be created; sel() sees to that by building it on
// first use.
struct Selectors {
    Names plumbing{"assist", "preset", "userconnect", "enable", "sendbox", "stdargs"};
    Names general{"message", "help", "reference", "openquery", "subpatcher", "understands", "bfixwidth"};
    Names uievents{"input1",  "dblclick",  "mousedoubleclick",     "mousedown",         "mousedrag",
                   "mouseup", "dropfiles", "acceptsdrag_unlocked", "acceptsdrag_locked"};
    Names matrixinternal{"pxm_matrix", "outputmatrix", "getattributes", "getstate", "summary", "exportsummary",
                         "register"};
    Names drawing{"bang", "draw", "drawraw", "drawimmediate", "rebuild_geometry", "pxm_gl_texture"};
    Names mop{"clear", "bang"};
    // These are dropped from the result whatever the flags say.
    Names never{"importattrs", "exportattrs"};
    Names first{"bang", "int", "float", "list", "anything"};
    t_symbol *signal = gensym("signal");
    t_symbol *nsiginlets = gensym("nsiginlets");
    t_symbol *helpname = gensym("helpname");
    t_symbol *undocumented = gensym("undocumented");
    t_symbol *obsolete = gensym("obsolete");
    t_symbol *undocumentedfor = gensym("undocumentedfor");
    t_symbol *documentable = gensym("documentable");
};
const Selectors &sel() {
    // A function-local static is built on the first call and not during static initialisation, and
    // the language makes that first construction safe between threads.
    static const Selectors s;
    return s;
}

// The type code is compared as an unsigned byte, so a code of 128 or more does not turn negative
// where char is signed.
bool callable(const t_messlist *m) { return static_cast<unsigned char>(m->types[0]) != A_CANT; }

long as_long(void *answer) { return static_cast<long>(reinterpret_cast<intptr_t>(answer)); }

// The object's help name, or null when it gives none.
t_symbol *helpname_of(t_object *x) {
    // The method is looked up first, so an object without "helpname" is not sent the message and
    // simply has no help name.
    if (!x || !zgetfn(x, sel().helpname)) return nullptr;
    char buffer[MAX_PATH_CHARS] = {0};
    object_method(x, sel().helpname, buffer);
    // The last byte is forced to zero, so gensym stops inside the buffer even if the object filled
    // it completely.
    buffer[sizeof buffer - 1] = 0;
    return buffer[0] ? gensym(buffer) : nullptr;
}

// The matrix library says the selector sets or gets an attribute of the box's matrix object.
bool matrix_attribute(t_object *x, t_symbol *s) {
    // The bridge must be resolved before its function pointer is used; without the matrix library
    // no selector counts as an attribute.
    if (!x || !pixmo_bridge_resolve()) return false;
    return as_long(pixmo_bridge().method_is_attr(x, s)) != 0;
}

}  // namespace

bool quickref_isinternal(const t_messlist *m, t_object *x, bool strict) {
    if (!m || !m->sym) return true;
    if (!callable(m)) return true;
    const Selectors &n = sel();
    // "signal" is shown only when the object has an "nsiginlets" method and answers it with
    // non-zero. Without an object it counts as internal.
    if (m->sym == n.signal) return !(x && zgetfn(x, n.nsiginlets) && as_long(object_method(x, n.nsiginlets)) != 0);
    if (n.plumbing.has(m->sym)) return true;
    return strict && n.general.has(m->sym);
}

bool quickref_ishidden(t_object *record, t_object *x) {
    if (!record) return false;
    const Selectors &n = sel();
    // Either flag hides the method for every object, so the help name is not needed yet.
    if (object_attr_getlong(record, n.undocumented) || object_attr_getlong(record, n.obsolete)) return true;
    if (!object_attr_get(record, n.undocumentedfor)) return false;
    long ac = 0;
    // av starts null, which leaves it to the getter to supply the memory for the values.
    t_atom *av = nullptr;
    if (object_attr_getvalueof(record, n.undocumentedfor, &ac, &av) != RUX_ERR_NONE || !av) return false;
    bool hidden = false;
    if (ac > 0)
        if (t_symbol *help = helpname_of(x))
            for (long i = 0; i < std::min(ac, kMostUndocumentedFor) && !hidden; ++i)
                hidden = av[i].a_type == A_SYM && av[i].a_w.w_sym == help;
    // The values are released on the hidden and the not hidden path alike; only the result of the
    // comparison is kept.
    sysmem_freeptr(av);
    return hidden;
}

long quickref_compare(const t_messlist *a, const t_messlist *b) {
    const Names &first = sel().first;
    const long ra = first.rank(a->sym), rb = first.rank(b->sym);
    if (ra != rb) return ra < rb;
    // Equal ranks below the size mean the same selector, such as "int" twice. Neither goes before
    // the other, which the sort needs for a valid order.
    if (ra < first.size()) return 0;
    return std::strcmp(a->sym->name, b->sym->name) < 0;
}

long quickref_collectmethods(t_messlist *list, long count, t_class *c, t_object *x, t_linklist **out, long flags) {
    if (!list || count <= 0 || !out) return -1;
    const Selectors &n = sel();
    std::vector<t_messlist *> kept;
    // Without a class the record is null, which quickref_ishidden takes as not hidden.
    auto record = [c](t_symbol *s) { return c ? class_getmethod_object(c, s) : nullptr; };
    // Slot 0 is the header; the entries follow.
    for (long i = 1; i < count && list[i].sym; ++i) {
        t_messlist *m = list + i;
        t_symbol *s = m->sym;
        // Uncallable entries need kQuickrefUIEvents. A known event then passes unless its record
        // hides it; any other needs a record marked "documentable".
        if (!callable(m)) {
            if (!(flags & kQuickrefUIEvents)) continue;
            if (n.uievents.has(s)) {
                if (quickref_ishidden(record(s), x)) continue;
            } else {
                t_object *doc = record(s);
                if (!doc || !object_attr_getlong(doc, n.documentable)) continue;
            }
        } else if (!x || quickref_isinternal(m, x, flags & kQuickrefStrict) || quickref_ishidden(record(s), x)) {
            // Without an object every callable entry is dropped, so only the uncallable ones let
            // in above can remain.
            continue;
        }
        if (flags & kQuickrefMatrix) {
            if (n.matrixinternal.has(s) || matrix_attribute(x, s)) continue;
            // With flags 0x22 (matrix and hide mop) "clear" and "bang" are dropped; with 0x2a the
            // keep bit lets them through. The filter for internal selectors and attributes above
            // applies either way.
            if (!(flags & kQuickrefKeepDraw) &&
                (((flags & kQuickrefHideMop) && n.mop.has(s)) || ((flags & kQuickrefHide3D) && n.drawing.has(s))))
                continue;
        }
        if (n.never.has(s)) continue;
        kept.push_back(m);
    }
    // Sorted, a selector's entries stand together with the first one met first.
    std::stable_sort(kept.begin(), kept.end(), [](const t_messlist *a, const t_messlist *b) {
        return quickref_compare(a, b) != 0;
    });
    kept.erase(std::unique(kept.begin(), kept.end(), [](const t_messlist *a, const t_messlist *b) { return a->sym == b->sym; }),
               kept.end());
    // A list handed in by the caller is kept and extended, with no check against the entries it
    // already holds.
    if (!*out) {
        *out = linklist_new();
        if (!*out) return -1;
        linklist_flags(*out, ITEM_FLAG_DATA);
    }
    // The list receives pointers into the method array, so that array must outlive the list.
    for (t_messlist *m : kept) linklist_append(*out, m);
    return 0;
}

t_object *classname_getpxmgroup(t_object *) { return nullptr; }

}  // namespace rux
