// The inspector as the client of its data view: the four columns, and what each cell shows
// (texts, values, colours, units, menus, file types, clues and fonts).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "rux_attr.h"
#include "rux_filekind.h"
#include "rux_fileformat.h"
#include "rux_jdataview.h"
#include "rux_jfont.h"
#include "rux_jgraphics.h"
#include "rux_patcherview.h"
#include "rux_sysmem.h"
#include "graphics/dataview/jdataview.h"
#include "kernel/attributes/attr_meta.h"
#include "patcher/interface/classattr.h"
#include "system/preferences/defaults.h"
#include "tools/inspector/inspector_internal.h"

namespace rux {

namespace {

// The size of both tables; valid indexes run from 0 to 31, and inspector_categorycolor clamps to
// that range.
constexpr long kCategoryColours = 32;

// The two category colour tables: odd rows and tabs, then even rows.
const t_jrgba *category_table(bool odd) {
    // Built on the first call and kept: a local static is initialised once, even when several
    // threads arrive together.
    static const auto tables = [] {
        struct Tables {
            t_jrgba odd[kCategoryColours], even[kCategoryColours];
        } t{};
        const int bytes[11][6] = {{217, 232, 247, 226, 236, 252}, {230, 240, 200, 240, 250, 210},
                                  {239, 218, 240, 239, 227, 241}, {205, 245, 170, 219, 247, 188},
                                  {253, 230, 170, 255, 240, 190}, {199, 237, 238, 212, 244, 245},
                                  {246, 243, 165, 253, 251, 198}, {255, 202, 191, 254, 217, 209},
                                  {224, 212, 209, 238, 229, 227}, {226, 222, 254, 231, 228, 253},
                                  {238, 220, 188, 246, 233, 210}};
        for (int i = 0; i < 11; ++i) {
            // The first three numbers of a line make the odd colour and the last three the even
            // one, scaled so that 255 becomes 1.0. Alpha is fixed at 1.
            t.odd[i] = {bytes[i][0] / 255.0, bytes[i][1] / 255.0, bytes[i][2] / 255.0, 1};
            t.even[i] = {bytes[i][3] / 255.0, bytes[i][4] / 255.0, bytes[i][5] / 255.0, 1};
        }
        const double fractions[6][6] = {{0.78, 0.91, 0.61, 0.86, 0.98, 0.77}, {0.92, 0.80, 0.62, 0.95, 0.86, 0.70},
                                        {0.83, 0.88, 0.90, 0.91, 0.93, 0.99}, {0.99, 0.85, 0.75, 1.0, 0.90, 0.87},
                                        {0.55, 0.95, 0.83, 0.70, 0.94, 0.86}, {0.80, 1.0, 0.79, 0.84, 0.96, 0.84}};
        for (int i = 0; i < 6; ++i) {
            // These lines are fractions already and fill slots 11 to 16, right behind the eleven
            // above.
            t.odd[11 + i] = {fractions[i][0], fractions[i][1], fractions[i][2], 1};
            t.even[11 + i] = {fractions[i][3], fractions[i][4], fractions[i][5], 1};
        }
        // Slots 17 to 31 share one pair of colours, so categories numbered from 17 on cannot be
        // told apart by colour.
        for (long i = 17; i < kCategoryColours; ++i) {
            t.odd[i] = {0.92, 0.92, 0.95, 1};
            t.even[i] = {1, 1, 1, 1};
        }
        return t;
    }();
    return odd ? tables.odd : tables.even;
}

// The data view hands back row ids as bare pointers. The cast gives null for something that is not
// a row, and the cell methods below rely on that test.
t_attreditor *row_of(void *id) { return attreditor_cast(id); }

t_symbol *meta_sym(t_object *attr, const char *meta) {
    // The attribute of the attribute is looked for before it is read. An absent one and an empty
    // one both come back as null, so callers have a single case to test.
    if (!attr || !object_attr_get(attr, gensym(meta))) return nullptr;
    t_symbol *s = object_attr_getsym(attr, gensym(meta));
    return s && s->name[0] ? s : nullptr;
}

// The frozen value's text; false when it cannot be made.
bool frozen_text(t_attreditor *row, std::string &out) {
    out.clear();
    t_object *first = attreditor_first(row);
    // Having no first object counts as a failure, which makes name_text leave the braces out.
    if (!first) return false;
    long ac = 0;
    t_atom *av = nullptr;
    if (object_attr_getfrozenvalue(first, row->name, 1, &ac, &av) != RUX_ERR_NONE) {
        if (av) sysmem_freeptr(av);
        return false;
    }
    bool made = true;
    // A frozen value of no atoms is still a success with an empty text, so the name cell then ends
    // in " {}".
    if (ac > 0 && av) {
        long size = 0;
        char *text = nullptr;
        made = atom_gettext(ac, av, &size, &text, 65) == RUX_ERR_NONE && text;
        if (made) out = text;
        if (text) sysmem_freeptr(text);
    }
    // The atoms are freed on the way out here, and separately in the error branch above, which
    // returns early.
    if (av) sysmem_freeptr(av);
    return made;
}

// The "name" cell: the label, with the frozen value in braces on a frozen row.
std::string name_text(t_attreditor *row) {
    std::string text = inspector_label(attreditor_first(row), row->name)->name;
    std::string frozen;
    // A label "Font Size" with the frozen value 12 gives "Font Size {12}". When the text cannot be
    // made, the plain label stands.
    if (attreditor_frozen(row) && frozen_text(row, frozen)) text += " {" + frozen + "}";
    return text;
}

std::string value_text(t_attreditor *row) {
    t_object *first = attreditor_first(row);
    long length = 0;
    char *text = nullptr;
    // With several inspectees the cell shows the value of the first. The text is allocated for
    // this call, so it is copied into the string and then freed.
    if (first) inspector_attrtext(row->name, first, 0, &length, &text);
    std::string out = text ? text : "";
    if (text) sysmem_freeptr(text);
    return out;
}

// Both m_getcelltextlength and m_getcelltext take their text from here, so the announced length
// and the text follow the same rules. Columns without text, such as "tool", give an empty string.
std::string cell_text(t_symbol *col, t_attreditor *row) {
    if (!row) return {};
    if (col == INSP_SYM("name")) return name_text(row);
    if (col == INSP_SYM("value")) return value_text(row);
    if (col == INSP_SYM("attrname")) return row->name->name;
    return {};
}

void *m_getcelltextlength(t_inspector *, t_symbol *col, void *id, long *length) {
    // The length leaves out the closing zero, so a caller that allocates from it has to add one
    // byte.
    if (length) *length = static_cast<long>(cell_text(col, row_of(id)).size());
    return nullptr;
}

void *m_getcelltext(t_inspector *, t_symbol *col, void *id, char *buffer, long size) {
    if (!buffer || size <= 0) return nullptr;
    const std::string text = cell_text(col, row_of(id));
    // One byte is kept for the closing zero. With a size of 8, "Font Size" is cut to its first
    // seven bytes, "Font Si".
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return nullptr;
}

// "getcellvalue" (column, row, in/out count, atoms): the count comes in as the room of the
// caller's atoms, and no more atoms than that are written.
void *m_getcellvalue(t_inspector *, t_symbol *col, void *id, long *count, t_atom *atoms) {
    if (!count) return nullptr;
    // A count of zero or less is taken as room for 16 atoms, so such a caller must really have
    // that many.
    const long room = *count > 0 ? *count : 16;
    *count = 0;
    t_attreditor *row = row_of(id);
    if (!row || !atoms) return nullptr;
    if (col == INSP_SYM("name")) {
        // This is the bare label; the frozen value in braces appears only in the text form of the
        // cell.
        atom_setsym(atoms, inspector_label(attreditor_first(row), row->name));
        *count = 1;
    } else if (col == INSP_SYM("attrname")) {
        atom_setsym(atoms, row->name);
        *count = 1;
    } else if (col == INSP_SYM("value")) {
        t_object *first = attreditor_first(row);
        long ac = 0;
        t_atom *av = nullptr;
        if (first && object_attr_getvalueof(first, row->name, &ac, &av) == RUX_ERR_NONE && av) {
            *count = std::min(ac, room);
            // Copies what fits: a colour of four atoms with room for two writes two and reports 2.
            std::memcpy(atoms, av, sizeof(t_atom) * static_cast<size_t>(*count));
        }
        if (av) sysmem_freeptr(av);
    }
    return nullptr;
}

void *m_getcellunits(t_inspector *, t_symbol *col, void *id, char *buffer, long size) {
    // Emptied first, so each path that writes nothing more still leaves a valid string.
    if (buffer && size > 0) buffer[0] = 0;
    t_attreditor *row = row_of(id);
    t_object *first = attreditor_first(row);
    // zgetfn tells whether the object has the method at all; most of the work is left to the
    // object, which writes into the caller's buffer.
    if (col == INSP_SYM("value") && first && buffer && zgetfn(first, INSP_SYM("getunitstext")))
        object_method(first, INSP_SYM("getunitstext"), row->name, buffer);
    return nullptr;
}

void *m_setcellunits(t_inspector *, t_symbol *col, void *id, t_symbol *units) {
    t_attreditor *row = row_of(id);
    if (col != INSP_SYM("value") || !row) return nullptr;
    // Units go to every live object of the row, whereas the two getters around this method ask the
    // first one alone.
    for (long i = 0; i < objectlist_count(row->objects); ++i)
        if (inspector_alive(row->objects->objects[i]))
            object_method(row->objects->objects[i], INSP_SYM("setunitsym"), row->name, units);
    return nullptr;
}

void *m_getcellunitsyms(t_inspector *, t_symbol *col, void *id, long *count, t_atom **atoms) {
    if (count) *count = 0;
    t_attreditor *row = row_of(id);
    t_object *first = attreditor_first(row);
    if (col == INSP_SYM("value") && first && count && atoms)
        object_attr_attr_getvalueof(first, row->name, INSP_SYM("units"), count, atoms);
    return nullptr;
}

// "getcellmenu" (column, row, in/out count, items, out states): the count comes in as the room
// of the items.
void *m_getcellmenu(t_inspector *x, t_symbol *col, void *id, long *count, t_atom *items, char **states) {
    if (!count) return nullptr;
    // Here a count of zero or less means no room, unlike in m_getcellvalue where it means 16.
    const long room = *count > 0 ? *count : 0;
    *count = 0;
    if (states) *states = nullptr;
    t_attreditor *row = row_of(id);
    if (!row || !items) return nullptr;
    // The tool mark has its own menu, built by inspector_rowmenu. The value column lists the
    // "enumvals" of the attribute, and its states stay null.
    if (col == INSP_SYM("tool")) {
        inspector_rowmenu(x, row, room, count, items, states);
        return nullptr;
    }
    if (col != INSP_SYM("value")) return nullptr;
    t_object *first = attreditor_first(row);
    long ac = 0;
    t_atom *av = nullptr;
    if (first && object_attr_attr_getvalueof(first, row->name, INSP_SYM("enumvals"), &ac, &av) == RUX_ERR_NONE && av) {
        *count = std::min(ac, room);
        // The items are copied into the caller's room and cut to it, so the allocated atoms can be
        // freed right after.
        std::memcpy(items, av, sizeof(t_atom) * static_cast<size_t>(*count));
    }
    if (av) sysmem_freeptr(av);
    return nullptr;
}

void *m_getcellfiletypes(t_inspector *, t_symbol *, void *id, long *count, t_fourcc **types, char *flag) {
    if (count) *count = 0;
    t_attreditor *row = row_of(id);
    t_object *first = attreditor_first(row);
    if (!row || !first || !count || !types) return nullptr;
    // The style chooses the source of the types: "file" asks the object, "filefolder" gives the
    // single folder type, and another non-empty style is looked up as a file kind. An empty style
    // leaves the count at zero.
    t_symbol *style = row->style ? row->style : INSP_SYM("");
    if (style == INSP_SYM("file")) {
        // The attribute names the message that its object answers with the types. Without that
        // name the count stays zero.
        t_symbol *message = meta_sym(attreditor_attr(row), "filetypemessage");
        if (message) object_method(first, message, count, types, flag);
    } else if (style == INSP_SYM("filefolder")) {
        *types = reinterpret_cast<t_fourcc *>(sysmem_newptr(sizeof(t_fourcc)));
        // The one-element array is allocated because the caller receives a pointer to it; a failed
        // allocation leaves the count at zero.
        if (*types) {
            **types = FOURCC('f', 'o', 'l', 'd');
            *count = 1;
            if (flag) *flag = 1;
        }
    } else if (style->name[0]) {
        char allocated = 0;
        if (filekind_getfiletypes(style, count, types, &allocated) != 0) *count = 0;
        else if (flag) *flag = 1;
    }
    return nullptr;
}

// An attribute's "filterval" lists the characters its text may not hold (the scripting name's
// ".:"), while the text editor wants those it accepts: every printable character but those.
void *m_getcellfilterval(t_inspector *, t_symbol *, void *id) {
    t_symbol *refused = meta_sym(attreditor_attr(row_of(id)), "filterval");
    // Without a filter the null goes back as it is, so the editor gets no restriction.
    if (!refused || !refused->name[0]) return refused;
    std::string accepted;
    // The range runs from 33 to 126, so the space is not among the accepted characters. For ".:"
    // that leaves 92 of 94. The counter ends at 127, which still fits a signed char.
    for (char c = '!'; c <= '~'; ++c)
        if (!std::strchr(refused->name, c)) accepted += c;
    return gensym(accepted.c_str());
}

void *m_getcelldescription(t_inspector *, t_symbol *, void *id, char *buffer) {
    t_attreditor *row = row_of(id);
    // The caller's buffer has to hold 512 bytes; a longer label is cut and still closed with a
    // zero.
    if (buffer && row) std::snprintf(buffer, 512, "%s", inspector_label(attreditor_first(row), row->name)->name);
    return nullptr;
}

void *m_getcellcolor(t_inspector *x, t_symbol *, void *id, long odd, t_jrgba *colour) {
    t_attreditor *row = row_of(id);
    if (!colour) return nullptr;
    // Without category colours, odd rows take frgba and even rows brgba, the same two that the
    // data view receives as its row colours.
    if (!x->catcolors) {
        *colour = odd ? x->frgba : x->brgba;
        return nullptr;
    }
    t_symbol *category = row ? meta_sym(attreditor_attr(row), "category") : nullptr;
    // A row that belongs to no category stays neutral: light grey on odd rows and white on even
    // ones.
    if (!category) {
        *colour = odd ? t_jrgba{0.94, 0.94, 0.94, 1} : t_jrgba{1, 1, 1, 1};
        return nullptr;
    }
    // The table keeps plain numbers in its object slots, so the found pointer is turned back into
    // an integer and must not be followed. A category that is not in the table takes colour 0.
    t_object *number = nullptr;
    long index = 0;
    if (x->catnumbers && hashtab_lookup(x->catnumbers, category, &number) == RUX_ERR_NONE)
        index = static_cast<long>(reinterpret_cast<intptr_t>(number));
    *colour = inspector_categorycolor(index, odd != 0);
    return nullptr;
}

// The list may still name an object that has gone, so the first entry is tested at each use.
t_object *first_inspectee(t_inspector *x) {
    t_object *o = objectlist_first(x->inspectees);
    return inspector_alive(o) ? o : nullptr;
}

void *m_clientfontsize(t_inspector *x, double *size) {
    // Without a live inspectee the output is not written, so whatever the caller put there
    // beforehand stays. The two methods below do the same.
    if (size && first_inspectee(x)) *size = object_attr_getfloat(first_inspectee(x), INSP_SYM("fontsize"));
    return nullptr;
}
void *m_clientfontname(t_inspector *x, t_symbol **name) {
    if (name && first_inspectee(x)) *name = object_attr_getsym(first_inspectee(x), INSP_SYM("fontname"));
    return nullptr;
}
void *m_clientfontface(t_inspector *x, char *face) {
    if (face && first_inspectee(x)) *face = object_attr_getchar(first_inspectee(x), INSP_SYM("fontface"));
    return nullptr;
}

// "columnheaderclue" (column id, kind, out class, out element, out lookup).
void *m_columnheaderclue(t_inspector *x, long column, long, char **first, char **second, char *lookup) {
    t_jcolumn *c = x->dv ? jdataview_columnbyid(dataview_of(x->dv), column) : nullptr;
    if (!c || !first || !second) return nullptr;
    // The texts live in buffers of the inspector, because the caller gets pointers and not copies.
    // The next clue, from here or from m_cell_clue, overwrites them. The "value" column gives the
    // pair "inspector" and "valueheader".
    std::snprintf(x->cluetitle, sizeof(x->cluetitle), "inspector");
    std::snprintf(x->cluetext, sizeof(x->cluetext), "%sheader", c->name->name);
    *first = x->cluetitle;
    *second = x->cluetext;
    // Marks the pair as names to look up, in contrast to the title and text that m_cell_clue can
    // give directly.
    if (lookup) *lookup = 1;
    return nullptr;
}

// "cell_clue" (column, row, out class or title, out element or text, out lookup, out fourth).
void *m_cell_clue(t_inspector *x, t_symbol *col, void *id, char **first, char **second, char *lookup,
                  char *fourth) {
    // The outputs are cleared first, so the paths that return early still leave defined flags.
    if (fourth) *fourth = 0;
    if (lookup) *lookup = 0;
    t_attreditor *row = row_of(id);
    if (!first || !second) return nullptr;
    t_symbol *clueclass = x->clueclass ? x->clueclass : INSP_SYM("inspector");
    // This case stands before the row tests, as the clue "toolcell" is the same for every row and
    // does not need one.
    if (col == INSP_SYM("tool")) {
        std::snprintf(x->cluetitle, sizeof(x->cluetitle), "%s", clueclass->name);
        std::snprintf(x->cluetext, sizeof(x->cluetext), "%scell", col->name);
        if (lookup) *lookup = 1;
    } else if (row && x->cluelookupattr) {
        std::snprintf(x->cluetitle, sizeof(x->cluetitle), "%s", clueclass->name);
        std::snprintf(x->cluetext, sizeof(x->cluetext), "%s", row->name->name);
        if (lookup) *lookup = 1;
    } else if (row) {
        std::snprintf(x->cluetitle, sizeof(x->cluetitle), "%s",
                      inspector_label(attreditor_first(row), row->name)->name);
        std::snprintf(x->cluetext, sizeof(x->cluetext), "No reference description available");
    } else {
        return nullptr;
    }
    *first = x->cluetitle;
    *second = x->cluetext;
    return nullptr;
}

void *m_getselected(t_inspector *x, void **out) {
    // No selection is reported as -1 and not as null, so callers have to compare with that value.
    if (out) *out = reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    void **rows = x->dv ? jdataview_getselectedrows(x->dv) : nullptr;
    if (!rows) return nullptr;
    // With several rows selected, the first one stands for the selection. The array is freed here;
    // the row itself is only lent.
    if (out) *out = rows[0];
    sysmem_freeptr(rows);
    return nullptr;
}

// "getfonttarget" (out view, out count, out atoms): the inspectees and the view the controller
// names; the caller frees the atoms.
void *m_getfonttarget(t_inspector *x, t_object **view, long *count, t_atom **atoms) {
    const long n = objectlist_count(x->inspectees);
    if (count) *count = 0;
    if (atoms) *atoms = nullptr;
    // The view is written even when there are no inspectees, and it is null for an inspector
    // without a controller.
    if (view) *view = x->controller ? static_cast<t_object *>(object_method(x->controller, INSP_SYM("getfontview"))) : nullptr;
    if (!n || !count || !atoms) return nullptr;
    *atoms = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(sizeof(t_atom) * n)));
    if (!*atoms) return nullptr;
    // Atoms follow the order of the inspectee list. They hold bare pointers, so freeing the atoms
    // leaves the objects alone.
    for (long i = 0; i < n; ++i) atom_setobj(*atoms + i, x->inspectees->objects[i]);
    *count = n;
    return nullptr;
}

void *m_name_rowcomponent(t_inspector *, t_symbol *, void *id, long *kind, long *options) {
    t_attreditor *row = row_of(id);
    // Attributes marked "instanceattr" get a component in their name cell; the others, and rows
    // without a first object, get zeros.
    const bool instance = row && attreditor_first(row) &&
                          object_attr_attr_getlong(attreditor_first(row), row->name, INSP_SYM("instanceattr"));
    if (kind) *kind = instance ? 2 : 0;
    if (options) *options = instance ? 1 : 0;
    return nullptr;
}

void *m_name_textcolor(t_inspector *, t_symbol *, void *id, t_jrgba *colour) {
    t_attreditor *row = row_of(id);
    if (!row || !colour || !attreditor_first(row)) return nullptr;
    // Disabled is tested before frozen, so a row that is both turns grey. In the remaining case
    // the colour is not written and the one passed in stays.
    if (object_attr_attr_getlong(attreditor_first(row), row->name, INSP_SYM("disabled")))
        *colour = {0.6, 0.6, 0.6, 1};
    else if (attreditor_frozen(row))
        *colour = {57 / 255.0, 93 / 255.0, 157 / 255.0, 1};
    return nullptr;
}

// Saved with its objects: by every object's "save", as a box attribute, or saving itself.
bool saved_attr(t_attreditor *row) {
    // One live object that saves the attribute in none of the three ways decides for the whole
    // row. Objects that are gone are skipped, so a list without live objects counts as saved.
    for (long i = 0; i < objectlist_count(row->objects); ++i) {
        t_object *o = row->objects->objects[i];
        if (!inspector_alive(o)) continue;
        if (object_attr_attr_getlong(o, row->name, INSP_SYM("save"))) continue;
        if (object_attr_attr_getlong(o, row->name, INSP_SYM("jboxattr"))) continue;
        if (object_attr_attr_getlong(o, row->name, INSP_SYM("selfsave"))) continue;
        return false;
    }
    return true;
}

void *m_name_textstyle(t_inspector *x, t_symbol *, void *id, long *style, long *) {
    t_attreditor *row = row_of(id);
    if (!style || !row || !x->showsaveable) return nullptr;
    // Style 2 marks values that would be lost on saving, and only when showsaveable is on. A
    // frozen row is not marked.
    if (!saved_attr(row) && !attreditor_frozen(row)) *style = 2;
    return nullptr;
}

void *m_tool_rowcomponent(t_inspector *, t_symbol *, void *, long *kind, long *options) {
    if (kind) *kind = 5;
    if (options) *options = 13;
    return nullptr;
}

// The colour of the tool mark: grey for an attribute that cannot be set, olive when every
// object carries its named default, blue otherwise.
t_jrgba tool_colour(t_attreditor *row) {
    // Asked first, because defaults do not matter for an attribute that the user cannot change.
    if (!attreditor_settable(row)) return {150 / 255.0, 150 / 255.0, 150 / 255.0, 1};
    for (long i = 0; i < objectlist_count(row->objects); ++i) {
        t_object *o = row->objects->objects[i];
        if (!inspector_alive(o)) continue;
        // One object is enough for blue: with two objects at their default and a third changed,
        // the row is blue. An attribute without a "defaultname" counts the same way.
        if (!object_attr_attr_get(o, row->name, INSP_SYM("defaultname")) || !defaults_isdefault(o, row->name))
            return {100 / 255.0, 150 / 255.0, 1, 1};
    }
    return {147 / 255.0, 151 / 255.0, 64 / 255.0, 1};
}

// "tool_paint" (view, column, row, width, height, selected).
void *m_tool_paint(t_inspector *x, t_object *view, t_symbol *, void *id, double width, double height, long) {
    t_attreditor *row = row_of(id);
    t_jgraphics *g = view ? patcherview_get_jgraphics(view) : nullptr;
    if (!g || !row) return nullptr;
    const t_jrgba c = tool_colour(row);
    // Centres the disc in the cell: with a width of 21 and a height of 18 it starts at 4.5 and 3.
    const double x0 = width / 2 - 6, y0 = height / 2 - 6;
    jgraphics_set_source_rgba(g, c.red, c.green, c.blue, c.alpha);
    jgraphics_ellipse(g, x0, y0, 13, 13);
    jgraphics_fill(g);
    // The layout is the same for every row, so it is made at the first painting, kept in the
    // inspector and freed by inspector_free.
    if (!x->toolglyph) {
        x->toolglyph = jtextlayout_create();
        t_jfont *font = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL,
                                     8.5 * jgraphics_getfontscale());
        if (x->toolglyph) {
            jtextlayout_set(x->toolglyph, "@", font, 0, 0, 20, 20, static_cast<t_jgraphics_text_justification>(9),
                            JGRAPHICS_TEXTLAYOUT_NOWRAP);
            const t_jrgba white{1, 1, 1, 1};
            jtextlayout_settextcolor(x->toolglyph, &white);
        }
        // The font is released even when the layout could not be made.
        if (font) jfont_destroy(font);
    }
    if (x->toolglyph) {
        // The origin is moved for the glyph and moved back by the same amounts, so later drawing
        // in this context is not shifted.
        jgraphics_translate(g, width / 2 - 5, height / 2 - 5);
        jtextlayout_draw(x->toolglyph, g);
        jgraphics_translate(g, -(width / 2 - 5), -(height / 2 - 5));
    }
    return nullptr;
}

void *m_sortdata(t_inspector *x, t_symbol *, t_jdataview_sortrec *record) {
    // The direction is stored because tool_sort is not told it. A null record means forwards.
    x->sortforwards = record ? record->forwards : 1;
    return nullptr;
}

// The row comparator of the "tool" column; the data view calls it with the two rows alone.
long tool_sort(void *a, void *b) {
    t_attreditor *ra = row_of(a), *rb = row_of(b);
    const int order = inspector_rowcompare(ra, rb);
    // Reaches the stored direction through the row's inspector; without a row or an inspector the
    // order is forwards.
    const bool forwards = !ra || !ra->inspector || ra->inspector->sortforwards;
    // The result is a truth value and not a three-way order: 1 when a may stand before b. An order
    // of -1 gives 1 forwards and 0 backwards, while equal rows give 1 in both directions.
    return forwards ? order <= 0 : order >= 0;
}

t_object *add_column(t_object *dv, const char *name, const char *label) {
    // Columns start hidden, and inspector_showcolumns later decides which ones appear.
    t_object *col = jdataview_addcolumn_hidden(dv, gensym(name), nullptr);
    if (col) jcolumn_setlabel(col, gensym(label));
    return col;
}

void set_widths(t_object *col, double width, double minwidth, double maxwidth) {
    if (!col) return;
    // The attributes are doubles but the columns take whole numbers, so fractions are cut off:
    // 120.7 becomes 120.
    jcolumn_setminwidth(col, static_cast<long>(minwidth));
    jcolumn_setmaxwidth(col, static_cast<long>(maxwidth));
    jcolumn_setwidth(col, static_cast<long>(width));
}

void show_column(t_object *dv, const char *name, bool visible, double width) {
    t_object *col = jdataview_getnamedcolumn(dv, gensym(name));
    if (!col) return;
    if (visible) jcolumn_setwidth(col, static_cast<long>(width));
    // Visibility is set only when it differs, so repeated calls with the same state cause no
    // needless change. A column being hidden keeps its width.
    if ((jcolumn_getvisible(col) != 0) != visible) jcolumn_setvisible(col, visible ? 1 : 0);
}

}  // namespace

t_jrgba inspector_categorycolor(long index, bool odd) {
    // Numbers outside the tables are pulled to the nearest end: -1 gives slot 0 and 40 gives slot
    // 31.
    index = std::max(0L, std::min(index, kCategoryColours - 1));
    return category_table(odd)[index];
}

void inspector_builddataview(t_inspector *x) {
    t_object *dv = jdataview_new();
    x->dv = dv;
    if (!dv) return;
    // From here on the view sends its questions to the box, by the method names set on the columns
    // below. Those names are plain symbols, so a renamed method has to be renamed here as well.
    jdataview_setclient(dv, &x->box.header);
    jdataview_setautosizeright(dv, x->autosize);
    jdataview_setautosizebottom(dv, x->autosize);
    jdataview_setheight(dv, static_cast<long>(x->rowheight));
    // Font settings are passed on only when the box has them; otherwise the view keeps its own.
    // Later changes arrive through m_notify.
    if (x->box.fontname) jdataview_setfontname(dv, x->box.fontname);
    if (x->box.fontsize > 0) jdataview_setfontsize(dv, x->box.fontsize);
    jdataview_setrowcolor1(dv, &x->brgba);
    jdataview_setrowcolor2(dv, &x->frgba);
    jdataview_setselectcolor(dv, &x->frgba2);
    jdataview_setdragenabled(dv, 1);
    jdataview_setcolumnheadercluemsg(dv, INSP_SYM("columnheaderclue"));
    t_jdataview *model = dataview_of(dv);
    // The insets are written straight into the model and need no "insetchanged" yet, as no rows
    // have been added. Values set from the dictionary reach the view by this path.
    model->toprowinset = x->top_inset;
    model->bottomrowinset = x->bottom_inset;
    if (t_object *col = add_column(dv, "tool", "")) {
        // Equal limits keep the tool column at 21, whatever the user drags.
        set_widths(col, 21, 21, 21);
        jcolumn_setcustompaint(col, INSP_SYM("tool_paint"));
        jcolumn_setrowcomponentmsg(col, INSP_SYM("tool_rowcomponent"));
        jcolumn_setvaluemsg(col, INSP_SYM("tool_setvalue"), nullptr, nullptr);
        jcolumn_setsortable(col, 1);
        // Sorting goes through tool_sort, which compares whole rows because this column has no
        // text of its own.
        jcolumn_setcustomsort(col, INSP_SYM("tool_sort"));
        jcolumn_setcellcluemsg(col, INSP_SYM("cell_clue"));
    }
    for (const char *name : {"attrname", "name"}) {
        // The first letter is enough to tell the two names apart; another name in this list that
        // begins with "a" would break the test.
        const bool attrname = name[0] == 'a';
        t_object *col = add_column(dv, name, attrname ? "Attribute" : "Setting");
        if (!col) continue;
        if (attrname) {
            set_widths(col, x->attrname_width, x->attrname_minwidth, x->attrname_maxwidth);
            jcolumn_sethideable(col, 1);
        } else {
            set_widths(col, x->name_width, x->name_minwidth, x->name_maxwidth);
            // Searching runs over the labels that the user sees, not over the attribute names.
            model->searchcolumn = column_of(col);
        }
        jcolumn_setrowcomponentmsg(col, INSP_SYM("name_rowcomponent"));
        jcolumn_setvaluemsg(col, INSP_SYM("name_setvalue"), nullptr, nullptr);
        jcolumn_setcellcluemsg(col, INSP_SYM("cell_clue"));
        column_of(col)->textcolormsg = INSP_SYM("name_textcolor");
        jcolumn_setcelltextstylemsg(col, INSP_SYM("name_textstyle"));
    }
    if (t_object *col = add_column(dv, "value", "Value")) {
        set_widths(col, x->value_width, x->value_minwidth, x->value_maxwidth);
        jcolumn_setrowcomponentmsg(col, INSP_SYM("value_rowcomponent"));
        // A change of value is framed by a begin and an end message, which the other columns do
        // not ask for.
        jcolumn_setvaluemsg(col, INSP_SYM("value_setvalue"), INSP_SYM("value_beginchange"), INSP_SYM("value_endchange"));
        jcolumn_setcellcluemsg(col, INSP_SYM("cell_clue"));
        model->returnkeycolumn = column_of(col);
    }
    // Set once the columns are there; the value column was added last and so stands at the right.
    jdataview_setautosizerightcolumn(dv, 1);
}

void inspector_showcolumns(t_inspector *x) {
    if (!x->dv) return;
    show_column(x->dv, "tool", true, 21);
    // This is the only column that depends on an attribute of the box; the other three are shown
    // each time.
    show_column(x->dv, "attrname", x->attrvisible != 0, x->attrname_width);
    show_column(x->dv, "name", true, x->name_width);
    show_column(x->dv, "value", true, x->value_width);
}

void inspector_addcellmethods(t_class *c) {
    const struct {
        const char *name;
        t_method fn;
    } methods[] = {{"getcelltextlength", as_method(m_getcelltextlength)},
                   {"getcelltext", as_method(m_getcelltext)},
                   {"getcellvalue", as_method(m_getcellvalue)},
                   {"getcellunits", as_method(m_getcellunits)},
                   {"setcellunits", as_method(m_setcellunits)},
                   {"getcellunitsyms", as_method(m_getcellunitsyms)},
                   {"getcellmenu", as_method(m_getcellmenu)},
                   {"getcellfiletypes", as_method(m_getcellfiletypes)},
                   {"getcellfilterval", as_method(m_getcellfilterval)},
                   {"getcelldescription", as_method(m_getcelldescription)},
                   {"getcellcolor", as_method(m_getcellcolor)},
                   {"clientfontsize", as_method(m_clientfontsize)},
                   {"clientfontname", as_method(m_clientfontname)},
                   {"clientfontface", as_method(m_clientfontface)},
                   {"columnheaderclue", as_method(m_columnheaderclue)},
                   {"cell_clue", as_method(m_cell_clue)},
                   {"getselected", as_method(m_getselected)},
                   {"getfonttarget", as_method(m_getfonttarget)},
                   {"name_rowcomponent", as_method(m_name_rowcomponent)},
                   {"name_textcolor", as_method(m_name_textcolor)},
                   {"name_textstyle", as_method(m_name_textstyle)},
                   {"tool_rowcomponent", as_method(m_tool_rowcomponent)},
                   {"tool_paint", as_method(m_tool_paint)},
                   {"sortdata", as_method(m_sortdata)},
                   {"tool_sort", as_method(tool_sort)}};
    // The names must match those given to the columns in inspector_builddataview and those the
    // data view sends by itself. A_CANT is needed as the arguments are raw C pointers.
    for (const auto &m : methods) class_addmethod(c, m.fn, m.name, A_CANT, 0);
}

}  // namespace rux
