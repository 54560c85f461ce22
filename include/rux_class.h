/* Classes of the object system: building them at run time, registering them under a name in a
 * namespace ("box" for classes whose objects live in patcher boxes, "nobox" for all others), and
 * finding them again. */
#ifndef RUX_CLASS_H
#define RUX_CLASS_H

#include "rux_types.h"
#include "rux_object.h"

RUX_BEGIN_DECLS

/* Class flags. */
enum {
    CLASS_FLAG_BOX = 0x1,
    CLASS_FLAG_NEWDICTIONARY = 0x4,      /* the constructor takes one dictionary */
    CLASS_FLAG_REGISTERED_ONLY = 0x8,    /* class_addmethod records the method object only */
    CLASS_FLAG_UIOBJECT = 0x10,
    CLASS_FLAG_ALIAS = 0x20,
    CLASS_FLAG_DO_NOT_PURGE = 0x40,      /* freeing an object removes its clocks and queued calls */
    CLASS_FLAG_STDARGS_ALL = 0x80,
    CLASS_FLAG_DO_NOT_ZERO = 0x100,
    CLASS_FLAG_NOATTRIBUTES = 0x10000
};

/* The tag of method lists of classes built with class_new. */
#define CLASS_TAG_OBEX 0x6F626578

struct t_class {
    t_symbol *name;
    int32_t spare;
    t_method freefun;
    int32_t size;        /* object size in bytes, header included */
    char tiny;           /* objects carry only the first two header words */
    char spare_byte;
    t_symbol *filename;
    t_messlist *ctor;    /* the constructor entry */
    t_method menufun;
    int32_t flags;
    int32_t messcount;   /* slots of the method-list block: header, entries, end slot */
    t_messlist *messlist; /* the method-list block; its first slot is the header */
    t_hashtab *attributes;
    t_hashtab *extra;
    int32_t obexoffset;
    t_hashtab *methods;  /* the method objects made so far (class_getmethod_object makes them) */
    t_method attrget_cache;
    t_method attrgettarget_cache;
    t_method attrgetnames_cache;
    void *methodrecords; /* the methods class_addmethod entered, with their index (kernel only) */
};

/* The first slot of a method-list block. An object's `messlist` points one slot behind it. */
typedef struct t_messlist_header {
    t_class *cls;
    intptr_t zero;
    uint32_t tag;   /* CLASS_TAG_OBEX for classes of class_new, 0 for the older interface */
    char unset[3];
    char noinlet;   /* the class's objects have no first inlet */
} t_messlist_header;

RUX_API t_class *class_new(const char *name, t_method mnew, t_method mfree, long size, t_method mmenu, long type, ...);
RUX_API t_rux_err class_free(t_class *c);
RUX_API t_rux_err class_addmethod(t_class *c, t_method m, const char *name, ...);
RUX_API t_rux_err class_addattr(t_class *c, t_object *attr);
RUX_API t_rux_err class_register(t_symbol *name_space, t_class *c);
RUX_API t_rux_err class_registeralias(t_class *c, t_symbol *aliasname);

RUX_API t_rux_err class_extra_store(t_class *c, t_symbol *s, t_object *o);
RUX_API t_rux_err class_extra_storeflags(t_class *c, t_symbol *s, t_object *o, long flags);
RUX_API void *class_extra_lookup(t_class *c, t_symbol *s);
RUX_API t_rux_err class_sticky(t_class *c, t_symbol *stickyname, t_symbol *s, t_object *o);
RUX_API t_rux_err class_sticky_clear(t_class *c, t_symbol *stickyname, t_symbol *s);
RUX_API t_rux_err class_addadornment(t_class *c, t_object *o);
RUX_API void *class_adornment_get(t_class *c, t_symbol *classname);
RUX_API t_rux_err class_addtypedwrapper(t_class *c, t_method m, const char *name, ...);
RUX_API t_messlist *class_typedwrapper_get(t_class *c, t_symbol *s);

RUX_API t_class *class_findbyname(t_symbol *name_space, t_symbol *classname);
RUX_API t_class *class_findorload(t_symbol *name_space, t_symbol *classname);
RUX_API t_class *class_namespace_lookup(t_symbol *name_space, t_symbol *classname);
RUX_API t_class *class_lookupmatch(t_symbol *name_space, t_symbol *classname);

RUX_API t_method class_method(t_class *c, t_symbol *methodname);
RUX_API t_messlist *class_mess(t_class *c, t_symbol *methodname);
RUX_API t_object *class_getmethod_object(t_class *c, t_symbol *methodname);
RUX_API t_object *class_attr_get(t_class *c, t_symbol *attrname);
RUX_API t_method class_attr_method(t_class *c, t_symbol *methodname, void **attr, long *get);

RUX_API t_rux_err class_setpath(t_class *c, short vol);
RUX_API short class_getpath(t_class *c);
RUX_API void class_obexoffset_set(t_class *c, long offset);
RUX_API long class_obexoffset_get(t_class *c);
RUX_API t_symbol *class_nameget(t_class *c);
RUX_API t_symbol *class_namespace(t_class *c);

RUX_API t_rux_err class_buildprototype(t_class *c);
RUX_API t_object *class_cloneprototype(t_class *c);
RUX_API t_rux_err class_dumpout_wrap(t_class *c);

RUX_END_DECLS

#endif
