// "param_hub_windata": the list box of the "Parameter Objects" window. One row per parameter
// object (the row id is the parameter), one column per setting; it answers the data view's cell
// questions and turns edits into settings of the row's parameter.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jbox.h"
#include "rux_jdataview.h"
#include "rux_jgraphics.h"
#include "rux_notify.h"
#include "rux_obex.h"
#include "rux_object.h"
#include "rux_sysmem.h"
#include "rux_symbol.h"
#include "graphics/dataview/jdataview.h"
#include "kernel/attributes/attr_meta.h"
#include "kernel/objects/object_internal.h"
#include "objects/parameter/param_internal.h"
#include "objects/parameter/param_windata.h"
#include "patcher/interface/classattr.h"

namespace rux {

namespace {

// The most bytes a cell's text takes in m_getcelltext, terminating zero included, however large
// the caller's buffer is.
constexpr long kCellChars = 256;

// The object behind the list box. The box comes first so that a pointer to the object, to its
// t_jbox and to its header are the same address; param_windata_dataview and
// param_windata_rowenabled cast a plain t_object on that basis.
struct t_param_hub_windata {
    t_jbox box;
    // Owned: made by build_dataview and freed by windata_free. It stays null when jdataview_new
    // fails, so methods test it before use.
    t_object *dv;
    t_jrgba brgba;
    t_jrgba frgba;
    // Unlike brgba and frgba this colour is not registered as an attribute, so it keeps the value
    // windata_new gives it.
    t_jrgba selectcolor;
    double rowheight;
    // Rows switched off by a parameter_bogus change. It is a pointer made with new because
    // object_alloc runs no C++ constructors. The parameters serve only as keys here, so an entry
    // may name one that is already gone.
    std::unordered_set<t_param_object *> *disabled;
};

// Null until param_windata_initclass has registered everything; windata_new refuses to build an
// object before that.
t_class *g_class = nullptr;

// Drops the function's signature, so the compiler no longer checks it: parameters of a registered
// method must match what the sender of its message passes.
template <typename F>
t_method fn(F f) {
    return reinterpret_cast<t_method>(f);
}

// A row's parameter while it lives: notifications are queued, so a row may outlive its
// parameter for a moment.
t_param_object *live_param(void *row) {
    auto *p = static_cast<t_param_object *>(row);
    // The order matters: is the object alive at all, and only then is it a parameter. Callers get
    // null for an empty, dead or foreign row and treat it as nothing to do.
    return p && object_isalive_valid(p) && is_param_object(p) ? p : nullptr;
}

// One line of the column table. The name must start with "parameter_", because build_dataview cuts
// that prefix off to form the names of the column's messages.
struct Column {
    const char *name;
    const char *label;
    long width;
    // build_dataview only tests this for zero, to decide whether the column sorts. The kind the
    // data view receives comes from the ROWCOMPONENT lines, so a change here has to be made there
    // as well.
    long kind;  // 0: not editable
};

// Each name is also the attribute that cell_atoms reads, except for type, scalemode and range,
// which it works out from the parameter's fields.
const Column kColumns[] = {
    {"parameter_order", "Order", 50, 2},        {"parameter_longname", "Name", 120, 2},
    {"parameter_shortname", "Short Name", 50, 2}, {"parameter_type", "Type", 50, 5},
    {"parameter_range", "Range", 60, 2},        {"parameter_mval", "Value", 50, 2},
    {"parameter_lmin", "LiMin.", 40, 0},        {"parameter_lmax", "LiMax.", 40, 0},
    {"parameter_lval", "LiValue", 50, 2},       {"parameter_initial_enable", "", 20, 1},
    {"parameter_initial", "Initial Val.", 50, 2}, {"parameter_scalemode", "Scaling", 50, 5},
    {"parameter_scaleval", "Exponent", 50, 2},  {"parameter_steps", "Steps", 50, 2},
    {"parameter_speedlim", "Speedlim", 50, 2},  {"parameter_units", "Units", 50, 2},
    {"parameter_info", "Info", 50, 2},
};

// The position is the stored number, so Enum is 2. pick, index_of and m_getcellmenu all count on
// exactly three names in this table and the next; a fourth needs changes in each of them.
const char *const kTypes[] = {"Float", "Int", "Enum"};
const char *const kModes[] = {"Linear (No Scaling)", "Exponential", "Logarithmic"};

// Symbols are unique per string, which is why column names can be compared as pointers throughout.
t_symbol *S(const char *s) { return gensym(s); }

// A number outside 0 to 2 gives an empty name instead of reading past the table.
const char *pick(const char *const *names, t_atom_long n) { return n >= 0 && n < 3 ? names[n] : ""; }

// The atoms of a cell: at most `room` of them written to `out`.
std::vector<t_atom> cell_atoms(t_param_object *p, t_symbol *col) {
    // The vector holds the complete value; cutting it to the caller's room is left to
    // m_getcellvalue.
    std::vector<t_atom> out;
    t_atom a;
    if (col == S("parameter_type")) {
        // The cell's value is the name, not the number, which is the same form m_type_setvalue
        // takes back.
        atom_setsym(&a, S(pick(kTypes, p->type)));
        out.push_back(a);
    } else if (col == S("parameter_scalemode")) {
        atom_setsym(&a, S(pick(kModes, p->scalemode)));
        out.push_back(a);
    } else if (col == S("parameter_range")) {
        // The range cell changes shape with the type: two floats, two integers or the enum's
        // items, matching what m_range_setvalue accepts. Another type leaves the cell empty.
        if (p->type == 0) {
            atom_setfloat(&a, p->mmin);
            out.push_back(a);
            atom_setfloat(&a, p->mmax);
            out.push_back(a);
        } else if (p->type == 1) {
            // The limits are read here as numbers with a possible fraction, which the cast cuts
            // off toward zero: 2.7 shows as 2.
            atom_setlong(&a, static_cast<t_atom_long>(p->mmin));
            out.push_back(a);
            atom_setlong(&a, static_cast<t_atom_long>(p->mmax));
            out.push_back(a);
        } else if (p->type == 2) {
            for (long i = 0; i < p->enumcount && p->enumeration; ++i) out.push_back(p->enumeration[i]);
        }
    } else {
        long ac = 0;
        t_atom *av = nullptr;
        // With a zero count and a null pointer the call allocates the atoms itself. They are
        // copied into the vector first and then released below, also when the call reports an
        // error but left a block behind.
        if (object_attr_getvalueof(p, col, &ac, &av) == RUX_ERR_NONE && av) out.assign(av, av + ac);
        if (av) sysmem_freeptr(av);
    }
    return out;
}

std::string cell_text(t_param_object *p, t_symbol *col) {
    // The two named columns skip atom_gettext, so the text is exactly the string in the table.
    if (col == S("parameter_type")) return pick(kTypes, p->type);
    if (col == S("parameter_scalemode")) return pick(kModes, p->scalemode);
    std::vector<t_atom> atoms = cell_atoms(p, col);
    if (atoms.empty()) return std::string();
    char *text = nullptr;
    long size = 0;
    // Size 0 and a null pointer ask atom_gettext to allocate the text, which is freed once it has
    // been copied into the string.
    if (atom_gettext(static_cast<long>(atoms.size()), atoms.data(), &size, &text, 0) != RUX_ERR_NONE || !text)
        return std::string();
    std::string s(text);
    sysmem_freeptr(text);
    return s;
}

void *m_getcelltext(t_param_hub_windata *, t_symbol *col, void *row, char *buffer, long size) {
    if (!buffer || size <= 0) return nullptr;
    // Emptied before the row is checked, so a dead row or a missing column shows as an empty cell
    // and not as old buffer content.
    buffer[0] = 0;
    t_param_object *p = live_param(row);
    if (!p || !col) return nullptr;
    const std::string text = cell_text(p, col);
    // The shortest of three limits wins, leaving a byte for the zero. A text of 300 bytes gives
    // 255 in a buffer of 512, and 9 in a buffer of 10.
    const size_t n = std::min({text.size(), static_cast<size_t>(size - 1), static_cast<size_t>(kCellChars - 1)});
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return nullptr;
}

// "getcellvalue" (column, row, in/out count, atoms): the count comes in as the room of the
// caller's atoms.
void *m_getcellvalue(t_param_hub_windata *, t_symbol *col, void *row, long *count, t_atom *atoms) {
    if (!count) return nullptr;
    // A count of zero or less is taken as room for 16 atoms, so a caller that passes no count must
    // provide at least that many. The count is then zeroed, so every early return below reports no
    // atoms.
    const long room = *count > 0 ? *count : 16;
    *count = 0;
    t_param_object *p = live_param(row);
    if (!p || !atoms || !col) return nullptr;
    std::vector<t_atom> out = cell_atoms(p, col);
    // Extra atoms are dropped: an enum of 20 items read with room for 16 yields the first 16 and a
    // count of 16.
    const long n = std::min(room, static_cast<long>(out.size()));
    std::copy(out.begin(), out.begin() + n, atoms);
    *count = n;
    return nullptr;
}

// Offers the three names for the type and scaling columns; any other column gets a count of 0 and
// no states.
void *m_getcellmenu(t_param_hub_windata *, t_symbol *col, void *row, long *count, t_atom *items, char **states) {
    if (!count) return nullptr;
    // Unlike in m_getcellvalue, a count of zero or less means no room here, and no items are
    // written.
    const long room = *count > 0 ? *count : 0;
    *count = 0;
    if (states) *states = nullptr;
    if (!live_param(row) || !items) return nullptr;
    const char *const *names = col == S("parameter_type") ? kTypes : col == S("parameter_scalemode") ? kModes : nullptr;
    if (!names) return nullptr;
    const long n = std::min(3L, room);
    for (long i = 0; i < n; ++i) atom_setsym(items + i, S(names[i]));
    *count = n;
    // One byte per name, all set to 1. The block always has three bytes, even when less room made
    // the item count smaller, and it is not freed here.
    if (states) {
        *states = sysmem_newptr(3);
        if (*states) std::memset(*states, 1, 3);
    }
    return nullptr;
}

// The row id already is the parameter, so it is handed back without a check that it is alive.
void *m_getrowobject(t_param_hub_windata *, void *row) { return row; }

// ---- editing

// The first atom as a long, a float or a symbol (0 or the empty symbol when missing or of the
// wrong kind).
t_atom_long first_long(long ac, t_atom *av) { return ac > 0 && av ? atom_getlong(av) : 0; }
double first_float(long ac, t_atom *av) { return ac > 0 && av ? atom_getfloat(av) : 0; }
// Numbers are not turned into text: an atom of another kind gives the empty symbol.
t_symbol *first_sym(long ac, t_atom *av) {
    return ac > 0 && av && av[0].a_type == A_SYM && av[0].a_w.w_sym ? av[0].a_w.w_sym : gensym("");
}

// The reverse of pick. "Logarithmic" gives 2 in kModes; a name that is not in the table gives 0,
// the same as the first entry.
long index_of(const char *const *names, t_symbol *s) {
    for (long i = 0; i < 3; ++i)
        if (s == S(names[i])) return i;
    return 0;
}

// This and the next two helpers write through the parameter's attribute, not its field, and drop
// the edit when the row's parameter is gone.
void set_long(void *row, const char *attr, t_atom_long v) {
    if (t_param_object *p = live_param(row)) object_attr_setlong(p, S(attr), v);
}
void set_float(void *row, const char *attr, double v) {
    if (t_param_object *p = live_param(row)) object_attr_setfloat(p, S(attr), v);
}
void set_sym(void *row, const char *attr, t_symbol *v) {
    if (t_param_object *p = live_param(row)) object_attr_setsym(p, S(attr), v);
}

// LONG_SETTER(order) defines m_order_setvalue, which writes the attribute "parameter_order". The
// argument thus has to be both the attribute's name after the prefix and the name used in the
// method table. An edit without atoms writes 0.
#define LONG_SETTER(field)                                                                     \
    void *m_##field##_setvalue(t_param_hub_windata *, t_symbol *, void *row, long ac, t_atom *av) { \
        set_long(row, "parameter_" #field, first_long(ac, av));                                \
        return nullptr;                                                                        \
    }
#define FLOAT_SETTER(field)                                                                    \
    void *m_##field##_setvalue(t_param_hub_windata *, t_symbol *, void *row, long ac, t_atom *av) { \
        set_float(row, "parameter_" #field, first_float(ac, av));                              \
        return nullptr;                                                                        \
    }
#define SYM_SETTER(field)                                                                      \
    void *m_##field##_setvalue(t_param_hub_windata *, t_symbol *, void *row, long ac, t_atom *av) { \
        set_sym(row, "parameter_" #field, first_sym(ac, av));                                  \
        return nullptr;                                                                        \
    }

// Columns whose edit is a single value of a fixed kind. Type, scaling, value and range need more
// and have their own methods below.
LONG_SETTER(order)
SYM_SETTER(longname)
SYM_SETTER(shortname)
FLOAT_SETTER(lval)
LONG_SETTER(initial_enable)
FLOAT_SETTER(initial)
FLOAT_SETTER(scaleval)
LONG_SETTER(steps)
LONG_SETTER(speedlim)
SYM_SETTER(units)
SYM_SETTER(info)

void *m_type_setvalue(t_param_hub_windata *, t_symbol *, void *row, long ac, t_atom *av) {
    // The edit arrives as a menu name and is stored as its index: "Int" sets parameter_type to 1.
    set_long(row, "parameter_type", index_of(kTypes, first_sym(ac, av)));
    return nullptr;
}

void *m_scalemode_setvalue(t_param_hub_windata *, t_symbol *, void *row, long ac, t_atom *av) {
    set_long(row, "parameter_scalemode", index_of(kModes, first_sym(ac, av)));
    return nullptr;
}

void *m_mval_setvalue(t_param_hub_windata *, t_symbol *, void *row, long ac, t_atom *av) {
    // The complete atom list is passed on, whatever its kinds, so the parameter itself interprets
    // the value.
    if (t_param_object *p = live_param(row)) object_attr_setvalueof(p, S("parameter_mval"), ac, av);
    return nullptr;
}

// The range by the parameter's type: two numbers (in either order) for Float and Int, the list
// for Enum. A number that is not one (NaN) changes nothing.
void *m_range_setvalue(t_param_hub_windata *, t_symbol *, void *row, long ac, t_atom *av) {
    t_param_object *p = live_param(row);
    if (!p || !av) return nullptr;
    // Fewer than two numbers change nothing, as a range needs both ends.
    if ((p->type == 0 || p->type == 1) && ac >= 2) {
        const double a = atom_getfloat(av), b = atom_getfloat(av + 1);
        // Tested before either limit is written, so the range is never half changed. It also
        // covers Int, whose atoms are read again as integers below.
        if (std::isnan(a) || std::isnan(b)) return nullptr;
        if (p->type == 0) {
            // The ends are sorted first: an edit of "10 2" sets the minimum to 2 and the maximum
            // to 10.
            object_attr_setfloat(p, S("parameter_mmin"), std::min(a, b));
            object_attr_setfloat(p, S("parameter_mmax"), std::max(a, b));
        } else {
            const t_atom_long x = atom_getlong(av), y = atom_getlong(av + 1);
            object_attr_setlong(p, S("parameter_mmin"), std::min(x, y));
            object_attr_setlong(p, S("parameter_mmax"), std::max(x, y));
        }
    } else if (p->type == 2 && ac > 1) {
        // The edited atoms replace the enum as a list; a single item is ignored.
        object_attr_setvalueof(p, S("parameter_enum"), ac, av);
    }
    return nullptr;
}

// The shared answer of all the rowcomponent methods. Either result pointer may be null.
void *m_rowcomponent(long kind, long *outkind, long *options) {
    if (outkind) *outkind = kind;
    if (options) *options = 0;
    return nullptr;
}

// The kind is fixed per column, so the row is not looked at. The signature follows the message:
// column, row, then the two results.
#define ROWCOMPONENT(field, kind)                                                                     \
    void *m_##field##_rowcomponent(t_param_hub_windata *, t_symbol *, void *, long *k, long *options) { \
        return m_rowcomponent(kind, k, options);                                                     \
    }

ROWCOMPONENT(order, 2)
ROWCOMPONENT(longname, 2)
ROWCOMPONENT(shortname, 2)
ROWCOMPONENT(type, 5)
ROWCOMPONENT(range, 2)
ROWCOMPONENT(mval, 2)
ROWCOMPONENT(lval, 2)
ROWCOMPONENT(initial_enable, 1)
ROWCOMPONENT(initial, 2)
ROWCOMPONENT(scalemode, 5)
ROWCOMPONENT(scaleval, 2)
ROWCOMPONENT(steps, 2)
ROWCOMPONENT(speedlim, 2)
ROWCOMPONENT(units, 2)
ROWCOMPONENT(info, 2)

// ---- the box

void *m_notify(t_param_hub_windata *x, t_symbol *s, t_symbol *msg, void *sender, void *data) {
    // What data points to depends on the message: a t_param_modify record for param_modify, the
    // parameter itself for param_add and param_remove.
    const ParamSyms &ps = psyms();
    if (x->dv) {
        if (msg == ps.param_modify && data) {
            auto *record = static_cast<t_param_modify *>(data);
            if (record->name == ps.parameter_bogus) {
                t_param_object *p = live_param(record->parameter);
                // A parameter that has died since the message was queued counts as disabled. The
                // set and the data view's row are changed together, because
                // param_windata_rowenabled answers from the set.
                const bool enabled = p && p->bogus == 0;
                if (enabled) x->disabled->erase(record->parameter);
                else x->disabled->insert(record->parameter);
                jdataview_enablerow(x->dv, record->parameter, enabled ? 1 : 0);
            } else {
                // Any other changed setting only needs the cells drawn again, since their contents
                // are fetched from the parameter each time.
                jdataview_redrawcell(x->dv, nullptr);
            }
        } else if (msg == ps.param_remove) {
            // Erased as well as deleted, or a later parameter allocated at the same address would
            // start out as disabled. The pointer is only compared, never followed, so the
            // parameter may already be gone.
            x->disabled->erase(static_cast<t_param_object *>(data));
            jdataview_deleterow(x->dv, data);
        } else if (msg == ps.param_add && data) {
            jdataview_addrow(x->dv, data);
        } else if (msg == ps.free && sender && sender != x) {
            object_detach_byptr(x, sender);
        }
    }
    // Passed on in every case, also without a data view, because the box has its own use for
    // notifications.
    jbox_notify(&x->box, s, msg, sender, data);
    return nullptr;
}

// The data view is told of each patcher view that appears, and by m_freepatcherview of each that
// goes.
void *m_newpatcherview(t_param_hub_windata *x, t_object *view) {
    if (x->dv) jdataview_patchervis(x->dv, view);
    return nullptr;
}

void *m_freepatcherview(t_param_hub_windata *x, t_object *view) {
    if (x->dv) jdataview_patcherinvis(x->dv, view);
    return nullptr;
}

void *m_containersizechange(t_param_hub_windata *x, double cw, double ch, double *w, double *h, long, long) {
    // The method returns a pointer-sized value, so the integer result is widened to that size
    // before the cast.
    return reinterpret_cast<void *>(
        static_cast<intptr_t>(jdataview_containersizechange(x->dv, &x->box.header, cw, ch, w, h, 1, 1)));
}

// Reads the colours and the row height, so it must run after windata_new has applied the saved
// attributes. Rows are not added here; they come with param_add notifications.
void build_dataview(t_param_hub_windata *x) {
    t_object *dv = jdataview_new();
    x->dv = dv;
    if (!dv) return;
    jdataview_setclient(dv, &x->box.header);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 1);
    // The colours are passed as pointers into x, which outlives the data view because windata_free
    // frees that first.
    jdataview_setrowcolor1(dv, &x->brgba);
    jdataview_setrowcolor2(dv, &x->frgba);
    jdataview_setselectcolor(dv, &x->selectcolor);
    jdataview_setheight(dv, static_cast<long>(x->rowheight));
    jdataview_setcolumnheadercluemsg(dv, S("columnclue"));
    for (const Column &c : kColumns) {
        t_object *col = jdataview_addcolumn(dv, S(c.name), nullptr);
        if (!col) continue;
        jcolumn_setlabel(col, S(c.label));
        // "parameter_type" becomes "type", giving "type_rowcomponent" and "type_setvalue". These
        // strings must match the method table in param_windata_initclass; a difference shows up
        // only at run time.
        const std::string stem = std::string(c.name).substr(std::strlen("parameter_"));
        jcolumn_setrowcomponentmsg(col, S((stem + "_rowcomponent").c_str()));
        jcolumn_setvaluemsg(col, S((stem + "_setvalue").c_str()), nullptr, nullptr);
        jcolumn_setwidth(col, c.width);
        // In the table only the unlabelled initial_enable column is 20 wide; equal minimum and
        // maximum keep it at that width.
        if (c.width == 20) {
            jcolumn_setminwidth(col, 20);
            jcolumn_setmaxwidth(col, 20);
        }
        if (!std::strcmp(c.name, "parameter_info")) jcolumn_setmaxwidth(col, -1);
        jcolumn_setsortable(col, c.kind != 0 ? 1 : 0);
    }
    jdataview_setautosizerightcolumn(dv, 1);
}

void *windata_new(t_symbol *, long ac, t_atom *av) {
    auto *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(ac, av));
    if (!d || !g_class) return nullptr;
    auto *x = static_cast<t_param_hub_windata *>(object_alloc(g_class));
    if (!x) return nullptr;
    // Defaults go in before attr_dictionary_process so that saved values can replace them. They
    // repeat the default strings declared in param_windata_initclass, and both places must agree.
    x->brgba = {1, 1, 1, 1};
    x->frgba = {0.95, 0.95, 0.95, 1};
    x->selectcolor = {0, 0, 0, 0};
    x->rowheight = 18;
    // Made before the box is set up, so it exists by the time m_notify can need it.
    x->disabled = new std::unordered_set<t_param_object *>();
    jbox_new(&x->box, 71, ac, av);
    x->box.object = &x->box.header;
    attr_dictionary_process(x, d);
    build_dataview(x);
    // Last, once the attributes and the data view are in place.
    jbox_ready(&x->box);
    return x;
}

void windata_free(t_param_hub_windata *x) {
    // The data view goes first and the pointer is cleared before the set is deleted: m_notify then
    // skips the code that uses the set if a notification arrives while the box is being freed.
    if (x->dv) object_free(x->dv);
    x->dv = nullptr;
    delete x->disabled;
    x->disabled = nullptr;
    jbox_free(&x->box);
}

t_rux_err set_rowheight(t_param_hub_windata *x, t_object *, long ac, t_atom *av) {
    if (ac > 0 && av) x->rowheight = atom_getfloat(av);
    if (x->dv) jdataview_setheight(x->dv, static_cast<long>(x->rowheight));
    return RUX_ERR_NONE;
}

// Registers four doubles starting at the offset, the layout of a t_jrgba, under one attribute
// name. The default string must hold four numbers in the same order.
void add_colour(t_class *c, const char *name, size_t offset, const char *def) {
    class_addattr(c, attr_offset_array_new(name, gensym("float64"), 4, 0, nullptr, fn(jgraphics_attr_setrgba), 0,
                                           static_cast<long>(offset)));
    attr_meta_parse(c, name, "default", "float64", def);
    attr_meta_long(c, name, "paint", 1);
}

}  // namespace

t_object *param_windata_dataview(t_object *listbox) {
    // The class comparison is what makes the cast below valid, so any object may be passed in,
    // null included.
    if (!g_class || !listbox || object_class(listbox) != g_class) return nullptr;
    return reinterpret_cast<t_param_hub_windata *>(listbox)->dv;
}

bool param_windata_rowenabled(t_object *listbox, t_param_object *p) {
    // Covers two cases at once: an object that is no list box, and a list box without a data view.
    if (!param_windata_dataview(listbox)) return false;
    auto *x = reinterpret_cast<t_param_hub_windata *>(listbox);
    // The set alone is not enough, as it says nothing about a parameter that was never a row; the
    // row lookup settles that first.
    return jdataview_row2id(x->dv, p) >= 0 && !x->disabled->count(p);
}

void param_windata_initclass() {
    // A repeated call does nothing once the class is registered; after a failed class_new the next
    // call tries again.
    if (g_class) return;
    t_class *c = class_new("param_hub_windata", fn(windata_new), fn(windata_free), sizeof(t_param_hub_windata),
                           nullptr, A_GIMME, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 8192);
    class_addattr(c, attr_offset_new("dv", gensym("object"), 514, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_param_hub_windata, dv))));
    add_colour(c, "brgba", offsetof(t_param_hub_windata, brgba), "1. 1. 1. 1.");
    add_colour(c, "frgba", offsetof(t_param_hub_windata, frgba), "0.95 0.95 0.95 1.");
    class_addattr(c, attr_offset_new("rowheight", gensym("float64"), 0, nullptr, fn(set_rowheight),
                                     static_cast<long>(offsetof(t_param_hub_windata, rowheight))));
    attr_meta_parse(c, "rowheight", "default", "float64", "18");
    attr_meta_parse(c, "patching_rect", "default", "float64", "0. 0. 200. 200.");
    // Every "_setvalue" and "_rowcomponent" name here is the counterpart of one that
    // build_dataview assembles from kColumns. A new editable column needs a table line, a setter,
    // a ROWCOMPONENT line and two entries here.
    const struct {
        const char *name;
        t_method m;
    } methods[] = {
        {"notify", fn(m_notify)},
        {"newpatcherview", fn(m_newpatcherview)},
        {"freepatcherview", fn(m_freepatcherview)},
        {"containersizechange", fn(m_containersizechange)},
        {"getcelltext", fn(m_getcelltext)},
        {"getcellvalue", fn(m_getcellvalue)},
        {"getcellmenu", fn(m_getcellmenu)},
        {"getrowobject", fn(m_getrowobject)},
        {"order_rowcomponent", fn(m_order_rowcomponent)},
        {"longname_rowcomponent", fn(m_longname_rowcomponent)},
        {"shortname_rowcomponent", fn(m_shortname_rowcomponent)},
        {"type_rowcomponent", fn(m_type_rowcomponent)},
        {"range_rowcomponent", fn(m_range_rowcomponent)},
        {"mval_rowcomponent", fn(m_mval_rowcomponent)},
        {"lval_rowcomponent", fn(m_lval_rowcomponent)},
        {"initial_enable_rowcomponent", fn(m_initial_enable_rowcomponent)},
        {"initial_rowcomponent", fn(m_initial_rowcomponent)},
        {"scalemode_rowcomponent", fn(m_scalemode_rowcomponent)},
        {"scaleval_rowcomponent", fn(m_scaleval_rowcomponent)},
        {"steps_rowcomponent", fn(m_steps_rowcomponent)},
        {"speedlim_rowcomponent", fn(m_speedlim_rowcomponent)},
        {"units_rowcomponent", fn(m_units_rowcomponent)},
        {"info_rowcomponent", fn(m_info_rowcomponent)},
        {"order_setvalue", fn(m_order_setvalue)},
        {"longname_setvalue", fn(m_longname_setvalue)},
        {"shortname_setvalue", fn(m_shortname_setvalue)},
        {"type_setvalue", fn(m_type_setvalue)},
        {"range_setvalue", fn(m_range_setvalue)},
        {"mval_setvalue", fn(m_mval_setvalue)},
        {"lval_setvalue", fn(m_lval_setvalue)},
        {"initial_enable_setvalue", fn(m_initial_enable_setvalue)},
        {"initial_setvalue", fn(m_initial_setvalue)},
        {"scalemode_setvalue", fn(m_scalemode_setvalue)},
        {"scaleval_setvalue", fn(m_scaleval_setvalue)},
        {"steps_setvalue", fn(m_steps_setvalue)},
        {"speedlim_setvalue", fn(m_speedlim_setvalue)},
        {"units_setvalue", fn(m_units_setvalue)},
        {"info_setvalue", fn(m_info_setvalue)},
    };
    // A_CANT marks the methods as untyped C calls, which keeps them from being invoked by messages
    // typed in a patcher.
    for (const auto &m : methods) class_addmethod(c, m.m, m.name, A_CANT, 0);
    class_register(gensym("box"), c);
    // Set only after registration, so a non-null g_class means a complete class.
    g_class = c;
}

}  // namespace rux
