// Attribute arguments of creation lists: groups of an attribute word ("@name") and the values
// up to the next attribute word.
#include "rux_attr.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace rux {

namespace {

bool is_attr_word(const t_atom &a) {
    return a.a_type == A_SYM && a.a_w.w_sym && a.a_w.w_sym->name[0] == '@';
}

long next_attr_word(long from, long ac, const t_atom *av) {
    for (long i = from; i < ac; ++i)
        if (is_attr_word(av[i])) return i;
    return ac;
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API long attr_args_offset(short ac, t_atom *av) {
    if (!av || ac <= 0) return ac;
    return next_attr_word(0, ac, av);
}

RUX_API void attr_args_process(void *x, short ac, t_atom *av) {
    if (!x || !av || ac <= 0) return;
    long word = next_attr_word(0, ac, av);
    while (word < ac) {
        t_symbol *name = gensym(av[word].a_w.w_sym->name + 1);
        long first = word + 1;
        if (first >= ac) break;  // a trailing attribute word is not applied
        long next = next_attr_word(first, ac, av);
        t_object *attr = object_attr_get(x, name);
        if (attr && object_attr_usercanset(x, name)) {
            object_method(x, name, next - first, av + first);
        } else {
            t_symbol *classname = object_classname(x);
            error("%s: \"%s\" is not a valid attribute argument", classname ? classname->name : "", name->name);
        }
        word = next;
    }
}

}  // extern "C"
