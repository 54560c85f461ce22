/* pxmlib's start-up and its pre-interned symbols. The library starts once per process when it
 * is loaded into a started runtime (a program that links it calls pxm_library_start itself
 * after the runtime's start-up); the symbol variables are filled then. */
#ifndef PXM_LIBRARY_H
#define PXM_LIBRARY_H

#include <stdint.h>

#include "pxm_export.h"
#include "pxm_object.h"
#include "rux_types.h"

PXM_BEGIN_DECLS

/* The library's version text. */
#define PXM_VERSION_TEXT "1.7.0"

/* Interns the symbols, posts the start-up line, registers the library's classes and evaluates
 * "pixmo-config.txt". Runs once; later calls do nothing. 0. */
PXM_API t_pxm_result pxm_library_start(void);
PXM_API void pxm_symbols_init(void);
/* Registers every library class; a second call does nothing. 0. */
PXM_API t_pxm_result pxm_library_registerclasses(void);
/* Reads "pixmo-config.txt" from the search path and evaluates its messages; nothing when it
 * is absent. */
PXM_API void pxm_config_read(void);
/* A new unique symbol. */
PXM_API t_symbol *pxm_symbol_unique(void);

/* Always 0. */
PXM_API extern int32_t _pxm_altivec;

/* The pre-interned symbols: each holds the symbol of its name, with these exceptions:
 * _pxm_sym_nothing the empty symbol, _pxm_sym_err_calculate "could not calculate",
 * _pxm_sym_err_lockout_stack "lockout stack underflow or overflow", _pxm_sym_insertindex
 * "insert", _pxm_sym_deleteindex "delete", and _pxm_sym_gl_... the drawing primitive named
 * after the prefix. */
PXM_API extern t_symbol *_pxm_sym_nothing;
PXM_API extern t_symbol *_pxm_sym_new;
PXM_API extern t_symbol *_pxm_sym_free;
PXM_API extern t_symbol *_pxm_sym_classname;
PXM_API extern t_symbol *_pxm_sym_getname;
PXM_API extern t_symbol *_pxm_sym_getmethod;
PXM_API extern t_symbol *_pxm_sym_get;
PXM_API extern t_symbol *_pxm_sym_set;
PXM_API extern t_symbol *_pxm_sym_register;
PXM_API extern t_symbol *_pxm_sym_char;
PXM_API extern t_symbol *_pxm_sym_long;
PXM_API extern t_symbol *_pxm_sym_float32;
PXM_API extern t_symbol *_pxm_sym_float64;
PXM_API extern t_symbol *_pxm_sym_symbol;
PXM_API extern t_symbol *_pxm_sym_pointer;
PXM_API extern t_symbol *_pxm_sym_object;
PXM_API extern t_symbol *_pxm_sym_atom;
PXM_API extern t_symbol *_pxm_sym_list;
PXM_API extern t_symbol *_pxm_sym_type;
PXM_API extern t_symbol *_pxm_sym_dim;
PXM_API extern t_symbol *_pxm_sym_planecount;
PXM_API extern t_symbol *_pxm_sym_val;
PXM_API extern t_symbol *_pxm_sym_plane;
PXM_API extern t_symbol *_pxm_sym_cell;
PXM_API extern t_symbol *_pxm_sym_pxm_matrix;
PXM_API extern t_symbol *_pxm_sym_class_pxm_matrix;
PXM_API extern t_symbol *_pxm_sym_togworld;
PXM_API extern t_symbol *_pxm_sym_fromgworld;
PXM_API extern t_symbol *_pxm_sym_frommatrix;
PXM_API extern t_symbol *_pxm_sym_class_pxm_attribute;
PXM_API extern t_symbol *_pxm_sym_pxm_attribute;
PXM_API extern t_symbol *_pxm_sym_pxm_attr_offset;
PXM_API extern t_symbol *_pxm_sym_pxm_attr_offset_array;
PXM_API extern t_symbol *_pxm_sym_rebuilding;
PXM_API extern t_symbol *_pxm_sym_modified;
PXM_API extern t_symbol *_pxm_sym_lock;
PXM_API extern t_symbol *_pxm_sym_setinfo;
PXM_API extern t_symbol *_pxm_sym_setinfo_ex;
PXM_API extern t_symbol *_pxm_sym_getinfo;
PXM_API extern t_symbol *_pxm_sym_data;
PXM_API extern t_symbol *_pxm_sym_getdata;
PXM_API extern t_symbol *_pxm_sym_outputmatrix;
PXM_API extern t_symbol *_pxm_sym_clear;
PXM_API extern t_symbol *_pxm_sym_clear_custom;
PXM_API extern t_symbol *_pxm_sym_err_calculate;
PXM_API extern t_symbol *_pxm_sym_rux_pxm_classex;
PXM_API extern t_symbol *_pxm_sym_setall;
PXM_API extern t_symbol *_pxm_sym_chuck;
PXM_API extern t_symbol *_pxm_sym_getsize;
PXM_API extern t_symbol *_pxm_sym_getindex;
PXM_API extern t_symbol *_pxm_sym_objptr2index;
PXM_API extern t_symbol *_pxm_sym_append;
PXM_API extern t_symbol *_pxm_sym_insertindex;
PXM_API extern t_symbol *_pxm_sym_deleteindex;
PXM_API extern t_symbol *_pxm_sym_chuckindex;
PXM_API extern t_symbol *_pxm_sym_makearray;
PXM_API extern t_symbol *_pxm_sym_reverse;
PXM_API extern t_symbol *_pxm_sym_rotate;
PXM_API extern t_symbol *_pxm_sym_shuffle;
PXM_API extern t_symbol *_pxm_sym_swap;
PXM_API extern t_symbol *_pxm_sym_findfirst;
PXM_API extern t_symbol *_pxm_sym_findall;
PXM_API extern t_symbol *_pxm_sym_methodall;
PXM_API extern t_symbol *_pxm_sym_methodindex;
PXM_API extern t_symbol *_pxm_sym_sort;
PXM_API extern t_symbol *_pxm_sym_matrix_calc;
PXM_API extern t_symbol *_pxm_sym_genframe;
PXM_API extern t_symbol *_pxm_sym_filter;
PXM_API extern t_symbol *_pxm_sym_pxm_mop;
PXM_API extern t_symbol *_pxm_sym_newcopy;
PXM_API extern t_symbol *_pxm_sym_pxm_linklist;
PXM_API extern t_symbol *_pxm_sym_inputcount;
PXM_API extern t_symbol *_pxm_sym_outputcount;
PXM_API extern t_symbol *_pxm_sym_getinput;
PXM_API extern t_symbol *_pxm_sym_getoutput;
PXM_API extern t_symbol *_pxm_sym_getinputlist;
PXM_API extern t_symbol *_pxm_sym_getoutputlist;
PXM_API extern t_symbol *_pxm_sym_ioname;
PXM_API extern t_symbol *_pxm_sym_matrixname;
PXM_API extern t_symbol *_pxm_sym_outputmode;
PXM_API extern t_symbol *_pxm_sym_matrix;
PXM_API extern t_symbol *_pxm_sym_getmatrix;
PXM_API extern t_symbol *_pxm_sym_typelink;
PXM_API extern t_symbol *_pxm_sym_dimlink;
PXM_API extern t_symbol *_pxm_sym_planelink;
PXM_API extern t_symbol *_pxm_sym_restrict_type;
PXM_API extern t_symbol *_pxm_sym_restrict_planecount;
PXM_API extern t_symbol *_pxm_sym_restrict_dim;
PXM_API extern t_symbol *_pxm_sym_special;
PXM_API extern t_symbol *_pxm_sym_getspecial;
PXM_API extern t_symbol *_pxm_sym_adapt;
PXM_API extern t_symbol *_pxm_sym_decorator;
PXM_API extern t_symbol *_pxm_sym_frommatrix_trunc;
PXM_API extern t_symbol *_pxm_sym_ioproc;
PXM_API extern t_symbol *_pxm_sym_getioproc;
PXM_API extern t_symbol *_pxm_sym_name;
PXM_API extern t_symbol *_pxm_sym_types;
PXM_API extern t_symbol *_pxm_sym_minplanecount;
PXM_API extern t_symbol *_pxm_sym_maxplanecount;
PXM_API extern t_symbol *_pxm_sym_mindimcount;
PXM_API extern t_symbol *_pxm_sym_maxdimcount;
PXM_API extern t_symbol *_pxm_sym_mindim;
PXM_API extern t_symbol *_pxm_sym_maxdim;
PXM_API extern t_symbol *_pxm_sym_err_lockout_stack;
PXM_API extern t_symbol *_pxm_sym_gl_points;
PXM_API extern t_symbol *_pxm_sym_gl_point_sprite;
PXM_API extern t_symbol *_pxm_sym_gl_lines;
PXM_API extern t_symbol *_pxm_sym_gl_line_strip;
PXM_API extern t_symbol *_pxm_sym_gl_line_loop;
PXM_API extern t_symbol *_pxm_sym_gl_triangles;
PXM_API extern t_symbol *_pxm_sym_gl_tri_strip;
PXM_API extern t_symbol *_pxm_sym_gl_tri_fan;
PXM_API extern t_symbol *_pxm_sym_gl_quads;
PXM_API extern t_symbol *_pxm_sym_gl_quad_strip;
PXM_API extern t_symbol *_pxm_sym_gl_polygon;
PXM_API extern t_symbol *_pxm_sym_gl_tri_grid;
PXM_API extern t_symbol *_pxm_sym_gl_quad_grid;
PXM_API extern t_symbol *_pxm_sym_class_pxm_namespace;
PXM_API extern t_symbol *_pxm_sym_pxm_namespace;
PXM_API extern t_symbol *_pxm_sym_findsize;
PXM_API extern t_symbol *_pxm_sym_attach;
PXM_API extern t_symbol *_pxm_sym_detach;
PXM_API extern t_symbol *_pxm_sym_add;
PXM_API extern t_symbol *_pxm_sym_replace;
PXM_API extern t_symbol *_pxm_sym_gettype;
PXM_API extern t_symbol *_pxm_sym_ob_sym;
PXM_API extern t_symbol *_pxm_sym_resolve_name;
PXM_API extern t_symbol *_pxm_sym_resolve_raw;
PXM_API extern t_symbol *_pxm_sym_notifyall;
PXM_API extern t_symbol *_pxm_sym_block;
PXM_API extern t_symbol *_pxm_sym_unblock;

PXM_END_DECLS

#endif
