// The patcher's file identity ("filename") and its edit protection ("noedit", "setclass").
#include <cstring>
#include <string>

#include "rux_fileformat.h"
#include "rux_symbol.h"
#include "patcher/classattr.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatcher_methods.h"
#include "patcher/jpatcher_notify.h"
#include "rux_patcher.h"
#include "system/fileformat.h"

namespace rux {

namespace {

// Marks x itself, then goes down through each box's subpatchers to any depth. The index belongs to
// one box, so it starts again at 0 for the next. The sub != x test stops endless recursion when a
// box reports the patcher that is being marked.
void set_noedit_all(t_jpatcher *x) {
    x->noedit = 1;
    for (long i = 0; x->boxes && i < linklist_getsize(x->boxes); ++i) {
        auto *box = static_cast<t_object *>(linklist_getindex(x->boxes, i));
        long index = 0;
        while (void *sub = object_subpatcher(box, &index, nullptr))
            if (sub != x && ispatcher(static_cast<t_object *>(sub))) set_noedit_all(static_cast<t_jpatcher *>(sub));
    }
}

void *m_noedit(t_jpatcher *x) {
    set_noedit_all(x);
    return nullptr;
}

// A legacy file (a patcher made from atoms) keeps only its name: it has no file of its own.
void *m_filename(t_jpatcher *x, const char *name, intptr_t path, intptr_t) {
    if (!name) return nullptr;
    char copy[512];
    // strncpy writes no final zero when the name has 511 characters or more, so the next line adds
    // it.
    std::strncpy(copy, name, sizeof(copy) - 1);
    copy[sizeof(copy) - 1] = 0;
    const t_fourcc json = FOURCC('J', 'S', 'O', 'N');
    fileformat_stripsuffix_extended(copy, &json, 1, 0);
    // The path is cut to 16 bits and then widened with its sign, so 65535 is stored as -1.
    x->path = static_cast<int32_t>(static_cast<short>(path));
    if (x->madefromatoms) {
        static const t_fourcc types[] = {FOURCC('J', 'S', 'O', 'N'), FOURCC('r', 'u', 'x', 'b'), FOURCC('T', 'E', 'X', 'T')};
        fileformat_stripsuffix_extended(copy, types, 3, 1);
        x->name = gensym(copy);
        // The full name goes here and x->filename stays as it was, while a patcher with its own
        // file records the name there.
        x->importedfilename = gensym(name);
    } else {
        x->name = gensym(copy);
        x->filename = gensym(name);
    }
    // The views are told only after the name and path are in place, so a view that reads them back
    // gets the new values.
    jpatcher_notifyviews(x, PATCHER_SYM("filepath"), nullptr);
    jpatcher_notifyviews(x, PATCHER_SYM("title"), nullptr);
    return nullptr;
}

}  // namespace

void jpatcher_addfilemethods(t_class *c) {
    class_addmethod(c, as_method(m_noedit), "noedit", A_CANT, 0);
    class_addmethod(c, as_method(m_noedit), "setclass", A_CANT, 0);
    class_addmethod(c, as_method(m_filename), "filename", A_CANT, 0);
}

}  // namespace rux
