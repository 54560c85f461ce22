// The box-listener list of a patcher.
#include "jpatcher_boxlisteners.h"

#include "rux_linklist.h"
#include "rux_object.h"

namespace rux {

void jpatcher_addboxlistener(t_jpatcher *x, t_object *listener) {
    if (!x || !listener) return;
    if (!x->boxlisteners) {
        x->boxlisteners = linklist_new();
        if (!x->boxlisteners) return;
    }
    if (linklist_objptr2index(x->boxlisteners, listener) < 0) linklist_append(x->boxlisteners, listener);
}

void jpatcher_removeboxlistener(t_jpatcher *x, t_object *listener) {
    if (!x || !x->boxlisteners || !listener) return;
    linklist_chuckobject(x->boxlisteners, listener);
    if (linklist_getsize(x->boxlisteners) == 0) {
        linklist_chuck(x->boxlisteners);
        x->boxlisteners = nullptr;
    }
}

void jpatcher_tellboxlisteners(t_jpatcher *x, t_symbol *message, t_object *box) {
    if (!x || !x->boxlisteners || !message) return;
    // A listener may leave while it hears: the members are taken first. One freed without
    // leaving is passed over.
    for (void *l : jpatcher_items(x->boxlisteners))
        if (rux_object_isalive(l) && linklist_objptr2index(x->boxlisteners, l) >= 0) object_method(l, message, box);
}

}  // namespace rux
