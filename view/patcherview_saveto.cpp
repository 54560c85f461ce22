// "saveto" of a patcher view: the document the view's patcher belongs to (the patcher whose file
// holds it: a subpatcher's is the patcher above it) is written as JSON beside the target and
// renamed over it, so a failed save keeps the old file; on success the document takes the
// file's name and folder and it and every patcher saved with it are clean, and the open
// abstraction instances and bpatchers of that file load it anew. The window's save protocol
// trusts the answer: 0 saved, non-zero not (kJwindSaveCancelled: the user kept the file).
#include <cstdint>
#include <string>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_json.h"
#include "rux_mess.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "app/ouchstring.h"
#include "kernel/attributes/attr_defaults.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_dirty.h"
#include "patcher/files/jpatcher_document.h"
#include "patcher/files/jpatcher_filestamp.h"
#include "patcher/files/jpatcher_reload.h"
#include "patcher/files/jpatcher_save.h"
#include "view/canvas/patcherview/patcherview.h"
#include "view/windows/jwind.h"

namespace rux {

namespace {

void *answer(long v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }

// The document's file was written by something else (another window of it, another program)
// since the document read or last wrote it: replacing it would lose that. The user decides.
bool may_replace(t_jpatcher *doc, const char *name, short path) {
    char full[MAX_PATH_CHARS] = "";
    if (path_topotentialname(path, name, full, 0) != 0 || !jpatcher_filestamp_changed(doc, full)) return true;
    const std::string question = std::string("\"") + name + "\" was changed since this window read or saved it. Replace it with what this window shows?";
    if (alert_show(question.c_str(), nullptr, "Replace", nullptr, "Cancel") == 1) return true;
    error("patcher: %s was changed since this window read or saved it: not replaced", full);
    return false;
}

void *m_saveto(t_object *view, const char *name, intptr_t path, intptr_t flag) {
    // A view owned by a window object (the console) saves what that object shows; a tool window
    // whose owner saves nothing has no document to write.
    if (t_object *owner = object_attr_getobj(view, gensym("owner"))) {
        if (t_method fn = zgetfn(owner, gensym("saveto")))
            return reinterpret_cast<void *(*)(t_object *, const char *, intptr_t, intptr_t)>(fn)(owner, name, path, flag);
        return answer(-1);
    }
    auto *p = reinterpret_cast<t_jpatcher *>(object_attr_getobj(view, gensym("patcher")));
    if (!p || !name || !name[0]) {
        error("patcher: save: no file name");
        return answer(-1);
    }
    t_jpatcher *doc = jpatcher_document(p);
    if (!may_replace(doc, name, static_cast<short>(path))) return answer(kJwindSaveCancelled);
    t_dictionary *d = dictionary_new();
    if (!d) return answer(-1);
    // The document's window rectangle is the one of the window saved from, when it shows the
    // document itself (a second view, a bpatcher's patcher shown in a window of its own).
    if (p == doc) doc->saveview = view;
    const long built = jpatcher_appendtodictionary(doc, d);
    t_rux_err written = RUX_ERR_GENERIC;
    if (built == 0) written = dictionary_write(d, name, static_cast<short>(path));
    object_free(d);
    if (written != RUX_ERR_NONE) {
        error("patcher: could not save %s", name);
        return answer(-1);
    }
    // Written in the current format: the document is no longer the older file it came from.
    doc->madefromatoms = 0;
    object_method(doc, gensym("filename"), const_cast<char *>(name), answer(path), answer(0));
    jpatcher_documentsaved(reinterpret_cast<t_object *>(doc));
    // The windows of the copies loaded anew come up again: the window saved from stays in front.
    if (jpatcher_loadfileanew(doc) > 0)
        if (t_object *container = patcherview_getholder(view)) object_method(container, gensym("bringtofront"));
    return answer(0);
}

}  // namespace

void patcherview_saveto_addmethod(t_class *c) { class_addmethod(c, as_method(m_saveto), "saveto", A_CANT, 0); }

}  // namespace rux
