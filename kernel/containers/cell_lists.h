// Items filed in the square cells of a plane: each item in every cell of the span its rectangle
// covers, so that a question about a small area reads only the items filed near it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace rux {

// Cells from (x0, y0) to (x1, y1), both included; none when x1 < x0.
struct CellSpan {
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    int64_t count() const { return x1 < x0 || y1 < y0 ? 0 : (int64_t{x1} - x0 + 1) * (int64_t{y1} - y0 + 1); }
};

// Takes one copy of the item out of the vector; the last item takes its place.
template <typename T>
void take_out(std::vector<T> &v, const T &item) {
    auto it = std::find(v.begin(), v.end(), item);
    if (it == v.end()) return;
    *it = v.back();
    v.pop_back();
}

template <typename T>
class CellLists {
public:
    using Cells = std::unordered_map<uint64_t, std::vector<T>>;

    static uint64_t key(int32_t x, int32_t y) { return uint64_t{static_cast<uint32_t>(x)} << 32 | static_cast<uint32_t>(y); }
    static int32_t column(uint64_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key >> 32)); }
    static int32_t row(uint64_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key)); }

    void add(const T &item, const CellSpan &s) {
        for (int32_t y = s.y0; y <= s.y1; ++y)
            for (int32_t x = s.x0; x <= s.x1; ++x) cells[key(x, y)].push_back(item);
    }
    // The span must be the one the item was added with; a cell left empty goes.
    void remove(const T &item, const CellSpan &s) {
        for (int32_t y = s.y0; y <= s.y1; ++y)
            for (int32_t x = s.x0; x <= s.x1; ++x) {
                auto it = cells.find(key(x, y));
                if (it == cells.end()) continue;
                take_out(it->second, item);
                if (it->second.empty()) cells.erase(it);
            }
    }
    // The items of one cell, or null when it holds none.
    const std::vector<T> *at(int32_t x, int32_t y) const {
        auto it = cells.find(key(x, y));
        return it == cells.end() ? nullptr : &it->second;
    }
    bool empty() const { return cells.empty(); }
    void clear() { cells.clear(); }
    // Every cell that holds items, by key, in no particular order.
    const Cells &all() const { return cells; }

private:
    Cells cells;
};

}  // namespace rux
