// Saving a patcher into its file dictionary: the "patcher" entry with its attributes, the
// "boxes" array in list order and the "lines" array. The document save, the bpatcher and the
// clipboard share it; the selection variant writes the named boxes only.
#include "jpatcher_save.h"

#include <cstdint>
#include <vector>

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_attr.h"
#include "rux_linklist.h"
#include "rux_mess.h"
#include "rux_obex.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "patcher/interface/classattr.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/document/jpatcher_cordindex.h"
#include "patcher/cords/jpatchline.h"
#include "system/preferences/defaults.h"

namespace rux {

namespace {

// The patcher at which the outermost save started.
t_jpatcher *g_topofsave = nullptr;

void append_attr(t_dictionary *d, t_jpatcher *x, const char *name) {
    dictionary_appendattribute(d, gensym(name), gensym(name), reinterpret_cast<t_object *>(x));
}

void append_symbol_unless_empty(t_dictionary *d, const char *name, t_symbol *value) {
    if (value && value->name[0]) dictionary_appendsym(d, gensym(name), value);
}

void write_entries(t_dictionary *d, const char *array, const char *key, const std::vector<t_object *> &objects,
                   t_jpatcher *x) {
    t_jpatcher_entrybuilder builder{x, gensym(key), 0, nullptr, static_cast<long>(objects.size())};
    std::vector<t_atom> atoms(objects.size());
    builder.atoms = atoms.data();
    for (t_object *o : objects) jpatcher_appendobjtoatomarray(o, &builder);
    dictionary_appendatomarray(d, gensym(array),
                               reinterpret_cast<t_object *>(atomarray_new(builder.count, builder.atoms)));
}

// From the last box of the list towards the first: the file keeps the list order when read back.
void write_boxes(t_jpatcher *x, t_dictionary *d, const std::vector<t_jbox *> &all) {
    std::vector<t_object *> boxes;
    for (auto it = all.rbegin(); it != all.rend(); ++it) boxes.push_back(&(*it)->header);
    write_entries(d, "boxes", "box", boxes, x);
}

// Cords are put at the front of the list as they are made: written from the last of the list
// (the oldest) towards the first, they are made again in the same order when read back, and a
// file saved, read and saved again stays as it was. A cord still being drawn in a view has one
// end only: it is no part of the patcher yet, and a file holding it would not read back whole.
void write_lines(t_jpatcher *x, t_dictionary *d, bool selected_only) {
    std::vector<t_object *> lines;
    const std::vector<t_jpatchline *> all = jpatcher_items<t_jpatchline>(x->lines);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->box1 && (*it)->box2 && (!selected_only || (*it)->selectionmark)) lines.push_back(&(*it)->ob);
    write_entries(d, "lines", "patchline", lines, x);
}

t_object *save_view(t_jpatcher *x) {
    t_object *v = x->saveview;
    x->saveview = nullptr;
    if (!v && x->views && linklist_getsize(x->views)) v = static_cast<t_object *>(linklist_getindex(x->views, 0));
    return v;
}

void *m_appendtodictionary(t_jpatcher *x, t_dictionary *d) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(jpatcher_appendtodictionary(x, d)));
}

}  // namespace

long jpatcher_appendtodictionary(t_jpatcher *x, t_dictionary *d) {
    if (!x || !d) return -1;
    if (!g_topofsave) g_topofsave = x;
    long visible = 0;
    if (t_object *view = save_view(x)) {
        visible = object_attr_getlong(view, gensym("visible"));
        long ac = 0;
        t_atom *av = nullptr;
        if (object_attr_getvalueof(view, gensym("rect"), &ac, &av) == RUX_ERR_NONE && ac >= 4 && av)
            x->defrect = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
        sysmem_freeptr(av);
    }
    t_dictionary *p = dictionary_new();
    dictionary_appenddictionary(d, gensym("patcher"), reinterpret_cast<t_object *>(p));
    append_attr(p, x, "fileversion");
    append_attr(p, x, "rect");
    if (x->imprint || !defaults_isdefault(reinterpret_cast<t_object *>(x), gensym("bgcolor"))) append_attr(p, x, "bgcolor");
    for (const char *name : {"bglocked", "defrect", "openrect", "openinpresentation", "default_fontsize",
                             "default_fontface", "default_fontname", "gridonopen", "gridsize", "gridsnaponopen",
                             "toolbarvisible", "boxanimatetime", "imprint", "enablehscroll", "enablevscroll"})
        append_attr(p, x, name);
    append_symbol_unless_empty(p, "globalpatchername", x->globalpatchername);
    append_symbol_unless_empty(p, "defaultfocusbox", x->defaultfocusbox);
    append_symbol_unless_empty(p, "title", x->title);
    if (visible && x->box && g_topofsave != x && object_classname(x->box) != gensym("bpatcher"))
        dictionary_appendlong(p, gensym("visible"), 1);
    if (!x->savingdefault) {
        write_boxes(x, p, jpatcher_items<t_jbox>(x->boxes));
        write_lines(x, p, false);
    }
    t_object *definer = nullptr;
    if (object_obex_lookup(x, gensym("##attributedefiner##"), &definer) == RUX_ERR_NONE && definer)
        object_method(definer, gensym("saveattributes"), x, p);
    if (g_topofsave == x) g_topofsave = nullptr;
    return 0;
}

void jpatcher_appendobjtoatomarray(t_object *o, t_jpatcher_entrybuilder *builder) {
    if (!o || !builder) return;
    t_dictionary *entry = dictionary_new();
    t_dictionary *inner = dictionary_new();
    dictionary_appenddictionary(entry, builder->key, reinterpret_cast<t_object *>(inner));
    object_method(o, PATCHER_SYM("appendtodictionary"), inner);
    if (builder->count >= builder->capacity) {
        error("jpatcher_appendobjtoatomarray: overflow");
        object_free(entry);
        return;
    }
    atom_setobj(builder->atoms + builder->count, entry);
    ++builder->count;
}

namespace {

// The cords come newest first, as the list holds them; their entries go oldest first, as the
// writer puts them (so that cords made again from them keep their order).
t_atomarray *cord_entries(t_jpatcher *x, const std::vector<t_object *> &cords) {
    t_jpatcher_entrybuilder builder{x, gensym("patchline"), 0, nullptr, static_cast<long>(cords.size())};
    std::vector<t_atom> atoms(cords.size());
    builder.atoms = atoms.data();
    for (auto it = cords.rbegin(); it != cords.rend(); ++it) jpatcher_appendobjtoatomarray(*it, &builder);
    t_atomarray *entries = atomarray_new(builder.count, builder.atoms);
    if (entries) entries->owns = 1;  // the entries go with the array
    return entries;
}

}  // namespace

t_atomarray *jpatcher_cordentries_ofbox(t_jpatcher *x, t_jbox *b) {
    if (!x || !b) return nullptr;
    std::vector<t_object *> cords;
    for (t_jpatchline *c : jpatcher_cordsof(x, b)) cords.push_back(&c->ob);
    return cord_entries(x, cords);
}

t_atomarray *jpatcher_cordentries(t_jpatcher *x, long ac, t_atom *av) {
    if (!x) return nullptr;
    std::vector<t_object *> cords;
    for (long i = 0; av && i < ac; ++i) {
        if (atom_gettype(av + i) != A_OBJ) continue;
        t_object *o = jpatcher_resolveboxref(x, static_cast<t_object *>(atom_getobj(av + i)));
        if (o && x->lines && jpatcher_cordindex_has(x, o)) cords.push_back(o);
    }
    return cord_entries(x, cords);
}

long jpatcher_writeselection(t_jpatcher *x, t_dictionary *d, long ac, t_atom *av) {
    if (!x || !d) return -1;
    // The boxes named, in list order: what marking them and writing the marked boxes writes.
    write_boxes(x, d, jpatcher_namedboxes(x, ac, av));
    return 0;
}

void jpatcher_addsavemethods(t_class *c) {
    class_addmethod(c, as_method(m_appendtodictionary), "appendtodictionary", A_CANT, 0);
}

}  // namespace rux
