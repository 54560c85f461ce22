// The class "jpatchline": its attributes and the messages the views, the patcher, the controller
// and the watchpoint tools send it.
#include <cstdio>
#include <vector>

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_preferences.h"
#include "rux_jrgba.h"
#include "rux_mess.h"
#include "rux_object.h"
#include "rux_patcherview.h"
#include "kernel/containers/astar.h"
#include "kernel/containers/linklist.h"
#include "patcher/interface/classattr.h"
#include "patcher/document/jpatcher_notify.h"
#include "patcher/document/jpatcher_spatial.h"
#include "jpatchline_internal.h"
#include "tools/watchpoints/wiretap.h"

namespace rux {

namespace {

// Null until the class is registered. jpatchline_new allocates from it through jpatchline_class,
// so registration has to come before the first cord.
t_class *g_class = nullptr;

using Getter = t_rux_err (*)(t_jpatchline *, t_object *, long *, t_atom **);
using Setter = t_rux_err (*)(t_jpatchline *, t_object *, long, t_atom *);
constexpr long kRO = 0x202;

t_rux_err give_pt(long *ac, t_atom **av, const t_pt &p) {
    // The atoms are written after room for them has been secured; an error from that step goes
    // straight back to the caller.
    if (t_rux_err e = attr_room(ac, av, 2)) return e;
    atom_setfloat(*av, p.x);
    atom_setfloat(*av + 1, p.y);
    return RUX_ERR_NONE;
}

t_rux_err get_startpoint(t_jpatchline *x, t_object *, long *ac, t_atom **av) {
    t_pt p;
    // The return value is not needed: a point that cannot be made reads as 0, 0, so the attribute
    // still gives two numbers.
    jpatchline_startpoint(x, &p);
    return give_pt(ac, av, p);
}
t_rux_err get_endpoint(t_jpatchline *x, t_object *, long *ac, t_atom **av) {
    t_pt p;
    jpatchline_endpoint(x, &p);
    return give_pt(ac, av, p);
}
t_rux_err get_nummidpoints(t_jpatchline *x, t_object *, long *ac, t_atom **av) {
    return attr_give_long(ac, av, x->midpoints ? x->midpoints->count : 0);
}
t_rux_err get_midpoints(t_jpatchline *x, t_object *, long *ac, t_atom **av) {
    const long n = x->midpoints ? x->midpoints->count : 0;
    // A cord without midpoints reports a count of 0 and asks for no atoms, leaving the caller's
    // atom pointer as it was.
    if (n == 0) {
        if (ac) *ac = 0;
        return RUX_ERR_NONE;
    }
    // The points are laid out as x, y, x, y, the order the setter reads: three midpoints take six
    // atoms, with the third at positions 4 and 5.
    if (t_rux_err e = attr_room(ac, av, 2 * n)) return e;
    for (long i = 0; i < n; ++i) {
        atom_setfloat(*av + 2 * i, x->midpoints->points()[i].x);
        atom_setfloat(*av + 2 * i + 1, x->midpoints->points()[i].y);
    }
    return RUX_ERR_NONE;
}
t_rux_err set_midpoints(t_jpatchline *x, t_object *, long ac, t_atom *av) {
    if (!av) ac = 0;
    // At most 1024 atoms are read, which is 512 points; the rest are dropped without an error. A
    // null list counts as empty.
    if (ac > 1024) ac = 1024;
    std::vector<double> xy(static_cast<size_t>(ac));
    for (long i = 0; i < ac; ++i) xy[i] = atom_getfloat(av + i);
    jpatchline_setmidpoints(x, ac, xy.data());
    return RUX_ERR_NONE;
}
t_rux_err get_pending(t_jpatchline *x, t_object *, long *ac, t_atom **av) {
    // Pending is the reverse of connected, so a cord that is still being drawn reads 1.
    return attr_give_long(ac, av, x->connected ? 0 : 1);
}
t_rux_err set_hidden(t_jpatchline *x, t_object *, long ac, t_atom *av) {
    // A call without a value shows the cord. The field is set first, as the spatial bookkeeping is
    // handed just the cord and the views are told after it.
    x->hidden = static_cast<char>(ac > 0 && av ? atom_getlong(av) : 0);
    jpatcher_spatial_cordhidden(x);
    if (x->patcher) jpatcher_notifyviews_line(x->patcher, PATCHER_SYM("hidden"), &x->ob);
    return RUX_ERR_NONE;
}
t_rux_err get_color(t_jpatchline *x, t_object *, long *ac, t_atom **av) {
    if (t_rux_err e = attr_room(ac, av, 4)) return e;
    const double v[4] = {x->color.red, x->color.green, x->color.blue, x->color.alpha};
    for (int i = 0; i < 4; ++i) atom_setfloat(*av + i, v[i]);
    return RUX_ERR_NONE;
}
t_rux_err set_color(t_jpatchline *x, t_object *, long ac, t_atom *av) {
    // Fewer than three values leave the colour unchanged and return an error. Three are enough:
    // alpha is then 1.0.
    if (ac < 3 || !av) return RUX_ERR_GENERIC;
    x->color = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), ac > 3 ? atom_getfloat(av + 3) : 1.0};
    const t_jrgba def = jpatchline_defaultcolor(x);
    // The mark records a difference from the default, not that a colour was set. Setting exactly
    // the default colour clears it again, and m_appendtodictionary then leaves the colour out
    // unless the patcher's imprint is on.
    x->hascolor = (x->color.red != def.red || x->color.green != def.green || x->color.blue != def.blue ||
                   x->color.alpha != def.alpha)
                      ? 1
                      : 0;
    if (x->patcher) jpatcher_notifyviews_line(x->patcher, PATCHER_SYM("color"), &x->ob);
    return RUX_ERR_NONE;
}
t_rux_err get_nextline(t_jpatchline *x, t_object *, long *ac, t_atom **av) {
    void *next = nullptr;
    // The neighbour starts as null, which is the answer for a cord whose patcher or list is
    // missing.
    if (x->patcher && x->patcher->lines) linklist_next(x->patcher->lines, x, &next);
    return attr_give_obj(ac, av, next);
}
t_rux_err set_defpaintmethod(t_jpatchline *x, t_object *, long ac, t_atom *av) {
    // A missing value or one that is not a symbol resets the name to the empty symbol. The paint
    // method has to be chosen again because the cord keeps the chosen one in a field of its own.
    x->defpaintmethod = ac > 0 && av && av->a_type == A_SYM ? av->a_w.w_sym : gensym("");
    jpatchline_choosepaintmethod(x);
    return RUX_ERR_NONE;
}

// ---- messages
void *m_insertsegment(t_jpatchline *x, long index, double px, double py) {
    jpatchline_insertsegment(x, index, px, py);
    return nullptr;
}
void *m_removesegment(t_jpatchline *x, long index) {
    jpatchline_removesegment(x, index);
    return nullptr;
}
void *m_completeconnection(t_jpatchline *x, t_object *box, long index) {
    return reinterpret_cast<void *>(jpatchline_completeconnection(x, reinterpret_cast<t_jbox *>(box), index));
}
void *m_setmidpoint(t_jpatchline *x, long k, double px, double py) {
    return reinterpret_cast<void *>(jpatchline_setmidpoint(x, k, px, py));
}
void *m_offsetmidpoints(t_jpatchline *x, double dx, double dy) {
    jpatchline_offsetmidpoints(x, dx, dy);
    return nullptr;
}
void *m_movesegment(t_jpatchline *x, t_symbol *, long ac, t_atom *av) {
    // A segment index and two offsets are required; with fewer atoms the answer is -1 and nothing
    // moves. A fourth atom is optional and reads as 0 when absent.
    if (ac <= 2 || !av) return reinterpret_cast<void *>(-1);
    return reinterpret_cast<void *>(jpatchline_movesegment(x, atom_getlong(av), atom_getfloat(av + 1),
                                                           atom_getfloat(av + 2), ac > 3 ? atom_getlong(av + 3) : 0));
}
void *m_hittest(t_jpatchline *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    // Four atoms make up the rectangle to test. With fewer, the result atom still gets -1, so the
    // caller does not read an old value.
    long hit = -1;
    if (ac >= 4 && av)
        hit = jpatchline_hittest(x, {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)});
    if (rv) atom_setlong(rv, hit);
    return nullptr;
}
void *m_straighten(t_jpatchline *x, t_symbol *, long ac, t_atom *av) {
    // Sent without a value, the message counts as 1, so a bare "straighten" turns it on.
    jpatchline_straighten(x, ac > 0 && av ? atom_getlong(av) : 1);
    return nullptr;
}
void *m_lineup(t_jpatchline *x) {
    jpatchline_lineup(x);
    return nullptr;
}
void *m_route(t_jpatchline *x) { return reinterpret_cast<void *>(jpatchline_route(x)); }
void *m_movementcost(t_astar *search, t_astarnode *node, long nx, long ny, long direction) {
    // The first word here is the search, not the cord as in the other messages. The cord is taken
    // from the search's owner, which therefore has to be a jpatchline.
    auto *x = reinterpret_cast<t_jpatchline *>(search->owner);
    return reinterpret_cast<void *>(jpatchline_movementcost(x, node, nx, ny, direction));
}
// Writes the entry that jpatchline_new reads back: each end is an array of box id and index, so
// outlet 0 of a box with id "a" becomes ["a", 0] under "source". A missing box leaves an empty id
// in its place.
void *m_appendtodictionary(t_jpatchline *x, t_dictionary *d) {
    if (!d) return nullptr;
    t_atom end[2];
    atom_setsym(end, x->box1 ? x->box1->id : PATCHER_SYM(""));
    atom_setlong(end + 1, x->outletnum);
    dictionary_appendatomarray(d, PATCHER_SYM("source"), reinterpret_cast<t_object *>(atomarray_new(2, end)));
    atom_setsym(end, x->box2 ? x->box2->id : PATCHER_SYM(""));
    atom_setlong(end + 1, x->inletnum);
    dictionary_appendatomarray(d, PATCHER_SYM("destination"), reinterpret_cast<t_object *>(atomarray_new(2, end)));
    dictionary_appendlong(d, PATCHER_SYM("hidden"), x->hidden);
    // The colour is saved when it differs from the default or when the patcher asks for an
    // imprint; otherwise the cord takes the default again on reading.
    if ((x->patcher && x->patcher->imprint) || x->hascolor) dictionary_appendattribute(d, PATCHER_SYM("color"), PATCHER_SYM("color"), &x->ob);
    dictionary_appendattribute(d, PATCHER_SYM("midpoints"), PATCHER_SYM("midpoints"), &x->ob);
    // Both watchpoint keys are written together, because reading restores a watchpoint only when
    // it finds the two of them. The preference decides whether they are saved at all.
    if (x->wiretap && preferences_getlong("savewatchpoints")) {
        dictionary_appendlong(d, PATCHER_SYM("watchpoint_id"), object_attr_getlong(x->wiretap, PATCHER_SYM("id")));
        dictionary_appendlong(d, PATCHER_SYM("watchpoint_flags"), object_attr_getlong(x->wiretap, PATCHER_SYM("flags")));
    }
    return nullptr;
}
void *m_getbounds(t_jpatchline *x, t_rect *r) {
    if (r) *r = jpatchline_getbounds(x);
    return nullptr;
}
void *m_paint(t_jpatchline *x, void *record, long hilite) {
    // A cord view hands its patcher view, whose current graphics it set; older callers hand the
    // graphics context itself.
    t_jgraphics *g = rux_object_isalive(record) ? patcherview_get_jgraphics(static_cast<t_object *>(record))
                                                : static_cast<t_jgraphics *>(record);
    jpatchline_paint(x, g, hilite);
    return nullptr;
}

// Probes ask the object that owns the cord's source outlet (through pass-through links) for the
// methods named after the outlet's type.
t_method probe_method(t_jpatchline *x, const char *what, t_object **owner, long *index) {
    // The owner is read even when the cord has no outlet and the lookup is skipped, so callers
    // must pass a pointer they have set to null. The method name joins type and request: type
    // "int" with "startprobe" gives "int_startprobe". The buffer cuts names longer than 255
    // characters.
    t_symbol *type = x->outlet ? outlet_resolvetype(x->outlet, index, owner) : nullptr;
    if (!type || !*owner) return nullptr;
    char name[256];
    std::snprintf(name, sizeof(name), "%s_%s", type->name, what);
    return zgetfn(*owner, gensym(name));
}
// The out word is 0 when probing starts; a cord without a source to ask refuses (1).
void *m_startprobe(t_jpatchline *x, long *started) {
    t_object *owner = nullptr;
    long index = 0;
    t_symbol *type = x->outlet ? outlet_resolvetype(x->outlet, &index, &owner) : nullptr;
    if (started) *started = type && owner ? 0 : 1;
    if (!type || !owner) return nullptr;
    // Probing starts even when the owner has no startprobe method; that method is a notice, not a
    // condition. The mark is what lets disconnect and m_endprobe know there is a probe to end.
    x->probing = 1;
    if (t_method m = probe_method(x, "startprobe", &owner, &index)) m(owner);
    return nullptr;
}
void *m_endprobe(t_jpatchline *x) {
    // Ending twice does nothing the second time. When a cord is taken apart, this has to run
    // before its outlet is cleared, as the owner is found through that outlet.
    if (!x->probing) return nullptr;
    t_object *owner = nullptr;
    long index = 0;
    if (t_method m = probe_method(x, "endprobe", &owner, &index)) m(owner);
    x->probing = 0;
    return nullptr;
}
// Two forms: (value pointer, extra) reads one number; (null, in/out count, atoms) reads up to
// count atoms, the form the views use. The source's method gets the three words as given.
void *m_getprobevalue(t_jpatchline *x, double *value, void *extra, t_atom *atoms) {
    t_object *owner = nullptr;
    long index = 0;
    long status = 1;
    // With a null value pointer the third word is the count, which goes in as the room available
    // and comes out as the number read. A count of zero or less, or missing atoms, answers 0
    // without asking the source.
    long *count = value ? nullptr : static_cast<long *>(extra);
    if (count && (*count <= 0 || !atoms)) {
        *count = 0;
        return nullptr;
    }
    // The status starts at 1 and the source's method must clear it to show that it answered. If
    // the method is missing or leaves it set, the value reads 0, or a count that came in as 8 goes
    // back as 0.
    if (t_method m = probe_method(x, "probevalue", &owner, &index))
        m(owner, reinterpret_cast<void *>(-1), reinterpret_cast<void *>(index), &status, value, extra, atoms);
    if (status && value) *value = 0;
    if (status && count) *count = 0;
    return nullptr;
}

// Watchpoints: the cord makes its watchpoint, keeps it and tells the views.
void *m_addwiretap(t_jpatchline *x, long id, long flags) {
    // A cord has one watchpoint at most. Adding again changes the flags of the one it has and
    // ignores the new id.
    if (x->wiretap) {
        object_attr_setlong(x->wiretap, gensym("flags"), flags);
        if (x->patcher) jpatcher_notifyviews_line(x->patcher, PATCHER_SYM("linechanged"), &x->ob);
        return nullptr;
    }
    // Only a connected cord has a connection to watch.
    if (!x->connected || !x->outlet || !x->box1 || !x->box2) return nullptr;
    t_wiretap *tap = wiretap_new(x->outlet, jbox_get_object(&x->box1->header), jbox_get_object(&x->box2->header),
                                 x->inlet, x->patcher ? &x->patcher->ob : nullptr, &x->ob, id, flags);
    x->wiretap = tap ? &tap->ob : nullptr;
    if (x->wiretap && x->patcher) jpatcher_notifyviews_line(x->patcher, PATCHER_SYM("addwiretap"), &x->ob);
    return nullptr;
}
void *m_removewiretap(t_jpatchline *x) {
    if (!x->wiretap) return nullptr;
    // The views are told while the cord still holds its watchpoint, so they can look at it. The
    // field is cleared before the object is freed, so the cord does not point at a freed object.
    if (x->patcher) jpatcher_notifyviews_line(x->patcher, PATCHER_SYM("removewiretap"), &x->ob);
    t_object *tap = x->wiretap;
    x->wiretap = nullptr;
    // The monitor is taken off the outlet with the flags read from the watchpoint, so this must
    // come before the watchpoint is freed.
    if (x->outlet) outlet_removemonitor(x->outlet, x->inlet, gensym("monitor"), object_attr_getlong(tap, gensym("flags")));
    object_free(tap);
    return nullptr;
}
void *m_disablewiretap(t_jpatchline *x) {
    if (!x->wiretap) return nullptr;
    // The watchpoint stays on the cord with its id and just loses its flags; a later "addwiretap"
    // can give it new ones.
    object_attr_setlong(x->wiretap, gensym("flags"), 0);
    if (x->patcher) jpatcher_notifyviews_line(x->patcher, PATCHER_SYM("linechanged"), &x->ob);
    return nullptr;
}
void *m_pulsate(t_jpatchline *x, long flag) {
    x->pulsate = static_cast<char>(flag);
    if (x->patcher) jpatcher_notifyviews_line(x->patcher, PATCHER_SYM("pulsate"), &x->ob);
    return nullptr;
}

// An attribute kept directly in the cord's struct at the given offset. Without a setter a write
// has no side effects; "hidden" and "defpaintmethod" pass one because views, extent or paint
// method must follow the change.
t_object *field(const char *name, const char *type, long flags, size_t offset, Setter set = nullptr) {
    return attr_offset_new(name, gensym(type), flags, nullptr, as_method(set), static_cast<long>(offset));
}
// An attribute worked out by a getter on each read. The flags default to the ones used for values
// that cannot be set, so an attribute with a setter has to pass 0 itself, as "midpoints" and
// "color" do.
t_object *computed(const char *name, const char *type, Getter get, Setter set = nullptr, long flags = kRO) {
    return attribute_new(name, gensym(type), flags, as_method(get), as_method(set));
}

}  // namespace

t_class *jpatchline_class() { return g_class; }

void jpatchline_initclass() {
    // A second call returns here. If the class cannot be made the pointer stays null, so a later
    // call tries again.
    if (g_class) return;
    // The constructor takes its arguments as an atom list, which lets jpatchline_new accept both
    // the saved entry and the separate ends.
    t_class *c = class_new("jpatchline", as_method(jpatchline_new), as_method(jpatchline_free), sizeof(t_jpatchline),
                           nullptr, A_GIMME, 0);
    if (!c) return;
#define OFF(f) offsetof(t_jpatchline, f)
    class_addattr(c, computed("startpoint", "float64", get_startpoint));
    class_addattr(c, computed("endpoint", "float64", get_endpoint));
    class_addattr(c, computed("nummidpoints", "long", get_nummidpoints));
    class_addattr(c, computed("midpoints", "float64", get_midpoints, set_midpoints, 0));
    class_addattr(c, field("box1", "object", kRO, OFF(box1)));
    class_addattr(c, field("outletnum", "long", kRO, OFF(outletnum)));
    class_addattr(c, field("box2", "object", kRO, OFF(box2)));
    class_addattr(c, field("inletnum", "long", kRO, OFF(inletnum)));
    class_addattr(c, computed("pending", "char", get_pending));
    class_addattr(c, field("hidden", "char", 0, OFF(hidden), set_hidden));
    class_addattr(c, computed("color", "float64", get_color, set_color, 0));
    class_addattr(c, field("straightthresh", "float64", 0, OFF(straightthresh)));
    class_addattr(c, field("straightstart", "char", 0, OFF(straightstart)));
    class_addattr(c, field("straightend", "char", 0, OFF(straightend)));
    class_addattr(c, computed("nextline", "object", get_nextline));
    class_addattr(c, field("wiretap", "object", kRO, OFF(wiretap)));
    class_addattr(c, field("inlet", "object", kRO, OFF(inlet)));
    class_addattr(c, field("outlet", "object", kRO, OFF(outlet)));
    class_addattr(c, field("defpaintmethod", "symbol", 0, OFF(defpaintmethod), set_defpaintmethod));
#undef OFF
    class_addmethod(c, as_method(m_insertsegment), "insertsegment", A_LONG, A_FLOAT, A_FLOAT, 0);
    class_addmethod(c, as_method(m_removesegment), "removesegment", A_LONG, 0);
    // Messages typed A_CANT take raw pointers or words that are not checked against a type list,
    // so the caller must match the C signature exactly. They are meant for calls from code and
    // cannot be sent from a patcher.
    class_addmethod(c, as_method(m_completeconnection), "completeconnection", A_CANT, 0);
    class_addmethod(c, as_method(m_setmidpoint), "setmidpoint", A_LONG, A_FLOAT, A_FLOAT, 0);
    class_addmethod(c, as_method(m_offsetmidpoints), "offsetmidpoints", A_FLOAT, A_FLOAT, 0);
    class_addmethod(c, as_method(m_movesegment), "movesegment", A_GIMME, 0);
    // This type hands the method an extra atom for its result, which is where m_hittest puts the
    // hit.
    class_addmethod(c, as_method(m_hittest), "hittest", A_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_straighten), "straighten", A_GIMME, 0);
    class_addmethod(c, as_method(m_lineup), "lineup", 0);
    class_addmethod(c, as_method(m_route), "route", 0);
    class_addmethod(c, as_method(m_movementcost), "movementcost", A_CANT, 0);
    class_addmethod(c, as_method(m_appendtodictionary), "appendtodictionary", A_CANT, 0);
    class_addmethod(c, as_method(m_getbounds), "getbounds", A_CANT, 0);
    class_addmethod(c, as_method(m_paint), "paint", A_CANT, 0);
    class_addmethod(c, as_method(m_startprobe), "startprobe", A_CANT, 0);
    class_addmethod(c, as_method(m_getprobevalue), "getprobevalue", A_CANT, 0);
    class_addmethod(c, as_method(m_endprobe), "endprobe", A_CANT, 0);
    class_addmethod(c, as_method(m_addwiretap), "addwiretap", A_CANT, 0);
    class_addmethod(c, as_method(m_removewiretap), "removewiretap", A_CANT, 0);
    class_addmethod(c, as_method(m_disablewiretap), "disablewiretap", A_CANT, 0);
    class_addmethod(c, as_method(m_pulsate), "pulsate", A_LONG, 0);
    class_register(gensym("nobox"), c);
    // Set before the paint methods are installed, so jpatchline_class already gives the finished
    // class during that step.
    g_class = c;
    jpatchline_installpaintmethods();
}

}  // namespace rux
