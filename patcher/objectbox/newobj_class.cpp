// The class "newobj": the box attributes with the object box's changes, and its messages.
#include <cstddef>
#include <cstring>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_binbuf.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_mess.h"
#include "rux_jbox.h"
#include "rux_mess.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "rux_patcher.h"
#include "kernel/objects/object_internal.h"
#include "patcher/interface/classattr.h"
#include "newobj_internal.h"

namespace rux {

namespace {

// Stays null until jnewobj_initclass has finished; jnewobj_new allocates its boxes from it through
// jnewobj_class().
t_class *g_class = nullptr;

// Passes the value on to "color", so that setting either name goes through the same attribute and
// changes the same field.
t_rux_err set_bordercolor(t_jnewobj *x, t_object *, long ac, t_atom *av) {
    return object_attr_setvalueof(x, PATCHER_SYM("color"), ac, av);
}

void *m_nothing(t_jnewobj *) { return nullptr; }

void *m_getdrawparams(t_jnewobj *x, t_object *, t_jboxdrawparams *p) {
    if (!p) return nullptr;
    p->inlet_height = 3;
    p->inlet_voffset = 0;
    p->outlet_height = 3;
    p->outlet_voffset = 0;
    p->corner_radius = 10;
    p->border_thickness = 3;
    p->border_color = x->box.color;
    // A box whose object could not be made gets a translucent fill in place of its own bgcolor,
    // which stays untouched in the field.
    p->fill_color = x->box.bogus ? t_jrgba{0.73, 0.62, 0.52, 0.35} : x->bgcolor;
    return nullptr;
}

// An index outside 0 to 15 becomes 0 rather than the nearest end: 15 stays 15, but 16 and -1 both
// give 0.
void *m_color(t_jnewobj *x, long index) {
    const short n = static_cast<short>(index);
    t_atom a;
    atom_setlong(&a, n < 0 || n > 15 ? 0 : n);
    object_attr_setvalueof(x, PATCHER_SYM("color"), 1, &a);
    return nullptr;
}

void *m_getimage(t_jnewobj *) { return nullptr; }

// The double click goes to the object inside the box. Its "dblclick" method wins and gets no mouse
// details; "mousedoubleclick" is tried only when there is none, and receives the view, point and
// modifiers.
void *m_mousedoubleclick(t_jnewobj *x, t_object *view, t_pt pt, long modifiers) {
    t_object *o = x->box.object;
    // A box may be its own object. Without this test the lookup below would find this very method
    // on the box and call it again without end.
    if (!o || o == &x->box.header) return nullptr;
    if (t_method dbl = zgetfn(o, PATCHER_SYM("dblclick"))) {
        dbl(o);
        return nullptr;
    }
    if (t_method m = zgetfn(o, PATCHER_SYM("mousedoubleclick")))
        reinterpret_cast<void *(*)(t_object *, t_object *, t_pt, long)>(m)(o, view, pt, modifiers);
    return nullptr;
}

// Serves both "enter" and "pupdate". The box is remade inside the call, so x must not be used
// after it.
void *m_enter(t_jnewobj *x) {
    jnewobj_enter(x);
    return nullptr;
}

void *m_postname(t_jnewobj *x, t_symbol **out) {
    if (!out) return nullptr;
    // The inner object of a bogus box is a placeholder, so its class name would mislead; the first
    // typed word is reported instead. Text "foo 1 2" gives foo, while text that is empty or starts
    // with a number gives the empty symbol.
    if (x->box.bogus) {
        const t_atombuf *t = x->box.textatoms;
        *out = t && t->a_argc > 0 && t->a_argv[0].a_type == A_SYM ? t->a_argv[0].a_w.w_sym : gensym("");
    } else {
        *out = object_classname(x->box.object ? x->box.object : &x->box.header);
    }
    return nullptr;
}

void *m_autocompletion(t_jnewobj *x, t_object **out) {
    if (out) *out = &x->box.header;
    return nullptr;
}

void *m_autocompletion_query(t_jnewobj *x, const char *prefix, long *count, t_symbol ***names) {
    jnewobj_autocompletion_query(x, prefix, count, names);
    return nullptr;
}

void *m_jsave(t_jnewobj *x, t_dictionary *d) {
    jnewobj_jsave(x, d);
    return nullptr;
}

// Turns a chosen menu item into a message for the inner object. With selector "read" and item
// "a.wav" the object receives "read" with the argument a.wav; with no selector the item's text is
// itself the message name, sent without arguments.
void *m_drag_newobj_message(t_jnewobj *x, t_object *drag, long index, t_symbol *selector) {
    t_object *o = x->box.object;
    if (!o || !drag) return nullptr;
    char *text = nullptr;
    object_method(drag, PATCHER_SYM("getitemstring"), reinterpret_cast<void *>(index), &text);
    if (!text) return nullptr;
    t_atom a;
    atom_setsym(&a, gensym(text));
    if (selector) object_method_typed(o, selector, 1, &a, nullptr);
    else object_method_typed(o, gensym(text), 0, nullptr, nullptr);
    return nullptr;
}

}  // namespace

t_class *jnewobj_class() { return g_class; }

void jnewobj_initclass() {
    // g_class is set only at the very end, so a call after a failed class_new tries again, while
    // one after success does nothing.
    if (g_class) return;
    t_class *c = class_new("newobj", as_method(jnewobj_new), as_method(jnewobj_free), sizeof(t_jnewobj), nullptr,
                           A_GIMME, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    // Must come before the attribute changes below: "patching_rect", "color" and "textcolor" are
    // adjusted here but not added here, so they have to exist already.
    jbox_initclass(c, 0x82800);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0. 0. 100. 0.");
    attr_meta_parse(c, "color", "defaultname", "atom", ".8 .84 .71 1.");
    attr_meta(c, "color", "label", "Border Color");
    attr_meta(c, "color", "msgattrname", "bordercolor");
    // Has no storage of its own: the offset is that of the box's color field, so reading gives the
    // current color, and writing goes through set_bordercolor.
    class_addattr(c, attr_offset_array_new("bordercolor", gensym("float64"), 4, 0, nullptr, as_method(set_bordercolor), 0,
                                           static_cast<long>(offsetof(t_jbox, color))));
    attr_meta(c, "bordercolor", "alias", "color");
    // Not saved under this name, since the value belongs to "color".
    attr_meta_long(c, "bordercolor", "save", 0);
    attr_meta_long(c, "bordercolor", "nodefaultname", 1);
    attr_meta_long(c, "bordercolor", "invisible", 1);
    attr_meta_parse(c, "textcolor", "defaultname", "atom", "0. 0. 0. 1.");
    // Unlike bordercolor this has its own field in t_jnewobj, which the constructor fills with the
    // same opaque white before the box is set up.
    class_addattr(c, attr_offset_array_new("bgcolor", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                           static_cast<long>(offsetof(t_jnewobj, bgcolor))));
    attr_meta_parse(c, "bgcolor", "defaultname", "atom", "1. 1. 1. 1.");
    attr_meta_long(c, "bgcolor", "save", 1);
    attr_meta_long(c, "bgcolor", "paint", 1);
    attr_describe(c, "bgcolor", "Background Color", "Color", "rgba");

    // The object box paints nothing itself; it only supplies border, fill and corner values
    // through "getdrawparams".
    class_addmethod(c, as_method(m_nothing), "paint", A_CANT, 0);
    class_addmethod(c, as_method(m_getdrawparams), "getdrawparams", A_CANT, 0);
    class_addmethod(c, as_method(m_jsave), "jsave", A_CANT, 0);
    class_addmethod(c, as_method(m_nothing), "preset", 0);
    class_addmethod(c, as_method(m_color), "color", A_LONG, 0);
    class_addmethod(c, as_method(m_getimage), "getimage", A_CANT, 0);
    class_addmethod(c, as_method(m_nothing), "setimage", A_CANT, 0);
    class_addmethod(c, as_method(m_mousedoubleclick), "mousedoubleclick", A_CANT, 0);
    class_addmethod(c, as_method(m_enter), "enter", 0);
    class_addmethod(c, as_method(m_enter), "pupdate", 0);
    class_addmethod(c, as_method(m_postname), "postname", A_CANT, 0);
    class_addmethod(c, as_method(m_autocompletion), "autocompletion", A_CANT, 0);
    class_addmethod(c, as_method(m_autocompletion_query), "autocompletion_query", A_CANT, 0);
    class_addmethod(c, as_method(jbox_notify), "notify", A_CANT, 0);
    class_addmethod(c, as_method(m_drag_newobj_message), "drag_newobj_message", A_CANT, 0);
    class_register(gensym("box"), c);
    // Older patcher text names object boxes "newex".
    class_registeralias(c, gensym("newex"));
    // Published last, so jnewobj_class() never hands out a class that still lacks attributes or
    // methods.
    g_class = c;
}

}  // namespace rux
