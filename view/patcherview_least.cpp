// A "patcherview" that keeps the states a view keeps (rectangle, visibility, lock, presentation)
// and hears what its patcher tells it, without a window: the windows come with the patcher view
// and its window container. It already holds what the boxes it shows hand it: the component a
// box contains (owned), a patcher component that parents those, and the graphics context it
// lends while something paints (kept beside the views).
#include "view/patcherview_least.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_linklist.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_patcherview.h"
#include "rux_symbol.h"
#include "kernel/attr_defaults.h"
#include "patcher/jpatcher.h"
#include "view/patcherview_window.h"
#include "view/ui_startup.h"

namespace rux {

namespace {

// What a view holds of the toolkit: the components its boxes contain, by box, inside one
// patcher component.
struct ViewComponents {
    std::unique_ptr<juce::Component> patchercomponent = std::make_unique<juce::Component>();
    std::map<t_object *, std::unique_ptr<juce::Component>> contained;
    ~ViewComponents() { contained.clear(); }
};

struct t_patcherview {
    t_object ob;
    void *obex;
    t_jpatcher *patcher;
    double rect[4];
    char visible;
    char locked;
    char presentation;
    char unlockedinteraction;
    double zoomfactor;
    t_object *owner;
    std::vector<std::string> *heard;  // every notification and window message, in order
    ViewComponents *components;
    std::vector<t_object *> *selectedboxes;
};

t_class *g_class = nullptr;

void *view_new(t_symbol *, long argc, t_atom *argv) {
    if (argc < 1 || !argv || argv[0].a_type != A_OBJ || object_classname(argv[0].a_w.w_obj) != gensym("jpatcher"))
        return nullptr;
    auto *x = static_cast<t_patcherview *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->patcher = reinterpret_cast<t_jpatcher *>(argv[0].a_w.w_obj);
    const t_rect &r = x->patcher->defrect;
    x->rect[0] = r.x;
    x->rect[1] = r.y;
    x->rect[2] = r.width;
    x->rect[3] = r.height;
    x->visible = 1;
    x->zoomfactor = 1;
    x->heard = new std::vector<std::string>();
    x->components = new ViewComponents;
    x->selectedboxes = new std::vector<t_object *>();
    x->components->patchercomponent->setSize(static_cast<int>(r.width), static_cast<int>(r.height));
    x->locked = static_cast<char>(object_attr_getlong(x->patcher, gensym("locked")));
    x->presentation = static_cast<char>(object_attr_getlong(x->patcher, gensym("presentation")));
    if (x->patcher->views) linklist_append(x->patcher->views, x);
    // The patcher hears what the view announces (its selection, drags and moves).
    object_attach_byptr_register(x->patcher, x, gensym("nobox"));
    patcherview_window_new(&x->ob, argc, argv);
    return x;
}

void view_free(t_patcherview *x) {
    patcherview_window_free(&x->ob);
    delete x->heard;
    x->heard = nullptr;
    delete x->components;
    x->components = nullptr;
    delete x->selectedboxes;
    x->selectedboxes = nullptr;
    // A context lent while the view was freed is forgotten with it.
    patcherview_set_jgraphics(&x->ob, nullptr);
    if (x->patcher && x->patcher->views && !x->patcher->freed) linklist_chuckobject(x->patcher->views, x);
    if (x->patcher) object_detach_byptr(x->patcher, x);
}

void *view_ignore(t_patcherview *) { return nullptr; }

void record(t_patcherview *x, const char *what, t_symbol *event) {
    if (x->heard) x->heard->push_back(std::string(what) + " " + (event ? event->name : ""));
}
void *view_patchernotify(t_patcherview *x, t_symbol *event, void *arg) {
    record(x, "patchernotify", event);
    // A patcher that goes away no longer hears the view.
    if (event == gensym("free") && arg == x->patcher && x->patcher) {
        object_detach_byptr(x->patcher, x);
        x->patcher = nullptr;
    }
    patcherview_window_patchernotify(&x->ob, event);
    return nullptr;
}
void *view_boxnotify(t_patcherview *x, t_symbol *event, void *) {
    record(x, "boxnotify", event);
    return nullptr;
}
void *view_linenotify(t_patcherview *x, t_symbol *event, void *) {
    record(x, "linenotify", event);
    return nullptr;
}
void *view_window(t_patcherview *x, void *, long ac, t_atom *av) {
    std::string line = "window";
    for (long i = 0; i < ac && av; ++i) {
        line += " ";
        if (av[i].a_type == A_SYM)
            line += av[i].a_w.w_sym->name;
        else
            line += std::to_string(atom_getlong(av + i));
    }
    if (x->heard) x->heard->push_back(line);
    patcherview_window_forward(&x->ob, ac, av);
    return nullptr;
}
// "tinge" (count, atoms, scroll, animate, keep): recorded with the ids of the boxes; a kept
// tinge answers a handle that "fadetinge" gets back.
void *view_tinge(t_patcherview *x, long ac, t_atom *av, long, long, long keep) {
    std::string line = "tinge";
    for (long i = 0; i < ac && av; ++i) {
        t_object *o = av[i].a_type == A_OBJ ? av[i].a_w.w_obj : nullptr;
        t_symbol *id = o ? object_attr_getsym(o, gensym("id")) : nullptr;
        line += " ";
        line += id ? id->name : "?";
    }
    if (x->heard) x->heard->push_back(line);
    return keep ? x : nullptr;
}
void *view_fadetinge(t_patcherview *x, void *tinge) {
    if (x->heard) x->heard->push_back(tinge == x ? "fadetinge" : "fadetinge ?");
    return nullptr;
}

// The selected boxes, as object atoms; setting replaces the selection.
t_rux_err get_selectedboxes(t_patcherview *x, t_object *, long *ac, t_atom **av) {
    const long n = x->selectedboxes ? static_cast<long>(x->selectedboxes->size()) : 0;
    char alloc = 0;
    if (!ac || !av || atom_alloc_array(n > 0 ? n : 1, ac, av, &alloc) != RUX_ERR_NONE) return RUX_ERR_OUT_OF_MEMORY;
    *ac = n;
    for (long i = 0; i < n; ++i) atom_setobj(*av + i, (*x->selectedboxes)[static_cast<size_t>(i)]);
    return RUX_ERR_NONE;
}
t_rux_err set_selectedboxes(t_patcherview *x, t_object *, long ac, t_atom *av) {
    if (!x->selectedboxes) return RUX_ERR_GENERIC;
    x->selectedboxes->clear();
    for (long i = 0; i < ac && av; ++i)
        if (av[i].a_type == A_OBJ && av[i].a_w.w_obj) x->selectedboxes->push_back(av[i].a_w.w_obj);
    return RUX_ERR_NONE;
}

// A box hands the view the component it shows; the view owns it from now on (a null component
// frees the box's earlier one).
void *view_setcontainedcomponent(t_patcherview *x, t_object *box, juce::Component *c) {
    if (!x->components) return nullptr;
    auto &slot = x->components->contained[box];
    slot.reset(c);
    if (c)
        x->components->patchercomponent->addAndMakeVisible(c);
    else
        x->components->contained.erase(box);
    return nullptr;
}

void *view_patchercomponent(t_patcherview *x, juce::Component **out) {
    if (out) *out = x->components ? x->components->patchercomponent.get() : nullptr;
    return nullptr;
}

t_rux_err get_nextview(t_patcherview *x, t_object *, long *ac, t_atom **av) {
    void *next = nullptr;
    if (x->patcher && x->patcher->views) {
        const long i = linklist_objptr2index(x->patcher->views, x);
        if (i >= 0) next = linklist_getindex(x->patcher->views, i + 1);
    }
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != RUX_ERR_NONE) return RUX_ERR_OUT_OF_MEMORY;
    *ac = 1;
    atom_setobj(*av, next);
    return RUX_ERR_NONE;
}

}  // namespace

const std::vector<std::string> *patcherview_heard(t_object *view) {
    if (!view || object_classname(view) != gensym("patcherview")) return nullptr;
    return reinterpret_cast<t_patcherview *>(view)->heard;
}

void patcherview_initclass() {
    if (g_class) return;
    t_class *c = class_new("patcherview", as_method(view_new), as_method(view_free), sizeof(t_patcherview), nullptr,
                           A_GIMME, 0);
    if (!c) return;
    class_obexoffset_set(c, static_cast<long>(offsetof(t_patcherview, obex)));
#define OFF(f) static_cast<long>(offsetof(t_patcherview, f))
    class_addattr(c, attr_offset_array_new("rect", gensym("float64"), 4, 0, nullptr, nullptr, 0, OFF(rect)));
    class_addattr(c, attr_offset_new("visible", gensym("char"), 0, nullptr, nullptr, OFF(visible)));
    class_addattr(c, attr_offset_new("locked", gensym("char"), 0, nullptr, nullptr, OFF(locked)));
    class_addattr(c, attr_offset_new("presentation", gensym("char"), 0, nullptr, nullptr, OFF(presentation)));
    class_addattr(c, attr_offset_new("unlockedinteraction", gensym("char"), 0, nullptr, nullptr, OFF(unlockedinteraction)));
    class_addattr(c, attr_offset_new("zoomfactor", gensym("float64"), 0, nullptr, nullptr, OFF(zoomfactor)));
    class_addattr(c, attr_offset_new("owner", gensym("object"), 0, nullptr, nullptr, OFF(owner)));
    class_addattr(c, attribute_new("selectedboxes", gensym("object"), 0, as_method(get_selectedboxes),
                                   as_method(set_selectedboxes)));
    class_addattr(c, attribute_new("nextview", gensym("object"), 0x202, as_method(get_nextview), nullptr));
#undef OFF
    class_addmethod(c, as_method(view_ignore), "moveifoffdisplay", A_CANT, 0);
    class_addmethod(c, as_method(view_patchernotify), "patchernotify", A_CANT, 0);
    class_addmethod(c, as_method(view_boxnotify), "boxnotify", A_CANT, 0);
    class_addmethod(c, as_method(view_linenotify), "linenotify", A_CANT, 0);
    class_addmethod(c, as_method(view_window), "window", A_CANT, 0);
    class_addmethod(c, as_method(view_tinge), "tinge", A_CANT, 0);
    class_addmethod(c, as_method(view_fadetinge), "fadetinge", A_CANT, 0);
    class_addmethod(c, as_method(view_setcontainedcomponent), "setcontainedcomponent", A_CANT, 0);
    class_addmethod(c, as_method(view_patchercomponent), "patchercomponent", A_CANT, 0);
    patcherview_window_addmethods(c);
    class_register(gensym("nobox"), c);
    g_class = c;
    // The windowing layer is made ready with the first patcher view class.
    ui_startup();
}

}  // namespace rux
