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
#include "kernel/object_internal.h"
#include "kernel/pixmo_bridge.h"

namespace rux {

namespace {

// The most help names an "undocumentedfor" record is read for.
constexpr long kMostUndocumentedFor = 32;

bool named(const t_symbol *s, const char *const *names, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::strcmp(s->name, names[i])) return true;
    return false;
}
template <size_t N>
bool among(const t_symbol *s, const char *const (&names)[N]) {
    return named(s, names, N);
}

const char *const kPlumbing[] = {"assist", "preset", "userconnect", "enable", "sendbox", "stdargs"};
const char *const kGeneral[] = {"message", "help", "reference", "openquery", "subpatcher", "understands", "bfixwidth"};
const char *const kUIEvents[] = {"input1",       "dblclick", "mousedoubleclick",     "mousedown",          "mousedrag",
                                 "mouseup",      "dropfiles", "acceptsdrag_unlocked", "acceptsdrag_locked"};
const char *const kMatrixInternal[] = {"pxm_matrix", "outputmatrix", "getattributes", "getstate", "summary",
                                       "exportsummary", "register"};
const char *const kDrawing[] = {"bang", "draw", "drawraw", "drawimmediate", "rebuild_geometry", "pxm_gl_texture"};
const char *const kMop[] = {"clear", "bang"};
const char *const kNever[] = {"importattrs", "exportattrs"};
const char *const kFirst[] = {"bang", "int", "float", "list", "anything"};

bool callable(const t_messlist *m) { return static_cast<unsigned char>(m->types[0]) != A_CANT; }

long as_long(void *answer) { return static_cast<long>(reinterpret_cast<intptr_t>(answer)); }

// The object's help name, or null when it gives none.
t_symbol *helpname_of(t_object *x) {
    static t_symbol *const s = gensym("helpname");
    if (!x || !zgetfn(x, s)) return nullptr;
    char buffer[MAX_PATH_CHARS] = {0};
    object_method(x, s, buffer);
    buffer[sizeof buffer - 1] = 0;
    return buffer[0] ? gensym(buffer) : nullptr;
}

// The matrix library says the selector sets or gets an attribute of the box's matrix object.
bool matrix_attribute(t_object *x, t_symbol *s) {
    if (!x || !pixmo_bridge_resolve()) return false;
    return as_long(pixmo_bridge().method_is_attr(x, s)) != 0;
}

long rank(const t_symbol *s) {
    for (size_t i = 0; i < sizeof kFirst / sizeof kFirst[0]; ++i)
        if (!std::strcmp(s->name, kFirst[i])) return static_cast<long>(i);
    return static_cast<long>(sizeof kFirst / sizeof kFirst[0]);
}

}  // namespace

bool quickref_isinternal(const t_messlist *m, t_object *x, bool strict) {
    if (!m || !m->sym) return true;
    if (!callable(m)) return true;
    static t_symbol *const nsiginlets = gensym("nsiginlets");
    if (!std::strcmp(m->sym->name, "signal"))
        return !(x && zgetfn(x, nsiginlets) && as_long(object_method(x, nsiginlets)) != 0);
    if (among(m->sym, kPlumbing)) return true;
    return strict && among(m->sym, kGeneral);
}

bool quickref_ishidden(t_object *record, t_object *x) {
    if (!record) return false;
    static t_symbol *const undocumented = gensym("undocumented");
    static t_symbol *const obsolete = gensym("obsolete");
    static t_symbol *const undocumentedfor = gensym("undocumentedfor");
    if (object_attr_getlong(record, undocumented) || object_attr_getlong(record, obsolete)) return true;
    if (!object_attr_get(record, undocumentedfor)) return false;
    long ac = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(record, undocumentedfor, &ac, &av) != RUX_ERR_NONE || !av) return false;
    bool hidden = false;
    if (ac > 0)
        if (t_symbol *help = helpname_of(x))
            for (long i = 0; i < std::min(ac, kMostUndocumentedFor) && !hidden; ++i)
                hidden = av[i].a_type == A_SYM && av[i].a_w.w_sym == help;
    sysmem_freeptr(av);
    return hidden;
}

long quickref_compare(const t_messlist *a, const t_messlist *b) {
    const long ra = rank(a->sym), rb = rank(b->sym);
    if (ra != rb) return ra < rb;
    if (ra < static_cast<long>(sizeof kFirst / sizeof kFirst[0])) return 0;
    return std::strcmp(a->sym->name, b->sym->name) < 0;
}

long quickref_collectmethods(t_messlist *list, long count, t_class *c, t_object *x, t_linklist **out, long flags) {
    if (!list || count <= 0 || !out) return -1;
    std::vector<t_messlist *> kept;
    auto record = [c](t_symbol *s) { return c ? class_getmethod_object(c, s) : nullptr; };
    // Slot 0 is the header; the entries follow.
    for (long i = 1; i < count && list[i].sym; ++i) {
        t_messlist *m = list + i;
        t_symbol *s = m->sym;
        if (!callable(m)) {
            if (!(flags & kQuickrefUIEvents)) continue;
            if (among(s, kUIEvents)) {
                if (quickref_ishidden(record(s), x)) continue;
            } else {
                t_object *doc = record(s);
                if (!doc || !object_attr_getlong(doc, gensym("documentable"))) continue;
            }
        } else if (!x || quickref_isinternal(m, x, flags & kQuickrefStrict) || quickref_ishidden(record(s), x)) {
            continue;
        }
        if (flags & kQuickrefMatrix) {
            if (among(s, kMatrixInternal) || matrix_attribute(x, s)) continue;
            if (!(flags & kQuickrefKeepDraw) &&
                (((flags & kQuickrefHideMop) && among(s, kMop)) || ((flags & kQuickrefHide3D) && among(s, kDrawing))))
                continue;
        }
        if (among(s, kNever)) continue;
        kept.push_back(m);
    }
    // Sorted, a selector's entries stand together with the first one met first.
    std::stable_sort(kept.begin(), kept.end(), [](const t_messlist *a, const t_messlist *b) {
        return quickref_compare(a, b) != 0;
    });
    kept.erase(std::unique(kept.begin(), kept.end(), [](const t_messlist *a, const t_messlist *b) { return a->sym == b->sym; }),
               kept.end());
    if (!*out) {
        *out = linklist_new();
        if (!*out) return -1;
        linklist_flags(*out, ITEM_FLAG_DATA);
    }
    for (t_messlist *m : kept) linklist_append(*out, m);
    return 0;
}

t_object *classname_getpxmgroup(t_object *) { return nullptr; }

}  // namespace rux
