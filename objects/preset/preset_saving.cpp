// Slots with the patcher: saved in the box dictionary under "preset_data" with every object
// named by its box id, loaded back as names and resolved once the patcher is complete; slots of
// an older patcher arrive through the collector in their older form and are converted then.
#include <cstdio>
#include <new>
#include <vector>

#include "objects/preset/preset.h"
#include "rux_attr.h"
#include "rux_obex.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "patcher/interface/classattr.h"
#include "patcher/document/jpatcher.h"

namespace rux {

namespace {

// The name that stands for an object that cannot be found; preset_resolvename answers null for it.
t_symbol *invalid_symbol() { return PATCHER_SYM("<invalid>"); }

t_jpatcher *patcher_of(t_preset *x) { return reinterpret_cast<t_jpatcher *>(x->box.patcher); }

void refuse(t_object *who, long n) { object_error(who, "preset: bad data in slot %ld", n); }

// Walks the entries by their length and turns the name in the second atom of each into an object.
// A length of 0 marks data that cannot be followed and ends the walk.
void resolve_slot(t_preset *x, t_preobj *slot) {
    t_atomarray *data = slot->data;
    const long ac = static_cast<long>(data->ac);
    for (long i = 0; i < ac;) {
        const long length = preset_entry_length(ac, data->av, i);
        if (!length) break;
        // Entries that already hold an object (slots not loaded by this read) keep it.
        if (data->av[i + 1].a_type != A_OBJ) {
            t_symbol *name = data->av[i + 1].a_type == A_SYM ? data->av[i + 1].a_w.w_sym : nullptr;
            t_object *o = preset_resolvename(x, name);
            // A name that is not found becomes an object atom holding null, so a later pass leaves
            // this entry alone. preset_remember ignores the null.
            atom_setobj(data->av + i + 1, o);
            preset_remember(x, o, name);
        }
        i += length;
    }
}

// Older form: messages "box-index, three unused atoms, selector, arguments" each ended by the
// symbol ";" become entries naming the box at that index of the patcher's box list. False when a
// message is too short to be one.
bool convert_slot(t_preset *x, t_preobj *slot, const std::vector<t_jbox *> &boxes) {
    std::vector<t_atom> out;
    const long ac = static_cast<long>(slot->data->ac);
    const t_atom *av = slot->data->av;
    long start = 0;
    // Only a ";" completes a message, so atoms after the last one are not taken over.
    for (long i = 0; i < ac; ++i) {
        if (av[i].a_type != A_SYM || av[i].a_w.w_sym != PATCHER_SYM(";")) continue;
        const long k = i - start;
        // Five atoms are the least: the index, the three unused ones and the selector.
        if (k < 5) return false;
        // An index that is no integer becomes -1, which the range test on the next line turns into
        // no box.
        const t_atom_long index = av[start].a_type == A_LONG ? av[start].a_w.w_long : -1;
        t_jbox *box = index >= 0 && index < static_cast<t_atom_long>(boxes.size()) ? boxes[static_cast<size_t>(index)] : nullptr;
        t_atom a;
        // The new entry is one atom shorter than the message and its length counts itself. The
        // message "2 0 0 0 int 64 ;" has k = 6 and becomes "5, box, class name, int, 64".
        atom_setlong(&a, static_cast<t_atom_long>(k - 1));
        out.push_back(a);
        if (box) {
            atom_setobj(&a, box);
            // With the id remembered, the entry still finds its box after a delete and undo.
            preset_remember(x, &box->header, box->id);
        } else {
            atom_setsym(&a, invalid_symbol());
        }
        out.push_back(a);
        atom_setsym(&a, box ? object_classname(box) : gensym(""));
        out.push_back(a);
        // Copies from the selector on, leaving out the index and the three unused atoms.
        out.insert(out.end(), av + start + 4, av + i);
        start = i + 1;
    }
    // The slot is written only after all its messages were converted, so a false result leaves its
    // data as it was.
    if (!out.empty()) atomarray_setatoms(slot->data, static_cast<long>(out.size()), out.data());
    return true;
}

// Appends the slot's saved form to the list of slot dictionaries.
void save_slot(t_preset *x, long n, t_preobj *slot, std::vector<t_atom> &list) {
    long ac = 0;
    t_atom *av = nullptr;
    // Works on a copy, because the objects are replaced by names in place below and the live slot
    // must keep its objects. Unused and empty slots add nothing to the list.
    if (!slot->used || atomarray_copyatoms(slot->data, &ac, &av) != RUX_ERR_NONE || ac < 1 || !av) {
        if (av) sysmem_freeptr(av);
        return;
    }
    for (long i = 0; i < ac;) {
        const long length = preset_entry_length(ac, av, i);
        if (!length) {
            cpost("overwrite detected\n");
            break;
        }
        // An object deleted and brought back by undo is saved under its id, not as "<invalid>".
        t_symbol *classname = av[i + 2].a_type == A_SYM ? av[i + 2].a_w.w_sym : nullptr;
        atom_setsym(av + i + 1, preset_savedname(x, av[i + 1], classname));
        i += length;
    }
    t_dictionary *d = dictionary_new();
    if (d) {
        dictionary_appendlong(d, PATCHER_SYM("number"), static_cast<t_atom_long>(n));
        dictionary_appendatomarray(d, PATCHER_SYM("data"), reinterpret_cast<t_object *>(atomarray_new(ac, av)));
        t_atom a;
        // The list holds plain pointers, so the caller has to pass each dictionary on or free it.
        atom_setobj(&a, d);
        list.push_back(a);
    }
    sysmem_freeptr(av);
}

}  // namespace

// Finishes loaded slots once the boxes they refer to exist. Loadbang, saving and reading a file
// all call it; each flag is cleared before its work, so a repeated call finds nothing to do.
void preset_pending(t_preset *x) {
    if (x->legacypending) {
        x->legacypending = 0;
        // The older form counts boxes by their place in this list, so the numbers are right only
        // when the patcher has been read completely.
        const std::vector<t_jbox *> boxes = jpatcher_items<t_jbox>(patcher_of(x) ? patcher_of(x)->boxes : nullptr);
        for (size_t i = 0; i < x->slots->size(); ++i) {
            t_preobj *slot = (*x->slots)[i];
            if (!slot->used || convert_slot(x, slot, boxes)) continue;
            // A slot that cannot be converted is reported, emptied and marked unused, and the
            // others go on. Index 0 is slot 1.
            refuse(&x->box.header, static_cast<long>(i + 1));
            atomarray_clear(slot->data);
            slot->used = 0;
        }
    } else if (x->namespending) {
        x->namespending = 0;
        for (t_preobj *slot : *x->slots)
            if (slot->used && slot->data) resolve_slot(x, slot);
    }
}

void *preset_loadbang(t_preset *x) {
    preset_pending(x);
    return nullptr;
}

void *preset_jsave(t_preset *x, t_dictionary *d) {
    // Must come first: an entry that still holds a name is no object to preset_savedname and would
    // be saved as "<invalid>".
    preset_pending(x);
    if (!d) return nullptr;
    // With a linked storage only its name is saved, and the slots stay out of the dictionary.
    if (preset_storage(x)) {
        dictionary_appendsym(d, PATCHER_SYM("pattrstorage"), x->storagename);
        return nullptr;
    }
    bool any = false;
    for (t_preobj *slot : *x->slots) any = any || (slot->used && slot->data);
    // Without a used slot the key is left out altogether.
    if (!any) return nullptr;
    std::vector<t_atom> list;
    for (size_t i = 0; i < x->slots->size(); ++i) {
        const long n = static_cast<long>(i + 1);
        // writeslot is set by do_write for a file with one slot; 0 lets all slots through.
        if (x->writeslot && n != x->writeslot) continue;
        save_slot(x, n, (*x->slots)[i], list);
    }
    t_atomarray *array = atomarray_new(static_cast<long>(list.size()), list.data());
    if (!array) {
        // No array took the dictionaries over, so they are freed one by one here.
        for (t_atom &a : list) object_free(a.a_w.w_obj);
        return nullptr;
    }
    // From here on the dictionaries belong to the array, which is why this path does not free
    // them.
    array->owns = 1;
    dictionary_appendatomarray(d, PATCHER_SYM("preset_data"), reinterpret_cast<t_object *>(array));
    return nullptr;
}

// Replaces the whole content of one slot and returns 1, or returns 0 and leaves the slots alone. A
// dictionary without a number or data is passed over silently, while a number out of range or
// unsound entries are reported.
long preset_load_slot(t_preset *x, t_dictionary *d) {
    if (!d) return 0;
    t_atom_long number = 0;
    if (dictionary_getlong(d, PATCHER_SYM("number"), &number) != RUX_ERR_NONE || number == 0) return 0;
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(d, PATCHER_SYM("data"), &ac, &av) != RUX_ERR_NONE || ac < 1 || !av) return 0;
    // The checks come before preset_slot is called, so a bad number or bad entries do not reach
    // the slot list.
    t_preobj *slot = number > 0 && number <= kPresetMaxSlot && preset_entries_sound(ac, av, false)
                         ? preset_slot(x->slots, static_cast<long>(number))
                         : nullptr;
    if (!slot) {
        refuse(&x->box.header, static_cast<long>(number));
        return 0;
    }
    atomarray_setatoms(slot->data, ac, av);
    slot->used = 1;
    // The entries hold names until preset_pending resolves them, since their boxes may not exist
    // yet while a patcher is being read.
    x->namespending = 1;
    return 1;
}

// The setter behind the "preset_data" attribute, also called by do_read. Atoms that are not live
// dictionaries are skipped, and one bad slot does not stop the others.
t_rux_err preset_set_data(t_preset *x, void *, long ac, t_atom *av) {
    for (long i = 0; i < ac && av; ++i) {
        if (av[i].a_type != A_OBJ) continue;
        t_object *o = av[i].a_w.w_obj;
        if (rux_object_isalive(o) && object_classname(o) == PATCHER_SYM("dictionary"))
            preset_load_slot(x, reinterpret_cast<t_dictionary *>(o));
    }
    if (ac > 0) jbox_redraw(&x->box);
    return RUX_ERR_NONE;
}

void *preset_stdargs(t_dictionary *d, t_symbol *, long ac, t_atom *av) {
    if (!d) return nullptr;
    // A short line keeps the class's place and size for what it leaves out.
    t_atom rect[4];
    const double defaults[4] = {0, 0, 100, 40};
    // Typing "10 20" gives the rectangle 10, 20, 100, 40.
    for (long i = 0; i < 4; ++i) atom_setfloat(rect + i, i < ac && av ? atom_getfloat(av + i) : defaults[i]);
    dictionary_appendatoms(d, PATCHER_SYM("patching_rect"), 4, rect);
    // These three reach the new box through its dictionary and so replace the 9, 3 and 3 that
    // preset_new sets.
    dictionary_appendlong(d, PATCHER_SYM("bubblesize"), 8);
    dictionary_appendlong(d, PATCHER_SYM("margin"), 4);
    dictionary_appendlong(d, PATCHER_SYM("spacing"), 2);
    return nullptr;
}

// ---- the collector

void *vpreset_new(t_symbol *, long, t_atom *) {
    t_symbol *bound = PATCHER_SYM("#X");
    // One left over from a patcher whose preset never took it is not handed to another.
    auto *old = static_cast<t_object *>(bound->thing);
    // "#X" may hold an object of another kind, so only a live collector is freed.
    if (old && rux_object_isalive(old) && object_class(old) == vpreset_class()) object_free(old);
    bound->thing = nullptr;
    auto *x = static_cast<t_vpreset *>(object_alloc(vpreset_class()));
    if (!x) return nullptr;
    x->slots = new (std::nothrow) t_preset_slots();
    // Notes the patcher being read, which vpreset_adopt compares with that of the preset asking
    // for the slots.
    x->patcher = static_cast<t_object *>(PATCHER_SYM("#P")->thing);
    if (!x->slots) {
        object_free(x);
        return nullptr;
    }
    bound->thing = x;
    return x;
}

// Takes the slot number, one atom that is not used, and then the data in the older form. Objects
// are refused in the data: only integers, floats and symbols may come in.
void *vpreset_append(t_vpreset *x, t_symbol *, long ac, t_atom *av) {
    if (ac < 1 || !av) return nullptr;
    const long n = av[0].a_type == A_LONG ? static_cast<long>(av[0].a_w.w_long) : 0;
    bool sound = n >= 1 && n <= kPresetMaxSlot;
    for (long i = 2; sound && i < ac; ++i) sound = av[i].a_type == A_LONG || av[i].a_type == A_FLOAT || av[i].a_type == A_SYM;
    t_preobj *slot = sound ? preset_slot(x->slots, n) : nullptr;
    if (!slot) {
        refuse(&x->ob, n ? n : static_cast<long>(atom_getlong(av)));
        return nullptr;
    }
    // A line without data still marks its slot as used.
    slot->used = 1;
    if (ac <= 2) return nullptr;
    // The first data of a slot replaces what little is there and later lines are added at the end,
    // so a slot may arrive in several lines.
    if (atomarray_getsize(slot->data) < 2) atomarray_setatoms(slot->data, ac - 2, av + 2);
    else atomarray_appendatoms(slot->data, ac - 2, av + 2);
    return nullptr;
}

// Hands the collected slots to the caller, who then owns them, or returns null if "#X" holds no
// collector for this patcher.
t_preset_slots *vpreset_adopt(t_object *patcher) {
    t_symbol *bound = PATCHER_SYM("#X");
    auto *c = static_cast<t_vpreset *>(bound->thing);
    if (!c || !rux_object_isalive(c) || object_class(c) != vpreset_class() || c->patcher != patcher) return nullptr;
    t_preset_slots *slots = c->slots;
    // Cleared before the collector is freed, because vpreset_free would otherwise take the slots
    // with it. Clearing "#X" as well keeps a second preset from finding the same collector.
    c->slots = nullptr;
    bound->thing = nullptr;
    object_free(c);
    return slots;
}

}  // namespace rux
