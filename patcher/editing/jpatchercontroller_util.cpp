// Helpers shared by the controller's operations.
#include <cstdint>

#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_linklist.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "patcher/interface/classattr.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/document/jpatcher_dirty.h"
#include "patcher/files/jpatcher_save.h"
#include "jpatchercontroller_internal.h"

namespace rux {

// Each of the three constructors begins the transaction in its own way, and open_ is true only
// when that call answered 0. With a symbol, the argument order decides: controller first takes it
// as the key, controller second as the command.
ControllerTransaction::ControllerTransaction(t_jpatchercontroller *x, t_symbol *key)
    : x_(x), open_(jpatchercontroller_begintransaction(key, x) == 0) {}
ControllerTransaction::ControllerTransaction(t_symbol *command, t_jpatchercontroller *x)
    : x_(x), open_(jpatchercontroller_begintransaction_forcommand(command, x) == 0) {}
ControllerTransaction::ControllerTransaction(t_jpatchercontroller *x, const char *name)
    : x_(x), open_(jpatchercontroller_begintransaction_named(name, x) == 0) {}
// A begin that failed is not matched by an end here. One that worked is ended on each way out of
// the scope, early returns included.
ControllerTransaction::~ControllerTransaction() {
    if (open_) jpatchercontroller_endtransaction(x_);
}

// A symbol atom is looked up as a box id, an object atom as a reference resolved against this
// patcher. Other atom types give null, as does a reference whose object is no longer alive.
t_object *controller_resolve(t_jpatchercontroller *x, const t_atom *a) {
    if (!x || !x->patcher || !a) return nullptr;
    if (a->a_type == A_SYM) return reinterpret_cast<t_object *>(jpatcher_boxwithid(x->patcher, a->a_w.w_sym));
    if (a->a_type != A_OBJ || !a->a_w.w_obj) return nullptr;
    t_object *o = jpatcher_resolveboxref(x->patcher, a->a_w.w_obj);
    return o && object_isalive_valid(o) ? o : nullptr;
}

t_jbox *controller_box(t_jpatchercontroller *x, const t_atom *a) {
    return x && x->patcher ? jpatcher_boxfromatom(x->patcher, a) : nullptr;
}

// The class name is checked before the cast, so a reference that resolves to a box gives null
// instead of a wrongly typed pointer.
t_jpatchline *controller_cord(t_jpatchercontroller *x, const t_atom *a) {
    t_object *o = controller_resolve(x, a);
    if (!o || object_classname(o) != PATCHER_SYM("jpatchline")) return nullptr;
    return reinterpret_cast<t_jpatchline *>(o);
}

bool controller_refatom(t_object *o, t_atom *out) {
    t_dictionary *d = jpatcher_makeboxref(o);
    if (!d) return false;
    atom_setobj(out, d);
    return true;
}

bool controller_isrectattr(t_symbol *s) {
    return s == PATCHER_SYM("patching_rect") || s == PATCHER_SYM("presentation_rect");
}

// r is written only when the attribute gives at least four values, and further ones are ignored.
// On false it keeps what the caller put there.
bool controller_getrect(t_object *box, t_symbol *attr, double r[4]) {
    long n = 0;
    t_atom *av = nullptr;
    const bool ok = object_attr_getvalueof(box, attr, &n, &av) == RUX_ERR_NONE && n >= 4 && av;
    for (int i = 0; ok && i < 4; ++i) r[i] = atom_getfloat(av + i);
    sysmem_freeptr(av);
    return ok;
}

std::vector<t_atom> controller_takeentries(t_atomarray *entries) {
    std::vector<t_atom> out;
    if (!entries) return out;
    long n = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(entries, &n, &av);
    out.assign(av, av + n);
    // The atoms now live in the vector, so ownership is given up before the array is cleared and
    // freed. Otherwise the entries just handed out could be freed with it.
    entries->owns = 0;
    atomarray_clear(entries);
    object_free(entries);
    return out;
}

t_dictionary *controller_boxentry(t_jpatcher *p, t_jbox *b) {
    // The box's neighbour, asked of the list without counting places from the head.
    void *next = nullptr;
    linklist_next(p->boxes, b, &next);
    return controller_boxentry_before(b, static_cast<t_jbox *>(next));
}

t_dictionary *controller_boxentry_before(t_jbox *b, t_jbox *next) {
    t_dictionary *inner = dictionary_new();
    t_dictionary *entry = dictionary_new();
    if (!inner || !entry) {
        if (inner) object_free(inner);
        if (entry) object_free(entry);
        return nullptr;
    }
    object_method(b, PATCHER_SYM("appendtodictionary"), inner);
    // The box may have written a place of its own. Both keys go first, so that exactly one of them
    // is set below.
    dictionary_deleteentry(inner, PATCHER_SYM("orderbefore"));
    dictionary_deleteentry(inner, PATCHER_SYM("orderfront"));
    // In a list a, b, c the entry of b gets "orderbefore" with the id of c, while c, with nothing
    // after it, gets "orderfront" 1.
    if (next)
        dictionary_appendsym(inner, PATCHER_SYM("orderbefore"), next->id);
    else
        dictionary_appendlong(inner, PATCHER_SYM("orderfront"), 1);
    dictionary_appenddictionary(entry, PATCHER_SYM("box"), reinterpret_cast<t_object *>(inner));
    return entry;
}

bool controller_recordrecreation(t_jpatchercontroller *x, t_jundo_commandgroup *group, const std::vector<t_jbox *> &boxes) {
    t_jpatcher *p = x->patcher;
    if (!p || boxes.empty() || !group) return false;
    std::vector<t_atom> refs;
    for (t_jbox *b : boxes) {
        t_atom a;
        atom_setobj(&a, b);
        refs.push_back(a);
    }
    // The cords are recorded before the boxes. A group runs its newest record first, so a replay
    // makes the boxes before the cords that join them.
    long ncords = 0;
    t_atom *cords = nullptr;
    jpatcher_getlinestouching(&ncords, &cords, p, static_cast<long>(refs.size()), refs.data());
    if (ncords > 0) {
        std::vector<t_atom> entries = controller_takeentries(jpatcher_cordentries(p, ncords, cords));
        if (!entries.empty())
            jpatchercontroller_record(x, group, nullptr, PATCHER_SYM("newlines"), static_cast<long>(entries.size()),
                                      entries.data());
    }
    sysmem_freeptr(cords);
    // Front to back, each with the key of its place, so that each finds the box it goes behind.
    std::vector<t_atom> args(1);
    atom_setlong(&args[0], 17);
    std::vector<t_jbox *> order = boxes;
    jpatcher_inlistorder(p, order);
    // For a list a, b, c this records c, then b before c, then a before b. Walking forward would
    // name neighbours that are not made yet.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        void *next = nullptr;
        linklist_next(p->boxes, *it, &next);
        if (t_dictionary *entry = controller_boxentry_before(*it, static_cast<t_jbox *>(next))) {
            t_atom a;
            atom_setobj(&a, entry);
            args.push_back(a);
        }
    }
    // The leading number is in args from the start, so three boxes give a size of 4, and a size of
    // 1 means that no entry could be made.
    if (args.size() < 2) return false;
    return jpatchercontroller_record(x, group, nullptr, PATCHER_SYM("newobjects"), static_cast<long>(args.size()),
                                     args.data()) == 0;
}

bool controller_holdsunsaved(const std::vector<t_jbox *> &boxes) {
    for (t_jbox *b : boxes)
        if (jpatcher_boxholdsunsaved(b)) return true;
    return false;
}

bool controller_replaying(t_jpatchercontroller *x) {
    return x && x->undo && (x->undo->undoing || x->undo->redoing || x->undo->undoinprogress);
}

// A failed lookup answers nothing_method(), so that value, not null, marks a missing method.
bool controller_hasmethod(void *o, t_symbol *s) { return o && object_getmethod(o, s) != nothing_method(); }

void controller_fixwidth(t_object *box, t_object *view, t_symbol *attr) {
    if (!box) return;
    // A view takes precedence over the attribute name, and with neither given the patching
    // rectangle is used.
    t_atom a;
    if (view) atom_setobj(&a, view);
    else atom_setsym(&a, attr ? attr : PATCHER_SYM("patching_rect"));
    object_method_typed(box, PATCHER_SYM("bfixwidth"), 1, &a, nullptr);
}

}  // namespace rux
