// The window list behind the Window menu ("windowitem" records of the document windows), the
// "clean" of every window's patcher, and the templates menu.
#pragma once

#include "rux_jmenu.h"
#include "rux_types.h"

namespace rux {

struct t_windowitem {
    t_object ob;
    t_object *window;
    t_object *other;  // null as made here
};

// A new "windowitem" (the class is registered on first use).
t_windowitem *windowitem_new(t_object *window, t_object *other);
// The window's title, or "<untitled>" when the window or its title is missing.
void windowitem_gettitle(t_windowitem *item, char *buffer, size_t size);
// The titles compared byte by byte as unsigned characters: -1, 0 or 1.
long windowitem_compare(t_windowitem *a, t_windowitem *b);

// Appends to the list a "windowitem" for every document window whose "listwindow" and
// "visible" are both non-zero.
void windows_iteratemenu(t_linklist *list);
// Sets "dirty" of every document window's patcher to 0.
void windows_cleanall();

// Fills the menu with the patcher files of the folder "templates" (sub-folders as submenus,
// suffixes removed); the folder is looked up once, and then watched.
void templatesmenu_build(t_jmenu *menu, t_jcommand *command);
// The item table of the last build: item id to the file's record (null before).
t_hashtab *templatesmenu_table();

}  // namespace rux
