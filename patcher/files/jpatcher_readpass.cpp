#include "jpatcher_readpass.h"

#include "rux_post.h"
#include "rux_symbol.h"
#include "app/loading/loader.h"
#include "kernel/objects/object_internal.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher.h"

namespace rux {

namespace {

// Refused cords told one by one in a pass; the rest are counted.
constexpr long kToldCords = 20;

ReadPass *g_innermost = nullptr;

}  // namespace

std::string jpatcher_documentname(t_jpatcher *x) {
    if (const char *file = loader_currentfile()) return file;
    // The outermost patcher, through the boxes that hold the inner ones (bounded, in case of a loop).
    for (int depth = 0; x && x->box && depth < 4096; ++depth) {
        auto *holder = reinterpret_cast<t_jbox *>(x->box);
        if (!object_isalive_valid(holder) || !holder->patcher || !object_isalive_valid(holder->patcher)) break;
        x = reinterpret_cast<t_jpatcher *>(holder->patcher);
    }
    if (x && x->filename && x->filename->name[0]) return x->filename->name;
    return "Untitled";
}

bool jpatcher_readstopped() { return loader_stoprequested(); }

ReadPass::ReadPass(t_jpatcher *patcher) : patcher_(patcher), outer_(g_innermost) {
    g_innermost = this;
    document_ = jpatcher_documentname(patcher);
}

ReadPass::~ReadPass() {
    g_innermost = outer_;
    for (t_outlet *o : outlets_)
        if (object_isalive_valid(o)) jbox_sortconnections(o);
    if (repeats_ == 1)
        error("%s: two boxes have the id \"%s\": the second got a new id, the cords went to the first", document(),
              repeated_->name);
    else if (repeats_ > 1)
        error("%s: %ld boxes repeat an id taken before (the first \"%s\"): they got new ids, the cords went to the first",
              document(), repeats_, repeated_->name);
    if (refused_ > kToldCords) error("%s: %ld more patch cords not made", document(), refused_ - kToldCords);
}

ReadPass *ReadPass::of(t_jpatcher *patcher) {
    for (ReadPass *p = g_innermost; p; p = p->outer_)
        if (p->patcher_ == patcher) return p;
    return nullptr;
}

bool ReadPass::asked_before(t_symbol *id) {
    auto it = ids_.find(id);
    // A box that was made and freed again (an object that failed, before its placeholder) holds
    // no id any more: its id is free for the next.
    if (it == ids_.end() || jpatcher_boxwithid(patcher_, it->second.given) != it->second.box) return false;
    if (!repeats_++) repeated_ = id;
    return true;
}

void ReadPass::asked(t_symbol *id, t_jbox *box, t_symbol *given) { ids_[id] = Asked{box, given}; }

void ReadPass::expect_boxes(long n) {
    if (n <= 0) return;
    ids_.reserve(ids_.size() + static_cast<size_t>(n));
    jpatcher_reserveboxids(patcher_, n);
}

void ReadPass::cord_refused(const char *why) {
    if (++refused_ <= kToldCords) error("%s: patch cord not made: %s", document(), why);
}

void ReadPass::strays_left(const char *array, long count) {
    if (count == 1)
        error("%s: an entry of \"%s\" is not an object: it was left out", document(), array);
    else
        error("%s: %ld entries of \"%s\" are not objects: they were left out", document(), count, array);
}

void ReadPass::sort_later(t_outlet *outlet) {
    if (outlet_set_.insert(outlet).second) outlets_.push_back(outlet);
}

}  // namespace rux
