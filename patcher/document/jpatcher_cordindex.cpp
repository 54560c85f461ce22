/*
 * Gives each cord a serial number when it is first added and files the pair of number and cord
 * under both end boxes, in rising order. One map, from cord to number, decides whether a cord is
 * known; the other, from box to its pairs, answers the lookups, which return the pairs in falling
 * order. Both hang off the patcher's cordindex field. Until jpatcher_cordindex_new has set it,
 * additions do nothing and lookups come back empty.
 */
#include "jpatcher_cordindex.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "patcher/cords/jpatchline.h"

namespace rux {

namespace {

// Cords join the head of the cord list, so a rising serial number orders them as the list does
// (a higher number stands nearer the head).
using t_entry = std::pair<uint64_t, t_jpatchline *>;

struct t_cordindex {
    std::unordered_map<t_jbox *, std::vector<t_entry>> bybox;  // ascending serial
    std::unordered_map<t_jpatchline *, uint64_t> serial;
    uint64_t next = 0;
};

t_cordindex *index_of(t_jpatcher *x) { return x ? static_cast<t_cordindex *>(x->cordindex) : nullptr; }

void file(t_cordindex *ix, t_jbox *box, const t_entry &e) {
    if (!box) return;
    std::vector<t_entry> &v = ix->bybox[box];
    auto at = std::lower_bound(v.begin(), v.end(), e);
    if (at == v.end() || *at != e) v.insert(at, e);
}

void unfile(t_cordindex *ix, t_jbox *box, const t_entry &e) {
    if (!box) return;
    auto it = ix->bybox.find(box);
    if (it == ix->bybox.end()) return;
    std::vector<t_entry> &v = it->second;
    auto at = std::lower_bound(v.begin(), v.end(), e);
    if (at != v.end() && *at == e) v.erase(at);
    if (v.empty()) ix->bybox.erase(it);
}

// Sorts the caller's vector in place, so callers pass a copy. A cord joining two requested boxes
// comes in twice; sorting puts the twins side by side for unique to drop. Numbers 3, 7 from one
// box and 7, 9 from another give 9, 7, 3.
std::vector<t_jpatchline *> newest_first(std::vector<t_entry> &entries) {
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    std::vector<t_jpatchline *> cords;
    cords.reserve(entries.size());
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) cords.push_back(it->second);
    return cords;
}

}  // namespace

void jpatcher_cordindex_new(t_jpatcher *x) {
    if (x && !x->cordindex) x->cordindex = new t_cordindex();
}

void jpatcher_cordindex_free(t_jpatcher *x) {
    if (!x) return;
    delete index_of(x);
    x->cordindex = nullptr;
}

void jpatcher_cordindex_add(t_jpatcher *x, t_jpatchline *cord) {
    t_cordindex *ix = index_of(x);
    if (!ix || !cord) return;
    auto found = ix->serial.find(cord);
    // A known cord keeps its number, and file() skips a pair already present, so a second add
    // after a missing end was supplied files the cord under the new box at its old place in the
    // order.
    const uint64_t n = found != ix->serial.end() ? found->second : ix->next++;
    ix->serial[cord] = n;
    file(ix, cord->box1, {n, cord});
    file(ix, cord->box2, {n, cord});
}

bool jpatcher_cordindex_remove(t_jpatcher *x, t_jpatchline *cord) {
    t_cordindex *ix = index_of(x);
    if (!ix || !cord) return false;
    auto found = ix->serial.find(cord);
    if (found == ix->serial.end()) return false;
    const t_entry e{found->second, cord};
    ix->serial.erase(found);
    // The boxes are read from the cord as it is now, so it must still hold the ends it was filed
    // under.
    unfile(ix, cord->box1, e);
    unfile(ix, cord->box2, e);
    return true;
}

bool jpatcher_cordindex_has(t_jpatcher *x, const void *cord) {
    t_cordindex *ix = index_of(x);
    return ix && cord && ix->serial.count(static_cast<t_jpatchline *>(const_cast<void *>(cord))) > 0;
}

void jpatcher_cordindex_forgetbox(t_jpatcher *x, t_jbox *box) {
    if (t_cordindex *ix = index_of(x)) ix->bybox.erase(box);
}

std::vector<t_jpatchline *> jpatcher_cordsof(t_jpatcher *x, t_jbox *box) {
    t_cordindex *ix = index_of(x);
    if (!ix || !box) return {};
    auto it = ix->bybox.find(box);
    if (it == ix->bybox.end()) return {};
    if (it->second.size() == 1) return {it->second.front().second};
    std::vector<t_entry> entries = it->second;
    return newest_first(entries);
}

std::vector<t_jpatchline *> jpatcher_cordsofboxes(t_jpatcher *x, const std::vector<t_jbox *> &boxes) {
    t_cordindex *ix = index_of(x);
    if (!ix) return {};
    std::vector<t_entry> entries;
    for (t_jbox *box : boxes) {
        auto it = box ? ix->bybox.find(box) : ix->bybox.end();
        if (it != ix->bybox.end()) entries.insert(entries.end(), it->second.begin(), it->second.end());
    }
    return newest_first(entries);
}

}  // namespace rux
