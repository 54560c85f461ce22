// The library object of a 3-D box, kept here until the box wrapper keeps it in the box's own
// record.
#include <mutex>
#include <unordered_map>

#include "matrix/gl/pxm_gl_ob3d_internal.h"

namespace pxm::gl {

namespace {

std::mutex g_lock;
std::unordered_map<void *, void *> &boxes() {
    static std::unordered_map<void *, void *> map;
    return map;
}

}  // namespace

void box_pxmob_set(void *box, void *pxmob) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (pxmob)
        boxes()[box] = pxmob;
    else
        boxes().erase(box);
}

void *box_pxmob_get(void *box) {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = boxes().find(box);
    return it == boxes().end() ? nullptr : it->second;
}

}  // namespace pxm::gl
