// "saveto" of a patcher view: the document is written as JSON beside the target and renamed
// over it, so a failed save keeps the old file; on success the patcher takes the file's name and
// folder and is clean. The window's save protocol trusts the answer: 0 saved, non-zero not.
#include <cstdint>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_json.h"
#include "rux_mess.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/attributes/attr_defaults.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_dirty.h"
#include "patcher/files/jpatcher_save.h"
#include "view/canvas/patcherview/patcherview.h"

namespace rux {

namespace {

void *answer(long v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }

void *m_saveto(t_object *view, const char *name, intptr_t path, intptr_t flag) {
    // A view owned by a window object (the console) saves what that object shows.
    if (t_object *owner = object_attr_getobj(view, gensym("owner")))
        if (t_method fn = zgetfn(owner, gensym("saveto")))
            return reinterpret_cast<void *(*)(t_object *, const char *, intptr_t, intptr_t)>(fn)(owner, name, path, flag);
    auto *p = reinterpret_cast<t_jpatcher *>(object_attr_getobj(view, gensym("patcher")));
    if (!p || !name || !name[0]) {
        error("patcher: save: no file name");
        return answer(-1);
    }
    t_dictionary *d = dictionary_new();
    if (!d) return answer(-1);
    const long built = jpatcher_appendtodictionary(p, d);
    t_rux_err written = RUX_ERR_GENERIC;
    if (built == 0) written = dictionary_write(d, name, static_cast<short>(path));
    object_free(d);
    if (written != RUX_ERR_NONE) {
        error("patcher: could not save %s", name);
        return answer(-1);
    }
    // Written in the current format: the document is no longer the older file it came from.
    p->madefromatoms = 0;
    object_method(p, gensym("filename"), const_cast<char *>(name), answer(path), answer(0));
    object_attr_setlong(view, gensym("dirty"), 0);
    jpatcher_documentsaved(reinterpret_cast<t_object *>(p));
    return answer(0);
}

}  // namespace

void patcherview_saveto_addmethod(t_class *c) { class_addmethod(c, as_method(m_saveto), "saveto", A_CANT, 0); }

}  // namespace rux
