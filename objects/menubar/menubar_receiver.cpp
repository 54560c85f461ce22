// The receiver of the menu-bar object's commands: one object bound to "menubar", the target of
// every command the object builds. It turns a chosen command into a notification that the
// installed object hears.
#include "rux_atom.h"
#include "rux_class.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "objects/menubar/menubar.h"

namespace rux {

namespace {

struct t_mbreceiver {
    t_object ob;
};

t_class *g_class = nullptr;
t_object *g_receiver = nullptr;

void *receiver_anything(t_mbreceiver *x, t_symbol *, long ac, t_atom *av) {
    if (ac < 1 || !av) return nullptr;
    object_notify(x, gensym("itemchosen"), reinterpret_cast<void *>(static_cast<intptr_t>(atom_getlong(av))));
    return nullptr;
}

// Each of the fixed commands notifies with its own name and no data.
template <const char *Name>
void *receiver_command(t_mbreceiver *x, t_symbol *, long ac, t_atom *) {
    if (ac >= 1) object_notify(x, gensym(Name), nullptr);
    return nullptr;
}

constexpr char kAbout[] = "customabout";
constexpr char kNew[] = "customnew";
constexpr char kOpen[] = "customopen";
constexpr char kClose[] = "customclose";
constexpr char kSaveAs[] = "customsaveas";
constexpr char kSave[] = "customsave";
constexpr char kBack[] = "backtorux";

template <const char *Name>
void add(t_class *c) {
    class_addmethod(c, reinterpret_cast<t_method>(receiver_command<Name>), Name, A_GIMME, 0);
}

}  // namespace

void mbreceiver_initclass() {
    if (g_class) return;
    g_class = class_new("mbreceiver", nullptr, nullptr, sizeof(t_mbreceiver), nullptr, 0);
    class_addmethod(g_class, reinterpret_cast<t_method>(receiver_anything), "anything", A_GIMME, 0);
    add<kAbout>(g_class);
    add<kNew>(g_class);
    add<kOpen>(g_class);
    add<kClose>(g_class);
    add<kSaveAs>(g_class);
    add<kSave>(g_class);
    add<kBack>(g_class);
    class_register(gensym("nobox"), g_class);
    g_receiver = static_cast<t_object *>(object_alloc(g_class));
    if (!g_receiver) return;
    object_register(gensym("nobox"), symbol_unique(), g_receiver);
    gensym("menubar")->thing = g_receiver;
}

t_object *mbreceiver() { return g_receiver; }

}  // namespace rux
