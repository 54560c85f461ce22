// The patcher side of a 3-D object: its box's "bang" and "notify", joining the box to the
// library object's name, and the assistance texts.
#include <cstdio>

#include "matrix/gl/pxm_gl_ob3d_internal.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_wrapper.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_oldclass.h"
#include "rux_outlet.h"

namespace pxm::gl {

namespace {

// The box's "bang" is turned into a "draw" message to the box itself, so both take the same path.
void box_bang(void *box) { typedmess(static_cast<t_object *>(box), ob3d_syms().draw, 0, nullptr); }

}  // namespace

// Sends the finished geometry out of the box when the object draws with matrix output on:
// pxm_ob3d_draw_chunk notifies "draw_chunk", and the chunk is then fetched from the sender through
// "get_chunk". The chunks form a linked list, and each one that chunk_message accepts becomes a
// separate outlet message. Without a chunk, a record or an outlet nothing is sent.
void *box_notify(void *box, t_symbol *, t_symbol *msg, void *sender, void *) {
    if (msg != ob3d_syms().draw_chunk || !sender) return nullptr;
    t_pxm_glchunk *chunk = nullptr;
    pxm_object_method(sender, ob3d_syms().get_chunk, &chunk);
    t_pxm_ob3d *r = pxm_ob3d_get(sender);
    if (!chunk || !r || !r->outlet) return nullptr;
    for (t_pxm_glchunk *c = chunk; c; c = c->next) {
        t_atom atoms[7];
        long n = 0;
        if (chunk_message(c, atoms, &n))
            outlet_anything(static_cast<t_outlet *>(r->outlet), ob3d_syms().pxm_matrix, static_cast<short>(n), atoms);
    }
    return nullptr;
}

}  // namespace pxm::gl

using namespace pxm::gl;

extern "C" {

void rux_ob3d_setup(void) {
    addmess(reinterpret_cast<t_method>(box_notify), "notify", A_CANT, 0);
    addbang(reinterpret_cast<t_method>(box_bang));
}

t_pxm_result rux_pxm_ob3d_attach(void *box, void *pxmob, void *outlet) {
    t_pxm_ob3d *r = pxm_ob3d_get(pxmob);
    if (!r) return PXM_ERR_NONE;
    // An object whose class has no "name" attribute is named from its record instead. If neither
    // gives a usable name, a unique one is made, so registration has a name to work with.
    t_symbol *name = pxm_object_attr_get(pxmob, ob3d_syms().name) ? pxm_attr_getsym(pxmob, ob3d_syms().name)
                                                                   : r->name;
    if (!names_something(name)) name = symbol_unique();
    // The record's name and the box's attachment change only if the registration succeeds. The
    // outlet and box below are stored either way.
    if (pxm_object_register(pxmob, name)) {
        r->name = name;
        pxm_object_attach(name, box);
    }
    r->outlet = outlet;
    r->box = box;
    rux_pxm_obex_pxmob_set(box, pxmob);
    return PXM_ERR_NONE;
}

t_pxm_result rux_pxm_ob3d_detach(void *box) {
    // A box without this class data has no library object to look up, so there is nothing to undo.
    if (!rux_pxm_classex_get(box)) return PXM_ERR_NONE;
    t_pxm_ob3d *r = pxm_ob3d_get(rux_pxm_obex_pxmob_get(box));
    if (!r) return PXM_ERR_NONE;
    if (names_something(r->name)) pxm_object_detach(r->name, box);
    // The box goes away after this: the record must not reach it through a later "name" or
    // matrix output.
    if (r->box == box) {
        r->box = nullptr;
        r->outlet = nullptr;
    }
    return PXM_ERR_NONE;
}

// Only the first inlet (kind 1) and the first two outlets (kind 2) have texts. Any other pair
// answers PXM_ERR_GENERIC and leaves the buffer untouched. The caller's buffer must hold 512
// bytes.
t_pxm_result rux_pxm_ob3d_assist(void *, void *, long kind, long index, char *text) {
    const char *s = nullptr;
    if (kind == 1 && index == 0) s = "messages to this 3d object";
    if (kind == 2 && index == 0) s = "matrix output if enabled";
    if (kind == 2 && index == 1) s = "dumpout";
    if (!s) return PXM_ERR_GENERIC;
    if (text) std::snprintf(text, 512, "%s", s);
    return PXM_ERR_NONE;
}

}  // extern "C"
