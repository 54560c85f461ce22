#include "view/canvas/layer_children_index.h"

namespace {

// Where a child that was taken out was filed: the search for another address steps over it.
const juce::Component *const kGone = reinterpret_cast<const juce::Component *>(uintptr_t{1});

}  // namespace

void LayerChildrenIndex::store(size_t position, const juce::Component &c) {
    const bool t = c.isTransformed();
    if ((transformed[position] != 0) != t) {
        transformed[position] = t ? 1 : 0;
        if (t)
            ++transformedCount;
        else
            --transformedCount;
    }
    bounds[position] = c.getBoundsInParent();
}

size_t LayerChildrenIndex::slotOf(const juce::Component *c) const {
    // Addresses differ in their higher bits; a multiplication spreads them.
    size_t i = static_cast<size_t>((reinterpret_cast<uintptr_t>(c) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & slotMask;
    while (slots[i].child && slots[i].child != c) i = (i + 1) & slotMask;
    return i;
}

void LayerChildrenIndex::makeSlots(size_t count) {
    // Room for as many children again before the table is half full.
    size_t capacity = 16;
    while (capacity < 4 * count) capacity *= 2;
    slots.assign(capacity, Slot{nullptr, 0});
    slotMask = capacity - 1;
    slotsUsed = 0;
}

void LayerChildrenIndex::fileSlot(const juce::Component *c, size_t position) {
    slots[slotOf(c)] = Slot{c, position};
    ++slotsUsed;
}

void LayerChildrenIndex::rebuild(const juce::Component &parent) {
    const int n = parent.getNumChildComponents();
    order.assign(static_cast<size_t>(n), nullptr);
    bounds.assign(static_cast<size_t>(n), {});
    transformed.assign(static_cast<size_t>(n), 0);
    transformedCount = 0;
    makeSlots(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        juce::Component *c = parent.getChildComponent(i);
        order[static_cast<size_t>(i)] = c;
        fileSlot(c, static_cast<size_t>(i));
        store(static_cast<size_t>(i), *c);
    }
    live = static_cast<size_t>(n);
    stale = false;
    ++rebuildCount;
}

// A child added on top of the others (the toolkit's place for a new child): it goes at the end.
bool LayerChildrenIndex::added(const juce::Component &parent) {
    const int n = parent.getNumChildComponents();
    if (static_cast<size_t>(n) != live + 1) return false;
    juce::Component *c = parent.getChildComponent(n - 1);
    if (slots[slotOf(c)].child == c) return false;
    // The table stays at most half full, markers included.
    if (2 * (slotsUsed + 1) > slots.size()) return false;
    const size_t position = order.size();
    order.push_back(c);
    bounds.emplace_back();
    transformed.push_back(0);
    fileSlot(c, position);
    store(position, *c);
    ++live;
    return true;
}

// Children taken out, the others in the same order (a child that goes is not always told: the
// toolkit says nothing of it while the layer is not on the screen): the index's children that
// the toolkit's list, read along, does not have are the ones that went.
bool LayerChildrenIndex::removed(const juce::Component &parent) {
    const int n = parent.getNumChildComponents();
    if (static_cast<size_t>(n) >= live) return false;
    // Gaps make the walk longer: past as many gaps as children, read everything again.
    if (order.size() > 2 * live + 64) return false;
    std::vector<size_t> &gone = goneScratch;
    gone.clear();
    int i = 0;
    for (size_t position = 0; position < order.size(); ++position) {
        if (!order[position]) continue;
        if (i < n && parent.getChildComponent(i) == order[position])
            ++i;
        else
            gone.push_back(position);
    }
    if (i != n || gone.size() != live - static_cast<size_t>(n)) return false;
    for (size_t position : gone) forget(position);
    return true;
}

void LayerChildrenIndex::forget(size_t position) {
    Slot &slot = slots[slotOf(order[position])];
    if (slot.child == order[position]) slot.child = kGone;
    if (transformed[position]) {
        transformed[position] = 0;
        --transformedCount;
    }
    bounds[position] = {};
    order[position] = nullptr;
    --live;
}

void LayerChildrenIndex::childrenChanged(const juce::Component &parent) {
    ++changeCount;
    if (stale) return;
    if (!added(parent) && !removed(parent)) stale = true;
}

void LayerChildrenIndex::childBoundsChanged(const juce::Component &parent, juce::Component *c) {
    if (stale || !c) return;
    const Slot &slot = slots[slotOf(c)];
    // A child the index does not know yet: read everything again at the next use.
    if (slot.child != c || c->getParentComponent() != &parent) {
        stale = true;
        return;
    }
    store(slot.position, *c);
}

void LayerChildrenIndex::childrenMeeting(const juce::Component &parent, juce::Rectangle<int> area,
                                         std::vector<int> &out) {
    out.clear();
    if (!stale && live != static_cast<size_t>(parent.getNumChildComponents()) && !removed(parent)) stale = true;
    if (stale) rebuild(parent);
    const size_t n = bounds.size();
    // A gap has no rectangle and no transform: it is never found.
    if (transformedCount == 0) {
        for (size_t i = 0; i < n; ++i)
            if (area.intersects(bounds[i])) out.push_back(static_cast<int>(i));
    } else {
        for (size_t i = 0; i < n; ++i)
            if (transformed[i] || area.intersects(bounds[i])) out.push_back(static_cast<int>(i));
    }
}
