// Attributes the user adds to, renames in and removes from the inspected objects, copying and
// pasting attribute values through the clipboard, and a row dropped into a patcher.
#include <cstdio>
#include <string>
#include <vector>

#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_jdataview.h"
#include "rux_jpatchercontroller.h"
#include "rux_obex.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr_meta.h"
#include "patcher/interface/classattr.h"
#include "patcher/editing/clipboard.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_connect.h"
#include "patcher/editing/jpatchercontroller.h"
#include "tools/inspector/inspector_internal.h"

namespace rux {

namespace {

// The "#P" entry in the object's obex is tried first, and the "patcher" attribute answers only
// when that entry is missing or null. Whichever pointer comes back passes inspector_alive before
// it is handed on, so callers get a live patcher or null.
t_object *patcher_of(t_object *o) {
    if (!inspector_alive(o)) return nullptr;
    t_object *patcher = nullptr;
    if (object_obex_lookup(o, INSP_SYM("#P"), &patcher) != RUX_ERR_NONE || !patcher)
        patcher = object_attr_getobj(o, INSP_SYM("patcher"));
    return inspector_alive(patcher) ? patcher : nullptr;
}

// Goes from the object to its patcher and on to the patcher's "controller" attribute. Null at
// either step ends in null; inspector_pasteattr then still writes the values, but without a
// transaction around them.
t_jpatchercontroller *controller_of(t_object *o) {
    t_object *patcher = patcher_of(o);
    t_object *c = patcher ? object_attr_getobj(patcher, INSP_SYM("controller")) : nullptr;
    return inspector_alive(c) ? reinterpret_cast<t_jpatchercontroller *>(c) : nullptr;
}

// Asks for the "instanceattr" mark on the attribute itself, not for a value of the object.
// inspector_newinstanceattr sets this mark, and inspector_removeattr refuses a name without it.
bool instance_attr(t_object *o, t_symbol *name) {
    return inspector_alive(o) && object_attr_attr_getlong(o, name, INSP_SYM("instanceattr")) != 0;
}

// "name_setvalue" (column, row, count, atoms): renames an instance attribute.
void *m_name_setvalue(t_inspector *x, t_symbol *, void *id, long ac, t_atom *av) {
    t_attreditor *row = attreditor_cast(id);
    if (!row || ac <= 0 || !av) return nullptr;
    // An atom that is not a symbol becomes the empty name, which inspector_renameattr refuses.
    // Typing 12 as a name therefore leaves the attribute as it was.
    t_symbol *name = atom_gettype(av) == A_SYM ? atom_getsym(av) : INSP_SYM("");
    inspector_renameattr(x, row, name);
    return nullptr;
}

// The false puts the new row among those of the inspectees themselves, not among the inner object
// rows.
void *m_attr_added(t_inspector *x, t_symbol *name) {
    if (name) inspector_addrow(x, name, false);
    return nullptr;
}

// Only the row goes here, since the attribute is already leaving its object. No row is found for a
// name that inspector_removeattr has forgotten beforehand, and then nothing happens.
void *m_attr_deleted(t_inspector *x, t_symbol *name) {
    if (t_attreditor *row = inspector_findrow(x, name, false)) inspector_forgetrow(x, row);
    return nullptr;
}

// ---- the row's own methods, for drag and drop

void *m_dropaction(t_attreditor *row, t_object *target, t_object *) {
    attreditor_drop(row, target);
    return nullptr;
}

// "getname" and "getmsgname" (out symbol): the drag manager reads the answer through the out
// argument; it is the result too.
void *m_getname(t_attreditor *row, t_symbol **out) {
    // The out pointer may be null; the result carries the same symbol for a caller that reads only
    // that.
    if (out) *out = row->name;
    return row->name;
}

// An attribute can carry a "msgattrname" of its own, the name to use in messages. The row name
// stands in when there is none or when it is empty, so the answer does not become an empty symbol.
void *m_getmsgname(t_attreditor *row, t_symbol **out) {
    t_symbol *name = row->name;
    t_object *attr = attreditor_attr(row);
    if (attr && object_attr_get(attr, INSP_SYM("msgattrname"))) {
        t_symbol *s = object_attr_getsym(attr, INSP_SYM("msgattrname"));
        if (s && s->name[0]) name = s;
    }
    if (out) *out = name;
    return name;
}

void *m_selectdropped(t_attreditor *) { return nullptr; }

// The row has no format of its own: the question goes to the attribute record, with the row's
// first object as the one asked about. The two pointers pass through untouched.
void *m_getformat(t_attreditor *row, void *a, void *b) {
    t_object *attr = attreditor_attr(row);
    return attr ? object_method(attr, INSP_SYM("getformat"), attreditor_first(row), a, b) : nullptr;
}

void *m_getcurrentvalue(t_attreditor *row, long *ac, t_atom **av) {
    // Both outputs are cleared before anything can fail, so a row without a live first object
    // answers with no atoms rather than with whatever the caller had there. The value read is that
    // of the first object only.
    if (ac) *ac = 0;
    if (av) *av = nullptr;
    if (t_object *first = attreditor_first(row))
        if (ac && av) object_attr_getvalueof(first, row->name, ac, av);
    return nullptr;
}

// Whether a message for the attribute goes to an object box rather than to its object.
void *m_sendboxattr(t_attreditor *row, char *out) {
    char answer = 0;
    t_object *first = attreditor_first(row);
    // Only a "newobj" box wraps a separate object, so for other classes the answer stays 0 and the
    // cast to t_jbox below is not reached.
    if (first && object_classname(first) == INSP_SYM("newobj")) {
        t_object *inner = reinterpret_cast<t_jbox *>(first)->object;
        // The box gets the message when the attribute is marked "jboxattr", or when the box has
        // the name and its inner object is dead or lacks it. If both have the name and there is no
        // mark, the answer is 0 and the inner object gets it.
        if (object_attr_attr_getlong(first, row->name, INSP_SYM("jboxattr")))
            answer = 1;
        else if (object_attr_get(first, row->name) && !(inspector_alive(inner) && object_attr_get(inner, row->name)))
            answer = 1;
    }
    if (out) *out = answer;
    // The answer travels twice, through out and widened into the pointer result, so out may be
    // null.
    return reinterpret_cast<void *>(static_cast<intptr_t>(answer));
}

}  // namespace

// Makes one attribute record per object, because object_addattr hands each record to its object.
// Dead objects and failed additions are skipped without stopping the loop. The result is the
// attribute of the first object that took it, or null when none did.
t_object *inspector_newinstanceattr(t_objectlist *objects, t_symbol *name, t_symbol *type, long ac, t_atom *av) {
    t_object *result = nullptr;
    for (long i = 0; i < objectlist_count(objects); ++i) {
        t_object *o = objects->objects[i];
        if (!inspector_alive(o)) continue;
        t_object *attr = attribute_new(name->name, type, 0, nullptr, nullptr);
        if (!attr) continue;
        if (object_addattr(o, attr) != RUX_ERR_NONE) {
            // An attribute the object refused still belongs to this function, so it is freed here.
            object_free(attr);
            continue;
        }
        // The value is set only after the attribute is part of the object, since the write finds
        // it by name.
        if (ac > 0 && av) object_attr_setvalueof(o, name, ac, av);
        // The mark must be put on a copy local to this object. Without the enforcelocal step
        // first, it could land on a record shared with other objects, so it is skipped when that
        // step fails.
        if (object_attr_enforcelocal(o, name) == RUX_ERR_NONE)
            object_attr_addattr_parse(o, name->name, "instanceattr", INSP_SYM("long"), 0, "1");
        if (!result) result = object_attr_get(o, name);
    }
    return result;
}

// Adds the same untitled attribute to all inspectees and shows one row for it. The result is the
// new name, or null when nothing is inspected.
t_symbol *inspector_addattr(t_inspector *x) {
    if (!x || !objectlist_count(x->inspectees)) return nullptr;
    char text[64];
    // The counter belongs to the inspector and moves on with each call: at 3 it gives
    // "untitled_attr_3" and becomes 4, so the next call gets another name. 64 characters leave
    // ample room for the prefix and any 32-bit number.
    std::snprintf(text, sizeof(text), "untitled_attr_%ld", static_cast<long>(x->untitled++));
    t_symbol *name = gensym(text);
    inspector_newinstanceattr(x->inspectees, name, INSP_SYM("atom"), 0, nullptr);
    inspector_addrow(x, name, false);
    return name;
}

// Both the row's first object and the first inspectee must hold the name as an instance attribute;
// a built-in attribute fails the test and stays.
void inspector_removeattr(t_inspector *x, t_attreditor *row) {
    if (!x || !row || !instance_attr(attreditor_first(row), row->name)) return;
    if (!instance_attr(objectlist_first(x->inspectees), row->name)) return;
    // The name is kept aside because forgetting the row frees it. The row goes before the
    // attributes do, so no row is left pointing at a deleted attribute.
    t_symbol *name = row->name;
    inspector_forgetrow(x, row);
    for (long i = 0; i < objectlist_count(x->inspectees); ++i)
        if (inspector_alive(x->inspectees->objects[i])) object_deleteattr(x->inspectees->objects[i], name);
}

// A name that one of the objects already has is refused: making the new attribute would replace
// that attribute's value.
void inspector_renameattr(t_inspector *x, t_attreditor *row, t_symbol *name) {
    // An empty name, or the name the row has already, ends here without an error message.
    if (!row || !name || name == row->name || !name->name[0]) return;
    t_object *first = attreditor_first(row);
    if (!first) return;
    // All objects are checked before any is changed, so a clash on the last one leaves the others
    // untouched. The redraw on refusal puts the old name back in the cell.
    for (long i = 0; i < objectlist_count(row->objects); ++i) {
        t_object *o = row->objects->objects[i];
        if (inspector_alive(o) && object_attr_get(o, name)) {
            object_error(first, "an attribute %s exists already", name->name);
            inspector_redraw(x);
            return;
        }
    }
    // The old name is needed until the end, for the notification, the deletion and the table key.
    // Listeners hear of the rename, as old name then new name, while the old attribute is still
    // there.
    t_symbol *old = row->name;
    t_atom names[2];
    atom_setsym(names, old);
    atom_setsym(names + 1, name);
    for (long i = 0; i < objectlist_count(row->objects); ++i)
        if (inspector_alive(row->objects->objects[i])) object_notify(row->objects->objects[i], INSP_SYM("attr_renamed"), names);
    long ac = 0;
    t_atom *av = nullptr;
    // The value is read before the old attribute is deleted, as it would be lost with it. It is
    // the first object's value that goes into the new attribute.
    object_attr_getvalueof(first, old, &ac, &av);
    inspector_newinstanceattr(row->objects, name, INSP_SYM("atom"), ac, av);
    if (av) sysmem_freeptr(av);
    for (long i = 0; i < objectlist_count(row->objects); ++i)
        if (inspector_alive(row->objects->objects[i])) object_deleteattr(row->objects->objects[i], old);
    // Rows are stored under their name, so the old key must go and the row must be stored again,
    // or inspector_findrow would miss it. The cached attribute pointer is renewed as well, because
    // the old one belonged to the deleted attribute.
    t_hashtab *table = row->inner ? x->innerrows : x->rows;
    hashtab_chuckkey(table, old);
    row->name = name;
    row->attr = object_attr_get(first, name);
    hashtab_store(table, name, &row->ob);
    inspector_redraw(x);
}

void inspector_copyattr(t_inspector *x) {
    t_attreditor *row = inspector_selectedrow(x);
    if (!row) return;
    // Text selected in the cell takes precedence over the row: the box's ordinary "copy" handles
    // it, and the attribute value is left out.
    if (x->dv && jdataview_textselected(x->dv, 1)) {
        object_method(x, INSP_SYM("copy"));
        return;
    }
    t_object *first = attreditor_first(row);
    long ac = 0;
    t_atom *av = nullptr;
    if (!first || object_attr_getvalueof(first, row->name, &ac, &av) != RUX_ERR_NONE) return;
    t_dictionary *values = dictionary_new();
    t_dictionary *d = dictionary_new();
    if (values && d) {
        dictionary_appendatoms(values, row->name, ac, av);
        dictionary_appenddictionary(d, INSP_SYM("attributes"), reinterpret_cast<t_object *>(values));
        // The outer dictionary now owns the values, so the pointer is cleared to keep the cleanup
        // below from freeing them twice. If either dictionary could not be made, the cleanup still
        // frees the other.
        values = nullptr;
        if (t_object *clip = clipboard_make()) {
            object_method(clip, INSP_SYM("fromdictionary"), d);
            object_free(clip);
        }
    }
    if (values) object_free(values);
    if (d) object_free(d);
    if (av) sysmem_freeptr(av);
}

// Only selected text can be cut; an attribute value has no cut, so without a text selection
// nothing happens.
void inspector_cutattr(t_inspector *x) {
    if (inspector_selectedrow(x) && x->dv && jdataview_textselected(x->dv, 1)) object_method(x, INSP_SYM("cut"));
}

void inspector_pasteattr(t_inspector *x) {
    t_attreditor *row = inspector_selectedrow(x);
    if (!row) return;
    // Marks the paste as running; each path from here leads to the line that clears it, so an
    // early return added below would leave it set.
    x->editing = 1;
    t_object *clip = clipboard_make();
    if (clip && object_method(clip, INSP_SYM("hasdatatype"), reinterpret_cast<void *>(CLIPBOARD_ATTRIBUTES))) {
        t_dictionary *d = nullptr;
        object_method(clip, INSP_SYM("todictionary"), &d);
        t_dictionary *values = nullptr;
        if (d && dictionary_getdictionary(d, INSP_SYM("attributes"), reinterpret_cast<t_object **>(&values)) ==
                     RUX_ERR_NONE && values) {
            // Live objects are gathered first, so the transaction and the writes cover exactly the
            // same ones.
            std::vector<t_atom> objects;
            for (long i = 0; i < objectlist_count(row->objects); ++i)
                if (inspector_alive(row->objects->objects[i])) {
                    objects.emplace_back();
                    atom_setobj(&objects.back(), row->objects->objects[i]);
                }
            t_jpatchercontroller *c = controller_of(attreditor_first(row));
            if (c) {
                jpatchercontroller_begintransaction(INSP_SYM("pasteattr"), c);
                // The attribute is recorded before it is written, so that the transaction holds
                // the values as they were.
                jpatchercontroller_recordattr(row->name, c, jpatchercontroller_currenttransaction(c),
                                              static_cast<long>(objects.size()), objects.data());
            }
            for (const t_atom &a : objects)
                object_attr_setfromdictionary(values, static_cast<t_object *>(atom_getobj(&a)), row->name);
            if (c) jpatchercontroller_endtransaction(c);
        }
        // The inner values dictionary belongs to d and goes with it, so it is not freed
        // separately.
        if (d) object_free(d);
    } else if (clip && object_method(clip, INSP_SYM("hasdatatype"), reinterpret_cast<void *>(1)) && x->dv &&
               dataview_of(x->dv)->valuechangeopen) {
        // Plain text goes to the box's ordinary "paste", and only while a cell is open for
        // editing.
        object_method(x, INSP_SYM("paste"));
    }
    if (clip) object_free(clip);
    x->editing = 0;
    inspector_redraw(x);
}

long inspector_copyenabled(t_inspector *x) { return inspector_selectedrow(x) ? 1 : 0; }

// Keeps to the conditions of inspector_pasteattr: attribute data needs only a selected row, while
// plain text (bit 1) also needs an open cell. The two must change together, or the command would
// be enabled without effect.
long inspector_pasteenabled(t_inspector *x) {
    if (!inspector_selectedrow(x)) return 0;
    const long types = clipboard_getdatatypes();
    if (types & CLIPBOARD_ATTRIBUTES) return 1;
    return (types & 1) && x->dv && dataview_of(x->dv)->valuechangeopen ? 1 : 0;
}

long inspector_cutenabled(t_inspector *x) {
    return inspector_selectedrow(x) && x->dv && jdataview_textselected(x->dv, 1) ? 1 : 0;
}

// A message box "name $1" in the target patcher (or in the patcher of the target box, joined to
// its left inlet). The box is built as a dictionary, so no name can change what it holds.
t_object *attreditor_drop(t_attreditor *row, t_object *target) {
    if (!row || !inspector_alive(target)) return nullptr;
    // A target without a role of its own is a patcher or a box by what it is.
    t_symbol *role = object_attr_get(target, INSP_SYM("droprole")) ? object_attr_getsym(target, INSP_SYM("droprole"))
                                                                     : nullptr;
    if (!role || !role->name[0])
        role = object_classname(target) == INSP_SYM("jpatcher") ? INSP_SYM("patcher")
               : inspector_isbox(target)                        ? INSP_SYM("box")
                                                                : nullptr;
    t_object *patcher = nullptr;
    t_object *box = nullptr;
    if (role == INSP_SYM("patcher")) {
        patcher = target;
    } else if (role == INSP_SYM("box")) {
        box = target;
        patcher = object_attr_getobj(box, INSP_SYM("patcher"));
    }
    // A role other than patcher or box leaves patcher null, which ends here with null and nothing
    // made.
    t_object *controller = inspector_alive(patcher) ? object_attr_getobj(patcher, INSP_SYM("controller")) : nullptr;
    if (!inspector_alive(controller)) return nullptr;
    t_dictionary *d = dictionary_new();
    if (!d) return nullptr;
    // A row named "volume" gives the text "volume $1", where $1 takes the value the message box
    // receives.
    const std::string text = std::string(row->name->name) + " $1";
    dictionary_appendsym(d, INSP_SYM("ruxclass"), INSP_SYM("message"));
    dictionary_appendsym(d, INSP_SYM("text"), gensym(text.c_str()));
    dictionary_appendlong(d, INSP_SYM("fixwidth"), 1);
    t_object *made = jpatchercontroller_createobject(controller, d, 0);
    object_free(d);
    // The box is tested for life again because making the object may have run other code. A drop
    // on a patcher has no box and stays unconnected.
    if (made && box && inspector_alive(box))
        jpatcher_connectboxes(reinterpret_cast<t_jbox *>(made), 0, reinterpret_cast<t_jbox *>(box), 0,
                              reinterpret_cast<t_jpatcher *>(patcher), 0, 0);
    return made;
}

// A_CANT passes the arguments as raw C pointers with no type check, so each caller must match the
// signature of the function exactly.
void attreditor_addmethods(t_class *c) {
    class_addmethod(c, as_method(m_dropaction), "dropaction", A_CANT, 0);
    class_addmethod(c, as_method(m_getname), "getname", A_CANT, 0);
    class_addmethod(c, as_method(m_getmsgname), "getmsgname", A_CANT, 0);
    class_addmethod(c, as_method(m_selectdropped), "selectdropped", A_CANT, 0);
    class_addmethod(c, as_method(m_getformat), "getformat", A_CANT, 0);
    class_addmethod(c, as_method(m_getcurrentvalue), "getcurrentvalue", A_CANT, 0);
    class_addmethod(c, as_method(m_sendboxattr), "sendboxattr", A_CANT, 0);
}

void inspector_addinstattrmethods(t_class *c) {
    class_addmethod(c, as_method(m_name_setvalue), "name_setvalue", A_CANT, 0);
    class_addmethod(c, as_method(m_attr_added), "attr_added", A_CANT, 0);
    class_addmethod(c, as_method(m_attr_deleted), "attr_deleted", A_CANT, 0);
}

}  // namespace rux
