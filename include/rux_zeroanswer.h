/* Calls kept for programs written against older interfaces: each does nothing, leaves its
 * outputs untouched and answers 0 (or null). */
#ifndef RUX_ZEROANSWER_H
#define RUX_ZEROANSWER_H

#include "rux_object.h"
#include "rux_types.h"

RUX_BEGIN_DECLS

RUX_API void *callback_new(t_object *owner, t_symbol *selector);
RUX_API t_rux_err object_refpage_get_class_info(t_object *x, long *numtags, t_symbol ***tags);
RUX_API t_rux_err object_refpage_get_class_info_fromclassname(t_symbol *classname, long *numtags, t_symbol ***tags);
RUX_API long path_fileisresource(const char *name, short path);
RUX_API void *tabfromhandle(void *handle);

/* One function under many names: it takes any arguments, does nothing and answers 0. Classes
 * register it as a method for messages they take and ignore. Further names of it are declared
 * with their modules (the XML parser's doctype and default callbacks in rux_xmltree.h). */
RUX_API long GWorldFromPict(void *picture, void **world);
RUX_API long appbuilder_keyword(const char *keyword, const char *value);
RUX_API long appbuilder_register(t_object *x, t_symbol *name);
RUX_API long finder_addclass(const char *category, const char *classname);
RUX_API long helpstring(t_object *x, const char *text);
RUX_API long hilite_clearall(void);
RUX_API long hilite_settarget(t_object *target);
RUX_API long jpopupmenu_addownerdrawitem(void *menu, int itemid, t_object *owner);
RUX_API long notify_free(t_object *x);
RUX_API long path_setpermanent(short path, long permanent);
RUX_API long sysmenu_delete(void *menu, long position);
RUX_API long sysmenu_insertsubmenu(void *menu, long position, void *submenu);
RUX_API long sysmenu_setfont(void *menu, const char *fontname, long size);
RUX_API long sysmenu_setshortcut(void *menu, long position, long key, long modifiers);
RUX_API long sysparallel_worker_free(void *worker);
RUX_API long systext_ansitomac(char *text);
RUX_API long systext_mactoansi(char *text);

RUX_END_DECLS

#endif
