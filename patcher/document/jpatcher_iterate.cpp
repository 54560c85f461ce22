// The walk over a patcher's boxes and, on request, into the patchers their objects hold.
#include "jpatcher_boxlist.h"

#include <cstdint>

#include "rux_class.h"
#include "rux_object.h"
#include "rux_patcher.h"

namespace rux {

namespace {

// Deeper nesting than this is a patcher inside itself.
constexpr int kMostDepth = 256;
// Most subpatchers asked of one object.
constexpr long kMostSubpatchers = 4096;

// Depth first: a box is reported before anything inside it, and the first nonzero answer ends the
// whole walk. Nested calls pass no result, so the box handed back is the one in the outermost
// patcher, even when the match lies deeper.
long walk(t_jpatcher *x, t_jpatcher_iterfn fn, void *arg, long flags, t_object **result, int depth) {
    if (!x->boxes || depth > kMostDepth) return 0;
    for (t_jbox *b : jpatcher_items<t_jbox>(x->boxes)) {
        if (!b) continue;
        t_object *target = &b->header;
        if (!(flags & JPATCHER_ITERATE_BOXES)) {
            if (b->object)
                target = b->object;
            else if (flags & JPATCHER_ITERATE_OBJECTSONLY)
                target = nullptr;
        }
        if (target) {
            // The answer is cut to 16 bits before it is tested: 65536 becomes 0 and the walk goes
            // on, while 65537 becomes 1 and stops it.
            const long answer = static_cast<int16_t>(fn(arg, target));
            if (answer) {
                if (result) *result = &b->header;
                return answer;
            }
        }
        if (!(flags & JPATCHER_ITERATE_SUBPATCHERS)) continue;
        t_object *holder = b->object ? b->object : &b->header;
        // The loop has no step of its own: index moves only through the pointer given to
        // object_subpatcher, so the continue below must not be taken for a missing increment.
        for (long index = 0; index < kMostSubpatchers;) {
            auto *sub = static_cast<t_object *>(object_subpatcher(holder, &index, nullptr));
            if (!sub) break;
            if (!ispatcher(sub)) continue;
            const long answer = walk(reinterpret_cast<t_jpatcher *>(sub), fn, arg, flags, nullptr, depth + 1);
            if (answer) {
                if (result) *result = &b->header;
                return answer;
            }
        }
    }
    return 0;
}

}  // namespace

long jpatcher_iterate(t_jpatcher *x, t_jpatcher_iterfn fn, void *arg, long flags, t_object **result) {
    if (result) *result = nullptr;
    if (!x || !fn) return 0;
    return walk(x, fn, arg, flags, result, 0);
}

}  // namespace rux
