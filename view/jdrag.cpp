// The drag object: items, drop actions, the drop itself and the boxes it creates.
#include "view/jdrag.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_fileformat.h"
#include "rux_jbox.h"
#include "rux_mess.h"
#include "rux_obex.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_string.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr_defaults.h"
#include "patcher/editing/jpatchercontroller_drag.h"

namespace {

using rux::as_method;

// Null until jdrag_initclass has finished. It also serves as the type check: jdrag_cast and
// jdrag_fromstring compare an object's class with it.
t_class *g_jdrag = nullptr;
t_class *g_dragitem = nullptr;
t_class *g_dropaction = nullptr;

// The shower is built on first use, whatever the start-up order. While it is empty, choose_action
// opens a real popup menu.
rux::DropMenuShower &menu_shower() {
    static rux::DropMenuShower shower;
    return shower;
}

// The description comes from strdup in add_action, so it goes back through std::free.
void dropaction_free(t_dropaction *x) {
    std::free(x->description);
    x->description = nullptr;
}

void jdrag_free(t_jdrag *x) {
    if (x->items) object_free(x->items);
    if (x->actions) object_free(x->actions);
}

void *m_setglobalcoords(t_jdrag *x, long sx, long sy) {
    x->screenX = static_cast<int32_t>(sx);
    x->screenY = static_cast<int32_t>(sy);
    return nullptr;
}
void *m_matchdragrole(t_jdrag *x, t_symbol *role, long flags) {
    return reinterpret_cast<void *>(jdrag_matchdragrole(&x->ob, role, flags));
}
void *m_getobject(t_jdrag *x, long index) { return jdrag_getobject(&x->ob, index); }

// Replaces the first "%s" of a description with the text, taken literally.
std::string fill(const std::string &description, const std::string &text) {
    // "Read %s into this object" with "a%b" becomes "Read a%b into this object": no printf is
    // involved, so percent signs in the text stay as they are. A second "%s" is left standing.
    const size_t at = description.find("%s");
    if (at == std::string::npos) return description;
    return description.substr(0, at) + text + description.substr(at + 2);
}

// The description is copied, while target and extra are kept as bare pointers. Literal marks a
// description that already contains the item name, so that jdrag_describe does not replace a "%s"
// that happens to be part of that name.
t_dropaction *add_action(t_jdrag *x, t_object *target, t_symbol *selector, const std::string &description,
                         void *extra, bool literal) {
    auto *a = static_cast<t_dropaction *>(object_alloc(g_dropaction));
    if (!a) return nullptr;
    a->owner = x;
    a->description = strdup(description.c_str());
    a->selector = selector;
    a->target = target;
    a->extra = extra;
    a->literal = literal ? 1 : 0;
    linklist_append(x->actions, a);
    return a;
}

// The box that shows an object (the object itself when it is a box), or null.
t_jbox *box_of(t_object *object) {
    if (!object) return nullptr;
    t_object *box = nullptr;
    if (object_obex_lookup(object, gensym("#B"), &box) == RUX_ERR_NONE && box) return reinterpret_cast<t_jbox *>(box);
    return nullptr;
}

// A missing box, or one without a patcher, counts as locked, so no connection is offered for it.
bool patcher_unlocked(t_jbox *box) {
    return box && box->patcher && !object_attr_getlong(box->patcher, gensym("locked"));
}

// Offers connecting a message box holding "selector item" to the box.
void add_connect(t_jdrag *x, t_jbox *box, t_symbol *selector, const std::string &item) {
    const std::string text = "Connect a message box containing '" + std::string(selector ? selector->name : "") + " " +
                             item + "' to this object";
    add_action(x, &box->header, gensym("drag_jbox_connect"), text, selector, true);
}

// Empty when the drag has no items yet or the first one has no name.
std::string first_item_name(t_jdrag *x) {
    auto *item = static_cast<t_dragitem *>(linklist_getindex(x->items, 0));
    return item ? rux::jdrag_objectname(item->object) : std::string();
}

bool alt_held() { return juce::ModifierKeys::currentModifiers.isAltDown(); }

// The action a drop runs: the first; with Alt, the second of two, or the one chosen from a menu.
t_dropaction *choose_action(t_jdrag *x) {
    const long n = linklist_getsize(x->actions);
    if (n == 0) return nullptr;
    // The Alt key is read at the moment of the drop, not when the actions were added. The order of
    // adding therefore matters: the first action is the default and the second is the alternative.
    if (!alt_held() || n == 1) return static_cast<t_dropaction *>(linklist_getindex(x->actions, 0));
    if (n == 2) return static_cast<t_dropaction *>(linklist_getindex(x->actions, 1));
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) return nullptr;
    const std::string name = first_item_name(x);
    for (long i = 0; i < n; ++i) {
        auto *a = static_cast<t_dropaction *>(linklist_getindex(x->actions, i));
        // Ids start at 1 because 0 means that nothing was chosen. With three actions the ids are 1
        // to 3, and choosing 2 runs the action at index 1.
        jpopupmenu_additem(menu, static_cast<int>(i + 1), rux::jdrag_describe(a, name).c_str(), nullptr, 0, 0, nullptr);
    }
    const t_jrgba text = {0, 0, 0, 1}, background = {1, 1, 224 / 255.0, 1}, hilitetext = {1, 1, 1, 1},
                  hilitebackground = {0.2, 0.4, 0.8, 1};
    jpopupmenu_setcolors(menu, text, background, hilitetext, hilitebackground);
    const t_pt screen = {static_cast<double>(x->screenX), static_cast<double>(x->screenY)};
    const int chosen = menu_shower() ? menu_shower()(menu, screen) : jpopupmenu_popup(menu, screen, 0);
    jpopupmenu_destroy(menu);
    // Covers a dismissed menu and also an id from a replaced shower that is out of range; the drop
    // then does nothing.
    if (chosen < 1 || chosen > n) return nullptr;
    return static_cast<t_dropaction *>(linklist_getindex(x->actions, chosen - 1));
}

}  // namespace

extern "C" {

// Can be called again at no cost, since g_jdrag is set last and ends later calls at once. Only the
// jdrag class is registered; items and actions are created straight from their class pointers.
void jdrag_initclass(void) {
    if (g_jdrag) return;
    g_dragitem = class_new("dragitem", nullptr, nullptr, sizeof(t_dragitem), nullptr, 0);
    g_dropaction = class_new("dropaction", nullptr, as_method(dropaction_free), sizeof(t_dropaction), nullptr, 0);
    t_class *c = class_new("jdrag", nullptr, as_method(jdrag_free), sizeof(t_jdrag), nullptr, 0);
    class_addmethod(c, as_method(m_setglobalcoords), "setglobalcoords", A_CANT, 0);
    class_addmethod(c, as_method(m_matchdragrole), "matchdragrole", A_CANT, 0);
    class_addmethod(c, as_method(m_getobject), "getobject", A_CANT, 0);
    class_register(gensym("nobox"), c);
    g_jdrag = c;
}

// Sets up the classes itself, so a drag can be made before the start-up sequence has reached them.
t_object *jdrag_new(void) {
    jdrag_initclass();
    auto *x = static_cast<t_jdrag *>(object_alloc(g_jdrag));
    if (!x) return nullptr;
    x->items = linklist_new();
    x->actions = linklist_new();
    x->screenX = x->screenY = x->dropX = x->dropY = 0;
    x->selectDropped = 0;
    x->targetBox = nullptr;
    return &x->ob;
}

void jdrag_appenditem(t_object *jdrag, t_object *object) {
    t_jdrag *x = rux::jdrag_cast(jdrag);
    if (!x) return;
    auto *item = static_cast<t_dragitem *>(object_alloc(g_dragitem));
    if (!item) return;
    // Only the pointer is stored. The dragged object has to outlive the drag's use of it, because
    // names and roles are asked from it later.
    item->object = object;
    item->reserved = nullptr;
    linklist_append(x->items, item);
}

// Writes the address as hexadecimal digits without a prefix, the form jdrag_fromstring reads back.
// The buffer holds two digits per byte and the final zero, 17 characters for a 64-bit pointer. The
// result is a static string that the next call overwrites.
const char *jdrag_tostring(t_object *jdrag) {
    static std::string text;
    char buffer[2 * sizeof(uintptr_t) + 1];
    std::snprintf(buffer, sizeof(buffer), "%" PRIxPTR, reinterpret_cast<uintptr_t>(jdrag));
    text = buffer;
    return text.c_str();
}

// Finds a drag again from the text of jdrag_tostring. Before the first drag has set up the class
// there is nothing to find, so the answer is null.
t_object *jdrag_fromstring(const char *text) {
    if (!text || !text[0] || !g_jdrag) return nullptr;
    char *end = nullptr;
    errno = 0;
    const unsigned long long address = std::strtoull(text, &end, 16);
    // The whole text must be a number: "1F00" passes, "1F00 x" does not. Overflow shows up in
    // errno, which is why it is cleared before the conversion.
    if (!end || *end || errno) return nullptr;
    auto *x = reinterpret_cast<t_object *>(static_cast<uintptr_t>(address));
    // The address is looked up among the living objects first; only then may its class be read.
    if (!rux_object_isalive(x) || object_class(x) != g_jdrag) return nullptr;
    return x;
}

void jdrag_performdrop(t_object *receiver, t_object *jdrag, t_object *view, double x, double y) {
    t_jdrag *d = rux::jdrag_cast(jdrag);
    if (!d || !receiver) return;
    // Cuts toward zero, so 12.7 becomes 12 and -3.7 becomes -3. The position is stored before an
    // action is chosen, so that jdrag_getlocation and jdrag_createobject find it while the action
    // runs.
    d->dropX = static_cast<int32_t>(std::trunc(x));
    d->dropY = static_cast<int32_t>(std::trunc(y));
    t_dropaction *action = choose_action(d);
    if (!action) return;
    // The action may change the lists: run it from copies of what it needs.
    t_symbol *selector = action->selector;
    void *extra = action->extra;
    // The item count is taken once, so items added by the action are not visited in this drop.
    const long items = linklist_getsize(d->items);
    for (long i = 0; i < items; ++i) {
        // Back to 1 for each item, then the first item's object may change it through the pointer
        // if it has a selectdropped method. The item is fetched again each time because the action
        // may have changed the list.
        d->selectDropped = 1;
        if (auto *first = static_cast<t_dragitem *>(linklist_getindex(d->items, 0)))
            if (first->object && zgetfn(first->object, gensym("selectdropped")))
                object_method(first->object, gensym("selectdropped"), &d->selectDropped);
        // One message per dragged item, with i telling the receiver which one to fetch through
        // jdrag_getobject.
        object_method(receiver, selector, jdrag, i, view, extra);
    }
}

// Takes the part after the last slash and then removes a suffix belonging to the listed types. A
// name without a slash is used whole. Null when the index has no object.
t_symbol *jdrag_getitemfilename(long index, t_object *jdrag) {
    t_object *object = jdrag_getobject(jdrag, index);
    if (!object) return nullptr;
    std::string name = rux::jdrag_objectname(object);
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    // The suffix is stripped in place, so it needs a writable copy with its own final zero.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back(0);
    t_fourcc types[] = {0x4a534f4e /* JSON */, 0x72757862 /* ruxb */, 0x54455854 /* TEXT */};
    fileformat_stripsuffix(buffer.data(), types, 3);
    return gensym(buffer.data());
}

// Without atoms only the count is given. Otherwise the caller receives a sysmem block to free; it
// has one atom to spare, so an empty drag still asks for a block of nonzero size.
void jdrag_getitemnames(t_object *jdrag, long *count, t_atom **atoms) {
    const std::vector<t_object *> items = rux::jdrag_items(jdrag);
    if (count) *count = static_cast<long>(items.size());
    if (!atoms) return;
    *atoms = reinterpret_cast<t_atom *>(sysmem_newptrclear(static_cast<long>(sizeof(t_atom) * (items.size() + 1))));
    if (!*atoms) {
        if (count) *count = 0;
        return;
    }
    for (size_t i = 0; i < items.size(); ++i) atom_setsym(*atoms + i, gensym(rux::jdrag_objectname(items[i]).c_str()));
}

// ---- exported

RUX_API long jdrag_matchdragrole(t_object *jdrag, t_symbol *role, long flags) {
    // Bit 1 of the flags asks whether at least one item has the role; without it all of them must.
    // If two of three items match, the answer is 1 with the bit and 0 without it. An empty drag
    // answers 0 in both cases.
    const std::vector<t_object *> items = rux::jdrag_items(jdrag);
    if (items.empty()) return 0;
    long matching = 0;
    for (t_object *o : items) {
        t_symbol *r = o ? object_attr_getsym(o, gensym("dragrole")) : nullptr;
        if (r && r == role) ++matching;
    }
    if (flags & 1) return matching > 0;
    return matching == static_cast<long>(items.size());
}

RUX_API t_rux_err jdrag_add(t_object *jdrag, t_object *target, t_symbol *selector, const char *description,
                            void *extra) {
    t_jdrag *x = rux::jdrag_cast(jdrag);
    if (!x || !selector) return RUX_ERR_GENERIC;
    // Not literal: a "%s" in the description is filled with the item name only when the menu is
    // built. A null description becomes an empty one.
    return add_action(x, target, selector, description ? description : "", extra, false) ? RUX_ERR_NONE
                                                                                       : RUX_ERR_GENERIC;
}

RUX_API t_rux_err jdrag_object_add(t_object *jdrag, t_object *object, t_symbol *selector) {
    t_jdrag *x = rux::jdrag_cast(jdrag);
    if (!x || !object) return RUX_ERR_GENERIC;
    // The name is put into the texts now, so the items must be appended before this is called.
    const std::string item = first_item_name(x);
    add_action(x, object, gensym("drag_newobj_message"), fill("Read %s into this object", item), selector, true);
    t_jbox *box = box_of(object);
    // The connect action is added second. If these two are the only actions, a plain drop sends
    // the message to the object and a drop with Alt makes the connection. The selector travels as
    // the action's extra in both.
    if (patcher_unlocked(box)) add_connect(x, box, selector, item);
    return RUX_ERR_NONE;
}

RUX_API t_rux_err jdrag_box_add(t_object *jdrag, t_object *box, t_symbol *selector) {
    t_jdrag *x = rux::jdrag_cast(jdrag);
    if (!x || !box) return RUX_ERR_GENERIC;
    const std::string item = first_item_name(x);
    // With the item "drums" and the selector "read" this gives "Read drums into this object (using
    // message read)".
    const std::string text =
        "Read " + item + " into this object (using message " + (selector ? selector->name : "") + ")";
    add_action(x, box, gensym("drag_jbox_message"), text, selector, true);
    // The caller must pass a real box here, since the object is cast without a lookup.
    auto *b = reinterpret_cast<t_jbox *>(box);
    if (patcher_unlocked(b)) add_connect(x, b, selector, item);
    return RUX_ERR_NONE;
}

// Without quote the name is returned as it is and escape has no effect. With both set, the name
// a"b comes out as "a\"b". The text is static and lasts until the next call.
RUX_API const char *jdrag_getitemstring(t_object *jdrag, long index, long quote, long escape) {
    static std::string text;
    t_object *object = jdrag_getobject(jdrag, index);
    const std::string name = object ? rux::jdrag_objectname(object) : std::string();
    if (!quote) {
        text = name;
        return text.c_str();
    }
    text = "\"";
    for (char ch : name) {
        if (escape && (ch == '"' || ch == '\\')) text += '\\';
        text += ch;
    }
    text += '"';
    return text.c_str();
}

RUX_API t_object *jdrag_getobject(t_object *jdrag, long index) {
    t_jdrag *x = rux::jdrag_cast(jdrag);
    if (!x || index < 0) return nullptr;
    auto *item = static_cast<t_dragitem *>(linklist_getindex(x->items, index));
    return item ? item->object : nullptr;
}

// Either output may be null. An object that is not a drag gives 0 for both.
RUX_API void jdrag_getlocation(t_object *jdrag, double *x, double *y) {
    t_jdrag *d = rux::jdrag_cast(jdrag);
    if (x) *x = d ? d->dropX : 0;
    if (y) *y = d ? d->dropY : 0;
}

// Kept for the next jdrag_createobject only, which then places the new box relative to this one
// instead of at the drop position.
RUX_API void jdrag_setboxlocation(t_object *jdrag, t_object *box) {
    if (t_jdrag *x = rux::jdrag_cast(jdrag)) x->targetBox = box;
}

RUX_API t_object *jdrag_createobject(t_object *jdrag, t_object *view, t_dictionary *d) {
    t_jdrag *x = rux::jdrag_cast(jdrag);
    if (!x || !view || !d) return nullptr;
    double px = x->dropX, py = x->dropY;
    long flags = 1;
    // A kept box is used only while it lives.
    t_object *target = x->targetBox;
    // Cleared before the checks, so a kept box serves one creation at most, even if it has died
    // meanwhile.
    x->targetBox = nullptr;
    if (target && rux_object_isalive(target)) {
        const auto *b = reinterpret_cast<t_jbox *>(target);
        // The rectangle must match the mode of the view, because a box can stand at different
        // places in patching and presentation.
        const t_rect &r = object_attr_getlong(view, gensym("presentation")) ? b->presentation_rect : b->patching_rect;
        px = r.x;
        // The new box goes 40 above the kept one. A box at (100, 200) gives the position (100,
        // 160) and flags 33, or 49 when the dropped box is to be selected.
        py = r.y - 40;
        flags = 33;
    }
    t_atom position[2];
    atom_setfloat(position, px);
    atom_setfloat(position + 1, py);
    // The position is written into the caller's dictionary. The dictionary stays with the caller,
    // as jdrag_createnewobj shows by freeing it afterwards.
    dictionary_appendatoms(d, gensym("patching_position"), 2, position);
    if (x->selectDropped) flags |= 16;
    return rux::jpatchercontroller_drag_createobject(object_attr_getobj(view, gensym("patcher")), view, d, flags);
}

RUX_API t_object *jdrag_createnewobj(t_object *jdrag, t_object *view, const char *classname, const char *args) {
    // Checked before the dictionary is made, so an early return has nothing to free.
    if (!rux::jdrag_cast(jdrag)) return nullptr;
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("ruxclass"), gensym("newobj"));
    const std::string text = std::string(classname ? classname : "") + " " + (args ? args : "");
    dictionary_appendstring(d, gensym("text"), text.c_str());
    t_object *box = jdrag_createobject(jdrag, view, d);
    object_free(d);
    return box;
}

RUX_API t_object *jdrag_createmessage(t_object *jdrag, t_object *view, t_symbol *word, long argc, t_atom *argv) {
    if (!rux::jdrag_cast(jdrag)) return nullptr;
    std::string text = word ? word->name : "";
    if (argc > 0 && argv) {
        long size = 0;
        char *atoms = nullptr;
        // The size of 0 and the null pointer let atom_gettext allocate the text. For the word
        // "set" with the atoms 1 and 2 the box text becomes "set 1 2"; if the conversion fails,
        // the word stands alone.
        if (atom_gettext(argc, argv, &size, &atoms, 0) == RUX_ERR_NONE && atoms) {
            text += " ";
            text += atoms;
        }
        // Outside the success branch, so a block that came with an error is freed too.
        if (atoms) sysmem_freeptr(atoms);
    }
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("ruxclass"), gensym("message"));
    dictionary_appendstring(d, gensym("text"), text.c_str());
    t_object *box = jdrag_createobject(jdrag, view, d);
    object_free(d);
    return box;
}

}  // extern "C"

namespace rux {

// The gate for every function that takes a drag as a plain object: null and objects of another
// class give null. It reads the class from the object, so the pointer must still be valid.
t_jdrag *jdrag_cast(t_object *jdrag) {
    if (!jdrag || !g_jdrag || object_class(jdrag) != g_jdrag) return nullptr;
    return reinterpret_cast<t_jdrag *>(jdrag);
}

// A copy of the list in drag order, empty for anything but a drag. Entries can be null, since
// jdrag_appenditem takes any pointer.
std::vector<t_object *> jdrag_items(t_object *jdrag) {
    std::vector<t_object *> out;
    t_jdrag *x = jdrag_cast(jdrag);
    if (!x) return out;
    for (long i = 0, n = linklist_getsize(x->items); i < n; ++i)
        out.push_back(static_cast<t_dragitem *>(linklist_getindex(x->items, i))->object);
    return out;
}

// The vector is new but the actions in it still belong to the drag. Do not keep them past
// jdrag_clearactions.
std::vector<t_dropaction *> jdrag_actions(t_object *jdrag) {
    std::vector<t_dropaction *> out;
    t_jdrag *x = jdrag_cast(jdrag);
    if (!x) return out;
    for (long i = 0, n = linklist_getsize(x->actions); i < n; ++i)
        out.push_back(static_cast<t_dropaction *>(linklist_getindex(x->actions, i)));
    return out;
}

void jdrag_clearactions(t_object *jdrag) {
    t_jdrag *x = jdrag_cast(jdrag);
    if (!x) return;
    // The list is replaced by a new empty one, so actions can be added again at once; the items
    // stay.
    if (x->actions) object_free(x->actions);
    x->actions = linklist_new();
}

std::string jdrag_describe(const t_dropaction *action, const std::string &name) {
    if (!action || !action->description) return std::string();
    return action->literal ? std::string(action->description) : fill(action->description, name);
}

// The object's getname method writes a symbol through the pointer. An object without that method,
// or one that leaves the symbol null, has the empty name.
std::string jdrag_objectname(t_object *object) {
    t_symbol *name = nullptr;
    if (object && zgetfn(object, gensym("getname"))) object_method(object, gensym("getname"), &name);
    return name ? name->name : std::string();
}

// Passing an empty shower brings the real popup menu back.
void jdrag_setmenushower(DropMenuShower shower) { menu_shower() = std::move(shower); }

}  // namespace rux
