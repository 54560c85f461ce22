// The records of the inspector family and what its files share: the object lists, the inspector
// box, its rows, the controller of the floating window and the single inspectors.
#pragma once

#include <cstdint>

#include "rux_atom.h"
#include "rux_dictionary.h"
#include "rux_hashtab.h"
#include "rux_jbox.h"
#include "rux_jrgba.h"
#include "rux_jtextlayout.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_clipboard.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_post.h"
#include "rux_sysmem.h"
#include "rux_uiconvert.h"
#include "app/newobject.h"
#include "graphics/dataview/jdataview.h"
#include "kernel/attributes/attr_meta.h"

#define INSP_SYM(text) ([]() -> t_symbol * { static t_symbol *const s_ = gensym(text); return s_; }())

namespace rux {

// A plain list of objects it does not own.
struct t_objectlist {
    t_object ob;
    int32_t count;
    t_object **objects;
};

struct t_inspector {
    t_jbox box;
    t_jrgba brgba;
    t_jrgba frgba;
    t_jrgba frgba2;
    t_object *dv;
    t_objectlist *inspectees;
    t_objectlist *inner;
    t_hashtab *rows;
    t_hashtab *innerrows;
    t_jtextlayout *toolglyph;
    double name_width, name_minwidth, name_maxwidth;
    double attrname_width, attrname_minwidth, attrname_maxwidth;
    double value_width, value_minwidth, value_maxwidth;
    double rowheight;
    char autosize, boxtarget, attrvisible, cluelookupattr, showsaveable;
    int32_t untitled;
    t_symbol *clueclass;
    char catcolors;
    t_hashtab *catnumbers;
    char objtype;
    int32_t top_inset, bottom_inset;
    char savelasttab;
    char editing;
    t_object *controller;
    t_object *owner;
    // The texts a clue answer points to until the next one.
    char cluetitle[256];
    char cluetext[256];
    char clueelement[64];
    // The data view's sort record, kept for the row comparator.
    char sortforwards;
};

struct t_attreditor {
    t_object ob;
    t_object *attr;
    t_inspector *inspector;
    t_objectlist *objects;
    t_symbol *name;
    t_symbol *dragrole;
    t_atom *saved;
    t_symbol *style;  // the style that made the value cell a file or patcher editor, or null
    int32_t savedcount;
    char hasdefault;
    char shown;
    char inner;
};

struct t_symobj {
    t_object ob;
    t_symbol *sym;
};

struct t_inspectorcontroller {
    t_object ob;
    t_objectlist *objects;
    t_object *window;
    t_object *box;
    t_object *control;
    t_object *view;
    t_object *tabs;
    char dragging;
    t_symbol *category;
    double tabheight;
    t_dictionary *columnwidths;
};

struct t_singleinspector {
    t_object ob;
    void *obex;
    t_object *inspectee;
    t_object *window;
    t_object *box;
    t_object *tabs;
    t_symbol *category;
    t_objectlist *objects;
    double tabheight;
};

// ---- object lists (objectlist.cpp)
void objectlist_initclass();
t_objectlist *objectlist_new(long count, t_object *const *objects);
// From object atoms: a null entry for any other atom, and for an object the registry does not
// know.
t_objectlist *objectlist_new_atoms(long ac, const t_atom *av);
// The inner objects of a list of boxes (a box without a separate one stands for itself).
t_objectlist *objectlist_new_inner(const t_objectlist *boxes);
bool objectlist_equal(const t_objectlist *a, const t_objectlist *b);
// Same count and every pointer somewhere in the list.
bool objectlist_matches(const t_objectlist *x, long count, t_object *const *objects);
void objectlist_remove(t_objectlist *x, t_object *o);
inline long objectlist_count(const t_objectlist *x) { return x ? x->count : 0; }
inline t_object *objectlist_first(const t_objectlist *x) { return x && x->count ? x->objects[0] : nullptr; }
bool objectlist_contains(const t_objectlist *x, const void *o);
// Whether every object is of one class.
bool objectlist_oneclass(const t_objectlist *x);

// ---- liveness
bool inspector_alive(const void *o);
// A live object of a box class (one that starts with the box header).
bool inspector_isbox(t_object *o);

// ---- the box (inspector_box.cpp)
void inspector_boxclass_init();
t_class *inspector_class();
t_inspector *inspector_cast(void *o);
// Forgets a row: takes it from its table and the data view, then frees it.
void inspector_forgetrow(t_inspector *x, t_attreditor *row);
// The row of that name among the inspectee rows (or the inner ones), or null.
t_attreditor *inspector_findrow(t_inspector *x, t_symbol *name, bool inner);
// Makes a row of the name for the list and shows it.
t_attreditor *inspector_addrow(t_inspector *x, t_symbol *name, bool inner);
void inspector_redraw(t_inspector *x);

// ---- rows (inspector_rows.cpp)
void attreditor_initclass();
t_attreditor *attreditor_new(t_inspector *x, t_objectlist *objects, t_symbol *name, bool shown, bool inner);
t_attreditor *attreditor_cast(void *o);
bool inspector_attrvisible(t_object *o, t_symbol *name);
// Visible on a live object.
bool inspector_visible_for(t_object *o, t_symbol *name);
// The display name: the "label" when present and not empty, else the name.
t_symbol *inspector_label(t_object *o, t_symbol *name);
// Sorts attribute names of the object in the row order.
void inspector_sortattrnames(t_object *o, long count, t_symbol **names);
// Row order of two rows (inner rows first): negative, 0 or positive.
int inspector_rowcompare(t_attreditor *a, t_attreditor *b);
// Shows or hides the row for a category (null: every row).
void inspector_filter(t_attreditor *row, t_symbol *category);
t_object *attreditor_first(t_attreditor *row);
t_object *attreditor_attr(t_attreditor *row);
bool attreditor_settable(t_attreditor *row);
bool attreditor_frozen(t_attreditor *row);

// ---- cells (inspector_cells.cpp)
void inspector_addcellmethods(t_class *c);
void inspector_builddataview(t_inspector *x);
void inspector_showcolumns(t_inspector *x);
// The category colour tables: 32 entries each; an index past them takes the last entry.
t_jrgba inspector_categorycolor(long index, bool odd);

// ---- values (inspector_values.cpp)
void inspector_addvaluemethods(t_class *c);
// The text of an attribute's value (its frozen value when asked for), in a new block the caller
// frees; an empty text without atoms.
void inspector_attrtext(t_symbol *name, t_object *o, long frozen, long *length, char **text);
t_symbol *inspector_attrstyle(t_object *o, t_symbol *name);
void inspector_valuecomponent(t_inspector *x, t_attreditor *row, long *kind, long *options);
void inspector_setvalue(t_inspector *x, t_attreditor *row, long ac, t_atom *av);
void inspector_beginchange(t_inspector *x, t_attreditor *row);
void inspector_endchange(t_inspector *x, t_attreditor *row);

// ---- instance attributes, clipboard and drops (inspector_instattr.cpp)
void inspector_addinstattrmethods(t_class *c);
void attreditor_addmethods(t_class *c);
t_object *inspector_newinstanceattr(t_objectlist *objects, t_symbol *name, t_symbol *type, long ac, t_atom *av);
t_symbol *inspector_addattr(t_inspector *x);
void inspector_removeattr(t_inspector *x, t_attreditor *row);
void inspector_renameattr(t_inspector *x, t_attreditor *row, t_symbol *name);
void inspector_copyattr(t_inspector *x);
void inspector_cutattr(t_inspector *x);
void inspector_pasteattr(t_inspector *x);
long inspector_copyenabled(t_inspector *x);
long inspector_pasteenabled(t_inspector *x);
long inspector_cutenabled(t_inspector *x);
t_object *attreditor_drop(t_attreditor *row, t_object *target);

// ---- the row menu (inspector_rowmenu.cpp)
void inspector_addrowmenumethods(t_class *c);
// The tool column's menu: seven items within the room, and a new block of their states.
void inspector_rowmenu(t_inspector *x, t_attreditor *row, long room, long *count, t_atom *items, char **states);
void inspector_rowaction(t_inspector *x, t_attreditor *row, long index);
bool attreditor_changed(t_attreditor *row);

// ---- categories and tabs (inspector_tabs.cpp)
void inspector_tabs_init();
void inspector_selectcategory(t_inspector *x, t_symbol *category);
t_object *inspector_newtabs(t_object *window, t_inspector *box, const char *extras, double tabheight);
t_symbol *inspector_lookuptab(t_object *o);
bool inspector_objecttabs();
// The last category chosen by class name (single inspectors keep their own table).
t_hashtab *inspector_lastcategories();
bool inspector_hascategory(t_inspector *x, t_symbol *category);
// Fills the box's category numbers from the names after "All".
void inspector_numbercategories(t_inspector *x, long count, t_symbol *const *names);
// The symbol kept in an object's obex under "inspector_tab".
void symobj_initclass();
void tabbar_initclass();

// ---- windows (inspector_window.cpp)
t_object *inspector_newwindow(t_object *owner, const double rect[4], t_symbol *toolbarid);
// "updatecommand" of the windows' owners: the command's enabler decides (0 without one).
void *inspector_updatecommand(t_object *x, t_symbol *command, long *handled);
// The name of the tab bar's chosen tab, or null.
t_symbol *inspector_chosentab(t_object *tabs);
// The column widths of the box's data view, in a new dictionary, or null.
t_dictionary *inspector_columnwidths(t_inspector *box);
// Makes the window a floating one, above the document windows.
void inspector_makefloating(t_object *window);
t_inspector *inspector_newbox(t_object *window, t_object *caller, const t_objectlist *objects, long boxtarget,
                              double tabheight, const t_jrgba &colour);
void inspector_placetabs(t_object *window, t_object *tabs, double tabheight);
t_object *inspector_firstview(t_object *window);
void inspector_keepwindowrect(t_object *window, double rect[4]);
// The class name of the list for a title: the inner object's class for a box that inspects its
// inner object; "multiple objects" for mixed classes.
t_symbol *inspector_titleclass(const t_objectlist *objects);
// The floating window's title: the own title of a lone object that gives one ("inspector_title"),
// else "%s inspector" with the class name above.
t_symbol *inspector_title(const t_objectlist *objects);

// ---- the controller (inspector_controller.cpp)
void inspectorcontroller_initclass();
t_inspectorcontroller *inspectorcontroller_get();
void inspectorcontroller_setinspectees(t_inspectorcontroller *x, t_object *view, long ac, t_atom *av);
// The floating window, or null.
t_object *inspectorcontroller_window(t_inspectorcontroller *x);
t_attreditor *inspector_selectedrow(t_inspector *x);
// The name of the attribute an "attr_modified" (or other attribute notification) carries, or null;
// read straight from the kernel's attribute records, so a notification costs no message.
t_symbol *inspector_attrname(void *attr);

// ---- the single inspector (singleinspector.cpp)
void singleinspector_initclass();

}  // namespace rux
