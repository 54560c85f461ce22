// The patcher-side wrapper as the library's other parts see it: the record of a box, the
// symbols it uses, the usurp class and the bounded names of derived messages.
#pragma once

#include <cstddef>
#include <string>

#include "pxm_wrapper.h"

namespace pxm {

// Registers "pxm_usurp" and interns the wrapper's symbols (once, during class registration).
void wrapper_initclasses();

// The record of a box, or null for a null box, a class without extension or a box without one.
t_rux_pxm_obex *obex_of(void *box);

// "<name><suffix>" as a symbol, or null when the whole name does not fit the 256-byte buffer
// that derived message names are formed in (a longer name finds nothing).
t_symbol *derived_name(const char *prefix, t_symbol *name, const char *suffix);

// The box's usurp list built from its own usurped methods and its library class's.
t_pxm_linklist *usurplist_build(void *box, t_symbol *pxmclassname);

// The box's "dumpout" method called with (box, s, ac, av), when the box has one.
void dumpout_method(void *box, t_symbol *s, long ac, t_atom *av);

// A list of atoms from an attribute getter or a "get" message, freed with its holder.
struct AtomList {
    long ac = 0;
    t_atom *av = nullptr;
    AtomList() = default;
    AtomList(const AtomList &) = delete;
    AtomList &operator=(const AtomList &) = delete;
    ~AtomList();
};

// Adds a box message whose delivery follows a method kind (whole list, deferred, usurped,
// deferred low, usurped low); any other kind adds nothing.
void addmess_kind(t_method body, const char *name, long kind);

// The wrapper attributes of the box's class with the given name, or null.
t_object *wrapper_attr_find(void *box, t_symbol *name);

// The getter and setter of an operator box's "outputmode".
t_pxm_result mop_getoutputmode_attr(void *box, void *attr, long *ac, t_atom **av);
t_pxm_result mop_outputmode_attr(void *box, void *attr, long ac, t_atom *av);

// The probe: stop it when `box` is the probed box (any box for null).
void probe_stop_if(void *box);
// The three box messages of the probe.
void *probe_start(void *box);
void *probe_value(void *box, void *word, long index);
void probe_endbox(void *box);

struct WrapperSyms {
    t_symbol *classex, *ruxwrapper, *dumpout, *attr_modified, *get, *set, *getname, *usercanset, *usercanget,
        *getmethod, *getmethodtype, *pxm_mop, *usurp_method, *empty, *box_under_construction, *pixmo,
        *class_pxm_matrix, *pxm_matrix, *getinfo, *setinfo, *frommatrix, *clear, *outputmatrix, *matrix_calc,
        *free, *attrindex;
};
const WrapperSyms &wrapper_syms();

}  // namespace pxm
