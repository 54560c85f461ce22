// The class "jweb": its record, attributes and messages. What the messages do with the views
// lies in jweb_navigate.cpp, the history in jweb_history.cpp.
#include <algorithm>
#include <cstring>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dialog.h"
#include "rux_dictionary.h"
#include "rux_fileformat.h"
#include "rux_jdrag.h"
#include "rux_notify.h"
#include "rux_obex.h"
#include "rux_outlet.h"
#include "rux_path.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "patcher/interface/classattr.h"
#include "view/web/jweb.h"
#include "view/web/my_web_component.h"

namespace rux {

namespace {

// Stays null until jweb_register has finished; until then jweb_new makes no box and jweb_cast
// answers null.
t_class *g_class = nullptr;

using Views = std::vector<MyWebComponent *>;

// Message handlers return a pointer, so a small number travels as the pointer's value and must not
// be dereferenced.
void *answer(long v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }

// Finds the component made for this view, or null. A view has at most one, because
// m_newpatcherview looks here before making another.
MyWebComponent *component_of(t_jweb *x, t_object *view) {
    if (!x->views) return nullptr;
    for (MyWebComponent *c : *x->views)
        if (c->getView() == view) return c;
    return nullptr;
}

// The longest attached component, used by the edit commands, which address one page and not every
// view.
MyWebComponent *first_component(t_jweb *x) { return x->views && !x->views->empty() ? x->views->front() : nullptr; }

// A missing view counts as unlocked. The page shows only in locked views; m_paint draws the
// placeholder in the others.
bool view_locked(t_object *view) { return view && object_attr_getlong(view, PATCHER_SYM("locked")) != 0; }

// The find master is the view that shows the find bar; it may go before the box.
t_object *live_findmaster(t_jweb *x) {
    // The dead pointer is cleared here, so callers can use the result without a check of their own
    // beyond null.
    if (x->findmaster && !rux_object_isalive(x->findmaster)) x->findmaster = nullptr;
    return x->findmaster;
}

// Builds the box from a dictionary. The symbols, the view list, the history and the outlet are all
// set before the attributes are read, because a saved "url" runs set_url and so navigates while
// the box is still being made.
void *jweb_new(t_symbol *, long ac, t_atom *av) {
    auto *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(ac, av));
    if (!d || !g_class) return nullptr;
    auto *x = static_cast<t_jweb *>(object_alloc(g_class));
    if (!x) return nullptr;
    jbox_new(&x->box, 0x143, ac, av);
    x->box.object = &x->box.header;
    x->url = x->title = x->patcher_title_prefix = gensym("");
    x->prevurl = x->prevtitle = gensym("");
    // Empty at this point, so a URL restored from the dictionary has no view to go to and waits as
    // the pending one.
    x->views = new Views;
    x->history = new JwebHistory;
    x->outlet = outlet_new(x, nullptr);
    x->recordonload = 1;
    // The box is both the sender and the listener here; jweb_free detaches the same pair.
    object_attach_byptr(x, x);
    attr_dictionary_process(x, d);
    // Comes last, once the attributes have their saved values.
    jbox_ready(&x->box);
    return x;
}

void jweb_free(t_jweb *x) {
    object_detach_byptr(x, x);
    if (x->views) {
        // The components belong to the views and can outlive the box, so each is told to drop its
        // pointer to it; only the list of pointers is deleted here.
        for (MyWebComponent *c : *x->views) c->forgetOwner();
        delete x->views;
        x->views = nullptr;
    }
    jweb_history_free(x);
    // The view may have closed before the box, so it is reached through live_findmaster and not
    // through the raw field.
    if (t_object *master = live_findmaster(x)) object_attr_setobj(master, PATCHER_SYM("findmaster"), nullptr);
    x->findmaster = nullptr;
    if (x->findtext) sysmem_freeptr(x->findtext);
    x->findtext = nullptr;
    jbox_free(&x->box);
}

// ---- attributes ----

t_rux_err set_url(t_jweb *x, void *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_NONE;
    // Anything but a symbol counts as an empty URL, and an empty URL is ignored below: the message
    // "url 5" leaves the page as it is.
    t_symbol *s = av[0].a_type == A_SYM ? atom_getsym(av) : gensym("");
    if (!s) return RUX_ERR_NONE;
    if (s->name[0]) jweb_navigate(x, s, false);
    return RUX_ERR_NONE;
}

t_rux_err set_scrollbars(t_jweb *x, void *, long ac, t_atom *av) {
    // Any non-zero number is stored as 1; a call without arguments stores 0.
    x->scrollbars = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    if (x->views)
        for (MyWebComponent *c : *x->views) c->setScrollbars(x->scrollbars != 0);
    return RUX_ERR_NONE;
}

t_rux_err set_autosize(t_jweb *x, void *, long ac, t_atom *av) {
    x->autosize = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    // The gaps to keep are those at the moment autosize is turned on. Views opened later have
    // theirs recorded in m_newpatcherview.
    if (x->autosize && x->views)
        for (MyWebComponent *c : *x->views) jweb_recordmargins(x, c->getView());
    return RUX_ERR_NONE;
}

// ---- messages ----

void *m_read(t_jweb *x, t_symbol *s) {
    // An empty name is passed on to jweb_navigate here, while set_url drops it.
    jweb_navigate(x, s ? s : gensym(""), false);
    return nullptr;
}

// Turns a file name into a file URL and navigates to it; an empty name asks the user for a file
// first. The "readfile" message, dropped files and drags all come through here.
void readfile(t_jweb *x, t_symbol *s) {
    char name[MAX_PATH_CHARS] = "";
    if (!s || !s->name[0]) {
        short path = 0;
        t_fourcc type = 0;
        // A non-zero answer means no file was chosen, and the current page stays.
        if (open_dialog(name, &path, &type, nullptr, 0) != 0) return;
        char full[MAX_PATH_CHARS];
        // The dialog gives a file name and a folder number, which are joined in a second buffer
        // because name is still being read.
        if (path_topathname(path, name, full) != 0) return;
        std::strncpy(name, full, sizeof name - 1);
    } else {
        // The array starts out all zeros and its last byte is not written here, so a longer name
        // is cut but still ends in a zero.
        std::strncpy(name, s->name, sizeof name - 1);
    }
    char url[MAX_PATH_CHARS + 16];
    // A name that cannot be made into a URL leaves the current page alone.
    if (path_tofileurl(url, name) != 0 || !url[0]) return;
    jweb_navigate(x, gensym(url), false);
}

void *m_readfile(t_jweb *x, t_symbol *s) {
    readfile(x, s);
    return nullptr;
}

void *m_back(t_jweb *x) {
    jweb_back(x);
    return nullptr;
}
void *m_forward(t_jweb *x) {
    jweb_forward(x);
    return nullptr;
}
void *m_reload(t_jweb *x) {
    jweb_reload(x);
    return nullptr;
}

void *m_gethistory(t_jweb *x) {
    jweb_gethistory(x);
    return nullptr;
}

void *m_writehistory(t_jweb *x, t_symbol *, long ac, t_atom *av) {
    // The result code is dropped: a message sent to the box has nowhere to return it.
    jweb_writehistory(x, ac, av);
    return nullptr;
}

void *m_notify(t_jweb *x, t_symbol *s, t_symbol *msg, void *sender, void *data) {
    return answer(jbox_notify(&x->box, s, msg, sender, data));
}

void *m_newpatcherview(t_jweb *x, t_object *view) {
    // A second call for the same view does nothing, which keeps one component per view.
    if (!view || !x->views || component_of(x, view)) return nullptr;
    juce::Component *viewComponent = nullptr;
    object_method(view, PATCHER_SYM("getcomponent"), &viewComponent);
    auto *c = new MyWebComponent(viewComponent, x, view);
    // The view takes the component in and owns it; the box keeps only the pointer added on the
    // next line.
    object_method(view, PATCHER_SYM("setcontainedcomponent"), &x->box.header, c);
    x->views->push_back(c);
    c->setVisible(view_locked(view));
    if (x->autosize) jweb_recordmargins(x, view);
    // The box sends itself the message a view sends on showing, so that a URL that came before
    // there was a view is scheduled now. The component is already in the list by then.
    object_method(&x->box.header, PATCHER_SYM("patcherview_vis"), view);
    return nullptr;
}

// Undoes m_newpatcherview for one view. Components are only detached and taken off the list, not
// deleted, since their view owns them.
void *m_freepatcherview(t_jweb *x, t_object *view) {
    juce::Component *contained = nullptr;
    if (view) object_method(view, PATCHER_SYM("getcontainedcomponent"), &x->box.header, &contained);
    if (x->views) {
        Views &v = *x->views;
        for (auto it = v.begin(); it != v.end();)
            if (*it == contained || (*it)->getView() == view) {
                (*it)->forgetOwner();
                // Erasing invalidates the iterator, so the loop goes on from the one erase
                // returns.
                it = v.erase(it);
            } else {
                ++it;
            }
    }
    if (view && x->findmaster == view) {
        // Another box may have become the view's find master since, so the view's attribute is
        // cleared only while it still names this box.
        if (object_attr_getobj(view, PATCHER_SYM("findmaster")) == &x->box.header)
            object_attr_setobj(view, PATCHER_SYM("findmaster"), nullptr);
        x->findmaster = nullptr;
    }
    return nullptr;
}

// The pending URL is loaded half a second after a view shows, if the box is still there.
void load_pending(void *object, t_symbol *s, short, t_atom *) {
    // Half a second is long enough for the box to be freed and its address given to another
    // object, so the class is checked as well as life.
    if (!rux_object_isalive(object) || object_class_of(object) != g_class) return;
    jweb_navigate(static_cast<t_jweb *>(object), s, false);
}

void *m_patcherview_vis(t_jweb *x, t_object *view) {
    if (x->pendingurl) {
        schedule_defer(x, load_pending, 500, x->pendingurl, 0, nullptr);
        // Cleared as soon as it is scheduled, so a second view showing within the delay does not
        // load the same URL again.
        x->pendingurl = nullptr;
    }
    if (x->enablefind && view) {
        object_attr_setobj(view, PATCHER_SYM("findmaster"), &x->box.header);
        // The last view shown becomes the find master: with two views opened in turn, find text is
        // read from the second.
        x->findmaster = view;
    }
    return nullptr;
}

// Accepts messages that need no action here, such as "patcherview_invis".
void *m_nothing(t_jweb *) { return nullptr; }

void *m_notify_locked(t_jweb *x, t_object *view) {
    // Locking shows the page and unlocking hides it, so that the placeholder drawn by m_paint can
    // be seen.
    if (MyWebComponent *c = component_of(x, view)) c->setVisible(view_locked(view));
    return nullptr;
}

void *m_paint(t_jweb *x, t_object *view) {
    if (!view_locked(view)) jweb_paintplaceholder(x, view);
    return nullptr;
}

void *m_getdrawparams(t_jweb *, t_object *, t_jboxdrawparams *p) {
    if (!p) return nullptr;
    p->inlet_height = 3;
    p->inlet_voffset = 0;
    p->outlet_height = 3;
    p->outlet_voffset = 0;
    p->corner_radius = 0;
    p->border_thickness = 0;
    // With both alphas at 0 neither border nor background is visible around the page.
    p->border_color.alpha = 0;
    p->fill_color.alpha = 0;
    return nullptr;
}

void *m_candropfiles(t_jweb *) { return answer(1); }

void *m_dropfiles(t_jweb *x, t_object *, double, double, long count, t_atom *av) {
    // Takes exactly one file given as a symbol; a drop of two files is refused with 0 and loads
    // nothing.
    if (count != 1 || !av || av[0].a_type != A_SYM) return answer(0);
    readfile(x, atom_getsym(av));
    return answer(1);
}

void *m_acceptsdrag(t_jweb *x, t_object *drag, t_object *) {
    if (!drag) return nullptr;
    // Drags with these roles are refused, as they stand for patcher content and not for a page to
    // load.
    for (const char *role : {"patcher", "helpfile", "object", "prototype", "clipping"})
        if (jdrag_matchdragrole(drag, gensym(role), 0)) return nullptr;
    // Names the message to be sent if the drag ends on the box; it arrives at m_drag_drag.
    jdrag_add(drag, &x->box.header, PATCHER_SYM("drag_drag"), "Load %s in web browser", nullptr);
    return answer(1);
}

void *m_drag_drag(t_jweb *x, t_object *drag, long index) {
    if (!drag) return nullptr;
    std::string name = jdrag_getitemstring(drag, index, 0, 0);
    // Tutorials and vignettes are dragged by bare name, so their file ending is added: a tutorial
    // "intro" becomes "intro.ruxtut.xml". Other items keep their name.
    if (jdrag_matchdragrole(drag, PATCHER_SYM("tutorial"), 0)) name += ".ruxtut.xml";
    else if (jdrag_matchdragrole(drag, PATCHER_SYM("vignette"), 0)) name += ".ruxvig.xml";
    readfile(x, gensym(name.c_str()));
    return nullptr;
}

void *m_canback(t_jweb *x, char *out) {
    // The answer goes through the pointer as a single char; the return value carries nothing.
    if (out) *out = jweb_canback(x) ? 1 : 0;
    return nullptr;
}
void *m_canforward(t_jweb *x, char *out) {
    if (out) *out = jweb_canforward(x) ? 1 : 0;
    return nullptr;
}

// One body serves the four edit questions, with the command fixed when the class table names it. A
// box without views answers 0.
template <WebEdit Command> void *m_canedit(t_jweb *x, char *out) {
    MyWebComponent *c = first_component(x);
    if (out) *out = c && c->queryEditCommand(Command) ? 1 : 0;
    return nullptr;
}
template <WebEdit Command> void *m_edit(t_jweb *x) {
    // Without a view the command is dropped.
    if (MyWebComponent *c = first_component(x)) c->runEditCommand(Command);
    return nullptr;
}

void *m_showfind(t_jweb *x, long *out) {
    if (out) *out = x->enablefind;
    // The text of an earlier search is dropped, so find next and find previous do nothing until
    // m_findtextchanged brings a new one.
    if (x->findtext) sysmem_freeptr(x->findtext);
    x->findtext = nullptr;
    return answer(x->enablefind);
}

// Copies the find bar's text into the box. The old copy goes before the new text is looked at, so
// when there is none, or no memory for it, findtext stays null and the find messages do nothing.
void *m_findtextchanged(t_jweb *x) {
    t_object *master = live_findmaster(x);
    if (!master) return nullptr;
    char *text = nullptr;
    object_method(master, PATCHER_SYM("getfindtext"), &text);
    if (x->findtext) sysmem_freeptr(x->findtext);
    x->findtext = nullptr;
    if (!text) return nullptr;
    const size_t n = std::strlen(text);
    // One byte more than the length, for the closing zero: "abc" takes 4.
    x->findtext = static_cast<char *>(sysmem_newptr(static_cast<t_ptr_size>(n + 1)));
    if (x->findtext) std::memcpy(x->findtext, text, n + 1);
    // The view hands over a buffer of its own making, which is freed here once copied.
    sysmem_freeptr(text);
    return nullptr;
}

void *m_findnext(t_jweb *x) {
    // Only the action is passed; the text stays in findtext for as long as the action is being
    // handed out.
    if (x->findtext) jweb_handaction(x, JWEB_FINDNEXT);
    return nullptr;
}
void *m_findprev(t_jweb *x) {
    if (x->findtext) jweb_handaction(x, JWEB_FINDPREV);
    return nullptr;
}
void *m_finddone(t_jweb *x) {
    if (t_object *master = live_findmaster(x)) object_method(master, PATCHER_SYM("finddoneclicked"));
    return nullptr;
}

// Adds an attribute stored in one char of the record at the given offset. A null setter leaves the
// class to write the field itself, and a null label or category is left out.
void add_char(t_class *c, const char *name, long offset, t_method setter, bool save, const char *label,
              const char *category, bool onoff, bool invisible) {
    class_addattr(c, attr_offset_new(name, PATCHER_SYM("char"), 0, nullptr, setter, offset));
    if (onoff) attr_meta(c, name, "style", "onoff");
    if (label) attr_meta(c, name, "label", label);
    if (category) attr_meta(c, name, "category", category);
    if (save) attr_meta_long(c, name, "save", 1);
    if (invisible) attr_meta_long(c, name, "invisible", 1);
}

void add_attributes(t_class *c) {
// The attributes address their fields by offset, so moving a field in t_jweb needs no change here,
// but its type must still match the one named.
#define OFF(f) static_cast<long>(offsetof(t_jweb, f))
    add_char(c, "autosize", OFF(autosize), as_method(set_autosize), true, "Autosize to Containing View", "Appearance",
             true, false);
    add_char(c, "scrollbars", OFF(scrollbars), as_method(set_scrollbars), true, "Enable Scrollbars", "Appearance", true,
             false);
    add_char(c, "patcher_title", OFF(patcher_title), nullptr, false, nullptr, "Appearance", false, true);
    class_addattr(c, attr_offset_new("patcher_title_prefix", PATCHER_SYM("symbol"), 0, nullptr, nullptr,
                                     OFF(patcher_title_prefix)));
    attr_meta(c, "patcher_title_prefix", "category", "Appearance");
    attr_meta_long(c, "patcher_title_prefix", "invisible", 1);
    add_char(c, "res_report", OFF(res_report), nullptr, true, "Report Resource Loading", nullptr, true, false);
    add_char(c, "enablefind", OFF(enablefind), nullptr, false, nullptr, nullptr, false, true);
    class_addattr(c, attr_offset_new("url", PATCHER_SYM("symbol"), 0, nullptr, as_method(set_url), OFF(url)));
    attr_meta(c, "url", "label", "Current URL");
    attr_meta_long(c, "url", "save", 1);
    // This attribute and patching_rect are not added here: they come from the common box class, so
    // jbox_initclass must have run first.
    attr_meta_long(c, "ignoreclick", "invisible", 1);
    // The rectangle is x, y, width and height: a new box is 320 wide and 240 high.
    attr_meta_parse(c, "patching_rect", "default", "float64", "0. 0. 320. 240.");
#undef OFF
}

}  // namespace

t_jweb *jweb_cast(void *x) {
    // Tests the exact class, so other kinds of box give null, as does any object before
    // registration.
    return x && g_class && object_class_of(x) == g_class ? static_cast<t_jweb *>(x) : nullptr;
}

t_class *jweb_class() { return g_class; }

// Can be called again without harm to the class: once g_class is set, only the call for the
// history class is repeated.
void jweb_register() {
    jweb_history_class();
    if (g_class) return;
    t_class *c = class_new("jweb", as_method(jweb_new), as_method(jweb_free), sizeof(t_jweb), nullptr, A_GIMME, 0);
    if (!c) return;
    // Makes the class hand jweb_new a dictionary, which it insists on.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x102800);
    class_addmethod(c, as_method(m_read), "read", A_DEFSYM, 0);
    class_addmethod(c, as_method(m_readfile), "readfile", A_DEFSYM, 0);
    class_addmethod(c, as_method(m_back), "back", 0);
    class_addmethod(c, as_method(m_forward), "forward", 0);
    class_addmethod(c, as_method(m_reload), "reload", 0);
    class_addmethod(c, as_method(m_gethistory), "gethistory", 0);
    class_addmethod(c, as_method(m_writehistory), "writehistory", A_GIMME, 0);
    // The messages the program itself sends to the box. They are added with A_CANT, which keeps a
    // patcher from sending them, since their arguments are raw pointers that a typed message could
    // not supply.
    const struct {
        const char *name;
        t_method fn;
    } internal[] = {{"notify", as_method(m_notify)},
                    {"newpatcherview", as_method(m_newpatcherview)},
                    {"freepatcherview", as_method(m_freepatcherview)},
                    {"patcherview_vis", as_method(m_patcherview_vis)},
                    {"patcherview_invis", as_method(m_nothing)},
                    {"patcherview_notify_locked", as_method(m_notify_locked)},
                    {"paint", as_method(m_paint)},
                    {"getdrawparams", as_method(m_getdrawparams)},
                    {"candropfiles", as_method(m_candropfiles)},
                    {"dropfiles", as_method(m_dropfiles)},
                    {"acceptsdrag_locked", as_method(m_acceptsdrag)},
                    {"acceptsdrag_unlocked", as_method(m_acceptsdrag)},
                    {"drag_drag", as_method(m_drag_drag)},
                    {"canback", as_method(m_canback)},
                    {"canforward", as_method(m_canforward)},
                    {"cancut", as_method(m_canedit<WebEdit::cut>)},
                    {"cancopy", as_method(m_canedit<WebEdit::copy>)},
                    {"canpaste", as_method(m_canedit<WebEdit::paste>)},
                    {"canselectall", as_method(m_canedit<WebEdit::selectall>)},
                    {"bcut", as_method(m_edit<WebEdit::cut>)},
                    {"bcopy", as_method(m_edit<WebEdit::copy>)},
                    {"bpaste", as_method(m_edit<WebEdit::paste>)},
                    {"selectall", as_method(m_edit<WebEdit::selectall>)},
                    {"showfind", as_method(m_showfind)},
                    {"findtextchanged", as_method(m_findtextchanged)},
                    {"findnextclicked", as_method(m_findnext)},
                    {"findreturnkeypressed", as_method(m_findnext)},
                    {"findprevclicked", as_method(m_findprev)},
                    {"finddoneclicked", as_method(m_finddone)},
                    {"find_enableselectall", as_method(m_nothing)}};
    for (const auto &m : internal) class_addmethod(c, m.fn, m.name, A_CANT, 0);
    add_attributes(c);
    class_register(PATCHER_SYM("box"), c);
    // Set last, so no box can be made from a class whose messages and attributes are still being
    // added; a failed class_new leaves it null and a later call tries again.
    g_class = c;
}

}  // namespace rux
