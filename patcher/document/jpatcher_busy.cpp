// A patcher freed while an object within it still runs a method - a subpatcher deleted by what a
// box inside it sent, a document closed while one of its boxes sends: it leaves its box and its
// views at once, and it is freed whole, boxes, cords and ports with it, once nothing within it
// runs any more (see kernel/objects/object_busy.h).
#include "rux_class.h"
#include "kernel/objects/object_busy.h"
#include "kernel/objects/object_internal.h"
#include "patcher/boxes/inoutbox.h"
#include "patcher/boxes/jbox_internal.h"
#include "jpatcher.h"

namespace rux {

namespace {

// Deeper than patchers nest: a walk that goes on longer has met a loop.
constexpr int kMaxDepth = 4096;

// What an object lies in: a patcher's box, a box's patcher, a box object's box. An inlet or
// outlet box that left its patcher still sends through the port it made there.
const void *holder_of(const void *o) {
    t_class *c = object_class_of(o);
    if (c == jpatcher_class()) return static_cast<const t_jpatcher *>(o)->box;
    if (c->flags & CLASS_FLAG_UIOBJECT) {
        auto *b = static_cast<t_jbox *>(const_cast<void *>(o));
        if (b->patcher) return b->patcher;
        return inoutbox_patcher(b);
    }
    if ((c->flags & CLASS_FLAG_BOX) && !c->tiny) return jbox_ofobject(const_cast<void *>(o));
    return nullptr;
}

bool within(t_object *holder, const void *busy) {
    // An object that was freed while its method ran (a view closing itself) is read no more.
    if (!object_isalive_valid(busy)) return false;
    const void *o = busy;
    for (int depth = 0; o && depth < kMaxDepth; ++depth) {
        if (o == holder) return true;
        o = holder_of(o);
    }
    return false;
}

void detach(t_object *o) {
    auto *x = reinterpret_cast<t_jpatcher *>(o);
    jpatcher_leave(x);
    // The box that held it is being freed before it is.
    x->box = nullptr;
}

}  // namespace

void jpatcher_waitforbusy(t_class *c) { busy_set_holder(c, within, detach); }

}  // namespace rux
