// The older patcher text evaluated into a patcher that exists, as a paste evaluates it.
#pragma once

#include <string>

#include "rux_binbuf.h"
#include "rux_object.h"
#include "patcher/files/jpatcher_legacy.h"

namespace ruxtest {

inline void paste_legacy(rux::t_jpatcher *p, const std::string &text, bool reuse = false) {
    t_binbuf *b = binbuf_new();
    std::string copy = text;
    char *at = copy.data();
    binbuf_text(b, &at, static_cast<long>(copy.size()));
    rux::jpatcher_legacypaste(p, b, reuse);
    freeobject(reinterpret_cast<t_object *>(b));
}

}  // namespace ruxtest
