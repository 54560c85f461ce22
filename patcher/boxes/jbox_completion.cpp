// Where an object box finds its completions.
#include "rux_mess.h"
#include "rux_object.h"
#include "rux_preferences.h"
#include "patcher/interface/classattr.h"
#include "jbox_completion.h"

namespace rux {

t_object *jbox_getautocompletion(t_object *box) {
    if (!box || !preferences_getchar("autocompletion")) return nullptr;
    // The looked-up method is untyped, so the cast fixes its signature: the box, then a place to
    // store the answer.
    auto fn = reinterpret_cast<void *(*)(t_object *, t_object **)>(zgetfn(box, PATCHER_SYM("autocompletion")));
    if (!fn) return nullptr;
    // Starts null so that a method that stores nothing yields null.
    t_object *source = nullptr;
    fn(box, &source);
    return source;
}

}  // namespace rux
