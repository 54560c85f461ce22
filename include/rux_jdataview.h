/* Data views: tables whose rows are opaque row ids and whose columns are named; a client object
 * answers every cell on demand (the messages "getcelltext", "getcellvalue" and the others). The
 * model keeps the row order, the columns and the display settings and tells its views, one per
 * patcher view, of every change. Everything runs on the main thread. */
#ifndef RUX_JDATAVIEW_H
#define RUX_JDATAVIEW_H

#include "rux_types.h"
#include "rux_jrgba.h"

RUX_BEGIN_DECLS

/* A row id: a pointer-sized word chosen by the client (0 is no row). */
typedef void *t_rowid;

/* The record handed to a client's "sortdata" message. */
#pragma pack(push, 1)
typedef struct t_jdataview_sortrec {
    t_object *column;
    char forwards;
    char reserved;
    t_object *client;
    t_object *dataview;
} t_jdataview_sortrec;
#pragma pack(pop)

RUX_API t_object *jdataview_new(void);
RUX_API void jdataview_setclient(t_object *dv, t_object *client);
RUX_API void jdataview_patchervis(t_object *dv, t_object *patcherview);
RUX_API void jdataview_patcherinvis(t_object *dv, t_object *patcherview);

/* Columns. A column added before a named one goes before it. */
RUX_API t_object *jdataview_addcolumn(t_object *dv, t_symbol *name, t_symbol *before);
RUX_API t_object *jdataview_addcolumn_hidden(t_object *dv, t_symbol *name, t_symbol *before);
RUX_API void jdataview_deletecolumn(t_object *dv, t_object *column);
RUX_API t_object *jdataview_getnamedcolumn(t_object *dv, t_symbol *name);
/* The column at a display position: the first view's header order when there is one. */
RUX_API t_object *jdataview_getnthcolumn(t_object *dv, long index);
RUX_API int jdataview_getnumcolumns(t_object *dv);

/* Rows. */
RUX_API void jdataview_addrow(t_object *dv, t_rowid rowid);
RUX_API void jdataview_addrows(t_object *dv, long count, t_rowid *rowids);
RUX_API void jdataview_deleterow(t_object *dv, t_rowid rowid);
RUX_API void jdataview_deleterows(t_object *dv, long count, t_rowid *rowids);
RUX_API void jdataview_clear(t_object *dv);
RUX_API int jdataview_getnumrows(t_object *dv);
/* The display position of the row, or -1. */
RUX_API int jdataview_row2id(t_object *dv, t_rowid rowid);
RUX_API void jdataview_showrow(t_object *dv, t_rowid rowid);

/* Cells. */
RUX_API void jdataview_selectcell(t_object *dv, t_symbol *colname, t_rowid rowid);
RUX_API void jdataview_selectcellinview(t_object *dv, t_object *patcherview, t_symbol *colname, t_rowid rowid);
RUX_API void jdataview_forcecellvisible(t_object *dv, t_symbol *colname, t_rowid rowid);
/* Starts editing the cell 300 ms later. */
RUX_API void jdataview_editcell(t_object *dv, t_symbol *colname, t_rowid rowid);
/* Both ask every view to repaint its cells once before the next main-loop tick; the argument
 * is not used. */
RUX_API void jdataview_redrawcell(t_object *dv, void *unused);
RUX_API void jdataview_redrawrow(t_object *dv, void *unused);
RUX_API void jdataview_sort(t_object *dv, t_symbol *colname, long forwards);

/* Display settings. */
RUX_API void jdataview_setheight(t_object *dv, long height);
RUX_API void jdataview_setcolumnheaderheight(t_object *dv, double height);
RUX_API void jdataview_setrowcolor1(t_object *dv, t_jrgba *c);
RUX_API void jdataview_setrowcolor2(t_object *dv, t_jrgba *c);
RUX_API void jdataview_setselectcolor(t_object *dv, t_jrgba *c);
RUX_API void jdataview_setbordercolor(t_object *dv, t_jrgba *c);
RUX_API void jdataview_setborderthickness(t_object *dv, long thickness);
RUX_API void jdataview_setkeyfocusable(t_object *dv, long focusable);
RUX_API void jdataview_setfontname(t_object *dv, t_symbol *name);
RUX_API void jdataview_setfontsize(t_object *dv, double size);
RUX_API t_symbol *jdataview_getfontname(t_object *dv);
RUX_API double jdataview_getfontsize(t_object *dv);
RUX_API void jdataview_setautosizeright(t_object *dv, long way);
RUX_API void jdataview_setautosizebottom(t_object *dv, long way);
RUX_API void jdataview_setautosizerightcolumn(t_object *dv, long way);
RUX_API void jdataview_setusegradient(t_object *dv, long way);
RUX_API void jdataview_setdrawgrid(t_object *dv, long way);
RUX_API void jdataview_setdragenabled(t_object *dv, long way);
RUX_API void jdataview_setcustomselectcolor(t_object *dv, long way);
RUX_API void jdataview_setusesystemfont(t_object *dv, long way);
RUX_API void jdataview_setusecharheightfont(t_object *dv, long way);
RUX_API void jdataview_setcolumnheadercluemsg(t_object *dv, t_symbol *msg);

/* Scroll bars: -1 when a view has no table (or, for the getters, when there is no view). */
RUX_API long jdataview_setscrollvisible(t_object *dv, long vertical, long horizontal);
RUX_API long jdataview_gethorizscrollvalues(t_object *dv, double *min, double *max, double *start, double *size);
RUX_API long jdataview_getvertscrollvalues(t_object *dv, double *min, double *max, double *start, double *size);
RUX_API void jdataview_sethorizscrollvalues(t_object *dv, double start, double size);
RUX_API void jdataview_setvertscrollvalues(t_object *dv, double start, double size);

/* A client's box following its container: the new size from the box's "patching_rect", which
 * is then set through "patching_size"; answers 1. */
RUX_API long jdataview_containersizechange(t_object *dv, t_object *box, double containerwidth,
                                           double containerheight, double *width, double *height,
                                           long autosizeright, long autosizebottom);

/* Column widths of the first view, by column name (0 for a hidden column), and back. */
RUX_API void jdataview_savecolumnwidths(t_object *dv, t_dictionary **d);
RUX_API void jdataview_restorecolumnwidths(t_object *dv, t_dictionary *d);

/* Columns. */
RUX_API int jcolumn_getid(t_object *col);
RUX_API t_symbol *jcolumn_getname(t_object *col);
RUX_API int jcolumn_getvisible(t_object *col);
RUX_API intptr_t jcolumn_getreference(t_object *col);
RUX_API void jcolumn_setwidth(t_object *col, long width);
RUX_API void jcolumn_setmaxwidth(t_object *col, long width);
RUX_API void jcolumn_setminwidth(t_object *col, long width);
RUX_API void jcolumn_setlabel(t_object *col, t_symbol *label);
RUX_API void jcolumn_setsortable(t_object *col, long way);
RUX_API void jcolumn_setdraggable(t_object *col, long way);
RUX_API void jcolumn_sethideable(t_object *col, long way);
RUX_API void jcolumn_setvisible(t_object *col, long way);
RUX_API void jcolumn_setnumeric(t_object *col, long way);
RUX_API void jcolumn_setoverridesort(t_object *col, long way);
RUX_API void jcolumn_setcustomsort(t_object *col, t_symbol *msg);
RUX_API void jcolumn_setcustompaint(t_object *col, t_symbol *msg);
RUX_API void jcolumn_setrowcomponentmsg(t_object *col, t_symbol *msg);
RUX_API void jcolumn_setcellcluemsg(t_object *col, t_symbol *msg);
RUX_API void jcolumn_setcelltextstylemsg(t_object *col, t_symbol *msg);
RUX_API void jcolumn_setinitiallysorted(t_object *col, long way);
RUX_API void jcolumn_setreference(t_object *col, intptr_t reference);
RUX_API void jcolumn_setindentspacing(t_object *col, double spacing);
RUX_API void jcolumn_setvaluemsg(t_object *col, t_symbol *msg, t_symbol *beginmsg, t_symbol *endmsg);
RUX_API void jcolumn_setcheckbox(t_object *col, t_symbol *msg);
/* Sends the notification with the column to every view of its data view. */
RUX_API void jcolumn_update(t_object *col, t_symbol *msg);

RUX_END_DECLS

#endif
