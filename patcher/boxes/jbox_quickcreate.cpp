// Quick creation from the context menu: a button for "bang", a number box for "int", a float
// number box for "float", otherwise a message box holding the message (or the attribute's
// message) with its argument placeholders, placed 30 above the box and joined to the inlet.
#include <algorithm>
#include <string>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jpatchercontroller.h"
#include "rux_object.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "patcher/interface/classattr.h"
#include "jbox_contextmenu.h"
#include "jbox_internal.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_connect.h"
#include "patcher/editing/jpatchercontroller.h"
#include "patcher/editing/jpatchercontroller_internal.h"

namespace rux {

namespace {

constexpr double kAbove = 30;
constexpr long kMostPlaceholders = 5;
constexpr long kCreateEdited = 0x20;    // keep clear of other boxes
constexpr long kCreateSelected = 0x30;  // ... and select the new box

// What the new box is: its class and, for a message box, its text and whether it is edited.
struct t_quickbox {
    const char *ruxclass = "message";
    bool message = true;
    std::string text;  // without quotes
    bool edited = false;
};

std::string atoms_text(long ac, t_atom *av) {
    std::string out;
    long size = 0;
    char *text = nullptr;
    if (ac > 0 && av && atom_gettext(ac, av, &size, &text, 0) == RUX_ERR_NONE && text) out = text;
    sysmem_freeptr(text);
    return out;
}

// "name $1 ...": the attribute's message and its argument format.
std::string attribute_text(t_object *owner, t_object *attr, t_symbol *name) {
    t_symbol *message = name;
    long mc = 0;
    t_atom *mv = nullptr;
    if (object_attr_attr_getvalueof(owner, name, PATCHER_SYM("msgattrname"), &mc, &mv) == RUX_ERR_NONE && mc > 0 &&
        mv && mv->a_type == A_SYM && mv->a_w.w_sym && mv->a_w.w_sym->name[0])
        message = mv->a_w.w_sym;
    sysmem_freeptr(mv);
    long fc = 0;
    t_atom *fv = nullptr;
    object_method(attr, PATCHER_SYM("getformat"), owner, &fc, &fv);
    std::string format = atoms_text(fc, fv);
    sysmem_freeptr(fv);
    if (format.empty()) format = "$1";
    return std::string(message->name) + " " + format;
}

// "name $1 $2": as many placeholders as the message declares arguments (at most five); null
// when the message takes none.
bool message_text(t_object *owner, t_symbol *name, std::string *text) {
    t_messlist *m = owner ? class_findmethod(object_class(owner), name) : nullptr;
    long types = 0;
    if (m)
        while (types < static_cast<long>(sizeof m->types) && m->types[types]) ++types;
    const std::string shown = name == PATCHER_SYM("anything") ? "" : name->name;
    if (m && types == 0) {
        *text = shown;
        return false;
    }
    std::string placeholders = "$1";
    for (long i = 2; i <= std::min(types, kMostPlaceholders); ++i) placeholders += " $" + std::to_string(i);
    *text = shown + " " + placeholders;
    return true;
}

t_quickbox quickbox_for(t_symbol *name, t_jbox *b) {
    t_quickbox q;
    if (name == PATCHER_SYM("bang")) q.ruxclass = "button";
    else if (name == PATCHER_SYM("int")) q.ruxclass = "number";
    else if (name == PATCHER_SYM("float")) q.ruxclass = "flonum";
    q.message = q.ruxclass == std::string("message");
    if (!q.message) return q;
    t_object *object = b->object ? b->object : &b->header;
    t_object *box = &b->header;
    if (t_object *attr = object_attr_get(object, name)) {
        q.text = attribute_text(object, attr, name);
        q.edited = true;
    } else if (t_object *boxattr = object != box ? object_attr_get(box, name) : nullptr) {
        q.text = "sendbox " + attribute_text(box, boxattr, name);
        q.edited = true;
    } else if (object == box || class_findmethod(object_class(object), name) || !class_findmethod(object_class(box), name)) {
        q.edited = message_text(object, name, &q.text);
    } else {
        // A message of the box itself (an object box's "Box Messages:"): sent to the box.
        q.edited = message_text(box, name, &q.text);
        q.text = "sendbox " + q.text;
    }
    return q;
}

}  // namespace

t_object *jbox_quickcreate(t_symbol *name, t_jbox *b, t_object *view, long inlet) {
    if (!b || !name || !name->name[0]) return nullptr;
    auto *p = reinterpret_cast<t_jpatcher *>(b->patcher);
    auto *controller = p ? reinterpret_cast<t_jpatchercontroller *>(p->controller) : nullptr;
    if (!controller) return nullptr;
    const long given = jbox_contextinlet(b, inlet);
    t_rect rect = {0, 0, 0, 0};
    jbox_get_rect_for_view(&b->header, view, &rect);
    double x = rect.x;
    t_rect io = {0, 0, 0, 0};
    if (given >= 0 && jbox_getiorect(b, view, given, 0, &io, nullptr) == RUX_ERR_NONE)
        x = std::max(rect.x, rect.x + io.x - p->inletinset);
    const double y = rect.y - kAbove;

    const t_quickbox q = quickbox_for(name, b);
    // The text is one quoted atom of the attribute text: its blanks and $ stay as they are.
    const std::string quoted = "\"" + q.text + "\"";
    t_dictionary *d = !q.message ? dictionary_sprintf("@ruxclass %s @patching_position %.6f %.6f", q.ruxclass, x, y)
                          : dictionary_sprintf("@ruxclass message @patching_position %.6f %.6f @text %s", x, y,
                                               quoted.c_str());
    if (!d) return nullptr;
    t_jbox *nb = nullptr;
    t_object *made = nullptr;
    {
        // One undo step takes back the box and its cord.
        ControllerTransaction t(controller, PATCHER_SYM("insertobject"));
        t_object *saved = controller->view;
        controller->view = view;
        made = jpatchercontroller_createobject(&controller->ob, d, q.edited ? kCreateEdited : kCreateSelected);
        controller->view = saved;
        nb = made ? jbox_ofobject(made) : nullptr;
        t_atom ref;
        if (nb && jpatcher_connectboxes(nb, 0, b, given >= 0 ? given : 0, p, 0, 0) == 0 && p->lastcord &&
            controller_refatom(p->lastcord, &ref))
            jpatchercontroller_record(controller, t.group(), nullptr, PATCHER_SYM("removelines"), 1, &ref);
    }
    object_free(d);
    if (!nb) return made;
    if (q.edited && view) {
        // The caret goes to the end of the text, and the placeholders from the first $ on are
        // selected, ready to be typed over.
        const long n = static_cast<long>(quoted.size());
        const size_t dollar = quoted.find(" $");
        const long k = dollar == std::string::npos ? n : static_cast<long>(dollar);
        object_method(view, PATCHER_SYM("begineditbox"), made);
        object_method(view, PATCHER_SYM("seteditboxcaretposition"), reinterpret_cast<void *>(n - 2));
        object_method(view, PATCHER_SYM("seteditboxhighlightedregion"), reinterpret_cast<void *>(k),
                      reinterpret_cast<void *>(n - 2));
    }
    return made;
}

}  // namespace rux
