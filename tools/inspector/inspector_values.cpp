// The value cells of the inspector: the editor each attribute style gets, the text of a value,
// and writing a new value to every object of a row, as one undoable step when the box says so.
#include <cstring>
#include <vector>

#include "rux_attr.h"
#include "rux_jpatchercontroller.h"
#include "rux_obex.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr_meta.h"
#include "patcher/interface/classattr.h"
#include "patcher/editing/jpatchercontroller.h"
#include "tools/inspector/inspector_internal.h"

namespace rux {

namespace {

// The data view identifies a row by its pointer. One that is no longer a live row becomes null,
// and the handlers below then skip it.
t_attreditor *row_of(void *id) { return attreditor_cast(id); }

// May return the empty symbol, so callers have to test the name as well as the pointer.
t_symbol *meta_sym(t_object *attr, t_symbol *meta) {
    if (!attr || !object_attr_get(attr, meta)) return nullptr;
    return object_attr_getsym(attr, meta);
}

bool is_patcher(t_object *o) { return o && object_classname(o) == INSP_SYM("jpatcher"); }

// The editing controller of the patcher that holds the object (a box's own patcher, else the
// patcher its obex names).
t_jpatchercontroller *controller_of(t_object *o) {
    // Patcher and controller are checked for life in turn. A null answer makes inspector_setvalue
    // write to the objects directly.
    if (!inspector_alive(o)) return nullptr;
    t_object *patcher = nullptr;
    if (object_obex_lookup(o, INSP_SYM("#P"), &patcher) != RUX_ERR_NONE || !patcher)
        patcher = object_attr_getobj(o, INSP_SYM("patcher"));
    if (!inspector_alive(patcher)) return nullptr;
    t_object *controller = object_attr_getobj(patcher, INSP_SYM("controller"));
    return inspector_alive(controller) ? reinterpret_cast<t_jpatchercontroller *>(controller) : nullptr;
}

// Null for anything that is not a patcher, which is how set_each tells the two ways of writing
// apart.
t_jpatchercontroller *own_controller(t_object *patcher) {
    t_object *controller = is_patcher(patcher) ? object_attr_getobj(patcher, INSP_SYM("controller")) : nullptr;
    return inspector_alive(controller) ? reinterpret_cast<t_jpatchercontroller *>(controller) : nullptr;
}

// Objects that are gone are left out, so the result can be shorter than the list, or empty.
std::vector<t_atom> object_atoms(const t_objectlist *list) {
    std::vector<t_atom> out;
    for (long i = 0; i < objectlist_count(list); ++i)
        if (inspector_alive(list->objects[i])) {
            out.emplace_back();
            atom_setobj(&out.back(), list->objects[i]);
        }
    return out;
}

// Sets the value on each object directly (a patcher through its own controller).
void set_each(const t_objectlist *list, t_symbol *name, long ac, t_atom *av) {
    for (long i = 0; i < objectlist_count(list); ++i) {
        t_object *o = list->objects[i];
        // Objects may have been freed since the list was made, so each is checked just before it
        // is written.
        if (!inspector_alive(o)) continue;
        if (t_jpatchercontroller *c = own_controller(o))
            jpatchercontroller_setpatcherattr_atoms(ac, &c->ob, name, av);
        else
            object_attr_setvalueof(o, name, ac, av);
    }
}

void *m_value_rowcomponent(t_inspector *x, t_symbol *, void *id, long *kind, long *options) {
    // Locals take the results, so the caller may pass null for either output. An id that is no
    // live row reports 0 for both.
    long k = 0, o = 0;
    if (t_attreditor *row = row_of(id)) inspector_valuecomponent(x, row, &k, &o);
    if (kind) *kind = k;
    if (options) *options = o;
    return nullptr;
}

void *m_value_setvalue(t_inspector *x, t_symbol *, void *id, long ac, t_atom *av) {
    if (t_attreditor *row = row_of(id)) inspector_setvalue(x, row, ac, av);
    return nullptr;
}

void *m_value_beginchange(t_inspector *x, t_symbol *, void *id) {
    if (t_attreditor *row = row_of(id)) inspector_beginchange(x, row);
    return nullptr;
}

void *m_value_endchange(t_inspector *x, t_symbol *, void *id) {
    // Unlike the other handlers this one goes on without a live row: the end of a change has to be
    // handled even if the row vanished meanwhile.
    inspector_endchange(x, row_of(id));
    return nullptr;
}

}  // namespace

// Uses the attribute's own "style" if it has one, and otherwise derives a style from its type and
// size.
t_symbol *inspector_attrstyle(t_object *o, t_symbol *name) {
    t_object *attr = o ? object_attr_get(o, name) : nullptr;
    if (!attr) return INSP_SYM("text");
    t_symbol *style = meta_sym(attr, INSP_SYM("style"));
    if (!style || !style->name[0]) {
        t_symbol *type = static_cast<t_symbol *>(object_method(attr, INSP_SYM("gettype")));
        // The method returns the size as a pointer-sized value, so it is converted back rather
        // than dereferenced.
        const long size = reinterpret_cast<intptr_t>(object_method(attr, INSP_SYM("getsize")));
        style = INSP_SYM("text");
        // A single float64 becomes "flonum" and a single long "number". Four floats stay "text",
        // as do atoms and symbols.
        if (size <= 1 && type != INSP_SYM("atom") && type != INSP_SYM("symbol")) {
            if (type == INSP_SYM("float32") || type == INSP_SYM("float64")) style = INSP_SYM("flonum");
            else if (type == INSP_SYM("char") || type == INSP_SYM("long")) style = INSP_SYM("number");
            else if (type == INSP_SYM("text_onesymbol")) style = INSP_SYM("text_onesymbol");
        }
    }
    // Font sizes declared as "enum" are given their own style, which inspector_valuecomponent
    // turns into kind 2 with options 2048 instead of kind 5.
    if (style == INSP_SYM("enum") && (name == INSP_SYM("fontsize") || name == INSP_SYM("default_fontsize")))
        style = INSP_SYM("fontsize");
    return style;
}

// Chooses the cell's editor from the style and sets kind and options together. Both start at 0,
// which is also the answer for a row that has no attribute to show.
void inspector_valuecomponent(t_inspector *, t_attreditor *row, long *kind, long *options) {
    *kind = 0;
    *options = 0;
    t_object *first = attreditor_first(row);
    t_object *attr = attreditor_attr(row);
    // An attribute the user cannot set gets kind 0, or kind 2 if it is an instance attribute.
    // Options stay 0, and the "disabled" bit is not added on this path.
    if (!attr || !object_method(attr, INSP_SYM("usercanset"))) {
        if (first && object_attr_attr_getlong(first, row->name, INSP_SYM("instanceattr"))) *kind = 2;
        return;
    }
    t_symbol *style = inspector_attrstyle(first, row->name);
    const char *s = style->name;
    if (style == INSP_SYM("rgba")) {
        *kind = 4;
    } else if (style == INSP_SYM("onoff")) {
        *kind = 1;
    } else if (style == INSP_SYM("enum") || style == INSP_SYM("enumindex")) {
        *kind = 5;
        *options = style == INSP_SYM("enumindex") ? 1 : 0;
    } else if (style == INSP_SYM("font")) {
        *kind = 5;
        *options = 2;
        // The options are bits added to the base value 2: with both flags set the result is 2 + 16
        // + 32 = 50.
        if (object_attr_getlong(attr, INSP_SYM("nofontpanel"))) *options |= 16;
        if (object_attr_getlong(attr, INSP_SYM("clearitem"))) *options |= 32;
    } else if (style == INSP_SYM("fontsize")) {
        *kind = 2;
        *options = 2048;
    } else if (style == INSP_SYM("text_onesymbol")) {
        *kind = 2;
        *options = 1;
    } else if (std::strstr(s, "file") || std::strstr(s, "patcher")) {
        *kind = 2;
        *options = 25;
        // The style is noted on the row in this branch alone. The test is by substring, so any
        // style with "file" or "patcher" in its name that was not matched above arrives here.
        row->style = style;
    } else if (style == INSP_SYM("text_large")) {
        *kind = 2;
        *options = 72;
    } else if (style == INSP_SYM("time")) {
        *kind = 2;
        *options = 128;
    } else if (style == INSP_SYM("filtertext")) {
        *kind = 2;
        *options = 8192;
    } else {
        *kind = 2;
        // "number", "flonum" and plain "text" have no branch of their own. The attribute's type
        // decides for them, and values with more than one element keep options 0.
        t_symbol *type = static_cast<t_symbol *>(object_method(attr, INSP_SYM("gettype")));
        const long size = reinterpret_cast<intptr_t>(object_method(attr, INSP_SYM("getsize")));
        if (size <= 1 && (type == INSP_SYM("float32") || type == INSP_SYM("float64"))) *options = 256;
        else if (size <= 1 && (type == INSP_SYM("char") || type == INSP_SYM("long"))) *options = 512;
    }
    // Added on top of whatever was chosen: a disabled long ends up with 512 + 4096 = 4608.
    if (object_attr_getlong(attr, INSP_SYM("disabled"))) *options |= 4096;
}

// Produces the text of the attribute's current or frozen value. The outputs are cleared first, so
// a failure or an empty value leaves length 0 and null text.
void inspector_attrtext(t_symbol *name, t_object *o, long frozen, long *length, char **text) {
    if (length) *length = 0;
    if (text) *text = nullptr;
    if (!o || !name || !text) return;
    long ac = 0;
    t_atom *av = nullptr;
    long flags = 1;
    if (frozen) {
        // The usual flag 1 plus 64.
        flags = 65;
        if (object_attr_getfrozenvalue(o, name, 1, &ac, &av) != RUX_ERR_NONE) ac = 0;
    } else if (object_attr_getvalueof(o, name, &ac, &av) != RUX_ERR_NONE) {
        ac = 0;
    }
    if (ac <= 0 || !av) {
        // A failed call may still have handed back atoms, so they are freed even though the count
        // was set to 0.
        if (av) sysmem_freeptr(av);
        return;
    }
    // Three sources are possible: an object value that can describe itself, then the attribute's
    // own "gettext", then the plain text of the atoms.
    if (atom_gettype(av) == A_OBJ && inspector_alive(atom_getobj(av)) &&
        zgetfn(static_cast<t_object *>(atom_getobj(av)), INSP_SYM("getattrtext"))) {
        object_method(atom_getobj(av), INSP_SYM("getattrtext"), name, reinterpret_cast<void *>(ac), av, length, text);
    } else {
        // Gives flags 3 for a value that is to be read as one symbol. Frozen values keep 65.
        if (!frozen && inspector_attrstyle(o, name) == INSP_SYM("text_onesymbol")) flags |= 2;
        t_object *attr = object_attr_get(o, name);
        if (attr && zgetfn(attr, INSP_SYM("gettext")))
            object_method(attr, INSP_SYM("gettext"), object_attr_gettarget(o), length, text, nullptr, nullptr,
                          reinterpret_cast<void *>(flags));
        // Also covers an attribute whose "gettext" left the text null.
        if (!*text) atom_gettext(ac, av, length, text, flags);
    }
    // Measured again here, so the length agrees with the text whichever source made it. The text
    // is left to the caller, while the atoms are freed below.
    if (*text && length) *length = static_cast<long>(std::strlen(*text));
    sysmem_freeptr(av);
}

// An empty value (ac 0) is accepted even with null atoms. A positive count without atoms is
// refused.
void inspector_setvalue(t_inspector *x, t_attreditor *row, long ac, t_atom *av) {
    if (!row || (ac > 0 && !av)) return;
    long kind = 0, options = 0;
    inspector_valuecomponent(x, row, &kind, &options);
    t_object *first = objectlist_first(x->inspectees);
    // The controller is looked up from the first inspected object, not from the row's objects,
    // which may be inner ones.
    t_jpatchercontroller *controller = x->boxtarget ? controller_of(first) : nullptr;
    if (controller) {
        // All objects go to the controller in one call, so it can treat the new value as a single
        // change.
        std::vector<t_atom> objects = object_atoms(row->objects);
        if (!objects.empty())
            jpatchercontroller_setattr_atoms(controller, ac, av, row->name, static_cast<long>(objects.size()),
                                             objects.data());
    } else {
        set_each(row->objects, row->name, ac, av);
        // The owner is notified here just when the values were written directly, not when the
        // controller did the work.
        if (inspector_alive(x->owner)) object_notify(x->owner, INSP_SYM("inspectorchange"), row->name);
    }
}

// Opens a change that inspector_endchange must close. In between, values set through the
// controller fall inside one transaction.
void inspector_beginchange(t_inspector *x, t_attreditor *row) {
    x->editing = 1;
    t_object *first = attreditor_first(row);
    // A value already saved is kept, so repeated edits do not replace the row's first one.
    if (!row->savedcount && objectlist_count(row->objects) == 1 && first) {
        long ac = 0;
        t_atom *av = nullptr;
        if (object_attr_getvalueof(first, row->name, &ac, &av) == RUX_ERR_NONE && ac > 0 && av) {
            row->saved = av;
            row->savedcount = static_cast<int32_t>(ac);
        } else if (av) {
            sysmem_freeptr(av);
        }
    }
    t_object *inspectee = objectlist_first(x->inspectees);
    if (x->boxtarget) {
        t_atom one;
        atom_setlong(&one, 1);
        // Set before the transaction begins and cleared after it ends, so neither switch of
        // "editactive" falls inside the transaction.
        set_each(x->inspectees, INSP_SYM("editactive"), 1, &one);
        if (t_jpatchercontroller *c = controller_of(inspectee))
            jpatchercontroller_begintransaction(INSP_SYM("attrchange"), c);
    } else if (t_jpatchercontroller *c = own_controller(inspector_alive(inspectee) ? inspectee : nullptr)) {
        jpatchercontroller_begintransaction(INSP_SYM("patcherattrchange"), c);
    }
}

void inspector_endchange(t_inspector *x, t_attreditor *) {
    // An end without a begin does nothing, so no transaction is closed that was never opened.
    if (!x->editing) return;
    t_object *inspectee = objectlist_first(x->inspectees);
    if (x->boxtarget) {
        // Closes in the reverse order of inspector_beginchange. The controller is looked up again
        // because the patcher may have gone away during the edit.
        if (t_jpatchercontroller *c = controller_of(inspectee)) jpatchercontroller_endtransaction(c);
        t_atom zero;
        atom_setlong(&zero, 0);
        set_each(x->inspectees, INSP_SYM("editactive"), 1, &zero);
    } else if (t_jpatchercontroller *c = own_controller(inspector_alive(inspectee) ? inspectee : nullptr)) {
        jpatchercontroller_endtransaction(c);
    }
    x->editing = 0;
}

void inspector_addvaluemethods(t_class *c) {
    const struct {
        const char *name;
        t_method fn;
    } methods[] = {{"value_rowcomponent", as_method(m_value_rowcomponent)},
                   {"value_setvalue", as_method(m_value_setvalue)},
                   {"value_beginchange", as_method(m_value_beginchange)},
                   {"value_endchange", as_method(m_value_endchange)}};
    // A_CANT marks methods that take raw C arguments and so cannot be called with a typed atom
    // message.
    for (const auto &m : methods) class_addmethod(c, m.fn, m.name, A_CANT, 0);
}

}  // namespace rux
