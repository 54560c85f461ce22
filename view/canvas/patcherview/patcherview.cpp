// The patcher view object: its class, creation and freeing, showing and hiding, and the close
// questions its window container asks it.
#include "patcherview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jbox.h"
#include "rux_linklist.h"
#include "rux_hashtab.h"
#include "rux_notify.h"
#include "rux_patcherview.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "app/ruxdebug.h"
#include "kernel/attributes/attr_defaults.h"
#include "kernel/messages/msgstack.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/files/jpatcher_help.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/boxes/box_layer.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"
#include "patcherview_canvas.h"
#include "view/canvas/cords/patchline_component.h"
#include "view/ui_startup.h"
#include "view/windows/jwind.h"
#include "view/windows/patcher_frame_component.h"

namespace rux {

namespace {

// Implements the patcher view object, which ties a patcher to a canvas component, an optional
// frame and a window container. Creation builds these and links them to the patcher; freeing hides
// the view, then takes them apart in a fixed order. Showing and hiding pass through one function
// each, which tells the container and the patcher's boxes, while the close messages decide whether
// the patcher goes too. The class has to be initialised first, because this pointer is what
// creation and the cast rely on.
t_class *g_class = nullptr;
// Counts the living views; raised at the end of creation and lowered at the end of freeing, and
// published each time.
long g_instances = 0;
double g_paletterect[4] = {0, 0, 0, 0};

void publish_instances() { ruxdebug_setattr(gensym("patcherview_instances"), "l", g_instances); }

// 0 takes the global default; otherwise 1 means off and anything else on.
char open_flag(char value, const char *preference) {
    if (value == 0) return preferences_getchar(preference) != 0 ? 1 : 0;
    return value == 1 ? 0 : 1;
}

// Sends a message to each box with the view as its argument. A null patcher is accepted, so
// callers can pass the result of patcherview_livepatcher unchecked.
void send_boxes(t_jpatcher *p, t_symbol *msg, t_object *view) {
    if (!p) return;
    for (t_jbox *b : jpatcher_items<t_jbox>(p->boxes)) object_method(&b->header, msg, view);
}

void find_qelem_fn(t_patcherview *x) { patcherview_find_run(x); }

// The box the patcher names as the one to focus: its scripting name, else a walk of its boxes.
t_jbox *named_box(t_jpatcher *p, t_symbol *name) {
    t_object *found = nullptr;
    if (p->nametable && hashtab_lookup(p->nametable, name, &found) == RUX_ERR_NONE && found)
        return reinterpret_cast<t_jbox *>(found);
    // Symbols are unique for their text, so comparing pointers is enough. When several boxes share
    // the name, the first in the list wins.
    for (t_jbox *b : jpatcher_items<t_jbox>(p->boxes))
        if (b->varname == name) return b;
    return nullptr;
}

// Resumes the edit of a box that is being edited, then gives the keyboard to the patcher's default
// focus box, if it names one. The edit comes before the name test, so it resumes even in a patcher
// without a default box.
void give_focus_to_default_box(t_patcherview *x) {
    t_jpatcher *p = patcherview_livepatcher(x);
    PatcherComponent *pc = x->patchercomponent;
    if (!p || !pc) return;
    t_symbol *name = p->defaultfocusbox;
    if (auto *editing = dynamic_cast<BoxComponent *>(pc->getEditBox()))
        if (!msgstack_hold.load()) editing->beginEditing(nullptr);
    if (!name || !name->name[0]) return;
    t_jbox *b = named_box(p, name);
    SelectableComponent *v = b ? pc->findBoxView(&b->header) : nullptr;
    if (!v) return;
    juce::Component *target = v;
    // A box that hosts a component passes the focus on to it, since that component is the one that
    // handles the keys.
    if (auto *bc = dynamic_cast<BoxComponent *>(v))
        if (juce::Component *inner = bc->getContainedComponent()) target = inner;
    if (target->isShowing()) target->grabKeyboardFocus();
}

// ---- creation and freeing ----

void *view_new(t_symbol *, long argc, t_atom *argv) {
    // The first atom must be a patcher object. An optional symbol after it names the container
    // class, and the atoms after that symbol go on to the container.
    if (argc < 1 || !argv || argv[0].a_type != A_OBJ || !argv[0].a_w.w_obj ||
        object_classname(argv[0].a_w.w_obj) != gensym("jpatcher"))
        return nullptr;
    // Without a display nothing would ever show the view: a patcher runs the same without one,
    // and a large one does not pay for views of every box and cord.
    if (!ui_hasdisplay()) return nullptr;
    t_symbol *kind = gensym("jwind");
    long passon = 0;
    if (argc > 1 && argv[1].a_type == A_SYM && argv[1].a_w.w_sym) {
        kind = argv[1].a_w.w_sym;
        // With a patcher, a class name and two more atoms, argc is 4 and passon is 2; args then
        // holds three atoms, the view first. Without a class name further atoms are ignored.
        passon = argc - 2;
    }
    std::vector<t_atom> args(static_cast<size_t>(passon + 1));

    auto *x = static_cast<t_patcherview *>(object_alloc(g_class));
    if (!x) return nullptr;
    object_register(gensym("nobox"), symbol_unique(), x);
    auto *p = reinterpret_cast<t_jpatcher *>(argv[0].a_w.w_obj);
    // The patcher hears what the view announces (its selection, drags and moves).
    object_attach_byptr_register(p, x, gensym("nobox"));

    x->extras = new PatcherViewExtras;
    x->patcher = p;
    // Compared with 0 before the cast to char: a value such as 256 would otherwise be cut down to
    // 0.
    x->locked = static_cast<char>(object_attr_getlong(p, gensym("locked")) != 0);
    x->presentation = static_cast<char>(object_attr_getlong(p, gensym("presentation")) != 0);
    x->enablehscroll = static_cast<char>(object_attr_getlong(p, gensym("enablehscroll")) != 0);
    x->enablevscroll = static_cast<char>(object_attr_getlong(p, gensym("enablevscroll")) != 0);
    x->listwindow = 1;
    x->grid = open_flag(p->gridonopen, "gridshowdefault");
    x->gridsnap = open_flag(p->gridsnaponopen, "gridsnapdefault");
    x->toolbarvisible = p->toolbarvisible;
    x->toolbarheight = p->toolbarheight;
    x->toolbarid = p->toolbarid;

    // The canvas is made before the frame, which is built around it, and before the container,
    // which receives the view and may ask it for the canvas.
    x->patchercomponent = new PatcherComponent(&p->ob, &x->ob);
    x->patchercomponent->setSize(static_cast<int>(p->defrect.width), static_cast<int>(p->defrect.height));
    x->findqelem = qelem_new(x, reinterpret_cast<t_qelem_fun>(find_qelem_fn));
    x->currentfind = -1;
    // Only a jwind container gets a frame; for other classes it stays null.
    if (kind == gensym("jwind")) x->frame = new PatcherFrameComponent(&x->ob, x->patchercomponent);

    atom_setobj(args.data(), x);
    for (long i = 0; i < passon; ++i) args[static_cast<size_t>(i + 1)] = argv[i + 2];
    x->container = static_cast<t_object *>(
        object_new_typed(gensym("nobox"), kind, static_cast<long>(args.size()), args.data()));
    // If no container could be made, the view lives on without a window, so later code tests the
    // pointer before each use.
    if (x->container) {
        if (p->box) object_method(x->container, gensym("retain"));
        object_attach_byptr_register(x, x->container, gensym("nobox"));
    }

    // The view joins the patcher's list only after its canvas and container are set up, so whoever
    // walks the list finds it ready for use.
    if (p->views) linklist_append(p->views, x);
    patcherview_addviews(&x->ob);
    x->patchercomponent->updateBackgroundClicks();
    // The vertical bar is the first argument, hence the order of the two flags.
    if (PatcherViewport *vp = x->patchercomponent->getViewport())
        vp->setScrollBarsShown(x->enablevscroll != 0, x->enablehscroll != 0);

    ++g_instances;
    publish_instances();
    return x;
}

void view_free(t_patcherview *x) {
    // Hiding comes first, while the canvas, container and patcher link still exist, because it
    // sends messages to all of them. It does nothing if the view is already hidden.
    patcherview_hide(x);
    // The queued find holds a pointer to this view, so it is freed before the things it would work
    // on.
    if (x->findqelem) qelem_free(x->findqelem);
    x->findqelem = nullptr;
    patcherview_find_clear(x);
    if (x->aux1) object_free(x->aux1);
    if (x->aux2) object_free(x->aux2);
    x->aux1 = x->aux2 = nullptr;
    // The window shows the frame: it goes first, so that it never shows a deleted frame.
    if (t_object *container = x->container) {
        // The pointer is cleared and the attachment undone before the container goes, so that
        // calls coming back during its disposal find no container to use.
        x->container = nullptr;
        object_detach_byptr(x, container);
        if (t_jwind *j = jwind_cast(container))
            jwind_dispose(j);
        else
            object_free(container);
    }
    // The contained components are children of the canvas but owned by the view, so they go while
    // their parent still exists.
    if (x->extras) x->extras->contained.clear();
    // While the canvas goes the view no longer answers it: a box being edited commits its text.
    PatcherComponent *canvas = x->patchercomponent;
    x->patchercomponent = nullptr;
    delete canvas;
    PatcherFrameComponent *frame = x->frame;
    x->frame = nullptr;
    delete frame;
    // The raw pointer is used rather than patcherview_livepatcher: a patcher that is being freed
    // but not yet marked freed must still lose this view from its list. Chucking removes the entry
    // without freeing the view, which is already on its way out.
    if (t_jpatcher *p = x->patcher) {
        if (p->views && !p->freed) linklist_chuckobject(p->views, x);
        object_detach_byptr(p, x);
    }
    x->patcher = nullptr;
    // The owner is freed only if the view was given ownership of it; otherwise just the pointer is
    // dropped.
    if (x->ownsowner && x->owner) object_free(x->owner);
    x->owner = nullptr;
    delete x->extras;
    x->extras = nullptr;
    x->jgraphics = nullptr;
    --g_instances;
    publish_instances();
}

// ---- showing, hiding, closing ----

void *m_vis(t_patcherview *x) {
    patcherview_show(x, true);
    return nullptr;
}
// Shows the view without bringing it to the front, so the keyboard focus stays where it is.
void *m_makevisible(t_patcherview *x) {
    patcherview_show(x, false);
    return nullptr;
}
void *m_invis(t_patcherview *x) {
    patcherview_hide(x);
    return nullptr;
}

// Reads a view count from the patcher by attribute name; without a patcher the count is 0, which
// the callers treat like a last view.
long numviews(t_jpatcher *p, const char *which) { return p ? object_attr_getlong(p, gensym(which)) : 0; }

// Hides the view first, then counts the views and frees either the patcher or this view. With two
// views only this one goes; with one view and neither box nor assoc, the patcher goes. Nothing may
// touch x after either free.
void *m_close(t_patcherview *x) {
    x->closing = 1;
    patcherview_hide(x);
    t_jpatcher *p = patcherview_livepatcher(x);
    // A top-level patcher goes with its only view. A patcher that a box or an owner holds is
    // theirs: freeing it here would leave them holding a freed patcher, so only the view goes.
    if (p && numviews(p, "numviews") == 1 && !p->box && !p->assoc)
        object_free(p);
    else
        object_free(x);
    return nullptr;
}

// Unlike closing, this keeps the last view alive but hidden, and frees the view only when the
// patcher has another.
void *m_hidewindow(t_patcherview *x) {
    if (!x->visible) return nullptr;
    t_jpatcher *p = patcherview_livepatcher(x);
    // The window's rect is stored before the view goes, and view_new takes the size of the next
    // canvas from it.
    if (p) p->defrect = patcherview_getrect(x);
    if (numviews(p, "numviews") < 2)
        patcherview_hide(x);
    else
        object_free(x);
    return nullptr;
}

// Answers 3 when the patcher has at least two window views, else 0. The result is both written
// through the pointer, if there is one, and returned.
void *m_okclose(t_patcherview *x, char *, short *answer) {
    const short a = numviews(patcherview_livepatcher(x), "numwindowviews") < 2 ? 0 : 3;
    if (answer) *answer = a;
    return patcherview_answer(a);
}

void *m_forbidclose(t_patcherview *x) {
    t_jpatcher *p = patcherview_livepatcher(x);
    // The debugger lock matters only for the last view; with others left, closing this one does
    // not end the patcher, so it is not asked.
    if (p && numviews(p, "numviews") < 2) return patcherview_answer(jpatcher_checkdebuggerlock(p));
    return nullptr;
}

void *m_refcountoverride(t_patcherview *x) {
    t_jpatcher *p = patcherview_livepatcher(x);
    return patcherview_answer(p && p->allowmod && p->path < 0 ? 1 : 0);
}

void *m_subpatcher(t_patcherview *x, long index) {
    return index == 0 ? static_cast<void *>(patcherview_livepatcher(x)) : nullptr;
}

// ---- the canvas the view owns ----

// A box hands the view the component it shows; the view owns it from now on (a null component
// frees the box's earlier one).
void *m_setcontainedcomponent(t_patcherview *x, t_object *box, juce::Component *c) {
    if (!x->extras) return nullptr;
    // The canvas is offered the component first. Only if it does not take it does the view keep it
    // itself, in a slot keyed by the box.
    if (boxcomponent_setcontained(x->patchercomponent, box, c)) return nullptr;
    auto &slot = x->extras->contained[box];
    slot.reset(c);
    // Resetting the slot deletes the box's previous component. With a null component the now empty
    // slot is erased as well, so the map holds no entries without a component.
    if (!c)
        x->extras->contained.erase(box);
    else if (x->patchercomponent)
        x->patchercomponent->addAndMakeVisible(c);
    return nullptr;
}

void *m_patchercomponent(t_patcherview *x, juce::Component **out) {
    if (out) *out = x->patchercomponent;
    return nullptr;
}

// "tinge" (count, atoms, scroll, animate, keep): recorded with the ids of the boxes; a kept
// tinge's answer is what "fadetinge" gets back.
void *m_tinge(t_patcherview *x, long ac, t_atom *av, long scroll, long animate, long keep) {
    std::string line = "tinge";
    // Boxes are looked up only while recording. Otherwise the line stays short and
    // patcherview_record drops it.
    for (long i = 0; patcherview_recording() && i < ac && av; ++i) {
        // A box or the object of a box: named by the box's id.
        t_jbox *box = x->patcher ? jpatcher_boxfromatom(x->patcher, av + i) : nullptr;
        t_symbol *id = box ? box->id : nullptr;
        line += " ";
        line += id ? id->name : "?";
    }
    patcherview_record(x, line);
    void *answer = patcherview_canvas_tinge(&x->ob, ac, av, scroll != 0, animate != 0, keep != 0);
    if (keep && x->extras) x->extras->keptTinges.push_back(answer);
    return answer;
}

void *m_fadetinge(t_patcherview *x, void *tinge) {
    // One matching entry is removed, so fading the same tinge again is recorded with a question
    // mark unless it was kept twice. The canvas gets the call either way.
    bool kept = false;
    if (x->extras) {
        auto &k = x->extras->keptTinges;
        auto it = std::find(k.begin(), k.end(), tinge);
        kept = it != k.end();
        if (kept) k.erase(it);
    }
    patcherview_record(x, kept ? "fadetinge" : "fadetinge ?");
    patcherview_canvas_fadetinge(&x->ob, tinge);
    return nullptr;
}

// The preference behind the object palette's size: no palette object exists here, so the
// getter answers -1 and the rectangle is only kept.
t_rux_err pref_paletterect_get(t_object *, t_object *, long *, t_atom **) { return RUX_ERR_GENERIC; }
t_rux_err pref_paletterect_set(t_object *, t_object *, long ac, t_atom *av) {
    // With fewer than four atoms the stored rectangle keeps its earlier values.
    if (ac < 4 || !av) return RUX_ERR_GENERIC;
    for (int i = 0; i < 4; ++i) g_paletterect[i] = atom_getfloat(av + i);
    return RUX_ERR_NONE;
}

}  // namespace

// Accepts only this exact class and answers null for a null pointer or before the class exists.
// Any other pointer must refer to a real object, because its class is read.
t_patcherview *patcherview_cast(void *x) {
    if (!x || !g_class || object_class(static_cast<t_object *>(x)) != g_class) return nullptr;
    return static_cast<t_patcherview *>(x);
}

// The view's pointer stays set while its patcher is being torn down, so code that sends messages
// to the patcher or its boxes goes through this check.
t_jpatcher *patcherview_livepatcher(t_patcherview *x) {
    t_jpatcher *p = x ? x->patcher : nullptr;
    return p && !p->freeing && !p->freed ? p : nullptr;
}

namespace {
// One switch for all views, off at the start; the recorded lines themselves are kept per view.
bool g_recording = false;
}  // namespace

void patcherview_setrecording(bool on) { g_recording = on; }
bool patcherview_recording() { return g_recording; }

void patcherview_record(t_patcherview *x, const std::string &line) {
    if (!g_recording || !x || !x->extras) return;
    // Only the latest lines are kept: a view that lives long hears without end.
    constexpr size_t kKept = 4096;
    std::vector<std::string> &heard = x->extras->heard;
    // Half goes at once, so the vector is not shifted for every new line. At 4096 lines the oldest
    // 2048 are erased, and 2049 remain after the new one is added.
    if (heard.size() >= kKept) heard.erase(heard.begin(), heard.begin() + kKept / 2);
    heard.push_back(line);
}

// Marks the view visible, shows the window, tells the boxes, then updates the canvas bounds. Focus
// comes last, since a component can take the keyboard only once it is on screen.
void patcherview_show(t_patcherview *x, bool front) {
    x->visible = 1;
    juce::Component *focus = nullptr;
    if (x->container) {
        // patcherview_answer packs the number into a pointer-sized argument, the form an untyped
        // message expects.
        object_method(x->container, gensym("vis"), patcherview_answer(front ? 1 : 0));
        if (front) object_method(x->container, gensym("getdefaultfocuscomponent"), &focus);
    }
    t_jpatcher *p = patcherview_livepatcher(x);
    send_boxes(p, gensym("patcherview_vis"), &x->ob);
    if (x->patchercomponent) x->patchercomponent->updateCanvasBounds();
    if (!front) return;
    // A focus component named by the container wins. The patcher's default box is tried only if
    // there is none and the container answers focusonvis with something other than 0.
    if (focus) {
        if (focus->isShowing()) focus->grabKeyboardFocus();
    } else if (x->container && object_method(x->container, gensym("focusonvis"))) {
        give_focus_to_default_box(x);
    }
}

void patcherview_hide(t_patcherview *x) {
    // Makes repeated hiding harmless: closing hides the view and freeing hides it again, but
    // closebang and the invis messages go out once.
    if (!x->visible) return;
    if (x->owner) object_method(x->owner, gensym("patcherview_invis"), x);
    t_jpatcher *p = patcherview_livepatcher(x);
    // Sent while the view still counts as visible and its window is still up, so objects reacting
    // to it find the view as it was.
    if (p && !x->noclosebang) object_method(p, gensym("closebang"));
    x->visible = 0;
    if (x->container) object_method(x->container, gensym("invis"));
    send_boxes(p, gensym("patcherview_invis"), &x->ob);
    // A hidden view needs no painted images; they are made again when it is next painted.
    if (x->patchercomponent) x->patchercomponent->releaseImages();
}

void patcherview_attrmodified(t_patcherview *x, const char *name) {
    // An unknown attribute name finds nothing and sends no notification.
    if (t_object *attr = object_attr_get(x, gensym(name))) object_notify(x, gensym("attr_modified"), attr);
}

t_object *patcherview_getholder(t_object *view) {
    t_patcherview *x = patcherview_cast(view);
    return x ? x->container : nullptr;
}

long patcherview_findupdates(t_object *view) {
    t_patcherview *x = patcherview_cast(view);
    return x && x->extras ? x->extras->findupdates : 0;
}

// Gives the address of the field, so the caller can set it as well as read it. The address is
// valid only as long as the view lives.
t_jgraphics **patcherview_jgraphics_slot(t_object *view) {
    t_patcherview *x = patcherview_cast(view);
    return x ? &x->jgraphics : nullptr;
}

// The list belongs to the view: it changes with each recorded line and ends with the view, so
// callers should not hold on to it.
const std::vector<std::string> *patcherview_heard(t_object *view) {
    t_patcherview *x = patcherview_cast(view);
    return x && x->extras ? &x->extras->heard : nullptr;
}

void patcherview_initclass() {
    if (g_class) return;
    // The windowing layer is made ready before the first patcher view class.
    ui_startup();
    t_class *c = class_new("patcherview", as_method(view_new), as_method(view_free), sizeof(t_patcherview), nullptr,
                           A_GIMME, 0);
    // On failure the class pointer stays null, so a later call tries again.
    if (!c) return;
    class_obexoffset_set(c, static_cast<long>(offsetof(t_patcherview, obex)));
    patcherview_addattrs(c);
    class_addmethod(c, as_method(m_vis), "vis", A_CANT, 0);
    class_addmethod(c, as_method(m_makevisible), "makevisible", A_CANT, 0);
    // Shares its handler with vis, so both bring the window to the front and move the focus.
    class_addmethod(c, as_method(m_vis), "makefrontmost", A_CANT, 0);
    class_addmethod(c, as_method(m_invis), "invis", A_CANT, 0);
    class_addmethod(c, as_method(m_close), "close", A_CANT, 0);
    class_addmethod(c, as_method(m_hidewindow), "hidewindow", A_CANT, 0);
    class_addmethod(c, as_method(m_okclose), "okclose", A_CANT, 0);
    class_addmethod(c, as_method(m_forbidclose), "forbidclose", A_CANT, 0);
    class_addmethod(c, as_method(m_refcountoverride), "refcountoverride", A_CANT, 0);
    class_addmethod(c, as_method(m_subpatcher), "subpatcher", A_CANT, 0);
    class_addmethod(c, as_method(m_setcontainedcomponent), "setcontainedcomponent", A_CANT, 0);
    class_addmethod(c, as_method(m_patchercomponent), "patchercomponent", A_CANT, 0);
    class_addmethod(c, as_method(m_tinge), "tinge", A_CANT, 0);
    class_addmethod(c, as_method(m_fadetinge), "fadetinge", A_CANT, 0);
    // Other parts of the view add their own messages to the same class here, before it is
    // registered.
    patcherview_addnotifymethods(c);
    patcherview_addfindmethods(c);
    patcherview_addservices(c);
    patcherview_addimagemethods(c);
    patcherview_addboxeditmethods(c);
    patcherview_addcommands(c);
    patcherview_adddispatch(c);
    patcherview_saveto_addmethod(c);
    patcherview_exportimage_addmethod(c);
    patcherview_canvas_addmethods(c);
    boxlayer_addmethods(c);
    patchlinecomponent_install();
    boxcomponent_install(c);
    class_register(gensym("nobox"), c);
    // Set only after registration, so patcherview_cast recognises nothing until the class is
    // complete.
    g_class = c;
    for (const char *s : {"patcherview_instances", "obtrusiveerror", "helpname"}) gensym(s);
    preferences_define("objectpalette_rect", "atom", "Object Palette Size", "rect", "Clue", 0,
                       as_method(pref_paletterect_get), as_method(pref_paletterect_set), PREFERENCES_FLAG_INVISIBLE);
}

}  // namespace rux

// ---- exports ----

using namespace rux;

extern "C" {

RUX_API t_object *patcherview_findpatcherview(int x, int y) {
    // Without a message manager no interface is running, so the answer is null and none is created
    // just for the question.
    if (!juce::MessageManager::getInstanceWithoutCreating()) return nullptr;
    juce::Component *c = juce::Desktop::getInstance().findComponentAt(juce::Point<int>(x, y));
    // Walks up from the component under the screen point to the nearest canvas. Where one canvas
    // lies inside another, the inner one's view is found.
    for (; c; c = c->getParentComponent())
        if (auto *pc = dynamic_cast<PatcherComponent *>(c)) return pc->getView();
    return nullptr;
}

}  // extern "C"
