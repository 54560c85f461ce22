/* Menus and commands built from the interface file: commands (a named message with its label,
 * target, shortcut and check state), menus of command items, separators and submenus, the
 * dispatch of a chosen item, the update of a menu before it opens, and enumerated items that
 * a target fills in on demand. Main thread only. */
#ifndef RUX_JMENU_H
#define RUX_JMENU_H

#include "rux_fileformat.h"
#include "rux_linklist.h"
#include "rux_object.h"
#include "rux_sysmenu.h"
#include "rux_types.h"

RUX_BEGIN_DECLS

/* A parsed shortcut. kind 0: none; 1: the character `key` (9 stands for the Delete key);
 * 2: the function key F`fnum` (key 16). Modifier bits: 0 Shift, 1 Alt, 2 Control. */
typedef struct t_jmenukey {
    int32_t key;
    int16_t kind;
    int16_t fnum;
    int16_t modifiers;
    int16_t reserved;
} t_jmenukey;

/* Command flags. */
enum {
    JCOMMAND_CHECKABLE = 1 << 0,      /* choosing it toggles a check mark */
    JCOMMAND_NOOPTIONSDIRTY = 1 << 1, /* toggling does not mark the preferences changed */
    JCOMMAND_OWNSUBMENU = 1 << 3,     /* its enumerated items go into a submenu of its own */
    JCOMMAND_CHECKED = 1 << 4         /* initially checked */
};

/* A command: an object of class "command". */
typedef struct t_jcommand {
    t_object ob;
    void *obex;
    t_symbol *message; /* name, registry key and the selector it sends */
    t_symbol *label;
    t_symbol *target; /* a symbol whose thing receives, or "window", or "owner" */
    t_symbol *invmsg;
    t_symbol *invlabel;
    t_symbol *enummsg; /* empty for a plain command */
    t_symbol *enumtarget;
    t_symbol *icon;
    t_symbol *downicon;
    t_symbol *downcaption;
    t_symbol *caption;
    t_symbol *extraarg; /* a third argument of its enumerated items' messages, or null */
    t_symbol *cluename;
    int32_t flags;
    t_jmenukey shortcut;
    int16_t checked;
    char navkey;
    int32_t itemid; /* the item last made for it */
    t_linklist *menus;
} t_jcommand;

/* Menu flags. */
enum {
    JMENU_ENUMERATED = 1 << 0, /* an enumerated submenu */
    JMENU_FOLDER = 1 << 1      /* a folder submenu made by a path enumeration */
};

typedef struct t_jmenuitem t_jmenuitem;

/* A menu: an object of class "menu". Its native menu's record refers back to it. */
typedef struct t_jmenu {
    t_object ob;
    t_symbol *id;
    t_symbol *label;
    t_symbol *enabler; /* a command whose target enables the menu as a submenu; empty for none */
    t_symbol *icon;
    t_symbol *downicon;
    t_symbol *downcaption;
    t_symbol *caption;
    t_symbol *defaultcommand;
    char navkey;
    t_linklist *items; /* of t_jmenuitem, in display order */
    int32_t flags;
    t_hmenu native;
} t_jmenu;

/* Item kinds. */
enum { JMENUITEM_COMMAND = 1, JMENUITEM_SUBMENU = 2, JMENUITEM_SEPARATOR = 3 };

/* A menu item: a plain record. */
struct t_jmenuitem {
    int32_t kind;
    t_jmenu *menu;
    t_jmenu *submenu;
    void *command; /* the t_jcommand, or the data of a data item (as a rule the enumerating command) */
    int32_t id;
    int32_t enabled;
    t_jmenukey shortcut;
    int16_t position;     /* 1-based place in the native menu */
    int16_t textreplaced; /* 1 after its text was changed */
    int32_t flags;        /* bit 0: placeholder or enumerated item */
    void *owner;          /* the caller's data (the window of a window-menu item) */
};

/* Makes the classes and registries (once). */
RUX_API void jmenu_init(void);
/* Reads an interface file ('JSON' or 'TEXT') and builds its commands, menus, menu bar and
 * toolbars; -1 when the file is not found, 0 otherwise. */
RUX_API long jmenu_interface_fromfile(const char *filename, short path);

RUX_API t_jcommand *jcommand_lookup(t_symbol *name);
RUX_API t_jmenu *jmenu_lookup(t_symbol *id);
/* A new menu, registered under its id, with its items: symbols "-" (separator), names of
 * commands, or ids of menus made before (submenus). */
RUX_API t_jmenu *jmenu_new(t_symbol *id, t_symbol *label, t_symbol *enabler, t_symbol *icon, t_symbol *downicon,
                           t_symbol *caption, t_symbol *downcaption, t_symbol *defaultcommand, char navkey,
                           long argc, t_atom *argv);
/* Appends a prepared record (owned by the menu from then on) with the text. */
RUX_API void jmenu_appenditem(t_jmenu *menu, t_jmenuitem *item, const char *text);
RUX_API void jmenu_addseparator(t_jmenu *menu);
RUX_API t_jmenuitem *jmenu_addsubmenu(t_jmenu *menu, t_jmenu *submenu, t_jcommand *enabler);

/* Runs the item with the id for the object (a window, or null): 0, or -1 when the id is unknown
 * or nothing receives it. */
RUX_API long jmenu_process(long id, t_object *x);
/* Brings every item of the menu up to date for the object. */
RUX_API void jmenu_update(t_jmenu *menu, t_object *x);

/* Changes of every item of a named command; -1 for an unknown name, else 0. */
RUX_API long jmenu_command_enable(t_symbol *name, long state);
RUX_API void jmenu_command_enableall_fortarget(t_symbol *target, long state);
RUX_API long jmenu_command_setstate(t_symbol *name, long state);
RUX_API long jmenu_command_getstate(t_symbol *name, long *state);
RUX_API long jmenu_command_settext(t_symbol *name, const char *text);
RUX_API long jmenu_command_invert(t_symbol *name, long state);
RUX_API void jmenu_command_setid(t_symbol *name, long id);

/* Enumerated items. */
RUX_API void jmenu_clearenums(t_jmenu *menu, t_jcommand *command);
RUX_API void jmenu_command_invalidate(t_symbol *name, t_jmenu *menu, t_object *x);
/* Fills the menu with the files of the folder. Flags: bit 0 sub-folders become submenus,
 * bit 1 the registered suffix is removed, bit 2 "..." is appended. The filter gets (type, name,
 * path) and skips the file when it answers non-zero. With a table, a "jenum" record of each
 * file is stored under its item id. The folder-closing result, 0 when it cannot be opened. */
typedef long (*t_jmenu_pathfilter)(t_fourcc type, const char *name, short path);
RUX_API long jmenu_enumerate_path(t_jmenu *menu, t_jcommand *command, short path, long flags,
                                  t_jmenu_pathfilter filter, long typeflags, t_hashtab *table);
/* Fills the menu with the texts that fn(index, arg, text, data out) gives until it answers 0;
 * the text buffer holds 512 bytes. With a table, a data value the function sets is stored
 * under the item's id. */
typedef long (*t_jmenu_datafn)(long index, void *arg, char *text, void **data);
RUX_API void jmenu_enumerate_data(t_jmenu *menu, t_jcommand *command, void *ignored, t_jmenu_datafn fn, void *arg,
                                  t_hashtab *table);
/* The file behind an item of jmenu_enumerate_path: 0, or -1 when the id has no record. */
RUX_API long jmenu_enumerate_getfile(t_hashtab *table, long id, t_fourcc *type, char *name, short *path,
                                     long *extra);

RUX_END_DECLS

#endif
