// The patcher's pending redraws: a set of the boxes that asked, put in list order by the box
// index's ranks when the patcher has one (a shown patcher), else found by a walk of the list.
#include "jpatcher_redraws.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "rux_symbol.h"
#include "patcher/boxes/jbox_internal.h"
#include "jpatcher_notify.h"
#include "jpatcher_spatial.h"

namespace rux {

namespace {

// The boxes that may have a redraw pending (their state says whether they still have). A box
// may ask from any thread, as its state and the trigger allow: the set has its own lock, never
// held while a box is told.
struct Pending {
    std::mutex lock;
    std::unordered_set<t_jbox *> boxes;
};

Pending *pending_of(t_jpatcher *x) { return x ? static_cast<Pending *>(x->redraws) : nullptr; }

long g_visits = 0;

void tell(t_jbox *b) {
    const char state = b->redrawstate;
    b->redrawstate = 0;
    jbox_notify_deferred(&b->header, gensym((state & 1) ? "redrawcontents" : "redraw"));
}

}  // namespace

void jpatcher_redraws_add(t_jpatcher *x, t_jbox *b) {
    if (!x || !b || x->freeing) return;
    Pending *p = pending_of(x);
    if (!p) return;
    std::lock_guard<std::mutex> hold(p->lock);
    p->boxes.insert(b);
}

void jpatcher_redraws_forget(t_jpatcher *x, t_jbox *b) {
    if (Pending *p = pending_of(x)) {
        std::lock_guard<std::mutex> hold(p->lock);
        p->boxes.erase(b);
    }
}

void jpatcher_redraws_run(t_jpatcher *x) {
    Pending *p = pending_of(x);
    if (!x->spatial || !p) {
        // No box index to rank the boxes by: one pass over the list.
        for (void *item : ItemsPass<void>(x->boxes)) {
            ++g_visits;
            auto *b = static_cast<t_jbox *>(item);
            if (!b->redrawstate) continue;
            if (p) {
                std::lock_guard<std::mutex> hold(p->lock);
                p->boxes.erase(b);
            }
            tell(b);
        }
        return;
    }
    // The boxes of the list that asked, in list order. A box that is not in the list keeps its
    // request until it is; one whose request was taken back is forgotten.
    std::vector<std::pair<double, t_jbox *>> due;
    {
        std::lock_guard<std::mutex> hold(p->lock);
        due.reserve(p->boxes.size());
        for (auto it = p->boxes.begin(); it != p->boxes.end();) {
            t_jbox *b = *it;
            double rank = 0;
            if (!b->redrawstate) {
                it = p->boxes.erase(it);
                continue;
            }
            if (jpatcher_spatial_rank(x, b, &rank)) due.emplace_back(rank, b);
            ++it;
        }
    }
    std::sort(due.begin(), due.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &item : due) {
        ++g_visits;
        t_jbox *b = item.second;
        // A box freed by an earlier notification has left the set.
        {
            std::lock_guard<std::mutex> hold(p->lock);
            auto it = p->boxes.find(b);
            if (it == p->boxes.end()) continue;
            p->boxes.erase(it);
        }
        if (b->redrawstate) tell(b);
    }
}

void jpatcher_redraws_new(t_jpatcher *x) {
    if (x && !x->redraws) x->redraws = new Pending;
}

void jpatcher_redraws_free(t_jpatcher *x) {
    if (!x) return;
    delete pending_of(x);
    x->redraws = nullptr;
}

long jpatcher_redraws_visits() { return g_visits; }

}  // namespace rux
