#include "view/canvas/layer_children_index.h"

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

void LayerChildrenIndex::rebuild(const juce::Component &parent) {
    const int n = parent.getNumChildComponents();
    order.assign(static_cast<size_t>(n), nullptr);
    bounds.assign(static_cast<size_t>(n), {});
    transformed.assign(static_cast<size_t>(n), 0);
    transformedCount = 0;
    size_t capacity = 16;
    while (capacity < 2 * static_cast<size_t>(n)) capacity *= 2;
    slots.assign(capacity, Slot{nullptr, 0});
    slotMask = capacity - 1;
    for (int i = 0; i < n; ++i) {
        juce::Component *c = parent.getChildComponent(i);
        order[static_cast<size_t>(i)] = c;
        slots[slotOf(c)] = Slot{c, static_cast<size_t>(i)};
        store(static_cast<size_t>(i), *c);
    }
    stale = false;
    ++rebuildCount;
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
    if (stale || order.size() != static_cast<size_t>(parent.getNumChildComponents())) rebuild(parent);
    const size_t n = bounds.size();
    if (transformedCount == 0) {
        for (size_t i = 0; i < n; ++i)
            if (area.intersects(bounds[i])) out.push_back(static_cast<int>(i));
    } else {
        for (size_t i = 0; i < n; ++i)
            if (transformed[i] || area.intersects(bounds[i])) out.push_back(static_cast<int>(i));
    }
}
