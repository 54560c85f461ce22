/* Patcher boxes that wrap library objects. A plug-in defines a box class with the older class
 * interface (setup, addmess) and lets every box hold one library object:
 *
 *   class:  setup(...); cex = rux_pxm_classex_setup(offsetof(t_mybox, obex));
 *           [rux_pxm_classex_mop_wrap(cex, libclass, 0);] rux_pxm_classex_standard_wrap(cex, libclass, 0);
 *           then the plug-in's own messages (rux_addmethod_usurp and friends for main-thread work);
 *   box:    x = rux_pxm_obex_new(&myclass, gensym("libclass")); ob = pxm_object_new(...);
 *           rux_pxm_mop_setup_simple(x, ob, ac, av) for an operator box, else
 *           rux_pxm_obex_pxmob_set + rux_pxm_obex_dumpout_set(x, outlet_new(x, NULL));
 *           rux_pxm_attr_args(x, ac, av);
 *   free:   rux_pxm_mop_free(x); pxm_object_free(ob); rux_pxm_obex_free(x).
 *
 * Replies leave through the dumpout outlet, the rightmost outlet of the box. Matrices travel
 * between operator boxes as "pxm_matrix" with the name under which the matrix is registered in
 * the library namespace. */
#ifndef PXM_WRAPPER_H
#define PXM_WRAPPER_H

#include <stdint.h>

#include "pxm_export.h"
#include "pxm_linklist.h"
#include "pxm_matrix.h"
#include "pxm_mop.h"
#include "pxm_object.h"
#include "rux_oldclass.h"
#include "rux_types.h"

PXM_BEGIN_DECLS

/* The class extension of a box class, filed in its method list under "rux_pxm_classex". */
typedef struct t_rux_pxm_classex {
    int32_t obexoffset;          /* where every box of the class keeps its record pointer */
    t_pxm_linklist *attributes;  /* the wrapper's own attributes, in the order added */
    intptr_t reserved;
} t_rux_pxm_classex;

/* The record that binds one box to its library object. */
typedef struct t_rux_pxm_obex {
    void *pxmob;                 /* the library object */
    t_pxm_linklist *usurplist;   /* the box's pxm_usurp objects */
    t_pxm_linklist *proxylist;   /* the box's proxy inlets */
    long inletnum;               /* written by the proxies */
    void *dumpout;               /* the outlet of replies */
    t_pxm_linklist *adornmentlist;
    void *patcherbox;            /* the box under construction when the record was made */
} t_rux_pxm_obex;

/* ---- class set-up ---- */
PXM_API t_rux_pxm_classex *rux_pxm_classex_setup(long oboffset);
PXM_API t_rux_pxm_classex *rux_pxm_classex_get(void *box);
/* A wrapper attribute (a library attribute object whose getter and setter take the box) and its
 * messages. 0, PXM_ERR_INVALID_PTR, PXM_ERR_OUT_OF_MEM. */
PXM_API t_pxm_result rux_pxm_classex_addattr(t_rux_pxm_classex *cex, void *attr);
/* The messages that forward to the library class's methods and attributes. */
PXM_API void rux_pxm_class_addmethods(t_class *pxmclass);
/* The forwarding, the replies, "dumpout" and the attribute access of every wrapped box: the
 * messages "getattributes", "getstate", "summary", "importattrs", "exportattrs" and
 * "exportsummary" (run on the main thread), and for code "dumpout", "quickref" (box, count out,
 * an array of 256 symbols), "attr_getnames", "attr_get", "attr_gettarget" and "attrindex". */
PXM_API t_pxm_result rux_pxm_classex_standard_wrap(t_rux_pxm_classex *cex, t_class *pxmclass, long flags);
/* The reply to "getattributes": "attributes" and the names of the wrapper's attributes that
 * users may get or set, then the library object's, in the order of their names. */
PXM_API t_pxm_result rux_pxm_object_attr_dump(void *box);

/* ---- the record ---- */
PXM_API void *rux_pxm_obex_new(t_classhandle *boxclass, t_symbol *pxmclassname);
PXM_API void rux_pxm_obex_free(void *box);
PXM_API t_rux_pxm_obex *rux_pxm_obex_get(void *box);
PXM_API t_pxm_result rux_pxm_obex_set(void *box, t_rux_pxm_obex *obex);
PXM_API void *rux_pxm_obex_pxmob_get(void *box);
PXM_API t_pxm_result rux_pxm_obex_pxmob_set(void *box, void *pxmob);
PXM_API t_pxm_linklist *rux_pxm_obex_usurplist_get(void *box);
PXM_API t_pxm_result rux_pxm_obex_usurplist_set(void *box, t_pxm_linklist *list);
PXM_API t_pxm_linklist *rux_pxm_obex_proxylist_get(void *box);
PXM_API t_pxm_result rux_pxm_obex_proxylist_set(void *box, t_pxm_linklist *list);
PXM_API long rux_pxm_obex_inletnumber_get(void *box);
PXM_API t_pxm_result rux_pxm_obex_inletnumber_set(void *box, long number);
PXM_API void *rux_pxm_obex_dumpout_get(void *box);
PXM_API t_pxm_result rux_pxm_obex_dumpout_set(void *box, void *outlet);
PXM_API void rux_pxm_obex_dumpout(void *box, t_symbol *s, long ac, t_atom *av);
PXM_API t_pxm_linklist *rux_pxm_obex_adornmentlist_get(void *box);
PXM_API t_pxm_result rux_pxm_obex_adornmentlist_set(void *box, t_pxm_linklist *list);
PXM_API t_pxm_result rux_pxm_obex_addadornment(void *box, void *adornment);
PXM_API void *rux_pxm_obex_adornment_get(void *box, t_symbol *classname);
PXM_API t_pxm_result rux_pxm_obex_proxy_new(void *box, long index);

/* ---- attributes and replies ---- */
PXM_API t_pxm_linklist *rux_pxm_obex_attrlist_get(void *box);
PXM_API t_pxm_result rux_pxm_obex_attr_get(void *box, t_symbol *s, long *ac, t_atom **av);
PXM_API t_pxm_result rux_pxm_obex_attr_set(void *box, t_symbol *s, long ac, t_atom *av);
PXM_API t_pxm_result rux_pxm_obex_attr_getdump(void *box, t_symbol *s, long ac, t_atom *av);
PXM_API long rux_pxm_method_is_attr(void *box, t_symbol *s);
PXM_API void rux_pxm_obex_gimmeback(void *box, t_symbol *s, long ac, t_atom *av);
PXM_API void rux_pxm_obex_gimmeback_dumpout(void *box, t_symbol *s, long ac, t_atom *av);
/* The index of the first "@name" atom, or ac. */
PXM_API long rux_pxm_attr_args_offset(short ac, t_atom *av);
/* Applies every "@name values..." group of the creation arguments. */
PXM_API void rux_pxm_attr_args(void *box, short ac, t_atom *av);

/* ---- deferred and usurped box methods ---- */
/* Add a public entry (whole list) and the real method under "<name>_defer", "<name>_usurp" or
 * "<name>_usurp_low" (not callable by message) to the class being defined. */
PXM_API void rux_addmethod_defer(t_method m, const char *name);
PXM_API void rux_addmethod_defer_low(t_method m, const char *name);
PXM_API void rux_addmethod_usurp(t_method m, const char *name);
PXM_API void rux_addmethod_usurp_low(t_method m, const char *name);
/* Sets the library-wide queue state (calls are delivered at once while it is set); answers the
 * previous state. */
PXM_API long rux_pxm_queuestate(long flag);
/* 1 when a call made now is delivered at once: the queue state is set, or the caller is the
 * main thread outside the scheduler. */
PXM_API long rux_pxm_getqueuestate(void);
PXM_API void rux_defer_method(void *box, t_symbol *s, long ac, t_atom *av);
PXM_API void rux_defer_low_method(void *box, t_symbol *s, long ac, t_atom *av);
PXM_API void rux_pxm_usurp_method(void *box, t_symbol *s, long ac, t_atom *av);

/* ---- matrix operator boxes ---- */
/* Flags of rux_pxm_classex_mop_wrap: a set bit leaves that piece to the plug-in. */
enum {
    RUX_PXM_MOP_WRAP_NOMATRIX = 0x1,
    RUX_PXM_MOP_WRAP_NOBANG = 0x2,
    RUX_PXM_MOP_WRAP_NOOUTPUTMATRIX = 0x4,
    RUX_PXM_MOP_WRAP_NONAME = 0x8,
    RUX_PXM_MOP_WRAP_NOTYPE = 0x10,
    RUX_PXM_MOP_WRAP_NODIM = 0x20,
    RUX_PXM_MOP_WRAP_NOPLANECOUNT = 0x40,
    RUX_PXM_MOP_WRAP_NOCLEAR = 0x80,
    RUX_PXM_MOP_WRAP_NONOTIFY = 0x100,
    RUX_PXM_MOP_WRAP_NOADAPT = 0x200,
    RUX_PXM_MOP_WRAP_NOOUTPUTMODE = 0x400
};

PXM_API t_pxm_result rux_pxm_classex_mop_wrap(t_rux_pxm_classex *cex, t_class *pxmclass, long flags);
/* A box-side calculation (box, box mop) in place of "matrix_calc". */
PXM_API t_pxm_result rux_pxm_classex_mop_mproc(t_rux_pxm_classex *cex, t_class *pxmclass, t_method mproc);
PXM_API t_pxm_result rux_pxm_mop_setup(void *box);
PXM_API t_pxm_result rux_pxm_mop_setup_simple(void *box, void *pxmob, long ac, t_atom *av);
PXM_API t_pxm_result rux_pxm_mop_inputs(void *box);
PXM_API t_pxm_result rux_pxm_mop_outputs(void *box);
PXM_API t_pxm_result rux_pxm_mop_matrixout_new(void *box, long index);
PXM_API t_pxm_result rux_pxm_mop_matrix_args(void *box, long ac, t_atom *av);
PXM_API t_pxm_result rux_pxm_mop_pxm_matrix(void *box, t_symbol *s, long ac, t_atom *av);
PXM_API t_pxm_result rux_pxm_mop_bang(void *box);
PXM_API t_pxm_result rux_pxm_mop_outputmatrix(void *box);
PXM_API t_pxm_result rux_pxm_mop_adapt_matrix_all(void *box, void *matrix);
PXM_API t_pxm_result rux_pxm_mop_restrict_info(void *box, pxm_mop_io *io, pxm_matrix_info *info);
PXM_API t_pxm_result rux_pxm_mop_notify(void *box, t_symbol *s, t_symbol *msg, void *sender, void *data);
PXM_API t_pxm_result rux_pxm_mop_clear(void *box);
PXM_API t_pxm_result rux_pxm_mop_free(void *box);
/* Assistance: "(matrix) <ioname>", or "dumpout" for the outlet after the outputs. The text
 * buffer holds 512 bytes. */
PXM_API t_pxm_result rux_pxm_mop_assist(void *box, void *b, long kind, long index, char *text);
PXM_API pxm_mop_io *rux_pxm_mop_getinput(void *box, long index);
PXM_API pxm_mop_io *rux_pxm_mop_getoutput(void *box, long index);
PXM_API long rux_pxm_mop_getoutputmode(void *box);
PXM_API t_pxm_result rux_pxm_mop_io_setoutlet(pxm_mop_io *io, void *outlet);
PXM_API void *rux_pxm_mop_io_getoutlet(pxm_mop_io *io);

/* ---- operator box attributes ---- */
/* "in"/"in<k>" give kind 1, "out"/"out<k>" kind 2, anything else kind 0 and index 0; the index
 * is 1 when the name carries none, 0 (no io) when it exceeds 32767. 0, or PXM_ERR_INVALID_PTR. */
PXM_API t_pxm_result rux_pxm_mop_parse_name(t_symbol *name, long *kind, long *index);
/* The input from the second or the output that an attribute name addresses, or null. */
PXM_API pxm_mop_io *rux_pxm_mop_get_io_by_name(void *box, t_symbol *name);
PXM_API t_pxm_result rux_pxm_mop_getname(void *box, void *attr, long *ac, t_atom **av);
PXM_API t_pxm_result rux_pxm_mop_name(void *box, void *attr, long ac, t_atom *av);
PXM_API t_pxm_result rux_pxm_mop_gettype(void *box, void *attr, long *ac, t_atom **av);
PXM_API t_pxm_result rux_pxm_mop_type(void *box, void *attr, long ac, t_atom *av);
PXM_API t_pxm_result rux_pxm_mop_getdim(void *box, void *attr, long *ac, t_atom **av);
PXM_API t_pxm_result rux_pxm_mop_dim(void *box, void *attr, long ac, t_atom *av);
PXM_API t_pxm_result rux_pxm_mop_getplanecount(void *box, void *attr, long *ac, t_atom **av);
PXM_API t_pxm_result rux_pxm_mop_planecount(void *box, void *attr, long ac, t_atom *av);
PXM_API t_pxm_result rux_pxm_mop_getadapt(void *box, void *attr, long *ac, t_atom **av);
PXM_API t_pxm_result rux_pxm_mop_adapt(void *box, void *attr, long ac, t_atom *av);

/* ---- variable ios ---- */
/* Ios added to the box's copy of its operator description, between rux_pxm_mop_setup and
 * rux_pxm_mop_inputs / rux_pxm_mop_outputs (which make their inlets, outlets and matrices).
 * 0, PXM_ERR_OUT_OF_MEM, or PXM_ERR_INVALID_PTR for a box without description. */
PXM_API t_pxm_result rux_pxm_mop_variable_addinputs(void *box, long count);
PXM_API t_pxm_result rux_pxm_mop_variable_addoutputs(void *box, long count);
/* The io messages of a box whose ios are known only per box, for its catch-all message: a
 * selector "<io>_<what>" sets (name, type, dim, planecount) and "get<io>_<what>" answers through
 * dumpout with <what> as selector ("getin2_dim" sends "dim 320 240"). PXM_ERR_GENERIC for a
 * selector without "_" or naming no input or output, 0 (and nothing done) for input 1 or an io
 * the box does not have, PXM_ERR_INVALID_PTR without description. */
PXM_API t_pxm_result rux_pxm_mop_variable_anything(void *box, t_symbol *s, long ac, t_atom *av);

PXM_END_DECLS

#endif
