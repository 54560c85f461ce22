// The box ids of the objects a preset's slots refer to. A box that is deleted and brought back by
// undo is made anew from its saved form, with the id it had but at another address, and the
// address it had may by then hold another object: an entry whose object's id is known reaches
// the object of the box with that id, as it would after the patcher was saved and read back.
#include <new>
#include <unordered_map>

#include "objects/preset/preset.h"
#include "rux_attr.h"
#include "rux_obex.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "patcher/interface/classattr.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxes.h"

namespace rux {

struct t_preset_boxids {
    std::unordered_map<const t_object *, t_symbol *> ids;
};

namespace {

t_symbol *invalid_symbol() { return PATCHER_SYM("<invalid>"); }

t_symbol *id_of(t_object *o) {
    if (!o || !object_attr_get(o, PATCHER_SYM("id"))) return nullptr;
    t_symbol *id = object_attr_getsym(o, PATCHER_SYM("id"));
    return id && id->name[0] ? id : nullptr;
}

t_symbol *remembered(const t_preset *x, const t_object *o) {
    if (!x->boxids) return nullptr;
    auto it = x->boxids->ids.find(o);
    return it == x->boxids->ids.end() ? nullptr : it->second;
}

// The object of the box with the remembered id, when it is of the entry's class.
t_object *by_id(t_preset *x, t_symbol *id, t_symbol *classname) {
    t_object *o = preset_resolvename(x, id);
    return o && object_classname(o) == classname ? o : nullptr;
}

}  // namespace

t_symbol *preset_objectname(const t_atom &a) {
    if (a.a_type != A_OBJ || !rux_object_isalive(a.a_w.w_obj)) return invalid_symbol();
    t_object *o = a.a_w.w_obj;
    if (t_symbol *id = id_of(o)) return id;
    t_object *box = nullptr;
    if (object_obex_lookup(o, PATCHER_SYM("#B"), &box) == RUX_ERR_NONE && rux_object_isalive(box))
        if (t_symbol *id = id_of(box)) return id;
    return invalid_symbol();
}

t_object *preset_resolvename(t_preset *x, t_symbol *name) {
    auto *p = reinterpret_cast<t_jpatcher *>(x->box.patcher);
    if (!p || !name || name == invalid_symbol() || !name->name[0]) return nullptr;
    t_jbox *box = jpatcher_boxwithid(p, name);
    if (!box) return nullptr;
    if (object_classname(box) == PATCHER_SYM("newobj") && box->object) return box->object;
    return &box->header;
}

void preset_remember(t_preset *x, const t_object *o, t_symbol *id) {
    if (!o || !id || id == invalid_symbol() || !id->name[0]) return;
    if (!x->boxids) x->boxids = new (std::nothrow) t_preset_boxids();
    if (x->boxids) x->boxids->ids[o] = id;
}

void preset_remember_entries(t_preset *x, long ac, const t_atom *av) {
    for (long i = 0; i < ac;) {
        const long length = preset_entry_length(ac, av, i);
        if (!length) break;
        const t_atom &a = av[i + 1];
        i += length;
        if (a.a_type != A_OBJ) continue;
        // Only an id in the preset's own patcher finds the object again there: the object is a
        // box of that patcher, or the object of one.
        t_object *o = a.a_w.w_obj;
        t_jbox *b = jbox_ofobject(o);
        if (b && b->patcher == x->box.patcher && (b->object == o || &b->header == o)) preset_remember(x, o, b->id);
    }
}

t_object *preset_entryobject(t_preset *x, t_atom *entryobject, t_symbol *classname) {
    if (entryobject->a_type != A_OBJ) return nullptr;
    t_object *o = entryobject->a_w.w_obj;
    t_symbol *id = remembered(x, o);
    if (!id) return rux_object_isalive(o) && object_classname(o) == classname ? o : nullptr;
    t_object *now = by_id(x, id, classname);
    if (now && now != o) {
        atom_setobj(entryobject, now);
        preset_remember(x, now, id);
    }
    return now;
}

t_symbol *preset_savedname(t_preset *x, const t_atom &entryobject, t_symbol *classname) {
    t_symbol *id = entryobject.a_type == A_OBJ ? remembered(x, entryobject.a_w.w_obj) : nullptr;
    if (!id) return preset_objectname(entryobject);
    return by_id(x, id, classname) ? id : invalid_symbol();
}

void preset_forget_boxids(t_preset *x) {
    delete x->boxids;
    x->boxids = nullptr;
}

}  // namespace rux
