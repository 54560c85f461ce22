// The link to a storage object: a box of the preset's patcher, named by the attribute
// "pattrstorage", that keeps the slots in the preset's place. The preset hands it every store,
// recall, clear and file operation and mirrors only which slots it uses.
#include "objects/preset/preset.h"
#include "rux_jpatcher.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_obex.h"
#include "rux_object.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "patcher/interface/classattr.h"

namespace rux {

namespace {

t_object *patcher_of(t_preset *x) {
    t_object *p = nullptr;
    object_obex_lookup(x, PATCHER_SYM("#P"), &p);
    return p;
}

t_object *resolve(t_preset *x, t_symbol *name) {
    t_object *p = patcher_of(x);
    return p && name && name->name[0] ? jpatcher_resolvebox(p, name, nullptr) : nullptr;
}

// Expects the earlier link to be gone already; when the name finds no box, the preset stays
// unlinked.
void link(t_preset *x, t_symbol *name) {
    t_object *box = resolve(x, name);
    if (!box) return;
    object_attach_byptr_register(x, box, PATCHER_SYM("box"));
    x->storagebox = box;
    x->storagename = name;
    t_object *inside = reinterpret_cast<t_jbox *>(box)->object;
    // Messages go to the object inside the box, or to the box itself when it holds none.
    x->storage = inside ? inside : box;
    long count = 0;
    t_atom *used = nullptr;
    const auto failed = reinterpret_cast<intptr_t>(object_method(x->storage, PATCHER_SYM("usedslotlist"), &count, &used));
    if (failed) return;
    // preset_slot grows the list as needed: an answer of 2 and 5 on an empty list makes five slots
    // and marks two of them used.
    for (long i = 0; used && i < count; ++i)
        if (used[i].a_type == A_LONG && used[i].a_w.w_long > 0)
            if (t_preobj *slot = preset_slot(x->slots, used[i].a_w.w_long)) slot->used = 1;
    if (used) sysmem_freeptr(used);
    jbox_redraw(&x->box);
}

// An empty name only unlinks, while a preset without a patcher keeps the link it has.
void relink(void *object, t_symbol *, short ac, t_atom *av) {
    auto *x = static_cast<t_preset *>(object);
    t_symbol *name = ac > 0 && av && av->a_type == A_SYM ? av->a_w.w_sym : gensym("");
    if (!name->name[0]) {
        preset_unlink(x);
        return;
    }
    if (!patcher_of(x)) return;
    preset_unlink(x);
    link(x, name);
}

}  // namespace

void preset_free_link(t_preset *x) {
    if (x->storagebox && rux_object_isalive(x->storagebox)) object_detach_byptr(x, x->storagebox);
    x->storagebox = nullptr;
    x->storagename = gensym("");
    x->storage = nullptr;
}

// While a recall has busy set, only the link is dropped; the slots, the current number and the
// display stay as they are.
void preset_unlink(t_preset *x) {
    preset_free_link(x);
    if (x->busy) return;
    for (t_preobj *slot : *x->slots) {
        atomarray_clear(slot->data);
        slot->used = 0;
    }
    x->current = 0;
    jbox_redraw(&x->box);
}

// Both the box and the object in it must be alive. If either is gone, the link fields are reset
// without detaching, and the slots keep their used marks.
t_object *preset_storage(t_preset *x) {
    if (!x->storage) return nullptr;
    if (rux_object_isalive(x->storage) && rux_object_isalive(x->storagebox)) return x->storage;
    x->storagebox = nullptr;
    x->storagename = gensym("");
    x->storage = nullptr;
    return nullptr;
}

// The link changes only when the deferred relink runs, so storagename still holds the earlier name
// on return. Anything but a symbol counts as the empty name and unlinks.
t_rux_err preset_set_storage(t_preset *x, void *, long ac, t_atom *av) {
    t_atom name;
    atom_setsym(&name, ac > 0 && av && av->a_type == A_SYM ? av->a_w.w_sym : gensym(""));
    defer_low(x, relink, nullptr, 1, &name);
    return RUX_ERR_NONE;
}

void *preset_notify(t_preset *x, t_symbol *s, t_symbol *msg, void *sender, void *data) {
    if (sender == x) {
        jbox_notify(&x->box, s, msg, sender, data);
        return nullptr;
    }
    if (!preset_storage(x) || msg != PATCHER_SYM("slot_modified")) return nullptr;
    // The storage object itself, or the box that holds it.
    const bool ours = sender == x->storage || sender == x->storagebox;
    if (!ours) return nullptr;
    // Taken before preset_unlink, which resets storagename to the empty symbol; link would then
    // find no box. Linking anew reads the used slots again.
    t_symbol *name = x->storagename;
    preset_unlink(x);
    link(x, name);
    return nullptr;
}

}  // namespace rux
