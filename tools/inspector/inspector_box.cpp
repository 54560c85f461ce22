// The inspector box: a user-interface box whose body is a data view of the attributes of its
// inspectees, one row per attribute, kept in step with the objects as they change.
#include <cstring>
#include <vector>

#include "rux_atomarray.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jdataview.h"
#include "rux_jgraphics.h"
#include "rux_notify.h"
#include "rux_obex.h"
#include "rux_sysmem.h"
#include "rux_systhread.h"
#include "graphics/dataview/jdataview.h"
#include "kernel/attributes/attr_meta.h"
#include "patcher/interface/classattr.h"
#include "tools/fontpanel/fontpanel.h"
#include "kernel/attributes/attr.h"
#include "tools/inspector/inspector_internal.h"

namespace rux {

namespace {

// Null until inspector_boxclass_init has registered the class; inspector_new and inspector_cast
// refuse to work before that.
t_class *g_class = nullptr;

// Attaching makes changes of the listed objects arrive in m_notify. The list holds plain pointers
// that can outlive their objects, hence the test before each attachment.
void attach_all(t_inspector *x, const t_objectlist *list) {
    for (long i = 0; i < objectlist_count(list); ++i)
        if (inspector_alive(list->objects[i])) object_attach_byptr_register(x, list->objects[i], INSP_SYM("box"));
}

void detach_all(t_inspector *x, const t_objectlist *list) {
    for (long i = 0; i < objectlist_count(list); ++i)
        if (inspector_alive(list->objects[i])) object_detach_byptr(x, list->objects[i]);
}

// Takes the pointer by reference and nulls it, so a field freed here can be freed again or counted
// as empty without harm.
void free_list(t_objectlist *&list) {
    if (list) object_free(list);
    list = nullptr;
}

// The attribute names of the object, in a vector.
std::vector<t_symbol *> names_of(t_object *o) {
    long n = 0;
    t_symbol **names = nullptr;
    std::vector<t_symbol *> out;
    // The names are copied out because the array is freed just below; the symbols themselves are
    // not freed with it.
    if (o && object_attr_getnames(o, &n, &names) == RUX_ERR_NONE && names) out.assign(names, names + n);
    if (names) sysmem_freeptr(names);
    return out;
}

// Tells whether one object lets the attribute become a row. The object must be alive, must own the
// attribute and must show it. With several inspectees, an attribute marked "unique" is refused as
// well, since one shared row would give the same value to all of them.
bool has_visible(t_object *o, t_symbol *name, bool several) {
    if (!inspector_alive(o) || !inspector_alive(object_attr_get(o, name))) return false;
    if (!inspector_attrvisible(o, name)) return false;
    return !several || object_attr_attr_getlong(o, name, INSP_SYM("unique")) == 0;
}

// Which attributes become rows: the inner objects' first (when the boxes hold inner objects of
// one class), then those every inspectee has.
void buildrows(t_inspector *x) {
    const long n = objectlist_count(x->inspectees);
    if (!n) return;
    // A list left from an earlier build is dropped before a new one is considered.
    free_list(x->inner);
    t_object *first = objectlist_first(x->inspectees);
    if (!inspector_alive(first)) return;
    t_objectlist *inner = nullptr;
    bool innerrows = false;
    // A box that sets inspectbox is inspected as the box alone, so it gets no rows for an inner
    // object.
    if (inspector_isbox(first) && !reinterpret_cast<t_jbox *>(first)->inspectbox) {
        inner = objectlist_new_inner(x->inspectees);
        t_object *ifirst = objectlist_first(inner);
        // Inner rows need a list that differs from the inspectees themselves, and objects of a
        // single class, as the names are taken from the first one alone. Patchers held in boxes
        // are left out.
        if (inner && ifirst && !objectlist_equal(inner, x->inspectees) && objectlist_oneclass(inner) &&
            object_classname(ifirst) != INSP_SYM("jpatcher")) {
            std::vector<t_symbol *> names;
            for (t_symbol *s : names_of(ifirst))
                if (inspector_attrvisible(ifirst, s)) names.push_back(s);
            // Sorting comes before the rows are made, because they enter the data view one by one
            // in this order.
            inspector_sortattrnames(ifirst, static_cast<long>(names.size()), names.data());
            for (t_symbol *s : names)
                if (t_attreditor *row = attreditor_new(x, inner, s, true, true)) jdataview_addrow(x->dv, row);
            // Remembers that the list is in use: the rows were made from it, so it must be kept
            // below and not freed.
            innerrows = !names.empty();
        }
    }
    std::vector<t_symbol *> names;
    for (t_symbol *s : names_of(first)) {
        bool keep = true;
        // The first inspectee supplies the candidates and the others can only strike them out.
        // With A holding colour and size, and B holding size and text, colour fails on B and text
        // is never proposed, so only size gets a row. The flag n > 1 turns on the "unique" test in
        // has_visible.
        for (long i = 0; keep && i < n; ++i) keep = has_visible(x->inspectees->objects[i], s, n > 1);
        if (keep) names.push_back(s);
    }
    inspector_sortattrnames(first, static_cast<long>(names.size()), names.data());
    // These rows are collected and handed over in one call, after the inner rows above have
    // already been added.
    std::vector<void *> rows;
    for (t_symbol *s : names)
        if (t_attreditor *row = attreditor_new(x, x->inspectees, s, true, false)) rows.push_back(row);
    if (!rows.empty() && x->dv) jdataview_addrows(x->dv, static_cast<long>(rows.size()), rows.data());
    // Without rows there is nothing to keep in step, so no attachment is made.
    if (!rows.empty()) attach_all(x, x->inspectees);
    if (innerrows) {
        // Ownership passes to x, and inspector_free releases the list. In the other branch no row
        // was made from it, so it can go at once.
        x->inner = inner;
        attach_all(x, x->inner);
    } else {
        free_list(inner);
    }
}

void *inspector_new(t_symbol *, long ac, t_atom *av) {
    auto *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(ac, av));
    // The box cannot exist without something to inspect: a missing dictionary or a missing
    // "inspectees" entry makes creation fail before anything is allocated.
    if (!d || !g_class || !dictionary_hasentry(d, INSP_SYM("inspectees"))) return nullptr;
    auto *x = static_cast<t_inspector *>(object_alloc(g_class));
    if (!x) return nullptr;
    // These values must stand before attr_dictionary_process, which then overwrites those the
    // dictionary names. They repeat the defaults declared in inspector_boxclass_init, so a change
    // to one place needs the same change in the other.
    x->brgba = {1, 1, 1, 1};
    x->frgba = {0.95, 0.95, 0.95, 1};
    x->frgba2 = {0.65, 0.67, 0.75, 1};
    x->name_minwidth = 100, x->name_maxwidth = 550, x->name_width = 160;
    x->attrname_minwidth = 60, x->attrname_maxwidth = 450, x->attrname_width = 120;
    x->value_minwidth = 100, x->value_maxwidth = 450, x->value_width = 180;
    x->rowheight = 18;
    x->clueclass = INSP_SYM("inspector");
    x->untitled = 1;
    x->sortforwards = 1;
    // Rows are looked up by attribute name. There are two tables because an inner object and its
    // box may both have an attribute of the same name, each with its own row.
    x->rows = hashtab_new(0);
    x->innerrows = hashtab_new(0);
    jbox_new(&x->box, 327, ac, av);
    x->box.object = &x->box.header;
    // Fills x->inspectees through set_inspectees. The inset setters may run here too, while the
    // data view is still null; they then just store their numbers, and inspector_builddataview
    // picks them up.
    attr_dictionary_process(x, d);
    // The first inspectee may adjust the inspector here, before widths, colours and insets are
    // read for the data view.
    if (t_object *first = objectlist_first(x->inspectees))
        if (inspector_alive(first)) object_method(first, INSP_SYM("inspector_customize"), x);
    // The order matters: the columns and the view must exist before buildrows adds to them, and
    // inspector_showcolumns then uncovers the columns, which are created hidden.
    inspector_builddataview(x);
    buildrows(x);
    inspector_showcolumns(x);
    jbox_ready(&x->box);
    // Attached to itself, the box receives its own attribute changes in m_notify, where sender ==
    // x leads to the branch that updates the data view.
    object_attach_byptr_register(x, x, INSP_SYM("box"));
    return x;
}

void inspector_free(t_inspector *x) {
    // All attachments end first, so that nothing reaches m_notify while the parts it uses are
    // being taken down. The lists must still exist at this point, as detach_all walks them.
    object_detach_byptr(x, x);
    detach_all(x, x->inspectees);
    detach_all(x, x->inner);
    // The data view goes before the rows it names.
    if (x->dv) object_free(x->dv);
    x->dv = nullptr;
    if (x->rows) object_free(x->rows);
    if (x->innerrows) object_free(x->innerrows);
    x->rows = x->innerrows = nullptr;
    if (x->catnumbers) object_free(x->catnumbers);
    x->catnumbers = nullptr;
    // The lists go after the tables, because the rows were made from them.
    free_list(x->inspectees);
    free_list(x->inner);
    if (x->toolglyph) jtextlayout_destroy(x->toolglyph);
    x->toolglyph = nullptr;
    jbox_free(&x->box);
}

// ---- attributes

t_rux_err get_inspectees(t_inspector *x, t_object *, long *ac, t_atom **av) {
    const long n = objectlist_count(x->inspectees);
    // attr_room provides space for n atoms or returns the error to pass on; n may be zero.
    if (t_rux_err e = attr_room(ac, av, n)) return e;
    for (long i = 0; i < n; ++i) atom_setobj(*av + i, x->inspectees->objects[i]);
    return RUX_ERR_NONE;
}

// Only objects the registry knows are taken: an object atom of a freed object is dropped.
t_rux_err set_inspectees(t_inspector *x, t_object *, long ac, t_atom *av) {
    // The box text hands them over as one array of object atoms.
    if (ac == 1 && av && atom_gettype(av) == A_OBJ && inspector_alive(atom_getobj(av)) &&
        object_classname(atom_getobj(av)) == INSP_SYM("atomarray"))
        atomarray_getatoms(static_cast<t_atomarray *>(atom_getobj(av)), &ac, &av);
    // The live objects are gathered before the old list is touched. By now av may point at the
    // atoms of the atomarray and not at the caller's own.
    std::vector<t_object *> objects;
    for (long i = 0; av && i < ac; ++i)
        if (atom_gettype(av + i) == A_OBJ && inspector_alive(atom_getobj(av + i)))
            objects.push_back(static_cast<t_object *>(atom_getobj(av + i)));
    // Detaching reads the old list, so it has to come before the list is freed. The new objects
    // are not attached here; buildrows does that once there are rows for them.
    detach_all(x, x->inspectees);
    free_list(x->inspectees);
    x->inspectees = objectlist_new(static_cast<long>(objects.size()), objects.data());
    return RUX_ERR_NONE;
}

t_rux_err get_dv(t_inspector *x, t_object *, long *ac, t_atom **av) { return attr_give_obj(ac, av, x->dv); }

void set_insets(t_inspector *x) {
    // During construction there is no data view yet, and inspector_builddataview copies both
    // insets itself. Afterwards the model is changed directly, so it has to be told with
    // "insetchanged".
    if (!x->dv) return;
    t_jdataview *model = dataview_of(x->dv);
    model->toprowinset = x->top_inset;
    model->bottomrowinset = x->bottom_inset;
    jdataview_notify(model, INSP_SYM("insetchanged"), nullptr);
}

t_rux_err set_top_inset(t_inspector *x, t_object *, long ac, t_atom *av) {
    if (ac > 0 && av) x->top_inset = static_cast<int32_t>(atom_getlong(av));
    set_insets(x);
    return RUX_ERR_NONE;
}

t_rux_err set_bottom_inset(t_inspector *x, t_object *, long ac, t_atom *av) {
    if (ac > 0 && av) x->bottom_inset = static_cast<int32_t>(atom_getlong(av));
    set_insets(x);
    return RUX_ERR_NONE;
}

// Declares four consecutive doubles at offset as one colour. The text in def has to spell the same
// numbers that inspector_new stores, such as "0.95 0.95 0.95 1." for frgba.
void add_colour(t_class *c, const char *name, size_t offset, const char *def) {
    class_addattr(c, attr_offset_array_new(name, gensym("float64"), 4, 0, nullptr, as_method(jgraphics_attr_setrgba), 0,
                                           static_cast<long>(offset)));
    attr_meta_parse(c, name, "default", "float64", def);
    attr_meta_long(c, name, "paint", 1);
}

void add_plain(t_class *c, const char *name, const char *type, size_t offset, const char *def = nullptr,
               long flags = 0) {
    class_addattr(c, attr_offset_new(name, gensym(type), flags, nullptr, nullptr, static_cast<long>(offset)));
    // A null def declares no default, as for "objtype" and "controller".
    if (def) attr_meta_parse(c, name, "default", type, def);
}

// ---- methods

void *m_notify(t_inspector *x, t_symbol *s, t_symbol *msg, void *sender, void *data) {
    if (sender == x) {
        jbox_notify(&x->box, s, msg, sender, data);
        // The data view holds its own font and row colours, so a change to one of these attributes
        // of the box must be pushed to it. Other attributes need no step here.
        if (msg != INSP_SYM("attr_modified") || !x->dv) return nullptr;
        t_symbol *name = inspector_attrname(data);
        if (name == INSP_SYM("fontname")) jdataview_setfontname(x->dv, x->box.fontname);
        else if (name == INSP_SYM("fontsize")) jdataview_setfontsize(x->dv, x->box.fontsize);
        else if (name == INSP_SYM("brgba")) jdataview_setrowcolor1(x->dv, &x->brgba);
        else if (name == INSP_SYM("frgba")) jdataview_setrowcolor2(x->dv, &x->frgba);
        else if (name == INSP_SYM("frgba2")) jdataview_setselectcolor(x->dv, &x->frgba2);
        return nullptr;
    }
    // An object found in both lists counts as an inspectee, because that list is asked first. A
    // sender in neither list is ignored.
    const bool outer = objectlist_contains(x->inspectees, sender);
    if (!outer && !objectlist_contains(x->inner, sender)) return nullptr;
    t_hashtab *table = outer ? x->rows : x->innerrows;
    if (msg == INSP_SYM("attr_modified")) {
        // Any thread: a look-up and a queued redraw, nothing more.
        t_symbol *name = inspector_attrname(data);
        if (!name || !name->name[0]) return nullptr;
        t_object *row = nullptr;
        if (hashtab_lookup(table, name, &row) == RUX_ERR_NONE && row) inspector_redraw(x);
        // A font change of an inspectee also refreshes the font panel, but this calls into other
        // objects and so is left to the main thread. On other threads the notification ends with
        // the redraw.
        if ((name == INSP_SYM("fontname") || name == INSP_SYM("fontsize")) && systhread_ismainthread()) {
            t_object *view = nullptr;
            long count = 0;
            t_atom *atoms = nullptr;
            // Goes through the message and not a direct call, as m_getfonttarget is local to the
            // cells file. It allocates the atoms, and this function frees them after the panel has
            // been told.
            object_method(x, INSP_SYM("getfonttarget"), &view, &count, &atoms);
            if (count > 0)
                if (t_object *panel = fontpanel_get())
                    object_method(panel, INSP_SYM("set"), reinterpret_cast<void *>(count), atoms, view);
            sysmem_freeptr(atoms);
        }
    } else if (msg == INSP_SYM("free")) {
        // The loss of one object empties the whole view, as its rows may still refer to that
        // object.
        if (x->dv) jdataview_clear(x->dv);
        // The rows stay in their tables but are no longer in the view. Clearing the mark keeps
        // inspector_forgetrow from deleting a row that the view has already dropped.
        auto unmark = [](t_hashtab_entry *e, void *) {
            if (t_attreditor *row = attreditor_cast(e->value)) row->shown = 0;
        };
        hashtab_funall(x->rows, reinterpret_cast<t_method>(+unmark), nullptr);
        hashtab_funall(x->innerrows, reinterpret_cast<t_method>(+unmark), nullptr);
        object_detach_byptr(x, sender);
        // Taking the object out of its list keeps later walks, such as the one for the font
        // target, from meeting it.
        objectlist_remove(outer ? x->inspectees : x->inner, static_cast<t_object *>(sender));
    } else if (msg == INSP_SYM("attr_setdisabled")) {
        t_symbol *name = inspector_attrname(data);
        t_object *found = nullptr;
        if (name && hashtab_lookup(table, name, &found) == RUX_ERR_NONE && found && x->dv) {
            // The state is read from the sender alone. With two inspectees, the shared row follows
            // the one whose attribute has just changed.
            const long disabled = object_attr_attr_getlong(sender, name, INSP_SYM("disabled"));
            jdataview_enablerow(x->dv, found, disabled ? 0 : 1);
            inspector_redraw(x);
        }
    } else if (msg == INSP_SYM("attr_setinvisible")) {
        t_symbol *name = inspector_attrname(data);
        if (!name) return nullptr;
        t_object *found = nullptr;
        // A failed look-up leaves found null, which means that there is no row. Then only a
        // mismatch leads to work: a row for a hidden attribute is forgotten, and a visible
        // attribute without a row gets one.
        hashtab_lookup(table, name, &found);
        const bool visible = inspector_visible_for(static_cast<t_object *>(sender), name);
        if (t_attreditor *row = attreditor_cast(found)) {
            if (!visible) inspector_forgetrow(x, row);
        } else if (visible) {
            inspector_addrow(x, name, !outer);
        }
    }
    return nullptr;
}

void *m_newpatcherview(t_inspector *x, t_object *view) {
    if (x->dv) jdataview_patchervis(x->dv, view);
    return nullptr;
}

void *m_freepatcherview(t_inspector *x, t_object *view) {
    if (x->dv) jdataview_patcherinvis(x->dv, view);
    return nullptr;
}

void *m_containersizechange(t_inspector *x, double cw, double ch, double *w, double *h, long, long) {
    // The one autosize value is passed for both directions, just as inspector_builddataview uses
    // it for right and bottom.
    return reinterpret_cast<void *>(static_cast<intptr_t>(
        jdataview_containersizechange(x->dv, &x->box.header, cw, ch, w, h, x->autosize, x->autosize)));
}

void *m_selectcategory(t_inspector *x, t_symbol *category) {
    inspector_selectcategory(x, category);
    return nullptr;
}

// "editattr" (name, long): opens the value editor of the row (an inspectee row for a non-zero
// long, else an inner row) a moment later.
void *m_editattr(t_inspector *x, t_symbol *name, long inspectee) {
    // The message counts the other way round from inspector_findrow: a long of 0 means inner
    // there, so "editattr fontsize 1" looks in x->rows and "editattr fontsize 0" in x->innerrows.
    if (t_attreditor *row = inspector_findrow(x, name, inspectee == 0))
        if (x->dv) jdataview_editcell(x->dv, INSP_SYM("value"), row);
    return nullptr;
}

// The row ids given to the data view are the t_attreditor pointers themselves, so the id is
// already the object.
void *m_getrowobject(t_inspector *, void *row) { return row; }
void *m_nothing(t_inspector *) { return nullptr; }

void *m_cut(t_inspector *x) {
    if (x->dv) jdataview_cuttext(x->dv);
    return nullptr;
}
void *m_copy(t_inspector *x) {
    if (x->dv) jdataview_copytext(x->dv);
    return nullptr;
}
void *m_paste(t_inspector *x) {
    if (x->dv) jdataview_pastetext(x->dv);
    return nullptr;
}
void *m_textselected(t_inspector *x) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(x->dv ? jdataview_textselected(x->dv, 1) : 0));
}

}  // namespace

bool inspector_visible_for(t_object *o, t_symbol *name) { return inspector_alive(o) && inspector_attrvisible(o, name); }

t_class *inspector_class() { return g_class; }

// The registry is asked before the class is read, so a stale pointer gives null and is not
// followed.
t_inspector *inspector_cast(void *o) {
    return o && g_class && inspector_alive(o) && object_class(o) == g_class ? static_cast<t_inspector *>(o) : nullptr;
}

t_symbol *inspector_attrname(void *attr) { return attr ? attr_name(static_cast<t_object *>(attr)) : nullptr; }

void inspector_redraw(t_inspector *x) {
    // Null names no single cell. m_notify may call this from any thread and counts on the redraw
    // being queued.
    if (x && x->dv) jdataview_redrawcell(x->dv, nullptr);
}

// A null inspector, a null name and an unknown name all give null, so callers need one test only.
// The inner flag picks the table, as the same name can stand in both.
t_attreditor *inspector_findrow(t_inspector *x, t_symbol *name, bool inner) {
    t_object *found = nullptr;
    if (!x || !name || hashtab_lookup(inner ? x->innerrows : x->rows, name, &found) != RUX_ERR_NONE) return nullptr;
    return attreditor_cast(found);
}

void inspector_forgetrow(t_inspector *x, t_attreditor *row) {
    if (!x || !row) return;
    // Both the table and the view must let go of the row before it is freed. hashtab_chuckkey
    // takes the entry out without freeing the row, and the view is asked only when the row is
    // marked as shown.
    hashtab_chuckkey(row->inner ? x->innerrows : x->rows, row->name);
    if (x->dv && row->shown) jdataview_deleterow(x->dv, row);
    object_free(row);
}

t_attreditor *inspector_addrow(t_inspector *x, t_symbol *name, bool inner) {
    t_objectlist *list = inner ? x->inner : x->inspectees;
    // Refusing a second row keeps names unique within each table; otherwise a look-up would reach
    // just one of the two. Null also comes back when there is no list to make the row from.
    if (!list || inspector_findrow(x, name, inner)) return nullptr;
    t_attreditor *row = attreditor_new(x, list, name, true, inner);
    if (row && x->dv) jdataview_addrow(x->dv, row);
    return row;
}

void inspector_boxclass_init() {
    if (g_class) return;
    t_class *c = class_new("inspector", as_method(inspector_new), as_method(inspector_free), sizeof(t_inspector),
                           nullptr, A_GIMME, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    // The box attributes have to be in the class before this function gives new defaults to
    // "patching_rect", "fontname" and "fontsize" further down.
    jbox_initclass(c, 0x142000);
    class_addattr(c, attr_offset_new("dv", gensym("object"), 0x202 | 2, as_method(get_dv), nullptr,
                                     static_cast<long>(offsetof(t_inspector, dv))));
    add_plain(c, "autosize", "char", offsetof(t_inspector, autosize), "0");
    add_plain(c, "boxtarget", "char", offsetof(t_inspector, boxtarget), "0");
    add_plain(c, "attrvisible", "char", offsetof(t_inspector, attrvisible), "0");
    add_plain(c, "catcolors", "char", offsetof(t_inspector, catcolors), "0");
    // The field holds a t_objectlist and not atoms, so the offset alone cannot serve it: the
    // getter and setter translate between the two.
    class_addattr(c, attr_offset_new("inspectees", gensym("atom"), 0x200, as_method(get_inspectees),
                                     as_method(set_inspectees), static_cast<long>(offsetof(t_inspector, inspectees))));
    add_colour(c, "brgba", offsetof(t_inspector, brgba), "1. 1. 1. 1.");
    add_colour(c, "frgba", offsetof(t_inspector, frgba), "0.95 0.95 0.95 1.");
    add_colour(c, "frgba2", offsetof(t_inspector, frgba2), "0.65 0.67 0.75 1.");
    add_plain(c, "name_minwidth", "float64", offsetof(t_inspector, name_minwidth), "100");
    add_plain(c, "name_maxwidth", "float64", offsetof(t_inspector, name_maxwidth), "550");
    add_plain(c, "name_width", "float64", offsetof(t_inspector, name_width), "160");
    add_plain(c, "attrname_minwidth", "float64", offsetof(t_inspector, attrname_minwidth), "60");
    add_plain(c, "attrname_maxwidth", "float64", offsetof(t_inspector, attrname_maxwidth), "450");
    add_plain(c, "attrname_width", "float64", offsetof(t_inspector, attrname_width), "120");
    add_plain(c, "value_minwidth", "float64", offsetof(t_inspector, value_minwidth), "100");
    add_plain(c, "value_maxwidth", "float64", offsetof(t_inspector, value_maxwidth), "450");
    add_plain(c, "value_width", "float64", offsetof(t_inspector, value_width), "180");
    add_plain(c, "rowheight", "float64", offsetof(t_inspector, rowheight), "18");
    add_plain(c, "clueclass", "symbol", offsetof(t_inspector, clueclass), "inspector");
    add_plain(c, "cluelookupattr", "char", offsetof(t_inspector, cluelookupattr), "0");
    add_plain(c, "showsaveable", "char", offsetof(t_inspector, showsaveable), "0");
    add_plain(c, "objtype", "char", offsetof(t_inspector, objtype));
    // The insets have setters of their own because a stored number would not reach a data view
    // that already exists.
    class_addattr(c, attr_offset_new("top_inset", gensym("long"), 0, nullptr, as_method(set_top_inset),
                                     static_cast<long>(offsetof(t_inspector, top_inset))));
    class_addattr(c, attr_offset_new("bottom_inset", gensym("long"), 0, nullptr, as_method(set_bottom_inset),
                                     static_cast<long>(offsetof(t_inspector, bottom_inset))));
    add_plain(c, "savelasttab", "char", offsetof(t_inspector, savelasttab), "0");
    add_plain(c, "controller", "object", offsetof(t_inspector, controller));
    attr_meta_parse(c, "patching_rect", "default", "float64", "0. 0. 200. 200.");
    attr_meta_parse(c, "fontname", "default", "symbol", "Arial");
    attr_meta_parse(c, "fontsize", "default", "float64", "10.");
    const struct {
        const char *name;
        t_method fn;
    } methods[] = {{"notify", as_method(m_notify)},
                   {"newpatcherview", as_method(m_newpatcherview)},
                   {"freepatcherview", as_method(m_freepatcherview)},
                   {"containersizechange", as_method(m_containersizechange)},
                   {"getrowobject", as_method(m_getrowobject)},
                   {"selected", as_method(m_nothing)},
                   {"cut", as_method(m_cut)},
                   {"copy", as_method(m_copy)},
                   {"paste", as_method(m_paste)},
                   {"textselected", as_method(m_textselected)}};
    // A_CANT marks methods with untyped C arguments, which other code calls by name and a patcher
    // message cannot reach. The two registered below take a symbol or a number and can be sent as
    // messages.
    for (const auto &m : methods) class_addmethod(c, m.fn, m.name, A_CANT, 0);
    class_addmethod(c, as_method(m_selectcategory), "selectcategory", A_SYM, 0);
    class_addmethod(c, as_method(m_editattr), "editattr", A_SYM, A_LONG, 0);
    // The remaining methods come from the other parts of the inspector. They must be in the class
    // before it is registered, as the columns call them by name.
    inspector_addcellmethods(c);
    inspector_addvaluemethods(c);
    inspector_addinstattrmethods(c);
    inspector_addrowmenumethods(c);
    class_register(gensym("box"), c);
    // Set last, so that inspector_new and inspector_cast cannot see a class that is only half set
    // up.
    g_class = c;
}

}  // namespace rux
