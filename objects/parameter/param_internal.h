// The records of the parameter classes and the calls they make on each other.
#pragma once

#include "rux_atom.h"
#include "rux_hashtab.h"
#include "rux_object.h"
#include "rux_qelem.h"
#include "rux_symbol.h"

namespace rux {

// A function as a method pointer.
template <typename F>
t_method param_fn(F f) {
    return reinterpret_cast<t_method>(f);
}

// The settings of one owner's parameter (class "param_object", kept in the owner's obex under
// "_parameter").
struct t_param_object {
    t_object ob;
    t_object *owner;
    char enable;
    t_atom_long type;   // 0 Float, 1 Int, 2 Enum
    t_atom_long order;  // -1 until registered
    char linknames;
    t_symbol *longname;
    t_symbol *shortname;
    double mmin, mmax;
    t_atom *enumeration;
    long enumcount;
    t_atom mval;
    double lmin, lmax;
    double lval;
    char initial_enable;
    double initial;
    t_atom_long scalemode;
    double scaleval;
    t_atom_long steps;
    t_atom_long speedlim;
    t_symbol *units;
    t_symbol *info;
    t_symbol *tablename;  // empty until registered
    t_qelem *qelem;
    char busy;
    char bogus;
    // The key the object is stored under in its table: a rename must not leave it behind.
    t_symbol *key;
    // Its table once the top patcher went (the table is then no longer found by name).
    t_hashtab *closing_table;
    void *obex;
};

// The hub of one top-level patcher (class "param_hub", kept in the patcher's obex under
// "_parameter_hub").
struct t_param_hub {
    t_object ob;
    t_object *patcher;
    t_object *window;
    t_param_object **parameters;  // the parameter of order i at index i
    t_atom_long count;
    void *obex;
};

// What "param_modify" carries.
struct t_param_modify {
    t_param_object *parameter;
    t_symbol *name;
    t_object *attr;
};

// Orders above this count as unset: a saved order must not size the hub's array.
constexpr long kParamMaxOrder = 65535;

// Symbols used throughout.
struct ParamSyms {
    t_symbol *parameter, *parameter_hub, *valueof, *valueof_setting, *parameter_owner, *param_add, *param_modify,
        *param_remove, *P, *B, *nobox, *box, *table_namespace, *empty, *attr_modified, *free, *parameter_enable,
        *parameter_lval, *parameter_longname, *parameter_name, *parameter_linknames, *parameter_type,
        *parameter_order, *parameter_bogus, *parameter_lmin, *parameter_lmax, *getvalueof, *setvalueof, *toppatcher,
        *varname, *id, *hashtab_entry_new, *front, *getname;
};
const ParamSyms &psyms();

// param_object.cpp
t_class *param_object_class();
void param_object_initclass();
t_param_object *param_of(t_object *owner);
bool is_param_object(void *x);
// Sets "parameter_lval" of the owner's "valueof" attribute.
void param_set_lval(t_param_object *x, double v);

// param_valueof.cpp: the "valueof" attribute of an owner in parameter mode.
t_rux_err param_mode_switch(t_object *owner, long on);
t_object *param_valueof_attr(t_object *owner);

// param_register.cpp: the table of a top patcher and registration in it.
t_symbol *param_table_name(t_object *toppatcher);
t_hashtab *param_table_find(t_symbol *name);
void param_register(t_param_object *x);
// Removes the object from its table (and frees the table once it is empty).
void param_unregister(t_param_object *x);
// The top patcher goes: its table is unregistered, parameters whose owners are gone are freed and
// the others go with their owners.
void param_table_close(t_object *toppatcher);
// The owner went: the parameter is freed when no table keeps it for a later owner.
void param_owner_gone(t_param_object *x);

// param_hub.cpp
void param_hub_initclass();
t_class *param_hub_class();
t_param_hub *param_hub_of(t_object *toppatcher);
void param_hub_gather(t_param_hub *x);
void param_hub_show_window(t_param_hub *x);
// The hub of the owner's top patcher; posts "parameter: missing parameter hub." when none.
t_param_hub *param_hub_find(t_object *owner);
// The setter of "parameter_order".
void param_order_set(t_param_object *x, long a);

// param_hub_window.cpp: the window listing a hub's parameters.
void param_hub_window_initclass();
t_object *param_hub_window_new(t_param_hub *hub);
void param_hub_window_addrows(t_object *window, long count, t_param_object **rows);
long param_hub_window_rowcount(t_object *window);
bool param_hub_window_hasrow(t_object *window, t_param_object *p);
bool param_hub_window_rowenabled(t_object *window, t_param_object *p);
long param_hub_window_frontcount(t_object *window);
// The window's patcher and list box (null once closed), and where the next window opens.
t_object *param_hub_window_patcher(t_object *window);
t_object *param_hub_window_listbox(t_object *window);
const double *param_hub_window_rememberedrect();
// Keeps a closed window's rectangle for the next one: at least 100 x 50, its corner on a display.
void param_hub_window_remember(const double r[4]);

// param_tester.cpp
void param_tester_initclass();

}  // namespace rux
