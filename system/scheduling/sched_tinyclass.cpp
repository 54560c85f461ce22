/*
 * Builds a class without a constructor, marks it tiny and attribute-free, and does not register
 * it.
 */
#include "sched_tinyclass.h"

namespace rux {

t_class *sched_tinyclass(const char *name, t_method freefun, long size) {
    t_class *c = class_new(name, nullptr, freefun, size, nullptr, 0);
    if (!c) return nullptr;
    c->tiny = 1;
    c->flags |= CLASS_FLAG_NOATTRIBUTES;
    return c;
}

}  // namespace rux
