#include "layer_children_index.h"

#include <algorithm>

namespace {

// Where a child that was taken out was filed: the search for another address steps over it.
const juce::Component *const kGone = reinterpret_cast<const juce::Component *>(uintptr_t{1});

// Cells of 256 pixels square: a box view meets one to four of them. A child over more than 16
// cells is wide; an area over more than 64 is read from the flat array instead.
constexpr int kCellShift = 8;
constexpr int64_t kMostCellsOfAChild = 16;
constexpr int64_t kMostCellsOfAnArea = 64;

using rux::CellSpan;

// The cells of a rectangle that is not empty.
CellSpan cells_of(juce::Rectangle<int> r) {
    // The last pixel's cell; the sum is taken wide, as a rectangle may end past the int range.
    auto last = [](int start, int size) { return static_cast<int>((int64_t{start} + size - 1) >> kCellShift); };
    return {r.getX() >> kCellShift, r.getY() >> kCellShift, last(r.getX(), r.getWidth()), last(r.getY(), r.getHeight())};
}

}  // namespace

void LayerChildrenIndex::file(uint32_t number, juce::Rectangle<int> r) {
    filed[number] = r;
    filedWide[number] = 0;
    if (r.isEmpty()) return;
    const CellSpan s = cells_of(r);
    if (s.count() > kMostCellsOfAChild) {
        filedWide[number] = 1;
        wide.push_back(number);
        return;
    }
    cells.add(number, s);
}

void LayerChildrenIndex::unfile(uint32_t number) {
    const juce::Rectangle<int> r = filed[number];
    filed[number] = {};
    if (r.isEmpty()) return;
    if (filedWide[number]) {
        filedWide[number] = 0;
        rux::take_out(wide, number);
        return;
    }
    cells.remove(number, cells_of(r));
}

void LayerChildrenIndex::store(size_t position, const juce::Component &c) {
    const bool t = c.isTransformed();
    if ((transformed[position] != 0) != t) {
        transformed[position] = t ? 1 : 0;
        if (t)
            ++transformedCount;
        else
            --transformedCount;
    }
    const juce::Rectangle<int> r = c.getBoundsInParent();
    bounds[position] = r;
    const uint32_t number = numbers[position];
    if (filed[number] != r) {
        unfile(number);
        file(number, r);
    }
}

size_t LayerChildrenIndex::slotOf(const juce::Component *c) const {
    // Addresses differ in their higher bits; a multiplication spreads them.
    size_t i = static_cast<size_t>((reinterpret_cast<uintptr_t>(c) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & slotMask;
    while (slots[i].child && slots[i].child != c) i = (i + 1) & slotMask;
    return i;
}

void LayerChildrenIndex::rebuild(const juce::Component &parent) {
    const int n = parent.getNumChildComponents();
    const size_t count = static_cast<size_t>(n);
    order.assign(count, nullptr);
    bounds.assign(count, {});
    transformed.assign(count, 0);
    numbers.resize(count);
    positionOf.resize(count);
    freeNumbers.clear();
    cells.clear();
    wide.clear();
    filed.assign(count, {});
    filedWide.assign(count, 0);
    transformedCount = 0;
    // Room for as many children again before the table is half full.
    size_t capacity = 16;
    while (capacity < 4 * count) capacity *= 2;
    slots.assign(capacity, Slot{nullptr, 0});
    slotMask = capacity - 1;
    slotsUsed = count;
    for (size_t i = 0; i < count; ++i) {
        juce::Component *c = parent.getChildComponent(static_cast<int>(i));
        order[i] = c;
        numbers[i] = static_cast<uint32_t>(i);
        positionOf[i] = static_cast<uint32_t>(i);
        slots[slotOf(c)] = Slot{c, static_cast<uint32_t>(i)};
        store(i, *c);
    }
    stale = false;
    ++rebuildCount;
}

// The positions from `from` on moved: their numbers learn where they are.
void LayerChildrenIndex::renumber(size_t from) {
    for (size_t i = from; i < order.size(); ++i) positionOf[numbers[i]] = static_cast<uint32_t>(i);
}

// One child put among the others, which kept their order: the first place where the toolkit's
// list and the index differ is where it went.
bool LayerChildrenIndex::added(const juce::Component &parent) {
    const size_t n = static_cast<size_t>(parent.getNumChildComponents());
    if (n != order.size() + 1) return false;
    // The table stays at most half full, markers included.
    if (2 * (slotsUsed + 1) > slots.size()) return false;
    // The toolkit's list compared as an array: a component is added at every hover of a box.
    juce::Component *const *now = parent.getChildren().begin();
    const size_t at = static_cast<size_t>(std::mismatch(order.begin(), order.end(), now).first - order.begin());
    juce::Component *c = now[at];
    if (!c || slots[slotOf(c)].child == c) return false;
    if (!std::equal(order.begin() + static_cast<std::ptrdiff_t>(at), order.end(), now + at + 1)) return false;
    uint32_t number = static_cast<uint32_t>(positionOf.size());
    if (!freeNumbers.empty()) {
        number = freeNumbers.back();
        freeNumbers.pop_back();
    } else {
        positionOf.push_back(0);
        filed.emplace_back();
        filedWide.push_back(0);
    }
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), c);
    bounds.insert(bounds.begin() + static_cast<std::ptrdiff_t>(at), juce::Rectangle<int>());
    transformed.insert(transformed.begin() + static_cast<std::ptrdiff_t>(at), 0);
    numbers.insert(numbers.begin() + static_cast<std::ptrdiff_t>(at), number);
    renumber(at);
    slots[slotOf(c)] = Slot{c, number};
    ++slotsUsed;
    store(at, *c);
    return true;
}

// Children taken out, the others in the same order (a child that goes is not always told: the
// toolkit says nothing of it while the layer is not on the screen): the index's children that
// the toolkit's list, read along, does not have are the ones that went.
bool LayerChildrenIndex::removed(const juce::Component &parent) {
    const size_t n = static_cast<size_t>(parent.getNumChildComponents());
    if (n >= order.size()) return false;
    std::vector<size_t> &gone = goneScratch;
    gone.clear();
    juce::Component *const *now = parent.getChildren().begin();
    size_t i = 0;
    for (size_t position = 0; position < order.size(); ++position) {
        if (i < n && now[i] == order[position])
            ++i;
        else
            gone.push_back(position);
    }
    if (i != n || gone.size() != order.size() - n) return false;
    // Close the gaps in one pass.
    size_t kept = 0, next = 0;
    for (size_t position = 0; position < order.size(); ++position) {
        if (next < gone.size() && gone[next] == position) {
            ++next;
            Slot &slot = slots[slotOf(order[position])];
            if (slot.child == order[position]) slot.child = kGone;
            if (transformed[position]) --transformedCount;
            unfile(numbers[position]);
            freeNumbers.push_back(numbers[position]);
            continue;
        }
        order[kept] = order[position];
        bounds[kept] = bounds[position];
        transformed[kept] = transformed[position];
        numbers[kept] = numbers[position];
        ++kept;
    }
    order.resize(kept);
    bounds.resize(kept);
    transformed.resize(kept);
    numbers.resize(kept);
    renumber(gone.front());
    return true;
}

// One child moved to another place among the others (restacked): the stretch between the first
// and the last place where the lists differ turns by one.
bool LayerChildrenIndex::moved(const juce::Component &parent) {
    const size_t n = order.size();
    if (static_cast<size_t>(parent.getNumChildComponents()) != n) return false;
    juce::Component *const *now = parent.getChildren().begin();
    auto at = [now](size_t i) { return now[i]; };
    size_t first = 0;
    while (first < n && at(first) == order[first]) ++first;
    if (first == n) return true;  // nothing moved
    size_t last = n - 1;
    while (last > first && at(last) == order[last]) --last;
    const auto from = static_cast<std::ptrdiff_t>(first), to = static_cast<std::ptrdiff_t>(last) + 1;
    bool back = at(first) == order[last];  // the child at `last` went back to `first`
    for (size_t i = first + 1; back && i <= last; ++i) back = at(i) == order[i - 1];
    bool front = !back && at(last) == order[first];  // the child at `first` went up to `last`
    for (size_t i = first; front && i < last; ++i) front = at(i) == order[i + 1];
    if (!back && !front) return false;
    auto turn = [&](auto &v) {
        if (back)
            std::rotate(v.begin() + from, v.begin() + to - 1, v.begin() + to);
        else
            std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to);
    };
    turn(order);
    turn(bounds);
    turn(transformed);
    turn(numbers);
    renumber(first);
    return true;
}

void LayerChildrenIndex::childrenChanged(const juce::Component &parent) {
    ++changeCount;
    if (stale) return;
    if (!added(parent) && !removed(parent) && !moved(parent)) stale = true;
}

void LayerChildrenIndex::childBoundsChanged(const juce::Component &parent, juce::Component *c) {
    if (stale || !c) return;
    const Slot &slot = slots[slotOf(c)];
    // A child the index does not know yet: read everything again at the next use.
    if (slot.child != c || c->getParentComponent() != &parent) {
        stale = true;
        return;
    }
    store(positionOf[slot.number], *c);
}

void LayerChildrenIndex::childrenMeeting(const juce::Component &parent, juce::Rectangle<int> area,
                                         std::vector<int> &out) {
    out.clear();
    if (!stale && order.size() != static_cast<size_t>(parent.getNumChildComponents()) && !removed(parent)) stale = true;
    if (stale) rebuild(parent);
    if (transformedCount == 0 && childrenMeetingInCells(area, out)) return;
    const size_t n = bounds.size();
    readCount += n;
    if (transformedCount == 0) {
        for (size_t i = 0; i < n; ++i)
            if (area.intersects(bounds[i])) out.push_back(static_cast<int>(i));
    } else {
        for (size_t i = 0; i < n; ++i)
            if (transformed[i] || area.intersects(bounds[i])) out.push_back(static_cast<int>(i));
    }
}

bool LayerChildrenIndex::childrenMeetingInCells(juce::Rectangle<int> area, std::vector<int> &out) {
    if (area.isEmpty()) return true;
    const CellSpan s = cells_of(area);
    if (s.count() > kMostCellsOfAnArea) return false;
    auto take = [&](uint32_t number) {
        ++readCount;
        const uint32_t position = positionOf[number];
        if (area.intersects(bounds[position])) out.push_back(static_cast<int>(position));
    };
    for (int y = s.y0; y <= s.y1; ++y)
        for (int x = s.x0; x <= s.x1; ++x)
            if (const std::vector<uint32_t> *numbers = cells.at(x, y))
                for (uint32_t number : *numbers) take(number);
    for (uint32_t number : wide) take(number);
    // A child over several of the cells was found in each.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}
