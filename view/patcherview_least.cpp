// A "patcherview" that keeps the states a view keeps (rectangle, visibility, lock, presentation)
// and hears what its patcher tells it, without a window: the windows come with the patcher view
// and its window container. It owns the editing canvas of the view (a PatcherComponent with the
// box and cord views, selections and zoom), holds the component a box contains (owned), and the
// graphics context it lends while something paints.
#include "view/patcherview_least.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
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
#include "rux_object.h"
#include "rux_patcherview.h"
#include "rux_symbol.h"
#include "kernel/attr_defaults.h"
#include "patcher/jpatcher.h"
#include "rux_notify.h"
#include "rux_qelem.h"
#include "rux_sysmem.h"
#include "view/canvas/box_component.h"
#include "view/canvas/box_layer.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/patcherview_canvas.h"
#include "view/canvas/patchline_component.h"
#include "view/patcherview_window.h"
#include "view/ui_startup.h"

namespace rux {

namespace {

// What a view holds of the toolkit: its canvas and the components its boxes contain, by box,
// inside the canvas.
struct ViewComponents {
    std::unique_ptr<PatcherComponent> patchercomponent;
    std::map<t_object *, std::unique_ptr<juce::Component>> contained;
    // The contained components go first, while the canvas they were added to still exists.
    ~ViewComponents() {
        contained.clear();
        patchercomponent.reset();
    }
};

// The view object itself. The patcher field turns null once the patcher announces its end, and the
// canvas inside components goes with it, so methods test both before use.
struct t_patcherview {
    t_object ob;
    void *obex;
    t_jpatcher *patcher;
    char visible;
    char locked;
    char presentation;
    char unlockedinteraction;
    t_object *owner;
    std::vector<std::string> *heard;  // every notification and window message, in order
    ViewComponents *components;
    t_jgraphics *jgraphics;  // lent while something paints for this view
    t_qelem *findqelem;
    long findupdates;  // runs of the find
    std::vector<void *> *keptTinges;  // what "tinge" answered when asked to keep, until faded
};

t_class *g_class = nullptr;

// The find runs later, once for many changes.
void view_find(t_patcherview *x) { ++x->findupdates; }

// Makes a view only when the first argument is a "jpatcher" object and answers null otherwise. The
// lock and presentation states are copied from the patcher before the canvas is made. The view
// then joins the patcher's list, and the window and the box and cord views come last, when the
// canvas they need is there.
void *view_new(t_symbol *, long argc, t_atom *argv) {
    if (argc < 1 || !argv || argv[0].a_type != A_OBJ || object_classname(argv[0].a_w.w_obj) != gensym("jpatcher"))
        return nullptr;
    auto *x = static_cast<t_patcherview *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->patcher = reinterpret_cast<t_jpatcher *>(argv[0].a_w.w_obj);
    x->visible = 1;
    x->heard = new std::vector<std::string>();
    x->keptTinges = new std::vector<void *>();
    x->locked = static_cast<char>(object_attr_getlong(x->patcher, gensym("locked")) != 0);
    x->presentation = static_cast<char>(object_attr_getlong(x->patcher, gensym("presentation")) != 0);
    // Registered, so that its clients hear its attributes change.
    object_register(gensym("nobox"), symbol_unique(), x);
    x->findqelem = qelem_new(x, reinterpret_cast<t_qelem_fun>(view_find));
    x->components = new ViewComponents;
    x->components->patchercomponent = std::make_unique<PatcherComponent>(&x->patcher->ob, &x->ob);
    // The canvas starts at the size of the patcher's default rectangle, cut to whole units: a
    // width of 640.5 becomes 640.
    const t_rect &r = x->patcher->defrect;
    x->components->patchercomponent->setSize(static_cast<int>(r.width), static_cast<int>(r.height));
    if (x->patcher->views) linklist_append(x->patcher->views, x);
    // The patcher hears what the view announces (its selection, drags and moves).
    object_attach_byptr_register(x->patcher, x, gensym("nobox"));
    patcherview_window_new(&x->ob, argc, argv);
    patcherview_addviews(&x->ob);
    return x;
}

// Takes the view apart, window first, while the canvas is still there. Each pointer is set to null
// right after its release, so that a method reached during the rest of the teardown finds the
// field empty and skips it.
void view_free(t_patcherview *x) {
    patcherview_window_free(&x->ob);
    delete x->heard;
    x->heard = nullptr;
    // Freed before the view's memory goes, because a pending run would call view_find on this
    // view.
    if (x->findqelem) qelem_free(x->findqelem);
    x->findqelem = nullptr;
    delete x->components;
    x->components = nullptr;
    delete x->keptTinges;
    x->keptTinges = nullptr;
    x->jgraphics = nullptr;
    // The list is left alone when the patcher is marked as freed. After a "free" notification the
    // patcher field is already null, and neither step below happens.
    if (x->patcher && x->patcher->views && !x->patcher->freed) linklist_chuckobject(x->patcher->views, x);
    if (x->patcher) object_detach_byptr(x->patcher, x);
}

void *view_ignore(t_patcherview *) { return nullptr; }

void record(t_patcherview *x, const char *what, t_symbol *event) {
    if (x->heard) x->heard->push_back(std::string(what) + " " + (event ? event->name : ""));
}
void *view_patchernotify(t_patcherview *x, t_symbol *event, void *arg) {
    record(x, "patchernotify", event);
    // A patcher that goes away no longer hears the view, and its boxes and cords lose their
    // views with the canvas.
    if (event == gensym("free") && arg == x->patcher && x->patcher) {
        object_detach_byptr(x->patcher, x);
        if (x->components) {
            x->components->contained.clear();
            x->components->patchercomponent.reset();
        }
        x->patcher = nullptr;
    }
    // Runs for every event, "free" included; by then the patcher field is already null.
    patcherview_window_patchernotify(&x->ob, event);
    return nullptr;
}
void *view_boxnotify(t_patcherview *x, t_symbol *event, t_object *box) {
    record(x, "boxnotify", event);
    // The canvas decides whether the event matters to the find; only a true answer schedules it.
    if (patcherview_canvas_boxnotify(&x->ob, event, box) && x->findqelem) qelem_set(x->findqelem);
    return nullptr;
}
void *view_linenotify(t_patcherview *x, t_symbol *event, t_object *cord) {
    record(x, "linenotify", event);
    patcherview_canvas_linenotify(&x->ob, event, cord);
    return nullptr;
}
// Keeps the message as one line of text before passing the atoms on unchanged. Symbols are written
// by name and everything else as an integer, so the symbol size followed by 300 and 200 is kept as
// "window size 300 200". Without atoms the line is just "window".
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
// tinge's answer is what "fadetinge" gets back.
void *view_tinge(t_patcherview *x, long ac, t_atom *av, long scroll, long animate, long keep) {
    std::string line = "tinge";
    for (long i = 0; i < ac && av; ++i) {
        // An atom that is no object, or an object without an id, is written as "?". A box with the
        // id obj-1 followed by a number therefore gives "tinge obj-1 ?", and the line still shows
        // how many atoms came.
        t_object *o = av[i].a_type == A_OBJ ? av[i].a_w.w_obj : nullptr;
        t_symbol *id = o ? object_attr_getsym(o, gensym("id")) : nullptr;
        line += " ";
        line += id ? id->name : "?";
    }
    if (x->heard) x->heard->push_back(line);
    void *answer = patcherview_canvas_tinge(&x->ob, ac, av, scroll != 0, animate != 0, keep != 0);
    // Equal answers are not merged: a value handed out twice is listed twice and is matched by two
    // fades.
    if (keep && x->keptTinges) x->keptTinges->push_back(answer);
    return answer;
}
void *view_fadetinge(t_patcherview *x, void *tinge) {
    bool kept = false;
    if (x->keptTinges) {
        // Removes one entry at most. A value that is not on the list is recorded as "fadetinge ?"
        // but still goes to the canvas, so the record shows unmatched fades without changing what
        // is done.
        auto it = std::find(x->keptTinges->begin(), x->keptTinges->end(), tinge);
        kept = it != x->keptTinges->end();
        if (kept) x->keptTinges->erase(it);
    }
    if (x->heard) x->heard->push_back(kept ? "fadetinge" : "fadetinge ?");
    patcherview_canvas_fadetinge(&x->ob, tinge);
    return nullptr;
}
void *view_updatefind(t_patcherview *x) {
    if (x->findqelem) qelem_set(x->findqelem);
    return nullptr;
}

// A box hands the view the component it shows; the view owns it from now on (a null component
// frees the box's earlier one).
void *view_setcontainedcomponent(t_patcherview *x, t_object *box, juce::Component *c) {
    if (!x->components) return nullptr;
    // The box's view hosts it when the canvas has one.
    if (boxcomponent_setcontained(x->components->patchercomponent.get(), box, c)) return nullptr;
    // Reached when the box's view did not take the component. The map then owns it, and reset
    // deletes the one the box had before. Looking up the slot creates an entry even for a null
    // component, which is why that entry is erased again below. Without a canvas the component is
    // owned but shown nowhere.
    auto &slot = x->components->contained[box];
    slot.reset(c);
    if (!c)
        x->components->contained.erase(box);
    else if (x->components->patchercomponent)
        x->components->patchercomponent->addAndMakeVisible(c);
    return nullptr;
}

// Hands out a borrowed pointer: the view keeps ownership, and the pointer ends with the view or
// its patcher. The answer is null once the canvas is gone.
void *view_patchercomponent(t_patcherview *x, juce::Component **out) {
    if (out) *out = x->components ? x->components->patchercomponent.get() : nullptr;
    return nullptr;
}

// The lock and presentation states, which the patcher writes into its views: the selections
// and the layers follow them.
t_rux_err set_locked(t_patcherview *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    // Compared with zero before the cast, because a char keeps only the low byte: 256 would
    // otherwise be stored as 0. The state is written before the canvas is told, so that the canvas
    // finds the new value.
    x->locked = static_cast<char>(atom_getlong(av) != 0);
    patcherview_canvas_modechanged(&x->ob);
    return RUX_ERR_NONE;
}
t_rux_err set_presentation(t_patcherview *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    // A view whose patcher is gone accepts the value without storing it or telling anyone.
    if (!x->patcher) return RUX_ERR_NONE;
    x->presentation = static_cast<char>(atom_getlong(av) != 0);
    patcherview_canvas_modechanged(&x->ob);
    // The title is announced as modified too, so that clients showing it read it again after the
    // mode changes.
    object_notify(x, gensym("attr_modified"), object_attr_get(x, gensym("title")));
    return RUX_ERR_NONE;
}

t_rux_err get_zoomfactor(t_patcherview *x, t_object *, long *ac, t_atom **av) {
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != RUX_ERR_NONE) return RUX_ERR_OUT_OF_MEMORY;
    *ac = 1;
    // Without a canvas the zoom reads as 1.0; the setter likewise accepts a value then and drops
    // it.
    atom_setfloat(*av, x->components && x->components->patchercomponent ? x->components->patchercomponent->getZoom() : 1.0);
    return RUX_ERR_NONE;
}
t_rux_err set_zoomfactor(t_patcherview *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    if (x->components && x->components->patchercomponent) x->components->patchercomponent->setZoom(atom_getfloat(av));
    return RUX_ERR_NONE;
}

// Serves both selection attributes and tells them apart by the name of the attribute asked:
// "selectedlines" means cords, any other name boxes. An owner that has a "selectedboxes" attribute
// of its own answers for the boxes, and the canvas is then not consulted.
t_rux_err get_selected(t_patcherview *x, t_object *attr, long *ac, t_atom **av) {
    t_symbol *name = static_cast<t_symbol *>(object_method(attr, gensym("getname")));
    const bool boxes = name != gensym("selectedlines");
    if (boxes && x->owner && object_attr_get(x->owner, gensym("selectedboxes")))
        return object_attr_getvalueof(x->owner, gensym("selectedboxes"), ac, av);
    PatcherComponent *pc = x->components ? x->components->patchercomponent.get() : nullptr;
    if (!pc || !ac || !av) return RUX_ERR_GENERIC;
    SelectedComponentSet &set = boxes ? pc->getSelectedBoxes() : pc->getSelectedCords();
    const long n = set.getNumSelected();
    char alloc = 0;
    // An empty selection is a success with count 0; nothing is allocated and the caller's atom
    // pointer is left untouched.
    if (n == 0) {
        *ac = 0;
        return RUX_ERR_NONE;
    }
    if (atom_alloc_array(n, ac, av, &alloc) != RUX_ERR_NONE) return RUX_ERR_OUT_OF_MEMORY;
    // Goes in as the room available and comes back as the number of atoms written, which is what
    // the caller receives.
    long count = n;
    return set.toAtoms(&count, av) == 0 ? (*ac = count, RUX_ERR_NONE) : RUX_ERR_GENERIC;
}
t_rux_err set_selected(t_patcherview *x, t_object *attr, long ac, t_atom *av) {
    t_symbol *name = static_cast<t_symbol *>(object_method(attr, gensym("getname")));
    PatcherComponent *pc = x->components ? x->components->patchercomponent.get() : nullptr;
    // Unlike the zoom setter, this reports an error without a canvas, since there is no selection
    // to fill.
    if (!pc) return RUX_ERR_GENERIC;
    // Setting the attribute announces the change once, when the setter returns.
    (name == gensym("selectedlines") ? pc->getSelectedCords() : pc->getSelectedBoxes()).fromAtoms(ac, av, false);
    return RUX_ERR_NONE;
}

// Stores nothing: it only announces "rect" as modified, so that clients read the new value
// themselves.
void *view_resizenotify(t_patcherview *x) {
    object_notify(x, gensym("attr_modified"), object_attr_get(x, gensym("rect")));
    return nullptr;
}
void *view_visiblecanvasrectnotify(t_patcherview *x) {
    object_notify(x, gensym("attr_modified"), object_attr_get(x, gensym("visiblecanvasrect")));
    return nullptr;
}

// Answers the view after this one in the patcher's list, which lets a caller walk all views of a
// patcher. With views A, B and C, A has index 0 and gets B at index 1. A view without a patcher,
// or not found in the list, answers one atom holding null, not an empty result.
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

long patcherview_findupdates(t_object *view) {
    if (!view || object_classname(view) != gensym("patcherview")) return 0;
    return reinterpret_cast<t_patcherview *>(view)->findupdates;
}

// Gives the address of the field, so patcherview_set_jgraphics can write through it as well as
// read it. Null tells that caller to keep the context in its own table instead. The address is
// good only while the view lives.
t_jgraphics **patcherview_jgraphics_slot(t_object *view) {
    if (!view || !g_class || object_class(view) != g_class) return nullptr;
    return &reinterpret_cast<t_patcherview *>(view)->jgraphics;
}

// The vector belongs to the view: it grows with later messages and is deleted with the view, so a
// caller that needs it longer must copy it.
const std::vector<std::string> *patcherview_heard(t_object *view) {
    if (!view || object_classname(view) != gensym("patcherview")) return nullptr;
    return reinterpret_cast<t_patcherview *>(view)->heard;
}

// Builds the class once. g_class is set only after registration, so if class_new fails, a later
// call tries again.
void patcherview_initclass() {
    if (g_class) return;
    t_class *c = class_new("patcherview", as_method(view_new), as_method(view_free), sizeof(t_patcherview), nullptr,
                           A_GIMME, 0);
    if (!c) return;
    class_obexoffset_set(c, static_cast<long>(offsetof(t_patcherview, obex)));
#define OFF(f) static_cast<long>(offsetof(t_patcherview, f))
    class_addattr(c, attr_offset_new("visible", gensym("char"), 0, nullptr, nullptr, OFF(visible)));
    // Has a setter of its own, unlike "visible", because a plain write to the field would not tell
    // the canvas that the mode changed.
    class_addattr(c, attr_offset_new("locked", gensym("char"), 0, nullptr, as_method(set_locked), OFF(locked)));
    class_addattr(c, attr_offset_new("unlockedinteraction", gensym("char"), 0, nullptr, nullptr, OFF(unlockedinteraction)));
    class_addattr(c, attr_offset_new("presentation", gensym("char"), 0, nullptr, as_method(set_presentation),
                                     OFF(presentation)));
    class_addattr(c, attribute_new("zoomfactor", gensym("float64"), 0, as_method(get_zoomfactor), as_method(set_zoomfactor)));
    class_addattr(c, attr_offset_new("owner", gensym("object"), 0, nullptr, nullptr, OFF(owner)));
    class_addattr(c, attr_offset_new("patcher", gensym("object"), 0x202, nullptr, nullptr, OFF(patcher)));
    class_addattr(c, attribute_new("nextview", gensym("object"), 0x202, as_method(get_nextview), nullptr));
    // Both names share one getter and one setter, which ask the attribute for its name; renaming
    // "selectedlines" here means changing the comparisons there.
    class_addattr(c, attribute_new("selectedboxes", gensym("object"), 0, as_method(get_selected), as_method(set_selected)));
    class_addattr(c, attribute_new("selectedlines", gensym("object"), 0, as_method(get_selected), as_method(set_selected)));
#undef OFF
    // Accepted and answered with null, so that the message finds a method although nothing is
    // moved.
    class_addmethod(c, as_method(view_ignore), "moveifoffdisplay", A_CANT, 0);
    class_addmethod(c, as_method(view_patchernotify), "patchernotify", A_CANT, 0);
    class_addmethod(c, as_method(view_boxnotify), "boxnotify", A_CANT, 0);
    class_addmethod(c, as_method(view_linenotify), "linenotify", A_CANT, 0);
    class_addmethod(c, as_method(view_window), "window", A_CANT, 0);
    class_addmethod(c, as_method(view_tinge), "tinge", A_CANT, 0);
    class_addmethod(c, as_method(view_fadetinge), "fadetinge", A_CANT, 0);
    class_addmethod(c, as_method(view_setcontainedcomponent), "setcontainedcomponent", A_CANT, 0);
    class_addmethod(c, as_method(view_patchercomponent), "patchercomponent", A_CANT, 0);
    class_addmethod(c, as_method(view_resizenotify), "resizenotify", A_CANT, 0);
    class_addmethod(c, as_method(view_visiblecanvasrectnotify), "visiblecanvasrectnotify", A_CANT, 0);
    class_addmethod(c, as_method(view_updatefind), "updatefind", A_CANT, 0);
    // The canvas, box, cord and window parts add to the class here, before it is registered and
    // views can be made from it.
    patcherview_canvas_addmethods(c);
    boxlayer_addmethods(c);
    patchlinecomponent_install();
    boxcomponent_install(c);
    patcherview_window_addmethods(c);
    class_register(gensym("nobox"), c);
    g_class = c;
    // The windowing layer is made ready with the first patcher view class.
    ui_startup();
}

}  // namespace rux
