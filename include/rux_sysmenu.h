/* Native menus: popup menus with a small record of their own, items addressed by 1-based
 * position, texts in UTF-8, command ids, check marks, popups at a screen point, and the one
 * shared menu bar that every document window's menu bar copies. Main thread only.
 *
 * Texts: '&' marks the next character as the item's mnemonic and "&&" shows one '&'; the
 * toolkit that shows the menus draws no mnemonics. Text after a tab is shown as the item's key
 * shortcut. */
#ifndef RUX_SYSMENU_H
#define RUX_SYSMENU_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* A native menu's handle. Handles of destroyed menus are refused, never reused. */
typedef struct t_hmenu_tag *t_hmenu;

/* The record of a menu made by sysmenu_new, stored as the native menu's data. Byte-packed. */
typedef struct __attribute__((packed)) t_sysmenu {
    int16_t id;
    char *title;         /* a copy of the title, null when it could not be allocated */
    intptr_t reference;  /* 0 at creation; set by sysmenu_setreference */
} t_sysmenu;

/* Makes a popup menu with its record; null when the menu cannot be made. A null title is empty. */
RUX_API t_hmenu sysmenu_new(short id, const char *title);
/* Frees the record and destroys the menu with its submenus (and their records). */
RUX_API void sysmenu_dispose(t_hmenu menu);
/* The record's id; 0 without a record. */
RUX_API short sysmenu_getid(t_hmenu menu);
/* Copies the record's title into the buffer, which must hold it; nothing without a record. */
RUX_API void sysmenu_gettitle(t_hmenu menu, char *buffer);
/* Stores the value as the record's reference; answers the record, or null. */
RUX_API t_sysmenu *sysmenu_setreference(t_hmenu menu, long ignored, intptr_t value);

/* Appends an item. A text of two characters or more whose second-to-last character is '/' and
 * whose first is not a digit is appended as it stands (sysmenu_appendrawitem); any other text
 * is shown as itself, '&' included (sysmenu_settext). */
RUX_API void sysmenu_appenditem(t_hmenu menu, const char *text);
/* Appends the text as it stands ('&' marks a mnemonic), with command id 0. */
RUX_API void sysmenu_appendrawitem(t_hmenu menu, const char *text);
RUX_API void sysmenu_appendseparator(t_hmenu menu);
/* Sets the item's text so that it shows as itself (every '&' doubled), cut to 511 bytes. */
RUX_API void sysmenu_settext(t_hmenu menu, long position, const char *text);
/* Sets the item's text as it stands; posts an error when the item cannot be set. */
RUX_API void sysmenu_processitemtext(const char *text, t_hmenu menu, long position);
/* Copies the item's text (at most 511 UTF-16 units, so at most 1,533 bytes and the terminator)
 * into the buffer; answers the bytes copied, 0 when the item cannot be read or its text is
 * empty (the buffer is then left as it was). */
RUX_API long sysmenu_gettext(t_hmenu menu, long position, char *buffer);
/* The number of items; 0 for null. */
RUX_API long sysmenu_itemcount(t_hmenu menu);
/* Removes the item; a submenu it held is kept. */
RUX_API void sysmenu_deleteitem(t_hmenu menu, long position);
RUX_API void sysmenu_deleteallitems(t_hmenu menu);
/* Enables the item (non-zero) or greys it (0). */
RUX_API void sysmenu_setitem(t_hmenu menu, long position, long enable);
RUX_API void sysmenu_checkitem(t_hmenu menu, long position, long check);
/* 1 (also stored in *check) when the item carries a check mark, else 0. */
RUX_API long sysmenu_getcheck(t_hmenu menu, long position, long *check);
/* Sets the item's command id, 0 to 65,535; a larger id posts an error and sets nothing. */
RUX_API void sysmenu_cmdid_set(t_hmenu menu, long position, long id);
RUX_API void sysmenu_assignsubmenu(t_hmenu menu, long position, t_hmenu submenu);
/* Copies the texts of `count` items from `first` on into `dst`, after `position`. Answers 0. */
RUX_API long sysmenu_copyitems(t_hmenu src, long first, long count, t_hmenu dst, long position);

/* Shows the menu with its top-left corner at the screen point and waits; answers the chosen
 * command id, 0 when nothing was chosen. Without a display it answers 0 at once. The Alt key
 * held when the popup opens neither closes it nor repeats into it, and pressing Alt again
 * does not close it either: only the menu keys (arrows, Return, Space, Escape) and the mouse
 * act on it. */
RUX_API long sysmenu_cmdid_popup(t_hmenu menu, long top, long left, long ignored);

/* Puts the menu into the shared menu bar under its title: position 0 appends, a positive
 * position inserts before the bar menu whose id it is (appending when there is none), a
 * negative one does nothing. Then updates every window's menu bar. */
RUX_API void sysmenu_insert(t_hmenu menu, long position);
/* Removes nothing; 0 when the menu has a record, -1 otherwise. */
RUX_API t_rux_err sysmenu_deletemh(t_hmenu menu);
/* The native menu of the menu object named "helpmenu": 0, or -1 when there is none. */
RUX_API t_rux_err sysmenu_gethelp(t_hmenu *menu);
/* Not available here: each posts that and answers 0. */
RUX_API long sysmenu_menufromid(void);
RUX_API long sysmenu_popup(void);

RUX_END_DECLS

#endif
