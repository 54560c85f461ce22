// The box's place in its patcher's z-order. The box list runs from back to front, background
// boxes first; each order method tells the views "zorder".
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "rux_linklist.h"
#include "rux_mess.h"
#include "rux_symbol.h"
#include "kernel/containers/linklist.h"
#include "patcher/interface/classattr.h"
#include "jbox_internal.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_spatial.h"

namespace rux {

namespace {

void *answer(long v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }

t_jpatcher *patcher_of_box(t_jbox *b) { return reinterpret_cast<t_jpatcher *>(b->patcher); }

t_linklist *list_of(t_jbox *b) {
    auto *p = reinterpret_cast<t_jpatcher *>(b->patcher);
    return p ? p->boxes : nullptr;
}

long index_in(t_linklist *l, t_jbox *b) { return l ? linklist_objptr2index(l, b) : -1; }

void zorder(t_jbox *b) { jbox_notify_deferred(&b->header, PATCHER_SYM("zorder")); }

// The box's layer ends before this index: the background boxes, or all boxes.
long limit(t_linklist *l, t_jbox *b) { return b->background ? jbox_backgroundcount(l) : linklist_getsize(l); }

void *m_bringtofront(t_jbox *b) {
    t_linklist *l = list_of(b);
    if (!l || !linklist_chuckitem(l, b)) return answer(-1);
    if (b->background)
        linklist_insertindex(l, b, jbox_backgroundcount(l));
    else
        linklist_append(l, b);
    jpatcher_spatial_boxadded(patcher_of_box(b), b, b->background ? t_spatial_place::other : t_spatial_place::tail);
    zorder(b);
    return answer(0);
}

void *m_sendtoback(t_jbox *b) {
    if (!linklist_hasitem(list_of(b), b)) return answer(-1);
    jbox_sendtoback(b);
    return answer(0);
}

void *m_bringforward(t_jbox *b) {
    t_linklist *l = list_of(b);
    if (!b->background) {
        // A box outside the background may pass any box: it changes places with the next one.
        if (!linklist_hasitem(l, b)) return answer(-1);
        void *next = nullptr;
        linklist_next(l, b, &next);
        if (next) linklist_moveafterobjptr(l, b, next);
    } else {
        const long i = index_in(l, b);
        if (i < 0) return answer(-1);
        if (i < limit(l, b) - 1) linklist_swap(l, i, i + 1);
    }
    jpatcher_spatial_reordered(patcher_of_box(b));
    zorder(b);
    return answer(0);
}

void *m_sendbackward(t_jbox *b) {
    t_linklist *l = list_of(b);
    const long i = index_in(l, b);
    if (i <= 0) return answer(-1);
    if (b->background || jbox_backgroundcount(l) < i) linklist_swap(l, i, i - 1);
    jpatcher_spatial_reordered(patcher_of_box(b));
    zorder(b);
    return answer(0);
}

void *m_canmoveforward(t_jbox *b) {
    t_linklist *l = list_of(b);
    const long i = index_in(l, b);
    return answer(i >= 0 && i < limit(l, b) - 1 ? 1 : 0);
}

void *m_canmovebackward(t_jbox *b) {
    t_linklist *l = list_of(b);
    const long i = index_in(l, b);
    return answer(i > 0 && (b->background || jbox_backgroundcount(l) < i) ? 1 : 0);
}

// Moves the box next to the other one: right after it (towards the front) or right before it.
void *place_by(t_jbox *b, t_jbox *other, bool after) {
    t_linklist *l = list_of(b);
    if (other == b || !linklist_hasitem(l, b) || !linklist_hasitem(l, other)) return answer(-1);
    if (after)
        linklist_moveafterobjptr(l, b, other);
    else
        linklist_movebeforeobjptr(l, b, other);
    jpatcher_spatial_reordered(patcher_of_box(b));
    zorder(b);
    return answer(0);
}

void *m_orderafter(t_jbox *b, t_jbox *other) { return other ? place_by(b, other, true) : m_sendtoback(b); }
void *m_orderbefore(t_jbox *b, t_jbox *other) { return other ? place_by(b, other, false) : m_bringtofront(b); }

t_jbox *neighbour(t_jbox *b, long step) {
    t_linklist *l = list_of(b);
    const long i = index_in(l, b);
    if (i < 0 || i + step < 0 || i + step >= linklist_getsize(l)) return nullptr;
    return static_cast<t_jbox *>(linklist_getindex(l, i + step));
}

void *m_orderincrement(t_jbox *b) {
    t_jbox *next = neighbour(b, 1);
    return next ? place_by(b, next, true) : answer(-1);
}
void *m_orderdecrement(t_jbox *b) {
    t_jbox *prev = neighbour(b, -1);
    return prev ? place_by(b, prev, false) : answer(-1);
}

// The box list as a sequence with one fixed place, the index every move of a restack puts a box
// at (or next to), so that taking a box out and putting it back there costs the same wherever
// it stands.
class Restacking {
public:
    Restacking(const std::vector<t_jbox *> &order, long place) : place_(place) {
        mark_ = seq_.end();
        long i = 0;
        for (t_jbox *b : order) {
            auto it = seq_.insert(seq_.end(), b);
            at_[b] = {it, i < place_};
            if (i == place_) mark_ = it;
            ++i;
        }
    }
    bool has(t_jbox *b) const { return at_.count(b) != 0; }
    void to_place(t_jbox *b) {
        take(b);
        Where &w = at_[b];
        w.it = seq_.insert(mark_, b);
        w.before = false;
        mark_ = w.it;
    }
    void to_front(t_jbox *b) {
        take(b);
        Where &w = at_[b];
        w.it = seq_.insert(seq_.begin(), b);
        if (place_ == 0) {
            w.before = false;
            mark_ = w.it;
            return;
        }
        w.before = true;
        // The box that was just before the place moves onto it.
        auto next = mark_ == seq_.end() ? (static_cast<long>(seq_.size()) > place_ ? std::prev(seq_.end()) : seq_.end())
                                        : std::prev(mark_);
        if (next != seq_.end()) at_[*next].before = false;
        mark_ = next;
    }
    void to_back(t_jbox *b) {
        take(b);
        Where &w = at_[b];
        const long index = static_cast<long>(seq_.size());
        w.it = seq_.insert(seq_.end(), b);
        w.before = index < place_;
        if (index == place_) mark_ = w.it;
    }
    std::vector<void *> items() const { return std::vector<void *>(seq_.begin(), seq_.end()); }

private:
    struct Where {
        std::list<t_jbox *>::iterator it;
        bool before;  // stands before the place
    };
    void take(t_jbox *b) {
        Where &w = at_[b];
        if (w.before) {
            // The box on the place moves before it, the next one onto it.
            if (mark_ != seq_.end()) {
                at_[*mark_].before = true;
                mark_ = std::next(mark_);
            }
        } else if (w.it == mark_) {
            mark_ = std::next(mark_);
        }
        seq_.erase(w.it);
    }
    std::list<t_jbox *> seq_;
    std::unordered_map<t_jbox *, Where> at_;
    std::list<t_jbox *>::iterator mark_;
    long place_;
};

}  // namespace

long jbox_backgroundcount(t_linklist *boxes) {
    if (!boxes) return 0;
    ListLock lock(boxes);
    long n = 0;
    for (t_linklist_node *node = boxes->head; node; node = node->next)
        if (static_cast<t_jbox *>(node->item)->background) ++n;
    return n;
}

bool jbox_restack(t_jpatcher *p, const std::vector<t_jbox *> &moving, bool front) {
    if (!p || !p->boxes) return false;
    t_symbol *message = front ? PATCHER_SYM("bringtofront") : PATCHER_SYM("sendtoback");
    const t_method own = front ? as_method(m_bringtofront) : as_method(m_sendtoback);
    for (t_jbox *b : moving)
        if (object_getmethod(b, message) != own) return false;
    std::vector<t_jbox *> order = jpatcher_items<t_jbox>(p->boxes);
    long background = 0;
    for (t_jbox *b : order)
        if (b->background) ++background;
    // Bringing to the front puts a background box last among the background boxes, any other
    // last of all; sending to the back puts a background box first of all, any other first
    // after the background boxes.
    Restacking seq(order, front ? background - 1 : background);
    std::vector<t_jbox *> moved;
    moved.reserve(moving.size());
    for (t_jbox *b : moving) {
        if (!seq.has(b)) continue;
        if (front) {
            if (b->background) seq.to_place(b);
            else seq.to_back(b);
        } else {
            if (b->background) seq.to_front(b);
            else seq.to_place(b);
        }
        moved.push_back(b);
    }
    const std::vector<void *> items = seq.items();
    if (!linklist_reorder(p->boxes, items.data(), static_cast<long>(items.size()))) return false;
    jpatcher_spatial_reordered(p);
    for (t_jbox *b : moved) zorder(b);
    return true;
}

void jbox_addordermethods(t_class *c) {
    class_addmethod(c, as_method(m_bringtofront), "bringtofront", A_CANT, 0);
    class_addmethod(c, as_method(m_sendtoback), "sendtoback", A_CANT, 0);
    class_addmethod(c, as_method(m_bringforward), "bringforward", A_CANT, 0);
    class_addmethod(c, as_method(m_sendbackward), "sendbackward", A_CANT, 0);
    class_addmethod(c, as_method(m_canmoveforward), "canmoveforward", A_CANT, 0);
    class_addmethod(c, as_method(m_canmovebackward), "canmovebackward", A_CANT, 0);
    class_addmethod(c, as_method(m_orderafter), "orderafter", A_CANT, 0);
    class_addmethod(c, as_method(m_orderbefore), "orderbefore", A_CANT, 0);
    class_addmethod(c, as_method(m_orderincrement), "orderincrement", A_CANT, 0);
    class_addmethod(c, as_method(m_orderdecrement), "orderdecrement", A_CANT, 0);
}

}  // namespace rux
