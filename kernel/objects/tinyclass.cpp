/*
 * Builds a class through the older begin, addmess and finish calls and caches it in the caller's
 * handle, so later calls return it at once.
 */
#include "tinyclass.h"

#include <cstring>

#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "oldclass_context.h"

namespace rux {

t_class *tinyclass_define(t_class **handle, const char *name, long size, t_method freefun, bool tiny,
                          std::initializer_list<TinyMethod> methods) {
    if (*handle) return *handle;
    t_classhandle block = nullptr;
    oldclass_begin(nullptr, gensym(name), 0, nullptr);
    t_class *c = oldclass_context_class();
    c->name = gensym(name);
    c->filename = c->name;
    c->size = static_cast<int32_t>(size);
    c->tiny = tiny ? 1 : 0;
    c->freefun = freefun;
    c->flags = CLASS_FLAG_NOATTRIBUTES;
    for (const TinyMethod &m : methods) {
        const char *t = m.types ? m.types : "";
        // Codes past a terminator are never read: "" passes 0, 0, 0, and a fourth code is ignored.
        oldclass_addmess(m.fun, gensym(m.selector), t[0], t[0] ? t[1] : 0, (t[0] && t[1]) ? t[2] : 0, 0);
    }
    oldclass_finish(&block);
    // The handle stays null here, so the next call tries the definition again.
    if (!block) return nullptr;
    *handle = reinterpret_cast<t_messlist_header *>(block)->cls;
    return *handle;
}

}  // namespace rux
