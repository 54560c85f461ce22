// The drag-and-drop methods of boxes: what a box accepts, its highlight while a drag is over it,
// the drop, and the drop actions it offers (connecting a message box, sending the item, applying
// a prototype).
#include "jbox_drag.h"

#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jbox.h"
#include "rux_jdrag.h"
#include "rux_mess.h"
#include "rux_object.h"
#include "rux_prototypes.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr_defaults.h"
#include "patcher/editing/jpatchercontroller_drag.h"
#include "view/jdrag.h"

namespace rux {

namespace {

t_object *inner(t_jbox *b) { return b->object ? b->object : &b->header; }

bool view_locked(t_object *view) { return view && object_attr_getlong(view, gensym("locked")) != 0; }

// The object that decides about drops on the box.
t_object *drop_target(t_jbox *b, t_object *view) {
    // The object may hand the decision to another one through "dragtarget", which gets 1 for a
    // locked view and 0 otherwise. That answer can be null, so callers check it.
    t_object *object = inner(b);
    if (zgetfn(object, gensym("dragtarget")))
        return static_cast<t_object *>(object_method(object, gensym("dragtarget"), view_locked(view) ? 1L : 0L));
    return object;
}

long ask(t_object *target, const char *selector, t_object *drag, t_object *view) {
    // A missing target or method counts as 0, which callers pass on as a refusal.
    if (!target || !zgetfn(target, gensym(selector))) return 0;
    return reinterpret_cast<long>(object_method(target, gensym(selector), drag, view));
}

// An empty list gives false, as if nothing were lacking, so the caller has to rule that case out
// first.
bool lacks_any(t_object *o, const std::vector<t_symbol *> &names) {
    for (t_symbol *n : names)
        if (!object_attr_get(o, n)) return true;
    return false;
}

// A locked view leaves the answer wholly to the target. Otherwise the attribute role is tried
// first, then the prototype role, and each settles the matter: a refusal there returns null
// without asking the target's "acceptsdrag_unlocked", which is reached only when neither role
// matches.
void *m_acceptsdrag(t_jbox *b, t_object *drag, t_object *view) {
    t_object *target = drop_target(b, view);
    if (view_locked(view)) return reinterpret_cast<void *>(target ? ask(target, "acceptsdrag_locked", drag, view) : 0);
    if (jdrag_matchdragrole(drag, gensym("attribute"), 0)) {
        std::vector<t_symbol *> names;
        for (t_object *item : jdrag_items(drag)) names.push_back(gensym(jdrag_objectname(item).c_str()));
        if (names.empty() || !target) return nullptr;
        // One object must have all the names, either the target or the box itself. With two names,
        // one found only on the target and the other only on the box, the drag is refused. When
        // the target is the box, a second look would give the same result and is skipped.
        if (lacks_any(target, names) && (target == &b->header || lacks_any(&b->header, names))) return nullptr;
        // The symbol is the name jbox_adddragmethods registers the method under, so the two
        // strings must change together.
        jdrag_add(drag, &b->header, gensym("drag_attr_connectmessage"), "Connect a message box to this object",
                  nullptr);
        return reinterpret_cast<void *>(1);
    }
    if (jdrag_matchdragrole(drag, gensym("prototype"), 0)) {
        // Item 0 alone decides, and its prototype must exist for the target's class.
        t_symbol *name = jdrag_getitemfilename(0, drag);
        if (!name || !target || !prototype_exists(object_classname(target), name)) return nullptr;
        const std::string text = std::string("Apply the ") + name->name + " prototype to this object";
        jdrag_add(drag, &b->header, gensym("drag_applyprototype"), text.c_str(), nullptr);
        // Has to follow the jdrag_add directly, because back() takes the last action in the list.
        rux::jdrag_actions(drag).back()->literal = 1;
        return reinterpret_cast<void *>(1);
    }
    return reinterpret_cast<void *>(ask(target, "acceptsdrag_unlocked", drag, view));
}

void *m_dragenter(t_jbox *b) {
    b->draghilite = 1;
    jbox_redraw(b);
    return nullptr;
}

void *m_dragexit(t_jbox *b) {
    b->draghilite = 0;
    jbox_redraw(b);
    return nullptr;
}

void *m_dragdrop(t_jbox *b, t_object *drag, t_object *view, void * /* source component */, double x, double y) {
    // Set only while the drop runs, so that get_droprole judges locked or unlocked by the view
    // dropped on, not by the patcher.
    b->dropview = view;
    jdrag_performdrop(&b->header, drag, view, x, y);
    // The drop clears the highlight itself and does not count on a "dragexit" to do it.
    b->draghilite = 0;
    jbox_redraw(b);
    b->dropview = nullptr;
    return nullptr;
}

// Connects outlet 0 of a new message box to inlet 0 of the box.
void connect_message(t_jbox *b, t_object *message, t_object *view) {
    if (message) jpatchercontroller_drag_connect(view, message, 0, &b->header, 0);
}

void *m_drag_attr_connectmessage(t_jbox *b, t_object *drag, long index, t_object *view) {
    // The location is set before the patcher is asked for the message box, so the drag already
    // carries it by then.
    jdrag_setboxlocation(drag, &b->header);
    if (!b->patcher) return nullptr;
    auto *message = static_cast<t_object *>(
        object_method(b->patcher, gensym("drag_attr_dollarargs"), drag, index, view));
    connect_message(b, message, view);
    return nullptr;
}

void *m_drag_generic_connectmessage(t_jbox *b, t_object *drag, long, t_object *view, t_symbol *item, long argc,
                                    t_atom *argv) {
    jdrag_setboxlocation(drag, &b->header);
    connect_message(b, jdrag_createmessage(drag, view, item, argc, argv), view);
    return nullptr;
}

void *m_drag_jbox_connect(t_jbox *b, t_object *drag, long index, t_object *view, t_symbol *item) {
    t_atom name;
    atom_setsym(&name, gensym(jdrag_getitemstring(drag, index, 0, 0)));
    // Without an item, the dragged string is itself the message; with one, the string becomes its
    // argument. For the string "drums" and the item "read", that is "read" with the argument
    // "drums", otherwise just "drums".
    if (!item) return m_drag_generic_connectmessage(b, drag, index, view, atom_getsym(&name), 0, nullptr);
    return m_drag_generic_connectmessage(b, drag, index, view, item, 1, &name);
}

void *m_drag_jbox_message(t_jbox *b, t_object *drag, long index, t_object *, t_symbol *selector) {
    t_symbol *name = gensym(jdrag_getitemstring(drag, index, 0, 0));
    // Pairs selector and string as m_drag_jbox_connect does, but sends the result straight to the
    // box and makes no message box.
    if (selector) {
        t_atom arg;
        atom_setsym(&arg, name);
        object_method_typed(&b->header, selector, 1, &arg, nullptr);
    } else {
        object_method_typed(&b->header, name, 0, nullptr, nullptr);
    }
    return nullptr;
}

void *m_drag_applyprototype(t_jbox *b, t_object *drag, long index) {
    t_symbol *name = jdrag_getitemfilename(index, drag);
    if (name) jpatchercontroller_drag_applyprototype(&b->header, name);
    return nullptr;
}

// Outside a drop, dropview is null and the patcher's locked state is used.
t_rux_err get_droprole(t_jbox *b, t_object *, long *ac, t_atom **av) {
    t_object *view = b->dropview ? b->dropview : b->patcher;
    const bool locked = view && object_attr_getlong(view, gensym("locked"));
    long n = 0;
    t_atom *values = nullptr;
    object_attr_getvalueof(inner(b), gensym(locked ? "droprole_locked" : "droprole_unlocked"), &n, &values);
    // Unlocked, "box" is put before the object's own roles: two roles give a total of 3, but 2
    // when locked.
    const long total = n + (locked ? 0 : 1);
    char alloc = 0;
    // At least one atom is requested even for a total of 0; the count is then set back to the true
    // total.
    t_rux_err err = atom_alloc_array(total > 0 ? total : 1, ac, av, &alloc);
    if (err == RUX_ERR_NONE) {
        long k = 0;
        if (!locked) atom_setsym(*av + k++, gensym("box"));
        for (long i = 0; i < n; ++i) (*av)[k++] = values[i];
        *ac = total;
    }
    // The atoms were copied one by one, so the fetched array is freed whether or not the
    // allocation worked.
    if (values) sysmem_freeptr(values);
    return err;
}

}  // namespace

void jbox_adddragmethods(t_class *c) {
    // A_CANT methods take raw C arguments that are not checked, so their parameter lists must stay
    // in step with the callers.
    class_addmethod(c, as_method(m_acceptsdrag), "acceptsdrag", A_CANT, 0);
    class_addmethod(c, as_method(m_dragenter), "dragenter", A_CANT, 0);
    class_addmethod(c, as_method(m_dragexit), "dragexit", A_CANT, 0);
    class_addmethod(c, as_method(m_dragdrop), "dragdrop", A_CANT, 0);
    class_addmethod(c, as_method(m_drag_attr_connectmessage), "drag_attr_connectmessage", A_CANT, 0);
    class_addmethod(c, as_method(m_drag_generic_connectmessage), "drag_generic_connectmessage", A_CANT, 0);
    class_addmethod(c, as_method(m_drag_jbox_connect), "drag_jbox_connect", A_CANT, 0);
    class_addmethod(c, as_method(m_drag_jbox_message), "drag_jbox_message", A_CANT, 0);
    class_addmethod(c, as_method(m_drag_applyprototype), "drag_applyprototype", A_CANT, 0);
    // Has a getter and no setter: the roles are worked out anew at each read.
    class_addattr(c, attribute_new("droprole", gensym("symbol"), 0x302, as_method(get_droprole), nullptr));
}

}  // namespace rux
