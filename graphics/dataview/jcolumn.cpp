// The columns of a data view: their queries and the setters that tell the owner's views.
#include "graphics/dataview/jdataview.h"

#include "rux_symbol.h"

using namespace rux;

namespace {

// Reads and writes single fields of a data view column. The setters come in two kinds: one stores
// a value only when it differs and then passes a symbol naming the change to jdataview_notify
// through the column's owner, the other stores without telling anyone. A column that has no owner
// is still changed, but no notice goes out. The queries answer 0 or null for a null column.
void tell(t_jcolumn *c, t_symbol *s) {
    if (c->owner) jdataview_notify(c->owner, s, c);
}

// The comparison uses the value as cast to the field's type, so setting a width of 100 twice sends
// one notice. The field is stored before the notice goes out, so a receiver that reads the column
// back finds the new value.
template <typename T, typename V> void set_told(t_object *col, T t_jcolumn::*field, V value, t_symbol *s) {
    t_jcolumn *c = column_of(col);
    if (!c || c->*field == static_cast<T>(value)) return;
    c->*field = static_cast<T>(value);
    tell(c, s);
}

// Stores even an unchanged value and sends nothing; a caller that wants the views told can follow
// with jcolumn_update.
template <typename T, typename V> void set_quiet(t_object *col, T t_jcolumn::*field, V value) {
    if (col) column_of(col)->*field = static_cast<T>(value);
}

}  // namespace

extern "C" {

RUX_API int jcolumn_getid(t_object *col) { return col ? column_of(col)->id : 0; }
RUX_API t_symbol *jcolumn_getname(t_object *col) { return col ? column_of(col)->name : nullptr; }
// The field holds the opposite sense: hidden 0 answers 1.
RUX_API int jcolumn_getvisible(t_object *col) { return col ? !column_of(col)->hidden : 0; }
RUX_API intptr_t jcolumn_getreference(t_object *col) { return col ? column_of(col)->reference : 0; }

RUX_API void jcolumn_setwidth(t_object *col, long width) {
    set_told(col, &t_jcolumn::width, width, DV_SYM("columnwidthchanged"));
}
// Shares its notice with jcolumn_setminwidth, so the symbol alone does not tell which limit moved.
// The current width is not adjusted to the limit here.
RUX_API void jcolumn_setmaxwidth(t_object *col, long width) {
    set_told(col, &t_jcolumn::maxwidth, width, DV_SYM("columnminmaxchanged"));
}
RUX_API void jcolumn_setminwidth(t_object *col, long width) {
    set_told(col, &t_jcolumn::minwidth, width, DV_SYM("columnminmaxchanged"));
}
RUX_API void jcolumn_setlabel(t_object *col, t_symbol *label) {
    set_told(col, &t_jcolumn::label, label, DV_SYM("columnnamechanged"));
}
// Any nonzero way becomes true before the comparison, so going from 1 to 5 is no change and sends
// nothing.
RUX_API void jcolumn_setsortable(t_object *col, long way) {
    set_told(col, &t_jcolumn::sortable, way != 0, DV_SYM("sortablechanged"));
}
RUX_API void jcolumn_setdraggable(t_object *col, long way) {
    set_told(col, &t_jcolumn::draggable, way != 0, DV_SYM("draggablechanged"));
}
RUX_API void jcolumn_sethideable(t_object *col, long way) {
    set_told(col, &t_jcolumn::hideable, way != 0, DV_SYM("hideablechanged"));
}
// The sense is turned round for storage: way 0 stores hidden as true.
RUX_API void jcolumn_setvisible(t_object *col, long way) {
    set_told(col, &t_jcolumn::hidden, way == 0, DV_SYM("visibilitychanged"));
}

RUX_API void jcolumn_setnumeric(t_object *col, long way) { set_quiet(col, &t_jcolumn::numeric, way != 0); }
RUX_API void jcolumn_setoverridesort(t_object *col, long way) { set_quiet(col, &t_jcolumn::overridesort, way != 0); }
RUX_API void jcolumn_setcustomsort(t_object *col, t_symbol *msg) { set_quiet(col, &t_jcolumn::customsortmsg, msg); }
RUX_API void jcolumn_setcustompaint(t_object *col, t_symbol *msg) { set_quiet(col, &t_jcolumn::custompaintmsg, msg); }
RUX_API void jcolumn_setrowcomponentmsg(t_object *col, t_symbol *msg) {
    set_quiet(col, &t_jcolumn::rowcomponentmsg, msg);
}
RUX_API void jcolumn_setcellcluemsg(t_object *col, t_symbol *msg) { set_quiet(col, &t_jcolumn::cellcluemsg, msg); }
RUX_API void jcolumn_setcelltextstylemsg(t_object *col, t_symbol *msg) {
    set_quiet(col, &t_jcolumn::textstylemsg, msg);
}
// The number itself is passed on here, not reduced to zero or one as for the flags above.
RUX_API void jcolumn_setinitiallysorted(t_object *col, long way) {
    set_quiet(col, &t_jcolumn::initiallysorted, way);
}
RUX_API void jcolumn_setreference(t_object *col, intptr_t reference) {
    set_quiet(col, &t_jcolumn::reference, reference);
}
RUX_API void jcolumn_setindentspacing(t_object *col, double spacing) {
    set_quiet(col, &t_jcolumn::indentspacing, spacing);
}

// The three messages are replaced together; a null clears the one it stands for.
RUX_API void jcolumn_setvaluemsg(t_object *col, t_symbol *msg, t_symbol *beginmsg, t_symbol *endmsg) {
    if (!col) return;
    t_jcolumn *c = column_of(col);
    c->valuemsg = msg;
    c->beginchangemsg = beginmsg;
    c->endchangemsg = endmsg;
}

// Uses the same valuemsg field as jcolumn_setvaluemsg, so the later call wins, while the begin and
// end messages stay as they were. A null msg undoes the check box and also clears numeric, even if
// jcolumn_setnumeric had set it.
RUX_API void jcolumn_setcheckbox(t_object *col, t_symbol *msg) {
    if (!col) return;
    t_jcolumn *c = column_of(col);
    c->valuemsg = msg;
    c->numeric = msg != nullptr;
    c->componentkind = msg ? 1 : 0;
}

// Sends msg itself as the notice and changes no field.
RUX_API void jcolumn_update(t_object *col, t_symbol *msg) {
    if (col && msg) tell(column_of(col), msg);
}

}  // extern "C"
