// Deferred calls: a method call packed into a record that waits in the main-thread queue (or
// in a sysqelem) until the main thread runs it.
#pragma once

#include "rux_object.h"
#include "rux_qelem.h"

struct t_defercall {
    t_tinyobject header;
    void *object;
    t_symbol *selector;
    t_defer_fun fun;
    short ac;
    t_atom *av;       // a private copy, null when ac is 0
    void *carrier;    // its qelem, or for defer_sys_low its sysqelem object
};

namespace rux {

// The deferred call a queued qelem carries, or null when it carries something else.
t_defercall *defercall_of(t_qelem *q);

// A private copy of ac atoms (null for none); freed with sysmem_freeptr.
t_atom *sched_copyatoms(short ac, const t_atom *av);

}  // namespace rux
