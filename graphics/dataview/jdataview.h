// The data view model: the records of a data view and its columns, the notifications it sends
// to its views, and the operations the service windows use beside the exported ones.
#pragma once

#include <cstdint>
#include <vector>

#include "rux_jdataview.h"
#include "rux_jrgba.h"
#include "rux_linklist.h"
#include "rux_object.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "graphics/dataview/indexmap.h"

class DataViewComponent;

// A symbol looked up once per place.
#define DV_SYM(text) ([]() -> t_symbol * { static t_symbol *const s_ = gensym(text); return s_; }())

namespace rux {

struct t_jdataview;

struct t_jcolumn {
    t_object ob;
    t_symbol *name;
    t_jdataview *owner;
    int32_t id;
    int32_t width;
    int32_t maxwidth;
    int32_t minwidth;
    char autowidth;  // the views' automatic width measures the cell texts
    char reserved1;
    t_symbol *reserved2;
    int32_t reserved3;
    t_symbol *label;
    char reserved4[2];
    t_symbol *reserved5;
    t_symbol *customsortmsg;
    char overridesort;
    t_symbol *custompaintmsg;
    t_symbol *valuemsg;
    t_symbol *beginchangemsg;
    t_symbol *endchangemsg;
    t_symbol *rowcomponentmsg;
    t_symbol *cellmenumsg;
    t_symbol *cellmenuresultmsg;
    char reserved6[3];
    char sortable;
    int32_t initiallysorted;
    int32_t reserved7;
    int32_t sortdirection;  // 1 forwards: the direction of the last sort by this column
    int32_t componentkind;  // 0 none, 1 check box, 2 text, 3 slider, 4 colour, 5 menu
    char reserved8[6];
    char hideable;
    char hidden;
    char numeric;
    char draggable;
    char casesensitive;
    intptr_t reference;
    double indentspacing;
    t_symbol *insertbefore;
    t_symbol *cellcluemsg;
    t_symbol *textcolormsg;
    t_symbol *textstylemsg;
};

struct t_jdataview {
    t_object ob;
    t_linklist *views;         // DataViewComponent pointers; the first answers the queries
    t_object *client;
    t_hashtab *columns_byname;
    t_hashtab *columns_byid;
    t_linklist *columns;       // model order; owns the columns
    t_indexmap *rows;
    int32_t numcolumns;
    double rowheight;
    char reserved1[2];
    t_jrgba rowcolor1;
    t_jrgba rowcolor2;
    t_jrgba selectcolor;
    t_jrgba bordercolor;
    char bordercolorset;
    char canselectmultiple;
    char reserved2[5];
    int32_t reserved3;
    int32_t inset;
    char autosizeright;
    char autosizebottom;
    char dragenabled;
    t_symbol *fontname;
    double fontsize;
    t_symbol *columnheadercluemsg;
    char autosizerightcolumn;
    char customselectcolor;
    t_qelem *redrawqelem;
    double headerheight;
    char drawgrid;
    int32_t toprowinset;
    int32_t bottomrowinset;
    int32_t borderthickness;
    char keyfocusable;
    char deletekeydeletes;
    char usegradient;
    char valuechangeopen;
    char hscroll;
    char vscroll;
    char scrollset;
    char focusonview;
    char usesystemfont;
    t_jcolumn *searchcolumn;
    t_jcolumn *returnkeycolumn;
    t_linklist *searchcache;
    char usecharheightfont;
    t_linklist *retired;       // columns taken out by jdataview_deletecolumn, freed with the view
    std::vector<void *> *unshownselection;  // the rows selected while no view shows the data view
};

// A cell as the "selectcell" and "editcell" notifications carry it.
struct t_jdataview_cell {
    long position;  // display position of the row, -1 when absent
    long column;    // column id, -1 when absent
};

// A row's enabled state as "rowenabled" carries it.
struct t_jdataview_rowenable {
    long position;
    void *reserved;
    long enabled;
};

// Registers "jcolumn" and "jdataview" in the no-box namespace (and makes the index map class);
// a second call does nothing.
void jdataview_initclass();

inline t_jdataview *dataview_of(t_object *x) { return reinterpret_cast<t_jdataview *>(x); }
inline t_jcolumn *column_of(t_object *x) { return reinterpret_cast<t_jcolumn *>(x); }

// Sends a notification to every view in list order.
void jdataview_notify(t_jdataview *x, t_symbol *s, void *arg);
// The first view, or null.
DataViewComponent *jdataview_firstview(t_jdataview *x);
// Whether the view is in the list.
bool jdataview_hasview(t_jdataview *x, DataViewComponent *view);
// Takes a view off the list (its destruction calls it when the owner did not).
void jdataview_forgetview(t_jdataview *x, DataViewComponent *view);
t_jcolumn *jdataview_columnbyid(t_jdataview *x, long id);
// The column's id, or -1 without a column of that name.
long jdataview_columnid(t_jdataview *x, t_symbol *name);
// The display position of the row id, -1 when it is not a row.
inline long jdataview_position(t_jdataview *x, void *rowid) { return indexmap_getindex(x->rows, rowid); }
// The row id at a display position, 0 past the end.
inline void *jdataview_rowid(t_jdataview *x, long position) { return indexmap_getid(x->rows, position); }

// Client messages: sent only when the client, the column name and the row id are set. The text
// buffer always ends in a zero; the answer is 0 when sent, -1 otherwise.
long jdataview_getcelltext(t_jdataview *x, t_symbol *colname, void *rowid, char *buffer, long size);
// Reads up to 16 atoms (count preset to `preset`, clamped to 16 when read back); -1 when not sent.
long jdataview_getcellvalue(t_jdataview *x, t_symbol *colname, void *rowid, long preset, long *count,
                            t_atom *atoms);
// Whether the client answers the message.
bool jdataview_clienthas(t_jdataview *x, t_symbol *s);

// For the service windows: each works on the first view, and does nothing (0 or null) without
// one or without its table.
t_jcolumn *jcolumn_new();
void jdataview_getrowstext(t_object *dv, void **rowids, char **text);
long jdataview_getnumselectedrows(t_object *dv);
void **jdataview_getselectedrows(t_object *dv);
void **jdataview_getallrows(t_object *dv);
void jdataview_selectall(t_object *dv);
void jdataview_deselectall(t_object *dv);
void jdataview_deleteselectedrows(t_object *dv);
void jdataview_enablerow(t_object *dv, void *rowid, long enabled);
long jdataview_textselected(t_object *dv, long editoronly);
void jdataview_cuttext(t_object *dv);
void jdataview_copytext(t_object *dv);
void jdataview_pastetext(t_object *dv);
void jdataview_sortfixedcolumn(t_object *dv);
long jdataview_getsortcolumn(t_object *dv);
void jdataview_typeahead(t_object *dv, const char *typed);
// Drops the type-ahead entries.
void jdataview_freesearchcache(t_jdataview *x);

}  // namespace rux
