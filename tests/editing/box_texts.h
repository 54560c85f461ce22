// The boxes of a patcher by the text they show.
#pragma once

#include <string>

#include "rux_atom.h"
#include "rux_jbox.h"
#include "rux_linklist.h"
#include "rux_sysmem.h"
#include "patcher/document/jpatcher.h"

namespace editingtest {

inline std::string text_of(t_jbox *b) {
    if (!b || !b->textatoms) return "";
    long size = 0;
    char *t = nullptr;
    atom_gettext(b->textatoms->a_argc, b->textatoms->a_argv, &size, &t, 0);
    std::string out = t ? t : "";
    sysmem_freeptr(t);
    return out;
}

// The first box of the patcher showing the text, or null.
inline t_jbox *find_box(rux::t_jpatcher *p, const std::string &text) {
    for (long i = 0; p && i < linklist_getsize(p->boxes); ++i) {
        auto *b = static_cast<t_jbox *>(linklist_getindex(p->boxes, i));
        if (text_of(b) == text) return b;
    }
    return nullptr;
}

}  // namespace editingtest
