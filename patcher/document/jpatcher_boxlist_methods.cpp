// The patcher's messages over all its boxes ("iterate", "scale", "scalefonts", "setrock") and
// its small queries and settings: flags, associations, scripting names, "selectbox", the
// holding box's "offset" and "border", and what the inspector shows for a patcher.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_hashtab.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "jpatcher_boxes.h"
#include "jpatcher_boxlist.h"
#include "patcher/editing/jundo.h"

namespace rux {

namespace {

// Handles the patcher's messages that reach all its boxes, plus its small queries and settings.
// Scaling takes the ratio of the new factor to the stored one, applies it to box attributes and
// then stores the new factor, so repeating a message changes nothing further. Editing a box's text
// goes to the first view, or waits as a command in a group when there is no view. Settings for the
// holding box are passed on as attributes of that box. The last function ties each handler to its
// message name.
t_jpatcher *parent_of(t_jpatcher *x) {
    return x->box ? reinterpret_cast<t_jpatcher *>(object_attr_getobj(x->box, gensym("patcher"))) : nullptr;
}

// Null for a missing or an empty view list alike; m_selectbox takes that as a patcher not shown
// yet.
t_object *first_view(t_jpatcher *x) {
    return x->views && linklist_getsize(x->views) ? static_cast<t_object *>(linklist_getindex(x->views, 0)) : nullptr;
}

// Keeps factors within 1 to 10: 0.5 becomes 1 and 25 becomes 10.
double clamp_scale(double factor) { return std::min(10.0, std::max(1.0, factor)); }

void *m_iterate(t_jpatcher *x, t_jpatcher_iterfn fn, void *arg, long flags, t_object **result) {
    // The method returns a pointer-sized value; going through intptr_t keeps the sign of a
    // negative answer.
    return reinterpret_cast<void *>(static_cast<intptr_t>(jpatcher_iterate(x, fn, arg, flags, result)));
}

// Multiplies both rectangles of every box by the change from the present scale.
void *m_scale(t_jpatcher *x, double factor) {
    factor = clamp_scale(factor);
    // Going from scale 2 to 3 gives 1.5, so a rectangle 10, 20, 100, 40 becomes 15, 30, 150, 60. A
    // stored scale of 0 or less counts as 1, which avoids dividing by zero.
    const double by = factor / (x->scale > 0 ? x->scale : 1.0);
    for (t_jbox *b : jpatcher_items<t_jbox>(x->boxes)) {
        if (!b) continue;
        for (const char *layer : {"patching_rect", "presentation_rect"}) {
            t_rect r = jbox_layerrect(b, gensym(layer));
            const double v[4] = {r.x * by, r.y * by, r.width * by, r.height * by};
            object_attr_setdouble_array(b, gensym(layer), 4, v);
        }
    }
    // Stored only after the ratio has been taken from the old value; the next message measures its
    // change from here.
    x->scale = factor;
    return nullptr;
}

void *m_scalefonts(t_jpatcher *x, double factor) {
    factor = clamp_scale(factor);
    // The font scale is kept apart from the box scale. From 1 to 2, a size of 12 becomes 24, and a
    // later factor of 1 halves it back to 12.
    const double by = factor / (x->fontscale > 0 ? x->fontscale : 1.0);
    static t_symbol *const fontsize = gensym("fontsize");
    for (t_jbox *b : jpatcher_items<t_jbox>(x->boxes))
        if (b) object_attr_setfloat(b, fontsize, object_attr_getfloat(b, fontsize) * by);
    x->fontscale = factor;
    return nullptr;
}

void *m_getcompiledflag(t_jpatcher *x, long *out) {
    // Plain char is unsigned on some platforms; the cast makes a stored -1 read as -1 everywhere,
    // not as 255.
    if (out) *out = static_cast<signed char>(x->compiled);
    return nullptr;
}
void *m_setcompiledflag(t_jpatcher *x, long value) {
    // Only the low byte is kept, so 256 reads back as 0.
    x->compiled = static_cast<char>(value);
    return nullptr;
}
void *m_getfreed(t_jpatcher *x, long *out) {
    if (out) *out = x->freed;
    return nullptr;
}
// Older callers ask these of every patcher; a patcher answers no parent and unlocked.
void *m_getzero(t_jpatcher *, long *out) {
    if (out) *out = 0;
    return nullptr;
}
void *m_getvnewobjparent(t_jpatcher *x, t_object **out) {
    // Null when no box holds the patcher.
    if (out) *out = reinterpret_cast<t_object *>(parent_of(x));
    return nullptr;
}
void *m_getboxnames(t_jpatcher *x, long *count, t_symbol ***keys) {
    // Both results are cleared first, so a patcher without a name table answers 0 and null.
    if (count) *count = 0;
    if (keys) *keys = nullptr;
    if (x->nametable && count && keys) hashtab_getkeys(x->nametable, count, keys);
    return nullptr;
}

// Opens the box's text for editing with all of it selected. A patcher not shown yet keeps the
// request, naming the box by a reference, among the messages run when it is shown.
void *m_selectbox(t_jpatcher *x, t_symbol *, long ac, t_atom *av) {
    // Only the first atom is looked at; one that names no box of this patcher ends the message
    // quietly.
    t_jbox *b = ac > 0 && av ? jpatcher_boxfromatom(x, av) : nullptr;
    if (!b) return nullptr;
    if (t_object *view = first_view(x)) {
        // Editing has to begin before the region is set, since the region message names no box.
        // The pair 0 and -1 stands for the whole text.
        object_method(view, gensym("begineditbox"), b);
        object_method(view, gensym("seteditboxhighlightedregion"), reinterpret_cast<void *>(0L),
                      reinterpret_cast<void *>(-1L));
        return nullptr;
    }
    // The group is made on the first waiting request and stays with the patcher, so later requests
    // join it in order.
    if (!x->windowmessages) x->windowmessages = reinterpret_cast<t_object *>(jundo_commandgroup_new("vismessages"));
    // The box may be freed before the patcher is shown. A reference can then resolve to null,
    // where a stored pointer would dangle.
    t_dictionary *ref = jpatcher_makeboxref(&b->header);
    if (!x->windowmessages || !ref) {
        if (ref) object_free(ref);
        return nullptr;
    }
    t_atom a;
    atom_setobj(&a, ref);
    t_jundo_command *command = jundo_command_new(nullptr, gensym("selectbox"), 1, &a);  // owns the reference now
    // Without a command nothing has taken over the reference, so it is freed here.
    if (command)
        jundo_commandgroup_append(reinterpret_cast<t_jundo_commandgroup *>(x->windowmessages),
                                  reinterpret_cast<t_object *>(command));
    else
        object_free(ref);
    return nullptr;
}

// The box holding the patcher takes these only when it has the attribute.
void set_holder_attr(t_jpatcher *x, t_symbol *attr, long ac, t_atom *av) {
    if (x->box && object_attr_get(x->box, attr)) object_attr_setvalueof(x->box, attr, ac, av);
}
void *m_offset(t_jpatcher *x, long dx, long dy) {
    t_atom av[2];
    atom_setlong(av, dx);
    atom_setlong(av + 1, dy);
    set_holder_attr(x, gensym("offset"), 2, av);
    return nullptr;
}
void *m_border(t_jpatcher *x, long border) {
    t_atom a;
    atom_setlong(&a, border);
    set_holder_attr(x, gensym("border"), 1, &a);
    return nullptr;
}

// The 0 answer keeps the walk going; a nonzero one would stop it at the first object.
long enable_one(void *arg, t_object *target) {
    object_method(target, gensym("enable"), arg);
    return 0;
}
void *m_setrock(t_jpatcher *x, void *on, void *recursive) {
    // The on value travels untouched through the walk to each object's "enable". Boxes without an
    // object are skipped, so enable_one has a target to call.
    jpatcher_iterate(x, enable_one, on, JPATCHER_ITERATE_OBJECTSONLY | (recursive ? JPATCHER_ITERATE_SUBPATCHERS : 0), nullptr);
    return nullptr;
}

void *m_inspector_rect(t_jpatcher *, double *x, double *y, double *w, double *h) {
    if (x) *x = 100;
    if (y) *y = 100;
    if (w) *w = 560;
    if (h) *h = 500;
    return nullptr;
}
void *m_inspector_color(t_jpatcher *, double *r, double *g, double *b, double *a) {
    // Colour parts are fractions of 1, written here as 8-bit levels over 255.
    if (r) *r = 243.0 / 255;
    if (g) *g = 237.0 / 255;
    if (b) *b = 235.0 / 255;
    if (a) *a = 1;
    return nullptr;
}
void *m_inspector_title(t_jpatcher *x, t_symbol **out) {
    if (!out) return nullptr;
    char text[1100];
    // A patcher that was never named is still a patcher to the user.
    std::snprintf(text, sizeof(text), "%s inspector", x->name && x->name->name[0] ? x->name->name : "patcher");
    *out = gensym(text);
    return nullptr;
}
void *m_inspector_customize(t_jpatcher *, t_object *inspector) {
    if (inspector) object_attr_setlong(inspector, gensym("name_width"), 260);
    return nullptr;
}
void *m_inspector_fontattr(t_jpatcher *, t_symbol **name, t_symbol **size, t_symbol **face) {
    // These are the names of attributes, not the font settings themselves.
    if (name) *name = gensym("default_fontname");
    if (size) *size = gensym("default_fontsize");
    if (face) *face = gensym("default_fontface");
    return nullptr;
}

}  // namespace

void jpatcher_addboxlistmethods(t_class *c) {
    // A_CANT methods get their arguments raw and unchecked, so a handler's parameters must match
    // exactly what its C callers pass.
    const auto add = [c](auto fn, const char *name) { class_addmethod(c, reinterpret_cast<t_method>(fn), name, A_CANT, 0); };
    add(m_iterate, "iterate");
    add(m_scale, "scale");
    add(m_getcompiledflag, "getcompiledflag");
    add(m_setcompiledflag, "setcompiledflag");
    add(m_getfreed, "getfreed");
    add(m_getzero, "getparent");
    add(m_getzero, "getlocked");
    add(m_getvnewobjparent, "getvnewobjparent");
    add(m_getboxnames, "getboxnames");
    add(m_inspector_rect, "inspector_rect");
    add(m_inspector_color, "inspector_color");
    add(m_inspector_title, "inspector_title");
    add(m_inspector_customize, "inspector_customize");
    add(m_inspector_fontattr, "inspector_fontattr");
    add(m_setrock, "setrock");
    class_addmethod(c, reinterpret_cast<t_method>(m_scalefonts), "scalefonts", A_FLOAT, 0);
    // A_GIMME delivers the message symbol, the atom count and the atoms, which is why m_selectbox
    // has an unnamed symbol parameter.
    class_addmethod(c, reinterpret_cast<t_method>(m_selectbox), "selectbox", A_GIMME, 0);
    class_addmethod(c, reinterpret_cast<t_method>(m_offset), "offset", A_LONG, A_LONG, 0);
    class_addmethod(c, reinterpret_cast<t_method>(m_border), "border", A_LONG, 0);
}

}  // namespace rux
