// The class "jpatcher": its attributes, with the setters that tell the views, and the methods
// that exist so far.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "rux_atom.h"
#include "rux_class.h"
#include "rux_jpatcher.h"
#include "rux_jrgba.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_mess.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "kernel/objects/object_internal.h"
#include "patcher/interface/classattr.h"
#include "patcher/interface/accessor_family.h"
#include "jpatcher_drag.h"
#include "jpatcher_dirty.h"
#include "patcher/editing/jpatchercontroller.h"
#include "jpatcher.h"
#include "jpatcher_boxes.h"
#include "jpatcher_boxlist.h"
#include "patcher/files/jpatcher_document.h"
#include "patcher/files/jpatcher_help.h"
#include "jpatcher_inspector.h"
#include "jpatcher_connect.h"
#include "patcher/files/jpatcher_save.h"
#include "jpatcher_viewmsg.h"
#include "jpatcher_methods.h"
#include "jpatcher_traverse_least.h"
#include "jpatcher_notify.h"
#include "jpatcher_pvar.h"
#include "jpatcher_selecho.h"
#include "jpatcher_script.h"

namespace rux {

namespace {

// Set in the last step of jpatcher_initclass, so jpatcher_class() returns null until the class is
// fully built and registered. It also guards that function against running twice.
t_class *g_class = nullptr;
// One colour for every placeholder box of every patcher.
t_jrgba g_boguscolor = {0.73, 0.62, 0.52, 0.35};
// Global patcher names, registered as "__pattr_marker_tab".
t_hashtab *g_pattrmarkers = nullptr;

using Getter = t_rux_err (*)(t_jpatcher *, t_object *, long *, t_atom **);
using Setter = t_rux_err (*)(t_jpatcher *, t_object *, long, t_atom *);

// Null for both a missing and an empty view list. The presentation and rect accessors take that as
// the sign to use the patcher's own stored value; otherwise the first view answers for the
// patcher, even when there are several.
t_object *first_view(t_jpatcher *x) {
    return x->views && linklist_getsize(x->views) ? static_cast<t_object *>(linklist_getindex(x->views, 0)) : nullptr;
}

t_rux_err give_rect(long *ac, t_atom **av, const t_rect &r) {
    // attr_room comes first, and its error is returned before an atom is written. The order x, y,
    // width, height is the one set_rect reads back.
    if (t_rux_err e = attr_room(ac, av, 4)) return e;
    atom_setfloat(*av, r.x);
    atom_setfloat(*av + 1, r.y);
    atom_setfloat(*av + 2, r.width);
    atom_setfloat(*av + 3, r.height);
    return RUX_ERR_NONE;
}

// ---- setters that store and tell the views

// The lock state is kept by the views: the patcher stores nothing and hands it to each view.
t_rux_err set_locked(t_jpatcher *x, t_object *, long ac, t_atom *av) {
    // With no view list the call succeeds and does nothing, so a lock state sent at that point is
    // not kept by this setter for views added later.
    if (ac < 1 || !av || !x->views) return RUX_ERR_NONE;
    for (long i = 0; i < linklist_getsize(x->views); ++i)
        object_attr_setlong(linklist_getindex(x->views, i), gensym("locked"), atom_getlong(av));
    return RUX_ERR_NONE;
}

// The document's unsaved-changes mark: "dirty" 1 ("dirty", a preset's store) is a change undo
// does not take back, so the patcher differs from its file until it is saved; "dirty" 0 (a save,
// "clean") makes the patcher as it is now, subpatchers saved inside it included, what the file
// holds. Every view is told, so its window shows the mark; a subpatcher without a file of its own
// marks the patcher it is saved in too.
t_rux_err set_dirty(t_jpatcher *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    // Reduced to 0 or 1 before it is compared with the stored char. A plain cast to char would
    // turn 256 into 0 and read a nonzero argument as "not dirty".
    const char dirty = atom_getlong(av) != 0 ? 1 : 0;
    auto *c = reinterpret_cast<t_jpatchercontroller *>(x->controller);
    if (!c) {
        // Being made or freed: nothing to work the mark out from.
        if (dirty != x->dirty) {
            // In this branch the field is written directly and the views hear of it only when the
            // value differs, so repeating the same state sends nothing.
            x->dirty = dirty;
            jpatcher_notifyviews(x, gensym("dirty"), nullptr);
        }
    } else if (dirty) {
        // The change has to be recorded with the controller before jpatcher_updatedirty runs,
        // since the mark is worked out from the controller. Neither this branch nor the next
        // writes x->dirty here; keep it that way, or the mark and the controller's record can
        // disagree.
        jpatchercontroller_markchanged(c);
        jpatcher_updatedirty(x);
    } else {
        jpatcher_marksaved(x);
    }
    return RUX_ERR_NONE;
}

t_rux_err set_noedit(t_jpatcher *x, t_object *, long ac, t_atom *av) {
    // This setter goes one way: a missing or zero value returns an error and leaves the field
    // alone, so "noedit 0" does not make a patcher editable again. m_imbed can also set the field,
    // from the patcher around the box.
    if (ac < 1 || !av || !atom_getlong(av)) return RUX_ERR_GENERIC;
    x->noedit = 1;
    return RUX_ERR_NONE;
}

t_rux_err get_presentation(t_jpatcher *x, t_object *, long *ac, t_atom **av) {
    // An open view is the authority. While there is one, set_presentation does not update
    // x->presentation, so the field may be out of date and is read only when no view exists.
    if (t_object *view = first_view(x)) return attr_give_long(ac, av, object_attr_getlong(view, gensym("presentation")));
    return attr_give_long(ac, av, x->presentation);
}
t_rux_err set_presentation(t_jpatcher *x, t_object *, long ac, t_atom *av) {
    // A missing value counts as 0 and turns presentation off, where set_rect and set_gridsize
    // would return an error.
    const t_atom_long on = ac > 0 && av ? atom_getlong(av) : 0;
    if (x->views && linklist_getsize(x->views)) {
        for (long i = 0; i < linklist_getsize(x->views); ++i)
            patcherview_set_presentation(static_cast<t_object *>(linklist_getindex(x->views, i)), on);
    } else {
        // Any nonzero argument is stored as -1, so code that reads the field must test for nonzero
        // and not for 1. get_presentation hands the stored value out unchanged when there is no
        // view.
        x->presentation = on ? -1 : 0;
    }
    return RUX_ERR_NONE;
}

// The atoms' text, symbols as they are: a title read back from its file is the title saved,
// not the same text quoted and escaped once more.
t_rux_err set_title(t_jpatcher *x, t_object *, long ac, t_atom *av) {
    char *text = nullptr;
    long size = 0;
    // Size 0 and a null pointer ask atom_gettext to allocate the text, which then has to be freed
    // here once gensym has made a symbol of it. No atoms, a conversion error or no text all end in
    // the other branch, so "title" without arguments clears the title and is no error.
    if (ac > 0 && av && atom_gettext(ac, av, &size, &text, ATOM_TEXT_UNQUOTED) == RUX_ERR_NONE && text) {
        x->title = gensym(text);
        sysmem_freeptr(text);
    } else {
        x->title = gensym("");
    }
    jpatcher_notifyviews(x, gensym("title"), x->title);
    return RUX_ERR_NONE;
}

t_rux_err get_rect(t_jpatcher *x, t_object *, long *ac, t_atom **av) {
    // While a view is open its window holds the current position and size, so the whole request is
    // passed on. The stored defrect answers only for a patcher without views.
    if (t_object *view = first_view(x)) return object_attr_getvalueof(view, gensym("rect"), ac, av);
    return give_rect(ac, av, x->defrect);
}
t_rux_err set_rect(t_jpatcher *x, t_object *, long ac, t_atom *av) {
    // Four values are needed and any after the fourth are ignored, because exactly 4 is passed on.
    // With a view open, defrect keeps its old value here; it changes only in the branch without
    // views.
    if (ac < 4 || !av) return RUX_ERR_GENERIC;
    if (t_object *view = first_view(x)) return object_attr_setvalueof(view, gensym("rect"), 4, av);
    x->defrect = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    return RUX_ERR_NONE;
}

// Colours: red, green, blue from the atoms (missing ones 0), alpha from the fourth or 1.
t_jrgba *colour_at(t_jpatcher *x, t_object *attr) {
    // The attribute object carries the byte offset it was registered with, so one setter can serve
    // several colours: set_bgcolor handles both bgcolor and editing_bgcolor. It works only for
    // attributes registered with the offset of a real t_jrgba field. "boguscolor" is registered
    // with offset 0, which would point at the start of the patcher, and so has its own setter.
    auto offset = reinterpret_cast<intptr_t>(object_method(attr, gensym("getoffset")));
    return reinterpret_cast<t_jrgba *>(reinterpret_cast<char *>(x) + offset);
}
void store_colour(t_jrgba *c, long ac, t_atom *av) {
    // A null atom pointer is treated as no atoms, which gives opaque black. With two atoms, 0.5
    // and 0.25, the result is red 0.5, green 0.25, blue 0 and alpha 1. Leaving alpha out therefore
    // resets it to 1 and does not keep the old one.
    if (!av) ac = 0;
    c->red = ac > 0 ? atom_getfloat(av) : 0;
    c->green = ac > 1 ? atom_getfloat(av + 1) : 0;
    c->blue = ac > 2 ? atom_getfloat(av + 2) : 0;
    c->alpha = ac > 3 ? atom_getfloat(av + 3) : 1;
}
t_rux_err set_bgcolor(t_jpatcher *x, t_object *attr, long ac, t_atom *av) {
    store_colour(colour_at(x, attr), ac, av);
    // The views get the same "bgcolor" message whichever of the two background colours changed, so
    // they cannot tell from the message which field was written.
    jpatcher_notifyviews(x, gensym("bgcolor"), nullptr);
    return RUX_ERR_NONE;
}
t_rux_err set_redrawcolour(t_jpatcher *x, t_object *attr, long ac, t_atom *av) {
    store_colour(colour_at(x, attr), ac, av);
    jpatcher_notifyviews(x, gensym("redraw"), nullptr);
    return RUX_ERR_NONE;
}
t_rux_err set_cordcolour(t_jpatcher *x, t_object *attr, long ac, t_atom *av) {
    store_colour(colour_at(x, attr), ac, av);
    // Each cord is announced on its own, so a patcher with 300 cords sends 300 notifications for
    // one colour change. The other colours need just one message for the whole patcher.
    for (t_object *cord : jpatcher_items<t_object>(x->lines)) jpatcher_notifyviews_line(x, gensym("linechanged"), cord);
    return RUX_ERR_NONE;
}
t_rux_err get_boguscolor(t_jpatcher *, t_object *, long *ac, t_atom **av) {
    // The value comes from the one shared colour and the patcher argument is not used, so the
    // answer is the same whichever patcher is asked.
    if (t_rux_err e = attr_room(ac, av, 4)) return e;
    const double v[4] = {g_boguscolor.red, g_boguscolor.green, g_boguscolor.blue, g_boguscolor.alpha};
    for (int i = 0; i < 4; ++i) atom_setfloat(*av + i, v[i]);
    return RUX_ERR_NONE;
}
t_rux_err set_boguscolor(t_jpatcher *x, t_object *, long ac, t_atom *av) {
    // Writes the shared colour and nothing in x, so a change made through one patcher is what
    // every other patcher reads from then on. x serves only to reach the views.
    store_colour(&g_boguscolor, ac, av);
    jpatcher_notifyviews(x, gensym("redraw"), nullptr);
    return RUX_ERR_NONE;
}

// Whole numbers, y = x for one value; a value of 1 or less leaves its axis; the views hear
// "snaptogrid" only when something changed.
t_rux_err set_gridsize(t_jpatcher *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    // Fractions are cut off before the values are tested, so 1.9 becomes 1 and leaves its axis as
    // it was; the smallest spacing accepted is 2. One value of 15.9 sets both axes to 15. From a
    // grid of 15 by 15, the atoms 20 and 0 give 20 by 15.
    const double gx = std::trunc(atom_getfloat(av));
    const double gy = ac > 1 ? std::trunc(atom_getfloat(av + 1)) : gx;
    if (gx == x->gridsize[0] && gy == x->gridsize[1]) return RUX_ERR_NONE;
    if (gx > 1) x->gridsize[0] = gx;
    if (gy > 1) x->gridsize[1] = gy;
    jpatcher_notifyviews(x, gensym("snaptogrid"), nullptr);
    return RUX_ERR_NONE;
}

// The field's offset and the event name are template arguments, so each instance still has the
// plain Setter signature that the attribute calls expect. The field must be exactly one char wide,
// because a single byte is written at that offset. A missing value stores 0.
template <size_t Offset, const char *Event>
t_rux_err set_char_and_tell(t_jpatcher *x, t_object *, long ac, t_atom *av) {
    reinterpret_cast<char *>(x)[Offset] = static_cast<char>(ac > 0 && av ? atom_getlong(av) : 0);
    jpatcher_notifyviews(x, gensym(Event), nullptr);
    return RUX_ERR_NONE;
}
// These are named arrays with static storage because a string literal cannot be given as a
// template argument.
constexpr char kBglocked[] = "bglocked";
constexpr char kEnableh[] = "enablehscroll";
constexpr char kEnablev[] = "enablevscroll";

// ---- computed values
long count_boxes(t_jpatcher *x, int which) {  // 0 all, 1 foreground, 2 background
    // The canvas asks for the count at each paint.
    if (which == 0) return x->boxes ? linklist_getsize(x->boxes) : 0;
    long n = 0;
    // Foreground and background are not kept as totals: every box is asked for its "background"
    // attribute, so the cost grows with the number of boxes. That is why the total count returns
    // early above.
    for (long i = 0; x->boxes && i < linklist_getsize(x->boxes); ++i) {
        auto *b = static_cast<t_object *>(linklist_getindex(x->boxes, i));
        const bool bg = object_attr_getlong(b, gensym("background")) != 0;
        // For the foreground count (1) the left side is false, so boxes that are not in the
        // background match; for the background count (2) it is true, so those that are match.
        if (which == 0 || (which == 2) == bg) ++n;
    }
    return n;
}
t_rux_err get_count(t_jpatcher *x, t_object *, long *ac, t_atom **av) { return attr_give_long(ac, av, count_boxes(x, 0)); }
t_rux_err get_fgcount(t_jpatcher *x, t_object *, long *ac, t_atom **av) { return attr_give_long(ac, av, count_boxes(x, 1)); }
t_rux_err get_bgcount(t_jpatcher *x, t_object *, long *ac, t_atom **av) { return attr_give_long(ac, av, count_boxes(x, 2)); }
t_rux_err get_numviews(t_jpatcher *x, t_object *, long *ac, t_atom **av) {
    return attr_give_long(ac, av, x->views ? linklist_getsize(x->views) : 0);
}
t_rux_err get_numwindowviews(t_jpatcher *x, t_object *, long *ac, t_atom **av) {
    long n = 0;
    for (long i = 0; x->views && i < linklist_getsize(x->views); ++i) {
        // Reset for every view, so that one whose "getholder" fills in nothing is not counted by
        // the holder of the view before it.
        t_object *holder = nullptr;
        object_method(linklist_getindex(x->views, i), gensym("getholder"), &holder);
        if (holder && object_classname(holder) == gensym("jwind")) ++n;
    }
    return attr_give_long(ac, av, n);
}
t_object *list_end(t_linklist *l, bool last) {
    // The check on an empty list comes before the index is worked out, since the last index would
    // otherwise be -1. The attributes built on this give a null object when there is nothing to
    // show.
    if (!l || !linklist_getsize(l)) return nullptr;
    return static_cast<t_object *>(linklist_getindex(l, last ? linklist_getsize(l) - 1 : 0));
}
t_rux_err get_firstobject(t_jpatcher *x, t_object *, long *ac, t_atom **av) { return attr_give_obj(ac, av, list_end(x->boxes, false)); }
t_rux_err get_lastobject(t_jpatcher *x, t_object *, long *ac, t_atom **av) { return attr_give_obj(ac, av, list_end(x->boxes, true)); }
t_rux_err get_firstline(t_jpatcher *x, t_object *, long *ac, t_atom **av) { return attr_give_obj(ac, av, list_end(x->lines, false)); }
t_rux_err get_firstview(t_jpatcher *x, t_object *, long *ac, t_atom **av) { return attr_give_obj(ac, av, first_view(x)); }

t_jpatcher *parent_of(t_jpatcher *x) {
    return reinterpret_cast<t_jpatcher *>(jpatcher_getparentpatcher(reinterpret_cast<t_object *>(x)));
}
t_rux_err get_parentpatcher(t_jpatcher *x, t_object *, long *ac, t_atom **av) { return attr_give_obj(ac, av, parent_of(x)); }
t_rux_err get_toppatcher(t_jpatcher *x, t_object *, long *ac, t_atom **av) {
    return attr_give_obj(ac, av, jpatcher_gettoppatcher(reinterpret_cast<t_object *>(x)));
}
t_rux_err get_ruxclass(t_jpatcher *, t_object *, long *ac, t_atom **av) { return attr_give_sym(ac, av, gensym("jpatcher")); }
t_rux_err get_parentclass(t_jpatcher *x, t_object *, long *ac, t_atom **av) {
    t_jpatcher *parent = parent_of(x);
    // A patcher without a parent answers with the number 0 and not with an empty symbol, so a
    // caller has to look at the atom's type before reading a symbol from it.
    if (!parent) return attr_give_long(ac, av, 0);
    return attr_give_sym(ac, av, object_classname(parent));
}

t_rux_err get_fulltitle(t_jpatcher *x, t_object *, long *ac, t_atom **av) {
    // The associated object gets the first word on the title. object_getmethod answers with
    // nothing_method(), not null, for a message the object lacks, hence the comparison. If the
    // object leaves the text null, the patcher's own title is used, and its name when that title
    // is empty.
    if (x->assoc && object_getmethod(x->assoc, gensym("titleassoc")) != nothing_method()) {
        char *text = nullptr;
        object_method(x->assoc, gensym("titleassoc"), x, &text);
        if (text) return attr_give_sym(ac, av, gensym(text));
    }
    return attr_give_sym(ac, av, x->title && x->title->name[0] ? x->title : x->name);
}
t_rux_err get_filename(t_jpatcher *x, t_object *, long *ac, t_atom **av) {
    // For a patcher without a file this gives the title, so a nonempty "filename" attribute does
    // not prove that there is a file. Code that needs to know must test the x->filename field, as
    // full_path does.
    return attr_give_sym(ac, av, x->filename && x->filename->name[0] ? x->filename : x->title);
}
// The full name of the patcher's file; with `gone_too`, also of one deleted or renamed since.
std::string full_path(const t_jpatcher *x, bool gone_too = false) {
    if (!x->filename || !x->filename->name[0]) return std::string();
    char full[MAX_PATH_CHARS];
    const short err = gone_too ? path_topotentialname(static_cast<short>(x->path), x->filename->name, full, 0)
                               : path_topathname(static_cast<short>(x->path), x->filename->name, full);
    // A failed lookup gives an empty string, never whatever the call may have left in the buffer,
    // so "filepath" and "savefilepath" read as the empty symbol.
    return err == 0 ? std::string(full) : std::string();
}
t_rux_err get_filepath(t_jpatcher *x, t_object *, long *ac, t_atom **av) {
    return attr_give_sym(ac, av, gensym(full_path(x).c_str()));
}
// The file a save of the patcher writes: its document's (the patcher itself when it has a file of
// its own), named also when it is gone, so that a save can say so. The walk up never passes a
// patcher with a file of its own: an abstraction's or a bpatcher's patcher whose file went is
// never saved into the file of the document that uses it.
t_rux_err get_savefilepath(t_jpatcher *x, t_object *, long *ac, t_atom **av) {
    return attr_give_sym(ac, av, gensym(full_path(jpatcher_document(x), true).c_str()));
}
t_rux_err get_pathname(t_jpatcher *x, t_object *, long *ac, t_atom **av) {
    char full[MAX_PATH_CHARS] = "";
    // Asking for the path of an empty file name yields the folder itself. A path id of 0 is not
    // looked up, and a failed lookup clears the buffer; both give the empty symbol.
    if (x->path && path_topathname(static_cast<short>(x->path), "", full) != 0) full[0] = 0;
    return attr_give_sym(ac, av, gensym(full));
}

// A global patcher name is unique among all patchers: a taken one gets "[1]", "[2]" ...
t_rux_err set_globalpatchername(t_jpatcher *x, t_object *, long ac, t_atom *av) {
    // Anything but a symbol counts as the empty name, which takes the patcher's old name out of
    // the table and registers no new one.
    t_symbol *name = ac > 0 && av && av->a_type == A_SYM ? av->a_w.w_sym : gensym("");
    t_object *holder = nullptr;
    // The old key goes before the new name is chosen, or the patcher would keep two entries. The
    // holder is compared with x first, because the same key may by now belong to another patcher,
    // whose entry must stay.
    if (x->globalpatchername && x->globalpatchername->name[0] &&
        hashtab_lookup(g_pattrmarkers, x->globalpatchername, &holder) == RUX_ERR_NONE &&
        holder == reinterpret_cast<t_object *>(x))
        hashtab_chuckkey(g_pattrmarkers, x->globalpatchername);
    if (name->name[0]) {
        t_symbol *candidate = name;
        for (int n = 1;; ++n) {
            holder = nullptr;
            // A candidate will do when nobody holds it or when this patcher already does;
            // otherwise the next number is tried.
            if (hashtab_lookup(g_pattrmarkers, candidate, &holder) != RUX_ERR_NONE ||
                holder == reinterpret_cast<t_object *>(x))
                break;
            char text[1100];
            // The suffix is added to the name asked for and not to the last candidate. If "mix"
            // and "mix[1]" are taken, the third try is "mix[2]" and not "mix[1][2]".
            std::snprintf(text, sizeof(text), "%s[%d]", name->name, n);
            candidate = gensym(text);
        }
        name = candidate;
        // The table holds a reference and does not own the patcher, so the entry must be removed
        // with jpatcher_forgetglobalname before the patcher's memory goes, or later lookups would
        // find a dangling pointer.
        hashtab_storeflags(g_pattrmarkers, name, reinterpret_cast<t_object *>(x), ITEM_FLAG_REFERENCE);
    }
    x->globalpatchername = name;
    return RUX_ERR_NONE;
}

// ---- registration
void add(t_class *c, t_object *attr) { class_addattr(c, attr); }

// Makes an attribute that lives in a t_jpatcher field. The type string has to match the field's
// real C type, as the value is read and written at the raw offset and the compiler cannot check
// it. A null setter or getter leaves that side to the default access.
t_object *field(const char *name, const char *type, long flags, size_t offset, Setter set = nullptr,
                Getter get = nullptr) {
    return attr_offset_new(name, gensym(type), flags, as_method(get), as_method(set), static_cast<long>(offset));
}
t_object *array(const char *name, long size, size_t offset, Setter set = nullptr) {
    return attr_offset_array_new(name, gensym("float64"), size, 0, nullptr, as_method(set), 0, static_cast<long>(offset));
}
// For values worked out on request: no offset and no setter, so the getter is the only source.
t_object *computed(const char *name, const char *type, Getter get, long flags = 0x202) {
    return attribute_new(name, gensym(type), flags, as_method(get), nullptr);
}

// The same value as the default flags of computed(). Fields registered with it may still carry a
// setter, as "locked", "noedit" and "dirty" do, and those setters hold the real rules for changing
// them.
const long kRO = 0x202;

// A colour's default is named ("defaultname") and nothing else: an attribute that also carried a
// plain "default" would never reach the object defaults, and a colour at its default would then
// count as changed and be saved in every patcher.
void colour(t_class *c, const char *name, size_t offset, Setter set, const char *def, const char *label,
            bool invisible) {
    add(c, attr_offset_array_new(name, gensym("float64"), 4, 0, nullptr, as_method(set), 0, static_cast<long>(offset)));
    // The describing calls name the attribute by class and name, so it must already have been
    // added to the class at this point.
    attr_describe(c, name, label, "Color", "rgba");
    attr_meta_parse(c, name, "defaultname", "atom", def);
    if (invisible) attr_meta_long(c, name, "invisible", 1);
}

void invisible(t_class *c, const char *name) { attr_meta_long(c, name, "invisible", 1); }

void add_attributes(t_class *c) {
// Offsets come from the struct itself, so fields of t_jpatcher may be moved without touching this
// table. A change of a field's type does need its type string changed here too.
#define OFF(f) offsetof(t_jpatcher, f)
    add(c, field("box", "object", kRO, OFF(box)));
    invisible(c, "box");
    add(c, field("locked", "char", kRO, OFF(locked), set_locked));
    invisible(c, "locked");
    // Registered without an offset, since the value may come from a view; the two accessors decide
    // between the views and the stored field.
    add(c, attribute_new("presentation", gensym("char"), 0, as_method(get_presentation), as_method(set_presentation)));
    invisible(c, "presentation");
    add(c, field("openinpresentation", "char", 0, OFF(openinpresentation)));
    attr_describe(c, "openinpresentation", "Open in Presentation", "View", "onoff");
    const struct { const char *name; Getter get; } counts[] = {
        {"count", get_count}, {"fgcount", get_fgcount}, {"bgcount", get_bgcount}, {"numviews", get_numviews},
        {"numwindowviews", get_numwindowviews}};
    for (const auto &e : counts) {
        add(c, computed(e.name, "long", e.get));
        invisible(c, e.name);
    }
    const struct { const char *name; Getter get; } objects[] = {
        {"firstobject", get_firstobject}, {"lastobject", get_lastobject}, {"firstline", get_firstline},
        {"firstview", get_firstview}};
    for (const auto &e : objects) {
        add(c, computed(e.name, "object", e.get));
        invisible(c, e.name);
    }
    add(c, field("title", "symbol", 0, OFF(title), set_title));
    attr_meta(c, "title", "label", "Title");
    add(c, computed("fulltitle", "symbol", get_fulltitle));
    invisible(c, "fulltitle");
    add(c, field("name", "symbol", kRO, OFF(name)));
    invisible(c, "name");
    // Only reading is special here: get_filename may answer with the title, while writing goes
    // straight to the field.
    add(c, field("filename", "symbol", 0, OFF(filename), nullptr, get_filename));
    invisible(c, "filename");
    add(c, computed("filepath", "symbol", get_filepath));
    attr_meta(c, "filepath", "label", "File Path");
    add(c, computed("savefilepath", "symbol", get_savefilepath));
    invisible(c, "savefilepath");
    add(c, computed("pathname", "symbol", get_pathname, 0x302));
    invisible(c, "pathname");
    add(c, field("fileversion", "long", 0, OFF(fileversion)));
    invisible(c, "fileversion");
    add(c, field("noedit", "char", kRO, OFF(noedit), set_noedit));
    invisible(c, "noedit");
    add(c, field("collective", "object", kRO, OFF(collective)));
    invisible(c, "collective");
    add(c, field("cansave", "char", kRO, OFF(cansave)));
    invisible(c, "cansave");
    add(c, field("dirty", "char", kRO, OFF(dirty), set_dirty));
    invisible(c, "dirty");
    add(c, field("bglocked", "char", 0, OFF(bglocked), set_char_and_tell<OFF(bglocked), kBglocked>));
    invisible(c, "bglocked");
    add(c, field("savingdefault", "char", 0, OFF(savingdefault)));
    invisible(c, "savingdefault");
    // Offset 0 stands for no field of its own: both accessors are given, and they choose between
    // the first view and defrect.
    add(c, attr_offset_array_new("rect", gensym("float64"), 4, 0, as_method(get_rect), as_method(set_rect), 0, 0));
    invisible(c, "rect");
    // Plain access to the stored rectangle. Unlike "rect", setting it does not move an open view
    // and sends no notification.
    add(c, array("defrect", 4, OFF(defrect)));
    invisible(c, "defrect");
    add(c, array("openrect", 4, OFF(openrect)));
    attr_describe(c, "openrect", "Fixed Initial Window Location", "View", "rect");
    const struct { const char *name; Getter get; } parents[] = {{"parentpatcher", get_parentpatcher},
                                                                 {"toppatcher", get_toppatcher}};
    for (const auto &e : parents) {
        add(c, computed(e.name, "object", e.get));
        invisible(c, e.name);
    }
    add(c, computed("ruxclass", "object", get_ruxclass));
    invisible(c, "ruxclass");
    add(c, computed("parentclass", "object", get_parentclass));
    invisible(c, "parentclass");
    add(c, field("controller", "object", kRO, OFF(controller)));
    invisible(c, "controller");
    colour(c, "bgcolor", OFF(bgcolor), set_bgcolor, "1. 1. 1. 1.", "Background Color", false);
    colour(c, "editing_bgcolor", OFF(editing_bgcolor), set_bgcolor, "1. 1. 1. 1.", "Unlocked Background Color", false);
    colour(c, "edit_framecolor", OFF(edit_framecolor), set_redrawcolour, "0.294 0. 0.509 0.15",
           "Text Editing Frame Color", false);
    colour(c, "default_plcolor", OFF(default_plcolor), set_cordcolour, "0. 0. 0. 1.", "Default Patchline Color", true);
    colour(c, "default_sigplcolor", OFF(default_sigplcolor), set_cordcolour, "0.854 1. 0.514 1.",
           "Default Signal Patchline Color", true);
    colour(c, "default_matrixplcolor", OFF(default_matrixplcolor), set_cordcolour, "0.5 0.9 .5 1.",
           "Default Matrix Patchline Color", true);
    colour(c, "locked_iocolor", OFF(locked_iocolor), set_redrawcolour, ".45 .45 .45 1.", "Locked Inlet Outlet Color",
           true);
    colour(c, "unlocked_iocolor", OFF(unlocked_iocolor), set_redrawcolour, ".33 .33 .33 1.",
           "Unlocked Inlet Outlet Color", true);
    add(c, attr_offset_array_new("boguscolor", gensym("float64"), 4, 0, as_method(get_boguscolor),
                                 as_method(set_boguscolor), 0, 0));
    attr_describe(c, "boguscolor", "Bogus Object Color", "Color", "rgba");
    attr_meta_parse(c, "boguscolor", "default", "float64", "0.73 0.62 0.52 0.35");
    attr_meta_parse(c, "boguscolor", "defaultname", "atom", "0.73 0.62 0.52 0.35");
    invisible(c, "boguscolor");
    add(c, array("gridsize", 2, OFF(gridsize), set_gridsize));
    attr_describe(c, "gridsize", "Grid Size", "Editing");
    for (const char *name : {"gridonopen", "gridsnaponopen"}) {
        // The fifth character tells the two names apart: "gridsnaponopen" has an 's' there and
        // "gridonopen" an 'o'. A further name in this loop would need a better test.
        add(c, field(name, "char", 0, name[4] == 's' ? OFF(gridsnaponopen) : OFF(gridonopen)));
        attr_describe(c, name, name[4] == 's' ? "Snap to Grid on Open" : "Show Grid on Open", "View", "enumindex");
        attr_meta_parse(c, name, "enumvals", "atom", "default off on");
    }
    add(c, field("imprint", "char", 0, OFF(imprint)));
    attr_describe(c, "imprint", "Save Default-Valued Object Attributes", "Editing", "onoff");
    add(c, field("defaultfocusbox", "symbol", 0, OFF(defaultfocusbox)));
    attr_describe(c, "defaultfocusbox", "Default Focus Box", "View", "text_onesymbol");
    add(c, field("enablehscroll", "char", 0, OFF(enablehscroll), set_char_and_tell<OFF(enablehscroll), kEnableh>));
    attr_describe(c, "enablehscroll", "Show Horizontal Scrollbar", "View", "onoff");
    add(c, field("enablevscroll", "char", 0, OFF(enablevscroll), set_char_and_tell<OFF(enablevscroll), kEnablev>));
    attr_describe(c, "enablevscroll", "Show Vertical Scrollbar", "View", "onoff");
    t_object *animate = field("boxanimatetime", "long", 0, OFF(boxanimatetime));
    // The limits are put on the attribute object itself, so this uses the pointer and can come
    // before the attribute is added; the describing calls go by name and come after.
    attr_addfilterset_clip(animate, 0, 10000, 1, 1);
    add(c, animate);
    attr_describe(c, "boxanimatetime", "Box Animate Time", "Editing");
    // The default font, also under the names "fontname", "fontface" and "fontsize".
    const struct { const char *name, *alias, *type; size_t offset; } fonts[] = {
        {"default_fontname", "fontname", "symbol", OFF(default_fontname)},
        {"default_fontface", "fontface", "long", OFF(default_fontface)},
        {"default_fontsize", "fontsize", "float64", OFF(default_fontsize)}};
    for (const auto &f : fonts) {
        for (const char *name : {f.name, f.alias}) {
            // Both names are registered on the same offset, so a value set through one is read
            // through the other with no copying between them.
            add(c, field(name, f.type, 0, f.offset));
            attr_meta_long(c, name, "save", 1);
            attr_meta_long(c, name, "paint", 1);
            attr_meta(c, name, "category", "Font");
            // Comparing pointers is enough here, because the loop variable is a copy of one of the
            // two pointers in this table entry.
            if (name == f.alias) attr_meta(c, name, "alias", f.name);
        }
    }
    // The category is passed as null because the loop above has already filed these attributes
    // under "Font".
    attr_describe(c, "default_fontname", "Default Font Name", nullptr, "font");
    attr_describe(c, "default_fontface", "Default Font Style", nullptr, "enumindex");
    attr_meta_parse(c, "default_fontface", "enumvals", "atom", "regular bold italic \"bold italic\"");
    attr_describe(c, "default_fontsize", "Default Font Size", nullptr, "enum");
    attr_meta_parse(c, "default_fontsize", "enumvals", "atom", "8 9 10 11 12 13 14 16 18 20 24 30 36 48 64 72");
    add(c, field("toolbarvisible", "char", 0, OFF(toolbarvisible)));
    attr_describe(c, "toolbarvisible", "Show Toolbar on Open", "View", "onoff");
    t_object *toolbar = field("toolbarheight", "long", 0, OFF(toolbarheight));
    attr_addfilterset_clip(toolbar, 0, 0, 1, 0);
    add(c, toolbar);
    attr_describe(c, "toolbarheight", "Toolbar height", "View");
    invisible(c, "toolbarheight");
    add(c, field("toolbarid", "symbol", 0, OFF(toolbarid)));
    attr_describe(c, "toolbarid", "Toolbar ID", "View");
    invisible(c, "toolbarid");
    add(c, field("importing", "char", 0, OFF(importing)));
    invisible(c, "importing");
    add(c, field("save_frozen_text", "char", 0, OFF(save_frozen_text)));
    invisible(c, "save_frozen_text");
    const struct { const char *name, *label; size_t offset; } io[] = {
        {"inlettargetwidth", "Inlet/Outlet Width", OFF(inlettargetwidth)},
        {"inletscaleratio", "Inlet/Outlet Scale Ratio", OFF(inletscaleratio)},
        {"inletinset", "Inlet/Outlet Inset", OFF(inletinset)}};
    for (const auto &e : io) {
        add(c, field(e.name, "float64", 0, e.offset));
        attr_meta_long(c, e.name, "paint", 1);
        attr_meta(c, e.name, "label", e.label);
        invisible(c, e.name);
    }
    add(c, field("globalpatchername", "symbol", 0, OFF(globalpatchername), set_globalpatchername));
    attr_meta_long(c, "globalpatchername", "save", 1);
    attr_meta(c, "globalpatchername", "label", "Global Patcher Name");
#undef OFF
}

// ---- methods
void *m_nothing(t_jpatcher *) { return nullptr; }
void *m_origin(t_jpatcher *, long, long) { return nullptr; }
void *m_getnextloadbang(t_jpatcher *x, t_object **out) {
    // The result travels through the pointer and the return value stays null, so a caller must
    // read its own variable. m_getassoc works the same way, and both accept a null pointer.
    if (out) *out = x->nextloadbang;
    return nullptr;
}
void *m_setnextloadbang(t_jpatcher *x, t_object *next) {
    x->nextloadbang = next;
    return nullptr;
}
void *m_imbed(t_jpatcher *x, t_object *box) {
    // A patcher that already sits in a box refuses another one, with an error and no change,
    // unless allowmod is set. The box to move to may be null, which is why it is tested again
    // further down.
    if (x->box && !x->allowmod) {
        error("patcher: already in a box");
        return nullptr;
    }
    // Stored before the inner boxes are told, so an "imbed" method that looks at its patcher's box
    // already finds the new one.
    x->box = box;
    for (long i = 0; x->boxes && i < linklist_getsize(x->boxes); ++i) {
        auto *b = static_cast<t_object *>(linklist_getindex(x->boxes, i));
        // Boxes whose class has no "imbed" method are skipped.
        if (t_method imbed = zgetfn(b, gensym("imbed"))) imbed(b, box);
    }
    jpatcher_notifyviews(x, gensym("imbed"), box);
    // The restriction is inherited from the patcher that holds the box. It is copied once and only
    // switched on, so moving the patcher later to an editable place does not lift it.
    if (!x->noedit && box)
        if (t_object *holder = object_attr_getobj(box, gensym("patcher")))
            if (object_attr_getlong(holder, gensym("noedit"))) x->noedit = 1;
    return nullptr;
}
void *m_getassoc(t_jpatcher *x, t_object **out) {
    if (out) *out = x->assoc;
    return nullptr;
}
void *m_setassoc(t_jpatcher *x, t_object *assoc) {
    x->assoc = assoc;
    return nullptr;
}

void add_methods(t_class *c) {
    class_addmethod(c, as_method(m_imbed), "imbed", A_CANT, 0);
    class_addmethod(c, as_method(m_getnextloadbang), "getnextloadbang", A_CANT, 0);
    class_addmethod(c, as_method(m_setnextloadbang), "setnextloadbang", A_CANT, 0);
    class_addmethod(c, as_method(jpatcher_notifymethod), "notify", A_CANT, 0);
    // Methods added from here up to class_sticky_clear get the "undocumented" attribute, while the
    // four above do not. The place of a new method in this function therefore decides how it is
    // marked.
    class_sticky(c, gensym("sticky_method"), gensym("undocumented"),
                 attribute_new_format("undocumented", gensym("long"), 0, "l", 1L));
    // Accepted and doing nothing.
    for (const char *s : {"assist", "dragmove"}) class_addmethod(c, as_method(m_nothing), s, A_CANT, 0);
    for (const char *s : {"write", "writeas"}) class_addmethod(c, as_method(m_nothing), s, 0);
    class_addmethod(c, as_method(m_origin), "origin", A_LONG, A_LONG, 0);
    class_addmethod(c, as_method(m_getassoc), "getassoc", A_CANT, 0);
    class_addmethod(c, as_method(m_setassoc), "setassoc", A_CANT, 0);
    jpatcher_addloadmethods(c);
    jpatcher_addviewmethods(c);
    jpatcher_addfilemethods(c);
    jpatcher_addlegacymethods(c);
    jpatcher_addconnectmethods(c);
    jpatcher_addboxmethods(c);
    jpatcher_addsavemethods(c);
    jpatcher_addviewmsgmethods(c);
    jpatcher_addselectmethods(c);
    jpatcher_addscriptmethods(c);
    class_addmethod(c, as_method(jpatcher_newobject), "newobject", A_GIMMEBACK, 0);
    class_addmethod(c, as_method(jpatcher_newpatchline), "newpatchline", A_GIMMEBACK, 0);
    jpatcher_addpvarmethods(c);
    jpatcher_addboxlistmethods(c);
    jpatcher_addhelpmethods(c);
    rux::jpatcher_addinspectormethods(c);
    jpatcher_adddragmethods(c);
    // Ends the marking. jpatcher_addtraversal adds to the same class after this function returns,
    // and without this call its methods would be marked as well.
    class_sticky_clear(c, gensym("sticky_method"), gensym("undocumented"));
}

}  // namespace

void jpatcher_initclass() {
    if (g_class) return;
    t_class *c = class_new("jpatcher", as_method(jpatcher_new), as_method(jpatcher_free), sizeof(t_jpatcher), nullptr,
                           A_GIMME, 0);
    // A failure leaves g_class null, so jpatcher_class() goes on returning null and a later call
    // tries again.
    if (!c) return;
    class_obexoffset_set(c, static_cast<long>(offsetof(t_jpatcher, obex)));
    add_attributes(c);
    add_methods(c);
    jpatcher_addtraversal(c);
    // Attributes and methods are complete before the class becomes known by name.
    class_register(gensym("nobox"), c);
    // From here a patcher that is freed while an object inside it is running is first detached
    // from its box and views, and the freeing itself is put off until nothing within it runs.
    jpatcher_waitforbusy(c);
    g_pattrmarkers = hashtab_new(0);
    object_register(gensym("nobox"), gensym("__pattr_marker_tab"), g_pattrmarkers);
    // The walk up from a running object recognises a patcher by comparing its class with
    // jpatcher_class(), so it cannot see patchers before this assignment.
    g_class = c;
}

t_class *jpatcher_class() { return g_class; }

void jpatcher_forgetglobalname(t_jpatcher *x) {
    t_object *holder = nullptr;
    // The table may not exist if the class was never set up. The entry is removed only when it
    // points to this patcher, and the field keeps its symbol, so a second call finds no entry of
    // its own and does nothing.
    if (g_pattrmarkers && x->globalpatchername && x->globalpatchername->name[0] &&
        hashtab_lookup(g_pattrmarkers, x->globalpatchername, &holder) == RUX_ERR_NONE &&
        holder == reinterpret_cast<t_object *>(x))
        hashtab_chuckkey(g_pattrmarkers, x->globalpatchername);
}

}  // namespace rux
