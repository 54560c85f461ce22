/* Attributes: named, typed values of objects that are read and written by name. Each attribute
 * is itself an object (classes "attribute", "attr_offset" and "attr_offset_array") with a getter,
 * a setter and optional filters ("attr_filter_clip", "attr_filter_proc") on each path. This
 * header also gives the everyday interface built on them: attribute arguments of creation
 * lists, typed access, filter installers, attributes of attributes, local attributes, class
 * commands and argument replacement. */
#ifndef RUX_ATTR_H
#define RUX_ATTR_H

#include "rux_types.h"
#include "rux_object.h"
#include "rux_binbuf.h"

RUX_BEGIN_DECLS

/* Access and calling flags of an attribute. */
enum {
    ATTRFLAG_NOGET = 0x1,
    ATTRFLAG_NOSET = 0x2,
    ATTRFLAG_USER_NOGET = 0x100,
    ATTRFLAG_USER_NOSET = 0x200,
    ATTRFLAG_GET_DEFER = 0x10000,
    ATTRFLAG_GET_USURP = 0x20000,
    ATTRFLAG_GET_DEFER_LOW = 0x40000,
    ATTRFLAG_GET_USURP_LOW = 0x80000,
    ATTRFLAG_SET_DEFER = 0x1000000,
    ATTRFLAG_SET_USURP = 0x2000000,
    ATTRFLAG_SET_DEFER_LOW = 0x4000000,
    ATTRFLAG_SET_USURP_LOW = 0x8000000,
    ATTRFLAG_NOT_FROM_DICT = 0x10000000
};

/* Getters are called getter(owner, attribute, long *count, t_atom **atoms) and setters
 * setter(owner, attribute, long count, t_atom *atoms); both answer an error code. When *count
 * and *atoms are both set the caller gives the room and the getter writes at most *count atoms,
 * reporting how many; otherwise the getter allocates with sysmem_newptr and the caller frees.
 * A filter procedure is called proc(owner, attribute, count, atoms) and rewrites the atoms. */

/* Attribute objects. A null getter or setter selects the class's default. */
RUX_API t_object *attribute_new(const char *name, t_symbol *type, long flags, t_method mget, t_method mset);
RUX_API t_object *attr_offset_new(const char *name, t_symbol *type, long flags, t_method mget, t_method mset,
                                  long offset);
RUX_API t_object *attr_offset_array_new(const char *name, t_symbol *type, long size, long flags, t_method mget,
                                        t_method mset, long offsetcount, long offset);
RUX_API t_object *attr_filter_clip_new(void);
RUX_API t_object *attr_filter_proc_new(t_method proc);

/* Attribute arguments of creation lists: groups of "@name" followed by values. */
RUX_API long attr_args_offset(short ac, t_atom *av);
RUX_API void attr_args_process(void *x, short ac, t_atom *av);

/* Typed access by name. Getters answer 0, 0.0 or null on failure; setters -1 for null
 * arguments, else the result of object_attr_setvalueof. */
RUX_API t_atom_long object_attr_getlong(void *x, t_symbol *s);
RUX_API t_atom_float object_attr_getfloat(void *x, t_symbol *s);
RUX_API t_symbol *object_attr_getsym(void *x, t_symbol *s);
RUX_API char object_attr_getchar(void *x, t_symbol *s);
RUX_API t_object *object_attr_getobj(void *x, t_symbol *s);
RUX_API t_rux_err object_attr_setlong(void *x, t_symbol *s, t_atom_long c);
RUX_API t_rux_err object_attr_setfloat(void *x, t_symbol *s, t_atom_float c);
RUX_API t_rux_err object_attr_setsym(void *x, t_symbol *s, t_symbol *c);
RUX_API t_rux_err object_attr_setchar(void *x, t_symbol *s, char c);
RUX_API t_rux_err object_attr_setobj(void *x, t_symbol *s, t_object *o);

/* Arrays. The getters answer the attribute's whole atom count, which may exceed `max`. */
RUX_API long object_attr_getlong_array(void *x, t_symbol *s, long max, t_atom_long *vals);
RUX_API long object_attr_getchar_array(void *x, t_symbol *s, long max, unsigned char *vals);
RUX_API long object_attr_getfloat_array(void *x, t_symbol *s, long max, float *vals);
RUX_API long object_attr_getdouble_array(void *x, t_symbol *s, long max, double *vals);
RUX_API long object_attr_getsym_array(void *x, t_symbol *s, long max, t_symbol **vals);
RUX_API t_rux_err object_attr_setlong_array(void *x, t_symbol *s, long count, const t_atom_long *vals);
RUX_API t_rux_err object_attr_setchar_array(void *x, t_symbol *s, long count, const unsigned char *vals);
RUX_API t_rux_err object_attr_setfloat_array(void *x, t_symbol *s, long count, const float *vals);
RUX_API t_rux_err object_attr_setdouble_array(void *x, t_symbol *s, long count, const double *vals);
RUX_API t_rux_err object_attr_setsym_array(void *x, t_symbol *s, long count, t_symbol **vals);

/* Setting from other sources. */
RUX_API t_rux_err object_attr_setparse(void *x, t_symbol *s, const char *parsestr);
RUX_API t_rux_err object_attr_setbinbuf(void *x, t_symbol *s, t_binbuf *b);
RUX_API t_rux_err object_attr_setattrval(void *x, t_symbol *s, t_symbol *attrname, void *src);
RUX_API t_rux_err object_attr_setobjval(void *x, t_symbol *s, void *src);
RUX_API t_rux_err object_attr_setformat(void *x, t_symbol *s, const char *fmt, ...);

/* Attributes that hold an initial value in themselves. */
RUX_API t_object *attribute_new_atoms(const char *name, t_symbol *type, long flags, long ac, t_atom *av);
RUX_API t_object *attribute_new_parse(const char *name, t_symbol *type, long flags, const char *parsestr);
RUX_API t_object *attribute_new_binbuf(const char *name, t_symbol *type, long flags, t_binbuf *b);
RUX_API t_object *attribute_new_attrval(const char *name, t_symbol *type, long flags, t_symbol *attrname,
                                        void *src);
RUX_API t_object *attribute_new_objval(const char *name, t_symbol *type, long flags, void *src);
RUX_API t_object *attribute_new_format(const char *name, t_symbol *type, long flags, const char *fmt, ...);

/* Objects made from other sources (object_new_fromatoms). */
RUX_API void *object_new_parse(t_symbol *name_space, t_symbol *classname, const char *parsestr);
RUX_API void *object_new_binbuf(t_symbol *name_space, t_symbol *classname, t_binbuf *b);
RUX_API void *object_new_attrval(t_symbol *name_space, t_symbol *classname, t_symbol *attrname, void *src);
RUX_API void *object_new_objval(t_symbol *name_space, t_symbol *classname, void *src);
RUX_API void *object_new_format(t_symbol *name_space, t_symbol *classname, const char *fmt, ...);

/* Filter installers: 0, or -1 when the attribute is null or the filter cannot be made. */
RUX_API t_rux_err attr_addfilterset_clip(void *attr, double min, double max, long usemin, long usemax);
RUX_API t_rux_err attr_addfilterset_clip_scale(void *attr, double scale, double min, double max, long usemin,
                                               long usemax);
RUX_API t_rux_err attr_addfilterget_clip(void *attr, double min, double max, long usemin, long usemax);
RUX_API t_rux_err attr_addfilterget_clip_scale(void *attr, double scale, double min, double max, long usemin,
                                               long usemax);
RUX_API t_rux_err attr_addfilter_clip(void *attr, double min, double max, long usemin, long usemax);
RUX_API t_rux_err attr_addfilter_clip_scale(void *attr, double scale, double min, double max, long usemin,
                                            long usemax);
RUX_API t_rux_err attr_addfilterset_proc(void *attr, t_method proc);
RUX_API t_rux_err attr_addfilterget_proc(void *attr, t_method proc);

/* Attributes of attributes ("label", "style", "category", "disabled", ...). */
RUX_API t_object *object_attr_attr_get(void *x, t_symbol *attrname, t_symbol *attrname2);
RUX_API t_rux_err object_attr_attr_setvalueof(void *x, t_symbol *attrname, t_symbol *attrname2, long ac,
                                              t_atom *av);
RUX_API t_rux_err object_attr_attr_getvalueof(void *x, t_symbol *attrname, t_symbol *attrname2, long *ac,
                                              t_atom **av);
RUX_API t_object *class_attr_attr_get(t_class *c, t_symbol *attrname, t_symbol *attrname2);
RUX_API t_rux_err class_attr_attr_setvalueof(t_class *c, t_symbol *attrname, t_symbol *attrname2, long ac,
                                             t_atom *av);
RUX_API t_rux_err class_attr_attr_getvalueof(t_class *c, t_symbol *attrname, t_symbol *attrname2, long *ac,
                                             t_atom **av);
RUX_API t_rux_err class_attr_addattr(t_class *c, t_symbol *attrname, t_object *attr);
RUX_API t_rux_err object_attr_addattr(void *x, t_symbol *attrname, t_object *attr);
RUX_API t_rux_err class_attr_addattr_atoms(t_class *c, const char *attrname, const char *attrname2,
                                           t_symbol *type, long flags, long ac, t_atom *av);
RUX_API t_rux_err class_attr_addattr_parse(t_class *c, const char *attrname, const char *attrname2,
                                           t_symbol *type, long flags, const char *text);
RUX_API t_rux_err class_attr_addattr_format(t_class *c, const char *attrname, const char *attrname2,
                                            t_symbol *type, long flags, const char *fmt, ...);
RUX_API t_rux_err object_attr_addattr_atoms(void *x, const char *attrname, const char *attrname2, t_symbol *type,
                                            long flags, long ac, t_atom *av);
RUX_API t_rux_err object_attr_addattr_parse(void *x, const char *attrname, const char *attrname2, t_symbol *type,
                                            long flags, const char *text);
RUX_API t_rux_err object_attr_addattr_format(void *x, const char *attrname, const char *attrname2,
                                             t_symbol *type, long flags, const char *fmt, ...);

/* Ordinary attributes with an initial value. */
RUX_API t_rux_err class_addattr_atoms(t_class *c, const char *name, t_symbol *type, long flags, long ac,
                                      t_atom *av);
RUX_API t_rux_err class_addattr_parse(t_class *c, const char *name, t_symbol *type, long flags, const char *text);
RUX_API t_rux_err class_addattr_format(t_class *c, const char *name, t_symbol *type, long flags, const char *fmt,
                                       ...);
RUX_API t_rux_err object_addattr_atoms(void *x, const char *name, t_symbol *type, long flags, long ac,
                                       t_atom *av);
RUX_API t_rux_err object_addattr_parse(void *x, const char *name, t_symbol *type, long flags, const char *text);
RUX_API t_rux_err object_addattr_format(void *x, const char *name, t_symbol *type, long flags, const char *fmt,
                                        ...);

/* Makes sure the object holds its own copy of the attribute: 0, or -1 after an error. */
RUX_API t_rux_err object_attr_enforcelocal(void *x, t_symbol *attrname);
RUX_API t_rux_err object_attr_setdisabled(void *x, t_symbol *attrname, long way);

/* Class commands: a command function command(object, name, word, word, word) and an enabler
 * enabler(object, name) that answers non-zero when the command is enabled. */
RUX_API t_rux_err class_addcommand(t_class *c, t_method cmd, t_method enabler, t_method handler,
                                   const char *cmdname);
RUX_API t_rux_err object_getcommand(void *x, t_symbol *cmdname, t_method *cmd);
RUX_API t_rux_err object_getenabler(void *x, t_symbol *cmdname, t_method *enabler);
RUX_API long object_commandenabled(void *x, t_symbol *cmdname);
RUX_API void *object_handlecommand(void *x, t_symbol *cmdname, void *varg1, void *varg2, void *varg3);

/* Replaces placeholders (the marker and an argument number) in the atoms by the arguments of
 * the patcher that holds the object: 0, or -1 when the object is in no patcher. */
RUX_API t_rux_err object_replaceargs(void *x, long argc, t_atom *argv, char match, char poundfill);

RUX_END_DECLS

#endif
