// The box's context menu: the quick reference of the box and of its object as menu items (each
// checked against the clicked inlet), the present values of attributes, and the actions, first
// those the box offers of its own ("contextmenu").
#include "jbox_contextmenu.h"

#include <cstdio>
#include <string>

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jfont.h"
#include "rux_mess.h"
#include "rux_object.h"
#include "rux_preferences.h"
#include "rux_sysmem.h"
#include "graphics/input/jpopupmenu.h"
#include "kernel/objects/obex_quickref.h"
#include "kernel/objects/object_internal.h"
#include "patcher/interface/classattr.h"
#include "jbox_assist.h"
#include "jbox_internal.h"
#include "system/preferences/preferences.h"
#include "tools/clue/jclue.h"

namespace rux {

namespace {

constexpr long kQuickrefLines = 256;  // what the quick reference fills at most
constexpr long kValueAtoms = 4;       // the most atoms of a value shown
constexpr double kMenuFontSize = 11.5;
const t_jrgba kValueColour = {0.2235, 0.3647, 0.6157, 1};

t_contextmenushower &shower() {
    static t_contextmenushower s;
    return s;
}

long atoms_long(long ac, t_atom *av) { return ac > 0 && av ? atom_getlong(av) : 0; }

// The present value of an attribute as text (the value as written when it is frozen), its first
// atoms only.
std::string value_text(t_object *owner, t_symbol *name) {
    long ac = 0;
    t_atom *av = nullptr;
    long fc = 0;
    t_atom *fv = nullptr;
    object_attr_attr_getvalueof(owner, name, PATCHER_SYM("frozen"), &fc, &fv);
    const bool frozen = atoms_long(fc, fv) != 0;
    sysmem_freeptr(fv);
    if (frozen) object_attr_attr_getvalueof(owner, name, PATCHER_SYM("freezevalue"), &ac, &av);
    else object_attr_getvalueof(owner, name, &ac, &av);
    std::string out;
    if (ac > 0 && av) {
        long size = 0;
        char *text = nullptr;
        if (atom_gettext(ac < kValueAtoms ? ac : kValueAtoms, av, &size, &text, 0) == RUX_ERR_NONE && text) out = text;
        sysmem_freeptr(text);
    }
    sysmem_freeptr(av);
    return out;
}

// False when the inlet refuses the message, or the class documents the message for other inlets.
bool accepts(t_object *inlet, t_object *owner, t_symbol *name, long inletnumber) {
    if (inlet) {
        t_messlist *checkin = class_findmethod(object_class(inlet), PATCHER_SYM("checkin"));
        if (checkin && checkin->fun && checkin->fun != nothing_method() && checkin->fun(inlet, name)) return false;
    }
    t_object *doc = owner ? class_getmethod_object(object_class(owner), name) : nullptr;
    if (!doc || !object_attr_get(doc, PATCHER_SYM("inlet"))) return true;
    const long mask = object_attr_getlong(doc, PATCHER_SYM("inlet"));
    const long bit = inletnumber >= 0 && inletnumber < 63 ? 1L << inletnumber : 0;
    return mask == 0 || (mask & bit) != 0;
}

// Appends one quick reference (of the box or of its object) to the entries.
void add_quickref(std::vector<t_contextentry> &out, t_object *owner, long qoptions, bool boxheadings, t_object *inlet,
                  long inletnumber) {
    t_symbol *lines[kQuickrefLines] = {};
    long n = 0;
    if (object_obex_quickref_options(owner, &n, lines, qoptions) != RUX_ERR_NONE) return;
    bool attributes = false;
    for (long i = 0; i < n && i < kQuickrefLines; ++i) {
        if (!lines[i] || !lines[i]->name[0]) continue;
        std::string text = lines[i]->name;
        text.erase(0, text.find_first_not_of(' '));
        if (text.empty()) continue;
        t_contextentry e;
        if (text.back() == ':') {
            attributes = text == "Attributes:";
            e.heading = true;
            e.text = boxheadings ? "Box " + text : text;
            out.push_back(std::move(e));
            continue;
        }
        e.name = gensym(text.substr(0, text.find(' ')).c_str());
        e.attribute = attributes;
        e.enabled = accepts(inlet, owner, e.name, inletnumber);
        e.text = text;
        if (attributes) e.text += " {" + value_text(owner, e.name) + "}";
        out.push_back(std::move(e));
    }
}

const char *system_fontname() {
    t_symbol *name = preferences_getsym("system_fontname");
    return name && name->name[0] ? name->name : "Arial";
}

// While the menu is open the clue window would describe the highlighted entry from the object's
// reference; there is none here, so it is kept clear.
void clear_clue(void *, const char *, int, char, char, char) { jclue_show("", -1, ""); }

int show(t_jpopupmenu *menu, t_jbox *b, t_object *view) {
    if (shower()) return shower()(menu, b, view);
    return jpopupmenu_popup_atbox(view, menu, &b->header);
}

// The entries the box offers of its own: it answers "contextmenu" with state 0 by appending
// their texts to the array; choosing entry k (from 1) sends it "contextmenu" with state k.
std::vector<std::string> own_entries(t_object *o) {
    std::vector<std::string> out;
    if (!o || !zgetfn(o, PATCHER_SYM("contextmenu"))) return out;
    t_atomarray *items = atomarray_new(0, nullptr);
    if (!items) return out;
    object_method(o, PATCHER_SYM("contextmenu"), 0L, items);
    long ac = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(items, &ac, &av);
    for (long i = 0; i < ac; ++i)
        if (atom_gettype(av + i) == A_SYM) out.emplace_back(atom_getsym(av + i)->name);
    object_free(items);
    return out;
}

void search(t_jbox *b) {
    t_object *control = rux_control();
    t_object *o = b->object ? b->object : &b->header;
    if (!control) return;
    char query[512];
    std::snprintf(query, sizeof query, "ezquery name contains %s", object_classname(o)->name);
    t_atom av[2];
    atom_setsym(av, PATCHER_SYM("@default_query"));
    atom_setsym(av + 1, gensym(query));
    typedmess(control, PATCHER_SYM("newfilebrowser"), 2, av);
}

}  // namespace

long jbox_contextinlet(t_jbox *b, long inlet) { return b && inlet > 0 && inlet < jbox_inletcount(b) ? inlet : -1; }

std::vector<t_contextentry> jbox_contextentries(t_jbox *b, long inlet, long options) {
    std::vector<t_contextentry> out;
    if (!b) return out;
    const long given = jbox_contextinlet(b, inlet);
    t_object *in = given >= 0 ? static_cast<t_object *>(jbox_getinlet(b, given)) : nullptr;
    const long bit = given >= 0 ? given : 0;
    t_object *object = b->object;
    const bool objectbox = object && object != &b->header;
    const long hidden = (options & 2) ? 1 : 0;  // attributes users may not set
    if (!objectbox || (options & 1)) add_quickref(out, &b->header, ((options & 1) ? 8 : 0) | hidden, objectbox, in, bit);
    if (objectbox) add_quickref(out, object, hidden, false, in, bit);
    return out;
}

void jbox_setcontextmenushower(t_contextmenushower s) { shower() = std::move(s); }

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void jbox_contextmenu(long options, t_jbox *b, t_object *view, long inlet) {
    if (!b) return;
    const std::vector<t_contextentry> entries = jbox_contextentries(b, inlet, options);
    const int count = static_cast<int>(entries.size());
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) return;
    if (t_jfont *font = jfont_create(system_fontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL,
                                     kMenuFontSize)) {
        jpopupmenu_setfont(menu, font);
        jfont_destroy(font);
    }
    for (int i = 0; i < count; ++i) {
        const t_contextentry &e = entries[i];
        if (e.heading) {
            jpopupmenu_addheader(menu, e.text.c_str());
            continue;
        }
        t_jrgba colour = kValueColour;
        jpopupmenu_additem(menu, i + 1, e.text.c_str(), e.attribute ? &colour : nullptr, 0, e.enabled ? 0 : 1, nullptr);
    }
    jpopupmenu_addheader(menu, "Actions:");
    // The box class's own entries (a bpatcher's), not those of the object it holds.
    t_object *const self = &b->header;
    const std::vector<std::string> own = own_entries(self);
    const int ownfirst = count + 5;
    for (size_t k = 0; k < own.size(); ++k)
        jpopupmenu_additem(menu, ownfirst + static_cast<int>(k), own[k].c_str(), nullptr, 0, 0, nullptr);
    t_symbol *d = jbox_description(b);
    if (d && d->name[0]) {
        char text[512];
        std::snprintf(text, sizeof text, "Open \"%s\" Help File", d->name);
        jpopupmenu_additem(menu, count + 1, text, nullptr, 0, 0, nullptr);
        std::snprintf(text, sizeof text, "Open \"%s\" Reference", d->name);
        jpopupmenu_additem(menu, count + 2, text, nullptr, 0, 0, nullptr);
        std::snprintf(text, sizeof text, "Search for \"%s\" in FileBrowser", d->name);
        jpopupmenu_additem(menu, count + 3, text, nullptr, 0, 0, nullptr);
        jpopupmenu_additem(menu, count + 4, "Send Message...", nullptr, 0, 0, nullptr);
    }
    jpopupmenu_sethighlightcallback(clear_clue, nullptr);
    const int chosen = show(menu, b, view);
    jpopupmenu_sethighlightcallback(nullptr, nullptr);
    jpopupmenu_destroy(menu);
    jclue_show("", -1, "");
    if (chosen >= 1 && chosen <= count) {
        const t_contextentry &e = entries[chosen - 1];
        if (!e.heading) jbox_quickcreate(e.name, b, view, inlet);
    } else if (chosen == count + 1) {
        typedmess(&b->header, PATCHER_SYM("help"), 0, nullptr);
    } else if (chosen == count + 2) {
        typedmess(&b->header, PATCHER_SYM("reference"), 0, nullptr);
    } else if (chosen == count + 3) {
        search(b);
    } else if (chosen == count + 4 && view) {
        object_method(view, PATCHER_SYM("sendboxmsg"), b);
    } else if (chosen >= ownfirst && chosen < ownfirst + static_cast<int>(own.size())) {
        object_method(self, PATCHER_SYM("contextmenu"), static_cast<intptr_t>(chosen - ownfirst + 1), nullptr);
    }
}

}  // extern "C"
