// Closing and saving through a window container: the close protocol with its save question,
// closing every window, and the save and save-as protocols that end in the contained object's
// "saveto".
//
// The contained object normally frees the container while it closes ("close" frees the view,
// the view its container): the container stays alive until its protocol has returned and is
// freed then, so the protocol never runs on freed memory.
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dialog.h"
#include "rux_jwind.h"
#include "rux_object.h"
#include "rux_ouchstring.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "app/startup/ruxapplication.h"
#include "kernel/objects/object_internal.h"
#include "kernel/text/utf8_cut.h"
#include "system/files/fileformat.h"
#include "system/preferences/preferences.h"
#include "view/jwind_least.h"
#include "view/windows/jwind.h"
#include "view/windows/rux_toplevel_window.h"

namespace rux {

namespace {

// The remembered folder of the document save dialog.
constexpr t_fourcc kDocumentSaveKey = FOURCC('d', 's', 'a', 'v');

bool understands(t_object *o, t_symbol *s) {
    t_method m = o ? object_getmethod(o, s) : nullptr;
    return m && m != nothing_method();
}

long answer_of(void *r) { return static_cast<long>(reinterpret_cast<intptr_t>(r)); }

t_symbol *nonempty(t_object *o, const char *attr) {
    t_symbol *s = object_attr_getsym(o, gensym(attr));
    return s && s->name[0] ? s : nullptr;
}

// The folder and name of the window's file, which is there.
bool existing_file(t_symbol *full, short *path, char *name) {
    return path_frompathname(full->name, path, name) == 0 && name[0];
}

// The folder and name of the window's file, which was deleted or renamed since it was read or
// saved: a full name whose folder is still there. A bare name tells no folder.
bool gone_file(t_symbol *full, short *path, char *name) {
    return full->name[0] == '/' && path_frompotentialpathname(full->name, path, name) == 0 && name[0];
}

// Text being typed into a box becomes the box first, as a click beside it makes it: the file
// then holds what the windows show, and the dirty state counts the typed text. A patcher's
// window ends the typing in every window of its document, the subpatchers' included, whose
// boxes go into the same file.
void end_text_editing(t_jwind *x) {
    static t_symbol *const enddocumentedit = gensym("enddocumentedit");
    static t_symbol *const endeditbox = gensym("endeditbox");
    if (!x || !x->assoc) return;
    if (understands(x->assoc, enddocumentedit))
        object_method(x->assoc, enddocumentedit);
    else if (understands(x->assoc, endeditbox))
        object_method(x->assoc, endeditbox);
}

// A tool window (an inspector, the documentation) shows a patcher of its own on behalf of an
// owner that saves nothing: it holds no document.
bool tool_window(t_jwind *x) {
    static t_symbol *const saveto = gensym("saveto");
    t_object *owner = x && x->assoc ? object_attr_getobj(x->assoc, gensym("owner")) : nullptr;
    return owner && !understands(owner, saveto);
}

// The window whose document Save and Save As act on: the window itself, or for a tool window
// the document window right below it, the one the user works in (null when there is none).
t_jwind *document_window(t_jwind *x) {
    if (!tool_window(x)) return x;
    for (t_object *w = jwind_nextinorder(&x->ob); w; w = jwind_nextinorder(w)) {
        t_jwind *below = jwind_cast(w);
        if (below && below->window && below->window->isVisible() && !tool_window(below)) return below;
    }
    return nullptr;
}

// Whether another container has a shown window.
bool another_window_visible(t_jwind *x) {
    for (t_jwind *w : jwind_all())
        if (w != x && w->window && w->window->container() && w->window->isVisible()) return true;
    return false;
}

// Whether closing the window only hides it: the contained object is held elsewhere (a
// subpatcher's view by its parent), which shows it again.
bool hides_only(t_jwind *x) {
    t_object *o = x->assoc;
    return o && answer_of(object_method(o, gensym("refcountoverride"))) == 0 && x->refcount != 0;
}

bool forbids_close(t_jwind *x) { return x->assoc && answer_of(object_method(x->assoc, gensym("forbidclose"))); }

// What the save question of a close decided.
enum class Answer {
    close,    // nothing to ask, saved, or to be closed as it is
    discard,  // Don't Save: the changes go when the window closes
    keep,     // Cancel, a question dismissed without an answer, or a save that failed
    gone,     // the contained object went while the question was up: nothing is left to close
};

// Asks what to do with the contained object's unsaved changes, Save saving them at once. With
// `consult`, the object may answer for itself ("okclose"), as it does for a window of its own.
Answer ask_to_close(t_jwind *x, bool consult) {
    static t_symbol *const dirty = gensym("dirty");
    static t_symbol *const okclose = gensym("okclose");
    t_object *o = x->assoc;
    if (!o) return Answer::close;
    // A quit that asks nothing keeps nothing: changes made since it began are named and dropped.
    if (object_attr_getlong(o, dirty) && ruxapplication_quittingunasked()) {
        ruxapplication_dropunsaved();
        object_attr_setlong(o, dirty, 0);
    }
    if (!object_attr_getlong(o, dirty)) return Answer::close;
    if (x->window) x->window->toFront(true);
    t_symbol *name = nonempty(o, "filename");
    if (!name) name = nonempty(o, "name");
    if (!name) name = nonempty(o, "title");
    const std::string question = jwind_savequestion(name ? name->name : "");
    if (consult && understands(o, okclose)) {
        short answer = 0;
        object_method(o, okclose, const_cast<char *>(question.c_str()), &answer);
        // A question runs events: the object may have gone meanwhile (the program quit and
        // closed it), leaving nothing to close.
        if (x->assoc != o) return Answer::gone;
        if (answer == 2) return Answer::discard;
        if (answer == 3) return Answer::close;
        if (answer == 4) return Answer::keep;
    }
    const long advice = wind_advise(&x->ob, "%s", question.c_str());
    if (x->assoc != o) return Answer::gone;
    // Only Save and Don't Save close: Cancel, and a question dismissed without an answer, keep
    // the window with its changes.
    if (advice == 1) return jwind_save(x) == 0 ? Answer::close : Answer::keep;
    return advice == 2 ? Answer::discard : Answer::keep;
}

long close_steps(t_jwind *x) {
    end_text_editing(x);
    t_object *o = x->assoc;
    // Only closing a window that was on screen can leave the screen without document windows.
    const bool wasvisible = x->window && x->window->isVisible();
    if (hides_only(x)) {
        if (x->window) {
            if (understands(o, gensym("hidewindow")))
                object_method(o, gensym("hidewindow"));
            else
                x->window->hideContent();
        }
    } else {
        if (forbids_close(x)) return -1;
        switch (ask_to_close(x, true)) {
            case Answer::gone: return 0;
            case Answer::keep: return -1;
            case Answer::discard: object_attr_setlong(o, gensym("dirty"), 0); break;
            case Answer::close: break;
        }
        // The contained object may free this container meanwhile: it stays until we return.
        if (x->assoc) object_method(x->assoc, gensym("close"));
    }
    t_object *control = rux_control();
    const bool quitting = control && object_attr_getlong(control, gensym("quitting"));
    // A container without a window, or with one never shown, was no visible window: closing it
    // never asks the program to end.
    if (!quitting && wasvisible && !another_window_visible(x)) ruxapplication_requestquit();
    return 0;
}

void *m_close(t_jwind *x) { return reinterpret_cast<void *>(static_cast<intptr_t>(jwind_close(x))); }
void *m_save(t_jwind *x) {
    t_jwind *doc = document_window(x);
    return reinterpret_cast<void *>(static_cast<intptr_t>(doc ? jwind_save(doc) : -1));
}
void *m_saveas(t_jwind *x) {
    t_jwind *doc = document_window(x);
    return reinterpret_cast<void *>(static_cast<intptr_t>(doc ? jwind_saveas(doc) : -1));
}
void *m_closeall(void *) { return reinterpret_cast<void *>(static_cast<intptr_t>(jwind_closeall())); }

bool listed(t_object *w) {
    for (t_object *o : jwind_toplevelowners())
        if (o == w) return true;
    return false;
}

// Runs `steps` on the container, which stays alive until they have returned: the contained
// object normally frees it while it closes, and a question runs events that may free it.
template <typename Steps>
auto kept_while(t_jwind *x, Steps steps) {
    ++x->closedepth;
    const auto answer = steps();
    if (--x->closedepth == 0 && x->freepending) object_free(x);
    return answer;
}

// The containers in the order closing them all takes: those with a close button first, then the
// others, newest first within each.
std::vector<t_jwind *> closing_order() {
    static t_symbol *const hasclose = gensym("hasclose");
    const std::vector<t_object *> snapshot = jwind_toplevelowners();
    std::vector<t_jwind *> order;
    for (const bool withclose : {true, false})
        for (t_object *w : snapshot)
            if (t_jwind *x = jwind_cast(w))
                if ((object_attr_getlong(x, hasclose) != 0) == withclose) order.push_back(x);
    return order;
}

// The document a window shows: its patcher (the windows of one patcher share its changes), else
// the contained object itself.
t_object *shown_document(t_jwind *x) {
    t_object *p = object_attr_getobj(x->assoc, gensym("patcher"));
    return p ? p : x->assoc;
}

// Every save question of closing all windows, asked before any window closes or hides, in the
// order they close, once for a document however many windows show it; Save saves at once.
// Collects the documents whose changes Don't Save drops. -1 when a window refuses to close.
long ask_before_closing_all(std::vector<t_object *> &discarded) {
    const std::vector<t_jwind *> order = closing_order();
    std::map<t_object *, int> windows;
    for (t_jwind *x : order)
        if (x->assoc && !hides_only(x)) ++windows[shown_document(x)];
    std::set<t_object *> asked;
    for (t_jwind *x : order) {
        if (!jwind_alive(x) || !x->assoc || hides_only(x)) continue;
        if (forbids_close(x)) return -1;
        t_object *doc = shown_document(x);
        if (!asked.insert(doc).second) continue;
        // A document of several windows is asked about as a whole: its own answer ("okclose")
        // speaks for one window of several.
        const Answer answer = kept_while(x, [&] { return ask_to_close(x, windows[doc] == 1); });
        if (answer == Answer::keep) return -1;
        if (answer == Answer::discard) discarded.push_back(doc);
    }
    return 0;
}

}  // namespace

std::string jwind_savequestion(const char *name) {
    std::string text = std::string("Save changes to \"") + (name ? name : "") + "\" before closing?";
    return utf8_cut(text, 1023);
}

long jwind_close(t_jwind *x) {
    if (!jwind_alive(x)) return 0;
    return kept_while(x, [x] { return close_steps(x); });
}

long jwind_closeall() {
    static t_symbol *const wclose = gensym("wclose");
    // Every window's typed text is taken before the first question, so that each window asks
    // about what it shows. The text may make a box that opens or closes windows: a snapshot.
    const std::vector<t_jwind *> editing = jwind_all();
    for (t_jwind *x : editing)
        if (jwind_alive(x)) end_text_editing(x);
    // Cancel at any question leaves every window as it was: none has closed or hidden yet, and
    // what Don't Save drops goes only as its window closes.
    std::vector<t_object *> discarded;
    if (ask_before_closing_all(discarded)) return -1;
    for (int pass = 0; pass < 2; ++pass) {
        // A snapshot, newest first; each entry is checked before use, since closing one window
        // may free others.
        const std::vector<t_object *> snapshot = jwind_toplevelowners();
        for (t_object *w : snapshot) {
            if (!listed(w)) continue;
            if (t_jwind *x = jwind_cast(w)) {
                if (pass == 0 && !object_attr_getlong(x, gensym("hasclose"))) continue;
                if (x->assoc && std::find(discarded.begin(), discarded.end(), shown_document(x)) != discarded.end())
                    object_attr_setlong(x->assoc, gensym("dirty"), 0);
                if (jwind_close(x)) return -1;
            } else if (pass == 1 && understands(w, wclose) && object_method(w, wclose)) {
                return -1;
            }
        }
    }
    return 0;
}

long jwind_save(t_jwind *x) {
    end_text_editing(x);
    t_object *o = x ? x->assoc : nullptr;
    if (!o) return -1;
    long fromsave = 0;
    t_symbol *full = nonempty(o, "filepath");
    if (!full) {
        full = nonempty(o, "savefilepath");
        fromsave = 1;
    }
    if (!full) return jwind_saveas(x);
    short path = 0;
    char name[MAX_FILENAME_CHARS] = "";
    if (existing_file(full, &path, name)) {
        void *r = object_method(o, gensym("saveto"), name, reinterpret_cast<void *>(static_cast<intptr_t>(path)),
                                reinterpret_cast<void *>(static_cast<intptr_t>(fromsave)));
        if (answer_of(r) == 0) return 0;
        if (answer_of(r) == kJwindSaveCancelled) return -1;
    } else if (full->name[0] == '/') {
        // The window's file was deleted or renamed (its folder too, maybe): Save writes nothing in
        // its place unasked, nor anywhere else; it says so and asks where the contents go.
        error("%s is gone (deleted or renamed since it was read or saved): choose where to save", full->name);
    }
    return jwind_saveas(x);
}

long jwind_saveas(t_jwind *x) {
    end_text_editing(x);
    t_object *o = x ? x->assoc : nullptr;
    if (!o) return -1;
    dialog_setkey(kDocumentSaveKey);
    t_fourcc type = 0;
    object_method(o, gensym("getdeftype"), &type);
    long count = 0;
    t_fourcc *types = nullptr;
    object_method(o, gensym("gettypelist"), &count, &types);
    char ext[64] = "";
    object_method(o, gensym("getdefext"), ext);
    ext[sizeof(ext) - 1] = 0;

    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    // The file the window saves into: its patcher's, or for a subpatcher its document's. One that
    // is gone is offered where it was, while its folder is there, whatever folder the dialog
    // would start in: the user puts it back, and a document finds its abstractions beside it.
    t_symbol *full = nonempty(o, "filepath");
    if (!full) full = nonempty(o, "savefilepath");
    if (full && existing_file(full, &path, name)) {
        saveasdialog_pathset(path, 0);
    } else if (full && gone_file(full, &path, name)) {
        saveasdialog_pathset(path, 1);
    } else {
        name[0] = 0;
        t_symbol *given = nonempty(o, "filename");
        if (!given) given = nonempty(o, "name");
        std::string offer = given ? given->name : "Untitled";
        char suffix[256] = "";
        if (given) fileformat_matchsuffix(given->name, suffix, types, count);
        if (!suffix[0]) offer += ext;
        std::snprintf(name, sizeof(name), "%s", utf8_cut(offer, sizeof(name) - 1).c_str());
    }
    const short cancelled = saveasdialog_extended(name, &path, &type, types, static_cast<short>(count));
    if (types) sysmem_freeptr(types);
    if (cancelled) return -1;
    return answer_of(object_method(o, gensym("saveto"), name, reinterpret_cast<void *>(static_cast<intptr_t>(path)),
                                   reinterpret_cast<void *>(0)));
}

void jwind_addclosemethods(t_class *c) {
    // Messages taking any atoms: the menus' Close, Save and Save As reach the window with the
    // chosen item's id, which the protocols do not need.
    class_addmethod(c, reinterpret_cast<t_method>(m_close), "close", A_GIMME, 0);
    class_addmethod(c, reinterpret_cast<t_method>(m_save), "save", A_GIMME, 0);
    class_addmethod(c, reinterpret_cast<t_method>(m_saveas), "saveas", A_GIMME, 0);
    class_addmethod(c, reinterpret_cast<t_method>(m_closeall), "closeall", A_CANT, 0);
}

}  // namespace rux
