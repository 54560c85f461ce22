// Inlet and outlet boxes: each gives its patcher one port, ordered by the boxes' positions in the
// box that holds the patcher; they draw their number, keep a comment that the holding box shows
// as its assistance, and take their place and comment from a line of the older text.
#include "inoutbox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_binbuf.h"
#include "rux_jfont.h"
#include "rux_jgraphics.h"
#include "rux_jtextlayout.h"
#include "rux_patcherview.h"
#include "rux_sysmem.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_inlet.h"
#include "rux_obex.h"
#include "rux_oldclass.h"
#include "rux_outlet.h"
#include "rux_string.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "kernel/messages/outlet.h"
#include "patcher/interface/classattr.h"
#include "jbox_internal.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_cordindex.h"
#include "patcher/cords/jpatchline.h"

namespace rux {

namespace {

// The box must stay the first field: inoutbox_getindex and others cast between t_jbox and this
// type.
struct t_jinoutbox {
    t_jbox box;
    void *port;  // inlet box: the patcher's inlet; outlet box: the patcher's outlet
    t_object *comment;
    // Not owned. inoutbox_patchergoing clears it together with port when the patcher goes first.
    t_jpatcher *patcher;
    // The number last painted, compared in m_paint to notice a renumbering.
    int32_t shownindex;
};

t_class *g_inlet = nullptr;
t_class *g_outlet = nullptr;

bool is_inletbox(t_jinoutbox *x) { return object_class(x) == g_inlet; }

// The patching x of the box that made a port of the patcher.
double port_x(void *port, bool inlet) {
    // The links made in inoutbox_new are followed backwards: a patcher inlet's receiver is an
    // outlet owned by the box, and a patcher outlet's chained inlet is owned by the box. A port
    // with no valid maker counts as x = 0.
    t_object *maker = nullptr;
    if (inlet) {
        auto *in = static_cast<t_inlet *>(port);
        if (in->receiver && is_outlet(in->receiver)) maker = static_cast<t_outlet *>(in->receiver)->owner;
    } else {
        auto *out = static_cast<t_outlet *>(port);
        if (out->chainedinlet) maker = out->chainedinlet->owner;
    }
    return maker && object_valid(maker) ? reinterpret_cast<t_jbox *>(maker)->patching_rect.x : 0;
}

// The holding box's inlets (outlets) follow the positions of the boxes that made them; its cords
// re-read their numbers.
void reorder(t_jpatcher *p, bool inlets) {
    // A patcher that sits in no box has no holding box to update, so nothing is sorted until it
    // gets one.
    if (!p || !p->box) return;
    auto *parent = reinterpret_cast<t_jbox *>(p->box);
    auto *owner = reinterpret_cast<t_object *>(p);
    if (inlets) {
        // The inlets field can hold a container in place of a linked list; its contents cannot be
        // walked through next, so it is left alone.
        if (owner->inlets && is_obex_container(owner->inlets)) return;
        std::vector<t_inlet *> list;
        for (t_inlet *i = owner->inlets; i; i = i->next) list.push_back(i);
        // The sort is stable, so boxes at the same x keep their present order: ports at 200, 50
        // and 50 become the second, the third, then the first.
        std::stable_sort(list.begin(), list.end(), [](t_inlet *a, t_inlet *b) { return port_x(a, true) < port_x(b, true); });
        // The chain is rebuilt from the sorted list, with null after the last port, before the
        // head is moved to the new first one.
        for (size_t k = 0; k < list.size(); ++k) list[k]->next = k + 1 < list.size() ? list[k + 1] : nullptr;
        if (!list.empty()) owner->inlets = list.front();
    } else {
        std::vector<t_outlet *> list;
        for (t_outlet *o = owner->outlets; o; o = o->next) list.push_back(o);
        std::stable_sort(list.begin(), list.end(), [](t_outlet *a, t_outlet *b) { return port_x(a, false) < port_x(b, false); });
        for (size_t k = 0; k < list.size(); ++k) list[k]->next = k + 1 < list.size() ? list[k + 1] : nullptr;
        if (!list.empty()) owner->outlets = list.front();
    }
    // The lists must be in their final order by now, since the box's ports and the cords' numbers
    // are refreshed from them.
    jbox_refreshio(parent);
    auto *pp = reinterpret_cast<t_jpatcher *>(parent->patcher);
    // An inlet change concerns cords that end at the holding box (box2), an outlet change those
    // that start there (box1).
    for (t_jpatchline *l : jpatcher_cordsof(pp, parent)) {
        if (inlets && l->box2 == parent) jpatchline_updateinletnum(l, 1);
        if (!inlets && l->box1 == parent) jpatchline_updateoutletnum(l, 1);
    }
    jbox_notify_deferred(&parent->header, PATCHER_SYM("inletoutlet"));
    jbox_redraw(parent);
}

// Both classes share this constructor, and the name it is called by picks the class: "inlet" makes
// an inlet box, any other name an outlet box.
void *inoutbox_new(t_symbol *s, long argc, t_atom *argv) {
    t_dictionary *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(argc, argv));
    if (!d) return nullptr;
    const bool inlet = s == PATCHER_SYM("inlet");
    auto *x = static_cast<t_jinoutbox *>(object_alloc(inlet ? g_inlet : g_outlet));
    if (!x) return nullptr;
    jbox_new(&x->box, 0x26, argc, argv);
    x->box.object = &x->box.header;
    x->patcher = reinterpret_cast<t_jpatcher *>(x->box.patcher);
    // The string must exist before attr_dictionary_process runs, because set_comment drops a saved
    // comment when there is no string to hold it.
    x->comment = reinterpret_cast<t_object *>(string_new(""));
    if (x->patcher) {
        auto *owner = reinterpret_cast<t_object *>(x->patcher);
        if (inlet) {
            // A message into the patcher's inlet leaves by the box's own outlet. The outlet is
            // made first because the inlet needs it as its receiver; chainedinlet then links back.
            t_outlet *out = outlet_alloc(x, nullptr);
            t_inlet *in = inlet_alloc(nullptr, owner, out, nullptr);
            if (out) out->chainedinlet = in;
            x->port = in;
        } else {
            // The mirror image: the box owns the inlet and the patcher owns the outlet it feeds,
            // and that outlet is the port.
            t_outlet *out = outlet_append(owner, nullptr, nullptr);
            t_inlet *in = inlet_alloc(nullptr, x, out, nullptr);
            if (out) out->chainedinlet = in;
            x->port = out;
        }
        reorder(x->patcher, inlet);
    }
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

// The numbers of the other boxes of this class may change: they are drawn again.
void redraw_siblings(t_jinoutbox *x) {
    t_jpatcher *p = x->patcher;
    if (!p || !p->boxes) return;
    // Inlets and outlets are numbered separately, so only boxes of the same class can be affected.
    t_class *const c = object_class(x);
    const long n = linklist_getsize(p->boxes);
    for (long i = 0; i < n; ++i) {
        auto *b = static_cast<t_jbox *>(linklist_getindex(p->boxes, i));
        if (b && b != &x->box && object_class(b) == c) jbox_redraw(b);
    }
}

void inoutbox_free(t_jinoutbox *x) {
    const bool inlet = is_inletbox(x);
    // When the whole patcher is being freed, its ports are left to it and there is nothing worth
    // renumbering or drawing.
    if (x->patcher && !x->patcher->freeing) {
        if (x->port) {
            // The port goes before the reorder, so that the remaining ports are numbered without
            // it; the siblings are redrawn last, when their new numbers can be read.
            freeobject(x->port);
            x->port = nullptr;
            reorder(x->patcher, inlet);
        }
        redraw_siblings(x);
    }
    jbox_free(&x->box);
    if (x->comment) object_free(x->comment);
}

t_rux_err get_comment(t_jinoutbox *x, t_object *, long *ac, t_atom **av) {
    const char *text = x->comment ? static_cast<const char *>(object_method(x->comment, PATCHER_SYM("getptr"))) : nullptr;
    // An empty comment is reported as no atoms, with success.
    if (!text || !*text) {
        *ac = 0;
        return RUX_ERR_NONE;
    }
    return attr_give_sym(ac, av, gensym(text));
}

t_rux_err set_comment(t_jinoutbox *x, t_object *, long ac, t_atom *av) {
    // Only a symbol in the first atom changes the comment. Other input is ignored and still
    // answered with no error, so the old comment stays.
    if (x->comment && ac > 0 && av && av->a_type == A_SYM)
        object_method(x->comment, PATCHER_SYM("setvaluetext"), av->a_w.w_sym->name);
    return RUX_ERR_NONE;
}

// The patcher was put in a box: that box's lists are the patcher's, in order.
void *m_imbed(t_jinoutbox *x, t_object *) {
    reorder(x->patcher, is_inletbox(x));
    return nullptr;
}

// Moved, the box puts its port in its place in the holding box and every number is drawn again.
void *m_portmoved(t_jinoutbox *x) {
    if (!x->port || !x->patcher || !x->patcher->box) return nullptr;
    // reorder redraws the holding box only; this box and its siblings lie inside the patcher and
    // need redraws of their own.
    reorder(x->patcher, is_inletbox(x));
    jbox_redraw(&x->box);
    redraw_siblings(x);
    return nullptr;
}

// The number is returned in the pointer itself, so an unplaced box answers null.
void *m_getindex(t_jinoutbox *x) { return reinterpret_cast<void *>(inoutbox_getindex(&x->box)); }

void *m_assist(t_jinoutbox *x, void *, long, long, char *text) {
    if (!text) return nullptr;
    const char *comment = x->comment ? static_cast<const char *>(object_method(x->comment, PATCHER_SYM("getptr"))) : nullptr;
    // At most 512 bytes are written, quotes and terminator included, so up to 509 bytes of the
    // comment fit. The caller's buffer must be that large.
    if (comment && *comment) std::snprintf(text, 512, "\"%s\"", comment);
    else std::strcpy(text, is_inletbox(x) ? "Outputs Incoming Messages to Patcher" : "Sends Messages Out Patcher's Outlet");
    return nullptr;
}

void *m_getdrawparams(t_jinoutbox *, t_object *, t_jboxdrawparams *p) {
    if (p) {
        p->corner_radius = 16;
        p->border_thickness = 0;
    }
    return nullptr;
}

// Double-clicked, the box opens the patcher that holds its patcher; at the top level it does
// nothing.
void *m_mousedoubleclick(t_jinoutbox *x, t_object *, t_pt, long) {
    if (!x->patcher) return nullptr;
    t_object *holder = object_attr_getobj(reinterpret_cast<t_object *>(x->patcher), PATCHER_SYM("box"));
    t_object *parent = holder ? object_attr_getobj(holder, PATCHER_SYM("patcher")) : nullptr;
    if (parent) object_method(parent, PATCHER_SYM("vis"));
    return nullptr;
}

// A small square with the port's stem and its number in white; the number is left out below 14
// pixels of width.
void *m_paint(t_jinoutbox *x, t_object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g) return nullptr;
    const bool inlet = is_inletbox(x);
    const long index = inoutbox_getindex(&x->box);
    // The new number is stored before the siblings are asked to redraw. Each of them does the
    // same, so once all have painted their current numbers the redraws stop.
    if (index != x->shownindex) {
        x->shownindex = static_cast<int32_t>(index);
        redraw_siblings(x);
    }
    // The presentation rectangle counts only if the view is in presentation mode and the box takes
    // part in it.
    const bool presentation = view && object_attr_getlong(view, PATCHER_SYM("presentation")) && x->box.presentation;
    const t_rect r = presentation ? x->box.presentation_rect : x->box.patching_rect;
    const t_jrgba outer = {164 / 255.0, 164 / 255.0, 164 / 255.0, 1};
    const t_jrgba inner = inlet ? t_jrgba{108 / 255.0, 95 / 255.0, 70 / 255.0, 1} : t_jrgba{0, 116 / 255.0, 127 / 255.0, 1};
    jgraphics_save(g);
    // The shapes are given as fractions of the box: at 25 pixels the inner square runs from 5 to
    // 20. The restore below ends this scaling before the label is drawn, which is placed in
    // pixels.
    jgraphics_scale(g, r.width, r.height);
    jgraphics_set_source_jrgba(g, &outer);
    jgraphics_rectangle_rounded(g, 0, 0, 1, 1, 0.3, 0.3);
    jgraphics_fill(g);
    jgraphics_set_source_jrgba(g, &inner);
    jgraphics_rectangle_rounded(g, 0.2, 0.2, 0.6, 0.6, 0.2, 0.2);
    jgraphics_fill(g);
    // The stem covers the middle fifth of the width, in the upper half for an inlet box and the
    // lower half for an outlet box.
    jgraphics_rectangle(g, 0.4, inlet ? 0 : 0.5, 0.2, 0.5);
    jgraphics_fill(g);
    jgraphics_restore(g);
    if (r.width < 14) return nullptr;
    char label[32];
    // Index 0 means the port has no number, as in a patcher that sits in no box, so a letter is
    // shown instead.
    if (index) std::snprintf(label, sizeof(label), "%ld", index);
    else std::snprintf(label, sizeof(label), "%s", inlet ? "i" : "o");
    t_jfont *font = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, r.width * 0.45);
    t_jtextlayout *layout = font ? jtextlayout_withbgcolor(g, &outer) : nullptr;
    if (layout) {
        const t_jrgba white = {1, 1, 1, 1};
        jtextlayout_set(layout, label, font, 0.2 * r.width, 0.2 * r.width, 0.6 * r.width, 0.6 * r.width,
                        JGRAPHICS_TEXT_JUSTIFICATION_CENTERED, JGRAPHICS_TEXTLAYOUT_NOWRAP);
        jtextlayout_settextcolor(layout, &white);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
    // The font is released after the layout that was given it, and also when no layout could be
    // made.
    if (font) jfont_destroy(font);
    return nullptr;
}

// A line of the older text: "x y width" is a square; a comment that "comlet" left waiting is
// this box's.
void *m_stdargs(t_dictionary *d, t_symbol *, long ac, t_atom *av) {
    // The receiver is the dictionary being filled, not a box, so no t_jinoutbox field may be used
    // here.
    inoutbox_stdargs(d, ac, av);
    return nullptr;
}

void *m_jsave(t_jinoutbox *x, t_dictionary *d) {
    const char *comment = x->comment ? static_cast<const char *>(object_method(x->comment, PATCHER_SYM("getptr"))) : nullptr;
    // Only a missing string is skipped; an empty comment is still written, unlike in get_comment,
    // which reports it as no value.
    if (d && comment) dictionary_appendsym(d, PATCHER_SYM("comment"), gensym(comment));
    return nullptr;
}

// Builds and registers one of the two classes, which differ in name, port and attribute order.
// Null means class_new failed, and inoutbox_initclasses will try again on its next call.
t_class *make(const char *name, bool inlet) {
    t_class *c = class_new(name, as_method(inoutbox_new), as_method(inoutbox_free), sizeof(t_jinoutbox), nullptr, A_GIMME, 0);
    if (!c) return nullptr;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x80000);
    const char *port = inlet ? "inlet" : "outlet";
    auto add_port = [&] {
        class_addattr(c, attr_offset_new(port, gensym("object"), 0x302, nullptr, nullptr,
                                         static_cast<long>(offsetof(t_jinoutbox, port))));
    };
    auto add_comment = [&] {
        class_addattr(c, attribute_new("comment", gensym("symbol"), 0, as_method(get_comment), as_method(set_comment)));
        attr_describe(c, "comment", "Comment", "Behavior", "text_onesymbol");
        attr_meta_long(c, "comment", "selfsave", 1);
    };
    // The two attributes are added in opposite orders: comment first for inlet boxes, port first
    // for outlet boxes.
    if (inlet) {
        add_comment();
        add_port();
    } else {
        add_port();
        add_comment();
    }
    // Nothing here adds patching_rect, so its default can be attached only after jbox_initclass
    // has set up the box attributes.
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0. 0. 25. 25.");
    class_addmethod(c, as_method(m_jsave), "jsave", A_CANT, 0);
    class_addmethod(c, as_method(m_getdrawparams), "getdrawparams", A_CANT, 0);
    class_addmethod(c, as_method(m_assist), "assist", A_CANT, 0);
    class_addmethod(c, as_method(m_getindex), "getindex", A_CANT, 0);
    class_addmethod(c, as_method(m_imbed), "imbed", A_CANT, 0);
    class_addmethod(c, as_method(m_paint), "paint", A_CANT, 0);
    class_addmethod(c, as_method(m_portmoved), "portmoved", A_CANT, 0);
    class_addmethod(c, as_method(m_mousedoubleclick), "mousedoubleclick", A_CANT, 0);
    class_addmethod(c, as_method(m_stdargs), "stdargs", A_CANT, 0);
    class_register(gensym("box"), c);
    return c;
}

}  // namespace

// Counts from 1 along the patcher's list until it meets this box's port, so the second port in the
// list gives 2. The answer is 0 without a patcher, a holding box or a port. The box must be an
// inlet or outlet box, as the cast is not checked.
long inoutbox_getindex(t_jbox *box) {
    auto *x = reinterpret_cast<t_jinoutbox *>(box);
    if (!x->patcher || !x->patcher->box || !x->port) return 0;
    auto *owner = reinterpret_cast<t_object *>(x->patcher);
    long n = 1;
    if (is_inletbox(x)) {
        for (t_inlet *i = owner->inlets; i; i = i->next, ++n)
            if (i == x->port) return n;
    } else {
        for (t_outlet *o = owner->outlets; o; o = o->next, ++n)
            if (o == x->port) return n;
    }
    return 0;
}

namespace {

t_binbuf *take_pending() {
    t_symbol *pending = PATCHER_SYM("g_inout_binlet");
    auto *b = static_cast<t_binbuf *>(pending->thing);
    // The symbol is unbound before the binbuf is tested, so one comment serves at most one box and
    // a dead pointer is not met again. The caller owns the result and must free it.
    pending->thing = nullptr;
    return b && object_isalive_valid(b) ? b : nullptr;
}

}  // namespace

// Frees a waiting comment that no box has taken, so that it cannot end up on an unrelated box read
// later.
void inoutbox_droppendingcomment() {
    if (t_binbuf *b = take_pending()) freeobject(b);
}

void inoutbox_stdargs(t_dictionary *d, long ac, t_atom *av) {
    if (!d) return;
    // A short line counts its missing numbers as 0.
    auto number = [&](long i) { return i < ac && av ? atom_getfloat(av + i) : 0.0; };
    t_atom rect[4];
    atom_setfloat(rect, number(0));
    atom_setfloat(rect + 1, number(1));
    atom_setfloat(rect + 2, number(2));
    // The third number serves as width and height: "10 20 25" gives 10, 20, 25, 25, and "10 20"
    // gives 10, 20, 0, 0.
    atom_setfloat(rect + 3, number(2));
    dictionary_appendatoms(d, PATCHER_SYM("patching_rect"), 4, rect);
    // The rectangle is already stored, so a line without a waiting comment is complete here.
    t_binbuf *b = take_pending();
    if (!b) return;
    t_handle h = sysmem_newhandle(0);
    t_ptr_size size = 0;
    if (h && binbuf_totext(b, h, &size) == 0) {
        // The length comes from size, so the handle's text need not end in a zero byte.
        const std::string text(*h ? *h : "", size);
        dictionary_appendsym(d, PATCHER_SYM("comment"), gensym(text.c_str()));
    }
    if (h) sysmem_freehandle(h);
    // take_pending handed the binbuf over, so it is freed even when its text could not be read.
    freeobject(b);
}

// Also serves as a class test: null for a box of another class, before the classes exist, or once
// the patcher has let the box go.
t_jpatcher *inoutbox_patcher(t_jbox *box) {
    if (!box || !g_inlet || (object_class(box) != g_inlet && object_class(box) != g_outlet)) return nullptr;
    return reinterpret_cast<t_jinoutbox *>(box)->patcher;
}

// Must run while the patcher's port lists are still intact, since the boxes are found through
// them. Clearing both fields keeps a later inoutbox_free from touching the patcher or freeing a
// port that went with it.
void inoutbox_patchergoing(t_jpatcher *p) {
    auto *owner = reinterpret_cast<t_object *>(p);
    auto let_go = [p](t_object *maker) {
        if (!maker || !object_isalive_valid(maker)) return;
        auto *x = reinterpret_cast<t_jinoutbox *>(maker);
        // The owner of a linked port may be some other object, so its class and patcher are
        // checked before anything is cleared.
        if (inoutbox_patcher(&x->box) != p) return;
        x->patcher = nullptr;
        x->port = nullptr;
    };
    if (owner->inlets && !is_obex_container(owner->inlets))
        for (t_inlet *i = owner->inlets; i; i = i->next)
            if (i->receiver && is_outlet(i->receiver)) let_go(static_cast<t_outlet *>(i->receiver)->owner);
    for (t_outlet *o = owner->outlets; o; o = o->next)
        if (o->chainedinlet) let_go(o->chainedinlet->owner);
}

// Each class is made once; later calls find the global set and do nothing.
void inoutbox_initclasses() {
    if (!g_inlet) g_inlet = make("inlet", true);
    if (!g_outlet) g_outlet = make("outlet", false);
}

}  // namespace rux
