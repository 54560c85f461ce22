/* The older class-building interface: a class is defined inside an open definition context by
 * setup() and a series of addmess() calls, and finished by oldclass_finish(). Also freeing
 * objects. */
#ifndef RUX_OLDCLASS_H
#define RUX_OLDCLASS_H

#include "rux_types.h"
#include "rux_object.h"

RUX_BEGIN_DECLS

/* A class handle: the address of the class's method-list block, null until defined. */
typedef t_messlist *t_classhandle;

RUX_API void oldclass_begin(t_messlist *ctor, t_symbol *objname, short pathid, t_symbol *filename);
RUX_API void setup(t_classhandle *ident, t_method makefun, t_method freefun, long size, t_method menufun, long type, ...);
RUX_API void addmess(t_method f, const char *s, long type, ...);
RUX_API void oldclass_addmess(t_method f, t_symbol *s, long type, ...);
RUX_API void addbang(t_method f);
RUX_API void addint(t_method f);
RUX_API void addfloat(t_method f);
RUX_API void addinx(t_method f, short n);
RUX_API void addftx(t_method f, short n);
RUX_API void alias(const char *s);
RUX_API void class_setname(const char *obname, const char *filename);
RUX_API void class_noinlet(t_classhandle *ident);
RUX_API void *oldclass_finish(t_classhandle *ident);
RUX_API void *oldclass_newobject(t_classhandle *ident, t_method setupfun);
RUX_API void class_filenamealias(const char *filename, const char *classname);

RUX_API void freeobject(void *x);
RUX_API long freeobject_depth(void);

RUX_END_DECLS

#endif
