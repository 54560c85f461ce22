// Object defaults: the store of the user's defaults of class attributes (the object of the
// class "defaults" bound to "defs"), as the kernel, the boxes and the inspector use it.
#pragma once

#include <cstdint>

#include "rux_types.h"

struct t_jrgba;

// What the store sends its attached objects with "defaultvaluechanged".
struct t_defaults_change {
    t_object *store;
    int32_t oldcount;
    t_atom *oldatoms;
    t_symbol *attrname;
    t_symbol *classname;
    int32_t newcount;
    t_atom *newatoms;
};

extern "C" {
// The first atom of the user's default for the class's attribute: 0, or -1 when there is none.
// The class name "newex" is looked up as "newobj".
t_rux_err defaults_getclassattr(t_symbol *classname, t_symbol *attrname, t_atom *value);
// Hands a class attribute with a "defaultname" to the defaults store.
void defaults_classaddattr(t_class *c, t_object *attr);
}

namespace rux {

// The store, made on first use.
t_object *defaults_get();
// The default of the attribute for the object's class: 0 with the atoms (*alloc set when the
// caller must free them with sysmem_freeptr), or -1.
t_rux_err defaults_getvalue(t_object *x, t_symbol *attrname, t_atom **av, char *alloc, long *ac);
// 1 when the object's value equals the default of its class, atom by atom.
long defaults_isdefault(t_object *x, t_symbol *attrname);
// 1 when the class's four-atom default of "default_plcolor" is this colour.
long defaults_iscolordefault(t_object *x, const double rgba[4]);
// Gives the object the new value of a changed default when it still holds the old one.
void defaults_replacevalue(t_object *x, const t_defaults_change *change);
// Makes a default attribute of the store (an empty category is derived).
t_object *defaults_makeattr(t_symbol *classname, t_symbol *attrname, t_symbol *label, t_symbol *style,
                            t_symbol *category, long enumcount, t_atom *enumvals, const t_atom *def);
// Sets every default back to its built-in value.
void defaults_defaultdefaults();
// Set by every change of a default; the defaults file is written at quit only then.
bool defaults_changed();
void defaults_setchanged(bool changed);

}  // namespace rux

namespace rux {
// Adds the store's file messages ("loadskin", "saveskin", "dumpclass") to its class.
void defaults_addfilemethods(t_class *c);
}  // namespace rux

namespace rux {
// Start-up: the definitions of "default-definitions" and the user's defaults file.
void defaults_init();
// Quit: writes the defaults that differ from the built-in ones, when a default changed during
// the run. 0, or -1 when the folder or the file could not be had.
short defaults_write();
// The folders "default-definitions" and "default-settings" are looked for once; this makes the
// next use look again (tests, whose folders come and go).
void defaults_forgetfolders();
}  // namespace rux
