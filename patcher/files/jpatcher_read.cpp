// Reading a patcher entry: the patcher's attributes, its boxes (each from its box dictionary,
// a placeholder when its class cannot be made) and its cords.
#include <cstring>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jfont.h"
#include "rux_mess.h"
#include "rux_obex.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "patcher/interface/classattr.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher.h"
#include "patcher/boxes/jbox_sizing.h"
#include "patcher/document/jpatcher_cordindex.h"
#include "jpatcher_defaultpath.h"
#include "patcher/cords/jpatchline_internal.h"
#include "jpatcher_readpass.h"
#include "system/paths/path.h"

namespace rux {

namespace {

// Gives null for an atom that is no dictionary, which callers use to tell a stray entry or a
// legacy box line from a real entry.
t_dictionary *as_dictionary(const t_atom *a) {
    return atomisdictionary(a) ? reinterpret_cast<t_dictionary *>(a->a_w.w_obj) : nullptr;
}

// A key that is absent or holds no atoms leaves the attribute at the value it had, so the defaults
// set before the reading stand.
void set_from(t_jpatcher *x, t_dictionary *d, t_symbol *key) {
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(d, key, &ac, &av) == RUX_ERR_NONE && ac > 0) object_attr_setvalueof(x, key, ac, av);
}

// The box dictionary's "replaced_args" (the values as written before the patcher's arguments
// replaced them) go back into the dictionary, which may be shared by every instance of an
// abstraction in one load.
void restore_replaced_args(t_dictionary *boxdict) {
    t_object *replaced = nullptr;
    if (dictionary_getdictionary(boxdict, PATCHER_SYM("replaced_args"), &replaced) != RUX_ERR_NONE || !replaced) return;
    auto *r = reinterpret_cast<t_dictionary *>(replaced);
    long count = 0;
    t_symbol **keys = nullptr;
    if (dictionary_getkeys(r, &count, &keys) == RUX_ERR_NONE) {
        for (long i = 0; i < count; ++i) {
            long ac = 0;
            t_atom *av = nullptr;
            // The values are copied out because the old entry is deleted before the new one is
            // appended. If the box says 440 where "replaced_args" says #1, the entry is #1 again
            // afterwards.
            if (dictionary_copyatoms(r, keys[i], &ac, &av) != RUX_ERR_NONE) continue;
            dictionary_deleteentry(boxdict, keys[i]);
            dictionary_appendatoms(boxdict, keys[i], ac, av);
            sysmem_freeptr(av);
        }
        dictionary_freekeys(r, count, keys);
    }
    // Goes last, since r and its keys live inside this entry. Once it is gone, restoring the same
    // dictionary again changes nothing.
    dictionary_deleteentry(boxdict, PATCHER_SYM("replaced_args"));
}

bool is_box(void *o) {
    if (!o || !object_valid(o)) return false;
    t_class *c = object_class(o);
    return c && (c->flags & CLASS_FLAG_UIOBJECT);
}

// Makes the box, or a placeholder when that fails, and tells the outcome through err:
// RUX_ERR_GENERIC when the dictionary names no class, -1 when the load is stopping or even the
// placeholder failed, RUX_ERR_NONE for a box or a placeholder alike.
t_jbox *new_box(t_jpatcher *x, t_dictionary *boxdict, long *err) {
    t_symbol *classname = nullptr;
    if (dictionary_getsym(boxdict, PATCHER_SYM("ruxclass"), &classname) != RUX_ERR_NONE || !classname) {
        *err = RUX_ERR_GENERIC;
        return nullptr;
    }
    t_class *c = class_findorload(PATCHER_SYM("box"), classname);
    void *made = nullptr;
    // Classes with this flag take the dictionary as their one argument, so the patcher has to
    // travel inside it under "#P". The others get the patcher and the dictionary as two arguments.
    if (c && (c->flags & CLASS_FLAG_NEWDICTIONARY)) {
        dictionary_appendobject_flags(boxdict, PATCHER_SYM("#P"), reinterpret_cast<t_object *>(x), 1);
        t_atom a;
        atom_setobj(&a, boxdict);
        made = object_new_typed(PATCHER_SYM("box"), c->name, 1, &a);
        // The patcher is only lent to the dictionary for the constructor's use. It is chucked
        // rather than deleted, because it lives on and other instances may share this dictionary.
        dictionary_chuckentry(boxdict, PATCHER_SYM("#P"));
    } else if (c) {
        t_atom av[2];
        atom_setobj(av, x);
        atom_setobj(av + 1, boxdict);
        made = object_new_typed(PATCHER_SYM("box"), c->name, 2, av);
    }
    // Must follow the constructor, which needs the replaced values, and come before the
    // placeholder clones the dictionary, so that the clone carries the values as written.
    restore_replaced_args(boxdict);
    if (made && !is_box(made)) {
        // A class of the box namespace that makes no box: nothing a patcher can hold.
        object_free(made);
        made = nullptr;
    }
    auto *box = static_cast<t_jbox *>(made);
    if (!box && jpatcher_readstopped()) {
        // The object was not made because the load is being given up: no placeholder to tell.
        *err = -1;
        return nullptr;
    }
    if (!box) {
        // A placeholder needs a rectangle, so one is built from the bare position with a fixed
        // size: position 30 40 gives 30 40 100 20. An existing "patching_rect" is left as it is.
        if (!dictionary_hasentry(boxdict, PATCHER_SYM("patching_rect"))) {
            long ac = 0;
            t_atom *av = nullptr;
            if (dictionary_getatoms(boxdict, PATCHER_SYM("patching_position"), &ac, &av) == RUX_ERR_NONE && ac >= 2) {
                t_atom rect[4];
                atom_setfloat(rect, atom_getfloat(av));
                atom_setfloat(rect + 1, atom_getfloat(av + 1));
                atom_setfloat(rect + 2, 100.0);
                atom_setfloat(rect + 3, 20.0);
                dictionary_appendatoms(boxdict, PATCHER_SYM("patching_rect"), 4, rect);
            }
        }
        box = jpatcher_placeholder(x, boxdict, classname);
        if (!box) {
            *err = -1;
            return nullptr;
        }
    }
    jpatcher_applypasteoffset(x, box);
    *err = RUX_ERR_NONE;
    return box;
}

}  // namespace

// Sets the patcher up from its entry and then reads the boxes and cords, so the contents are made
// in a patcher whose attributes are already in place. The result is that of jpatcher_readcontents.
t_rux_err jpatcher_readattributes(t_dictionary *d, t_jpatcher *x) {
    jpatcher_setdefaults(x);
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(d, PATCHER_SYM("arguments"), &ac, &av) == RUX_ERR_NONE && ac > 0) {
        // The attribute is added to this one patcher the first time it has arguments; a later read
        // only sets its value.
        if (!object_attr_get(x, PATCHER_SYM("arguments")))
            object_addattr(x, attribute_new("arguments", PATCHER_SYM("atom"), 0, nullptr, nullptr));
        object_attr_setvalueof(x, PATCHER_SYM("arguments"), ac, av);
        object_attr_addattr_format(x, "arguments", "invisible", PATCHER_SYM("long"), 0, "l", 1L);
    }
    // Stays 0 when the entry has no version, and the font size below is then treated as an old
    // one.
    t_atom_long fileversion = 0;
    dictionary_getlong(d, PATCHER_SYM("fileversion"), &fileversion);
    x->fileversion = static_cast<int32_t>(fileversion);
    // A document opens where its window was when it was saved ("rect"); "defrect" stands in for a
    // document that does not say.
    set_from(x, d, PATCHER_SYM("defrect"));
    if (dictionary_getatoms(d, PATCHER_SYM("rect"), &ac, &av) == RUX_ERR_NONE && ac == 4)
        x->defrect = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    for (const char *key : {"openrect", "bgcolor", "default_fontname", "default_fontface"}) set_from(x, d, gensym(key));
    double size = 0;
    if (dictionary_getfloat(d, PATCHER_SYM("default_fontsize"), &size) == RUX_ERR_NONE) {
        // The conversion depends on the font name, so "default_fontname" has to be read before
        // this point.
        if (fileversion <= 0) x->default_fontsize = oldfontsize_converted(x->default_fontname, size);
        else set_from(x, d, PATCHER_SYM("default_fontsize"));
    }
    for (const char *key : {"bglocked", "boxanimatetime", "openinpresentation", "globalpatchername", "toolbarid",
                            "toolbarheight", "gridonopen", "gridsnaponopen", "toolbarvisible", "toolbarvisible",
                            "enablehscroll", "enablevscroll", "defaultfocusbox", "imprint"})
        set_from(x, d, gensym(key));
    if (dictionary_getatoms(d, PATCHER_SYM("gridsize"), &ac, &av) == RUX_ERR_NONE && ac == 2) {
        x->gridsize[0] = atom_getfloat(av);
        x->gridsize[1] = atom_getfloat(av + 1);
    }
    t_atom name;
    // A missing name, or one that is not a symbol, becomes the empty symbol, so x->name is never
    // left null here.
    x->name = dictionary_getatom(d, PATCHER_SYM("name"), &name) == RUX_ERR_NONE && name.a_type == A_SYM
                  ? name.a_w.w_sym
                  : gensym("");
    set_from(x, d, PATCHER_SYM("title"));
    // "openrect" overrides position and size separately, each only when both of its numbers are
    // nonzero. An openrect of 0 0 400 300 keeps the position and changes the size to 400 by 300.
    if (x->openrect.x != 0 && x->openrect.y != 0) {
        x->defrect.x = x->openrect.x;
        x->defrect.y = x->openrect.y;
    }
    if (x->openrect.width != 0 && x->openrect.height != 0) {
        x->defrect.width = x->openrect.width;
        x->defrect.height = x->openrect.height;
    }
    // A view made before this read does not follow defrect by itself here, so the first one is
    // handed the final rectangle.
    if (x->views && linklist_getsize(x->views) > 0) {
        t_atom r[4];
        atom_setfloat(r, x->defrect.x);
        atom_setfloat(r + 1, x->defrect.y);
        atom_setfloat(r + 2, x->defrect.width);
        atom_setfloat(r + 3, x->defrect.height);
        object_attr_setvalueof(linklist_getindex(x->views, 0), PATCHER_SYM("rect"), 4, r);
    }
    t_symbol *filename = nullptr;
    t_atom_long vol = 0;
    if (dictionary_getsym(d, PATCHER_SYM("filename"), &filename) != RUX_ERR_NONE) filename = nullptr;
    dictionary_getlong(d, PATCHER_SYM("vol"), &vol);
    // Sent only when there is both a nonempty name and a nonzero vol, and before any box is made.
    if (filename && filename->name[0] && vol)
        object_method(x, PATCHER_SYM("filename"), filename->name, reinterpret_cast<void *>(static_cast<intptr_t>(vol)),
                      reinterpret_cast<void *>(0));
    long result = jpatcher_readcontents(x, d);
    // The document's own version is held in the patcher only while its contents are read; from
    // here on it counts as 1.
    x->fileversion = 1;
    return static_cast<t_rux_err>(result);
}

namespace {

// Compared by address only, never followed. The first read of the matching entry clears it.
t_dictionary *g_consumable = nullptr;

// An entry of the consumable document once it is made into a box or a cord: it goes now, and
// its place in the array holds a number, which nobody reads.
void consume(bool consuming, t_atom *a) {
    if (!consuming || a->a_type != A_OBJ || !a->a_w.w_obj) return;
    t_object *o = a->a_w.w_obj;
    // The atom is overwritten before the object is freed, so the array at no moment holds a
    // pointer to a freed entry.
    atom_setlong(a, 0);
    object_free(o);
}

}  // namespace

void jpatcher_consumable(t_dictionary *patcher_entry) { g_consumable = patcher_entry; }

// Boxes are read before cords because cords join boxes that must already exist. An entry that
// makes nothing does not stop the rest, and the result is 0 even then or after a quit request.
long jpatcher_readcontents(t_jpatcher *x, t_dictionary *d) {
    // An id map already in the patcher belongs to the caller and outlives this read; otherwise one
    // is made here and freed at the end.
    const bool ownmap = x->idmap == nullptr;
    if (ownmap) x->idmap = dictionary_new();
    // Lives until the function returns: its destructor sorts the outlets' cords and reports the
    // repairs, so this also happens when the reading is cut short. Passes nest when a box holds a
    // subpatcher.
    ReadPass pass(x);
    t_object *entry = nullptr;
    // Accepts either a document that wraps its contents in "patcher" or the contents themselves.
    // The consumable check comes after this, so it compares the inner entry.
    if (dictionary_getdictionary(d, PATCHER_SYM("patcher"), &entry) == RUX_ERR_NONE && entry)
        d = reinterpret_cast<t_dictionary *>(entry);
    // Only the document's own entry, read once: a subpatcher's entry goes with its box's.
    const bool consuming = d && d == g_consumable;
    if (consuming) g_consumable = nullptr;
    long ac = 0;
    t_atom *av = nullptr;
    // Entries that are not objects make nothing; a save would lose them for good, so they are told.
    long strays = 0;
    if (dictionary_getatoms(d, PATCHER_SYM("boxes"), &ac, &av) == RUX_ERR_NONE) {
        t_atom rv;
        pass.expect_boxes(ac);
        // A quit request ends the reading between boxes: the loader drops what was read.
        for (long i = 0; i < ac && !jpatcher_readstopped(); ++i) {
            // The rv argument matters although it is not read here: without it jpatcher_newobject
            // skips jpatcher_boxmade.
            if (as_dictionary(av + i)) jpatcher_newobject(x, PATCHER_SYM("newobject"), 1, av + i, &rv);
            else ++strays;
            consume(consuming, av + i);
        }
    }
    if (strays) pass.strays_left("boxes", strays);
    strays = 0;
    if (!jpatcher_readstopped() && dictionary_getatoms(d, PATCHER_SYM("lines"), &ac, &av) == RUX_ERR_NONE) {
        for (long i = 0; i < ac; ++i) {
            t_dictionary *line = as_dictionary(av + i);
            t_object *cord = nullptr;
            // An object without a "patchline" makes no cord and is not counted as a stray; only
            // entries that are no objects are.
            if (line && dictionary_getdictionary(line, PATCHER_SYM("patchline"), &cord) == RUX_ERR_NONE && cord) {
                t_atom args[2];
                atom_setobj(args, x);
                atom_setobj(args + 1, cord);
                jpatchline_new(PATCHER_SYM("jpatchline"), 2, args);
            } else if (!line) {
                ++strays;
            }
            consume(consuming, av + i);
        }
    }
    if (strays) pass.strays_left("lines", strays);
    if (ownmap) {
        object_free(x->idmap);
        x->idmap = nullptr;
    }
    return 0;
}

// Makes one box from a dictionary entry or a legacy line. It returns 0 when a box was made, and rv
// is nulled first so that every failure leaves it null.
long jpatcher_newobject(t_jpatcher *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    if (rv) atom_setobj(rv, nullptr);
    if (ac < 1 || !av) return -1;
    t_dictionary *entry = as_dictionary(av);
    if (!entry) {
        // A legacy box line: the first atom names the message.
        t_symbol *s = av->a_type == A_SYM ? av->a_w.w_sym : gensym("");
        // The rest of the line goes to the patcher as the arguments of that message, and the
        // answer is accepted only if it is a box.
        void *made = typedmess(reinterpret_cast<t_object *>(x), s, ac - 1, av + 1);
        t_jbox *box = made && is_box(made) ? static_cast<t_jbox *>(made) : nullptr;
        if (rv) atom_setobj(rv, box);
        return box ? 0 : -1;
    }
    t_symbol *P = PATCHER_SYM("#P");
    // "#P" is bound to this patcher while the box is made. The earlier binding is saved because a
    // box may read a subpatcher of its own, and the outer patcher must be current again
    // afterwards.
    void *savedcurrent = P->thing;
    P->thing = x;
    t_dictionary *boxdict = entry;
    t_object *inner = nullptr;
    if (dictionary_getdictionary(entry, PATCHER_SYM("box"), &inner) == RUX_ERR_NONE && inner)
        boxdict = reinterpret_cast<t_dictionary *>(inner);
    long err = 0;
    t_jbox *box = nullptr;
    {
        DefaultPath defaultpath(x);
        box = new_box(x, boxdict, &err);
    }
    if (box && rv) {
        atom_setobj(rv, box);
        jpatcher_boxmade(x, box);
    }
    P->thing = savedcurrent;
    return err;
}

void jpatcher_boxmade(t_jpatcher *x, t_jbox *box) {
    x->lastbox = &box->header;
    if (x->createdboxes) {
        const long n = linklist_getsize(x->createdboxes);
        // Only the last element is compared, which is enough to keep a box reported twice in a row
        // from being listed twice.
        if (n == 0 || linklist_getindex(x->createdboxes, n - 1) != box) linklist_append(x->createdboxes, box);
    }
    if (x->hidenewobjects) object_attr_setchar(box, PATCHER_SYM("hidden"), 1);
}

// Returns 0 even when no cord was made; a caller learns of that from the null in rv.
long jpatcher_newpatchline(t_jpatcher *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    if (rv) atom_setobj(rv, nullptr);
    t_dictionary *entry = ac > 0 && av ? as_dictionary(av) : nullptr;
    t_object *line = nullptr;
    if (!entry || dictionary_getdictionary(entry, PATCHER_SYM("patchline"), &line) != RUX_ERR_NONE || !line) return 0;
    t_atom args[2];
    atom_setobj(args, x);
    atom_setobj(args + 1, line);
    void *cord = object_new_typed(PATCHER_SYM("nobox"), PATCHER_SYM("jpatchline"), 2, args);
    if (rv) atom_setobj(rv, cord);
    return 0;
}

void jpatcher_newpatchlines(t_jpatcher *x, long ac, t_atom *av) {
    t_atom rv;
    for (long i = 0; i < ac && av; ++i) jpatcher_newpatchline(x, PATCHER_SYM("newpatchline"), 1, av + i, &rv);
}

t_jbox *jpatcher_placeholder(t_jpatcher *x, t_dictionary *boxdict, t_symbol *classname) {
    // Works on a clone, so "realclass" and the patcher pointer never reach the caller's
    // dictionary. Without a dictionary the placeholder starts from an empty one.
    t_dictionary *copy = boxdict ? dictionary_clone(boxdict) : dictionary_new();
    if (!copy) return nullptr;
    dictionary_readonly(copy, 1);
    dictionary_appendobject_flags(copy, PATCHER_SYM("#P"), reinterpret_cast<t_object *>(x), 1);
    dictionary_appendsym(copy, PATCHER_SYM("realclass"), classname ? classname : gensym(""));
    t_atom a;
    atom_setobj(&a, copy);
    auto *box = static_cast<t_jbox *>(object_new_typed(PATCHER_SYM("box"), PATCHER_SYM("juibogus"), 1, &a));
    // The patcher has to be out of the copy before the copy is freed on the next line.
    dictionary_chuckentry(copy, PATCHER_SYM("#P"));
    object_free(copy);
    if (box) {
        box->bogus = 1;
        object_error(&box->header, "%s: no such object", classname ? classname->name : "");
    }
    return box;
}

// Moves a box by the paste offset: with an offset of 15 15, a box at 100 200 lands at 115 215.
// With both parts 0 nothing is touched.
void jpatcher_applypasteoffset(t_jpatcher *x, t_jbox *box) {
    if (!box || (x->pasteoffset.x == 0 && x->pasteoffset.y == 0)) return;
    long ac = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(box, PATCHER_SYM("patching_position"), &ac, &av) == RUX_ERR_NONE && ac == 2) {
        atom_setfloat(av, atom_getfloat(av) + x->pasteoffset.x);
        atom_setfloat(av + 1, atom_getfloat(av + 1) + x->pasteoffset.y);
        object_attr_setvalueof(box, PATCHER_SYM("patching_position"), 2, av);
    }
    sysmem_freeptr(av);
    // A presentation rectangle without width or height counts as unset and is not moved. Otherwise
    // only its position changes.
    if (box->presentation_rect.width != 0 && box->presentation_rect.height != 0) {
        t_atom r[4];
        atom_setfloat(r, box->presentation_rect.x + x->pasteoffset.x);
        atom_setfloat(r + 1, box->presentation_rect.y + x->pasteoffset.y);
        atom_setfloat(r + 2, box->presentation_rect.width);
        atom_setfloat(r + 3, box->presentation_rect.height);
        object_attr_setvalueof(box, PATCHER_SYM("presentation_rect"), 4, r);
    }
}

void jpatcher_freelinesof(t_jpatcher *x, t_object *box) {
    // A patcher that is itself being freed is left alone here.
    if (!x || !x->lines || x->freeing) return;
    // Oldest first, as the cord list is emptied from its tail.
    auto *b = reinterpret_cast<t_jbox *>(box);
    // Held in a local vector, so freeing cords cannot disturb the sequence being walked.
    const std::vector<t_jpatchline *> lines = jpatcher_cordsof(x, b);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) object_free(*it);
    // Comes after the cords are freed, when the index has no more use for the box.
    jpatcher_cordindex_forgetbox(x, b);
}

}  // namespace rux
