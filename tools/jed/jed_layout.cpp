#include "tools/jed/jed_layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace rux {

namespace {
constexpr float kUnknown = -1.0f;
}

JedLayout::JedLayout(Advance a) : advance(std::move(a)) {
    std::fill(std::begin(ascii), std::end(ascii), kUnknown);
    starts.push_back(0);
}

void JedLayout::setAdvance(Advance a) {
    advance = std::move(a);
    std::fill(std::begin(ascii), std::end(ascii), kUnknown);
    others.clear();
    layoutAll();
}

void JedLayout::setWidth(float w) {
    if (w == wrapWidth) return;
    wrapWidth = w;
    layoutAll();
}

void JedLayout::setText(std::u32string text) {
    chars = std::move(text);
    layoutAll();
}

float JedLayout::advanceOf(char32_t c) const {
    if (c < 128) {
        float &w = ascii[c];
        if (w == kUnknown) w = std::max(0.0f, advance(c));
        return w;
    }
    auto it = others.find(c);
    if (it == others.end()) it = others.emplace(c, std::max(0.0f, advance(c))).first;
    return it->second;
}

float JedLayout::advanceAt(char32_t c, float x) const {
    if (isLineEnd(c)) return 0;
    if (c == U'\t') {
        const float stop = kTabSpaces * advanceOf(U' ');
        if (stop <= 0) return 0;
        return stop * (std::floor(x / stop) + 1) - x;
    }
    return advanceOf(c);
}

int JedLayout::nextRow(int from) const {
    const int n = size();
    const bool wraps = wrapWidth > 0;
    float x = 0;
    int blank = -1;  // where the row may break: after the last blank seen
    for (int i = from; i < n; ++i) {
        const char32_t c = chars[static_cast<size_t>(i)];
        if (isLineEnd(c)) return i + 1;
        if (i - from >= kMaxRowChars) return blank > from ? blank : i;
        const float w = advanceAt(c, x);
        // Blanks may hang past the edge; the word after them starts the next row.
        if (isBlank(c)) {
            x += w;
            blank = i + 1;
            continue;
        }
        if (wraps && i > from && x + w > wrapWidth) return blank > from ? blank : i;
        x += w;
    }
    return -1;
}

void JedLayout::layoutAll() {
    starts.clear();
    starts.push_back(0);
    for (int at = nextRow(0); at >= 0; at = nextRow(at)) starts.push_back(at);
}

void JedLayout::replace(int start, int end, const std::u32string &with) {
    start = std::clamp(start, 0, size());
    end = std::clamp(end, start, size());
    // A row breaks by what follows its start only, but where a row breaks depends on the
    // characters up to the first that does not fit, which may lie in the row after: the rows
    // from two before the edit are laid out again, never crossing the start of the line.
    int from = rowOf(start);
    for (int k = 0; k < 2 && from > 0 && !isLineEnd(chars[static_cast<size_t>(starts[static_cast<size_t>(from)] - 1)]); ++k)
        --from;
    const int delta = static_cast<int>(with.size()) - (end - start);
    chars.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), with);

    // The old rows after the edit, to meet again: from where a new row starts at an old row's
    // start (moved by the edit), the rest is the same.
    auto old = std::max(std::lower_bound(starts.begin(), starts.end(), end), starts.begin() + from + 1);
    std::vector<int> fresh;
    const int editEnd = start + static_cast<int>(with.size());
    for (int at = nextRow(starts[static_cast<size_t>(from)]);; at = nextRow(at)) {
        if (at < 0) {
            old = starts.end();
            break;
        }
        if (at >= editEnd) {
            while (old != starts.end() && *old + delta < at) ++old;
            if (old != starts.end() && *old + delta == at) break;
        }
        fresh.push_back(at);
    }
    for (auto it = old; it != starts.end(); ++it) *it += delta;
    const auto at = starts.erase(starts.begin() + from + 1, old);
    starts.insert(at, fresh.begin(), fresh.end());
}

int JedLayout::rowEnd(int row) const {
    const bool last = row + 1 >= rows();
    const int end = last ? size() : starts[static_cast<size_t>(row) + 1];
    if (!last && end > starts[static_cast<size_t>(row)] && isLineEnd(chars[static_cast<size_t>(end) - 1])) return end - 1;
    return end;
}

int JedLayout::rowOf(int index) const {
    const auto it = std::upper_bound(starts.begin(), starts.end(), index);
    return std::max(0, static_cast<int>(it - starts.begin()) - 1);
}

float JedLayout::xOf(int index) const {
    const int row = rowOf(index);
    const int end = std::min(index, rowEnd(row));
    float x = 0;
    for (int i = starts[static_cast<size_t>(row)]; i < end; ++i) x += advanceAt(chars[static_cast<size_t>(i)], x);
    return x;
}

int JedLayout::indexAt(int row, float x) const {
    row = std::clamp(row, 0, rows() - 1);
    const int end = rowEnd(row);
    float at = 0;
    for (int i = starts[static_cast<size_t>(row)]; i < end; ++i) {
        const float w = advanceAt(chars[static_cast<size_t>(i)], at);
        if (x < at + w / 2) return i;
        at += w;
    }
    // Past the end of a row that wraps: before its last character, so that the caret stays on
    // the row (the row's end is where the next row starts).
    if (row + 1 < rows() && end == starts[static_cast<size_t>(row) + 1] && end > starts[static_cast<size_t>(row)]) return end - 1;
    return end;
}

}  // namespace rux
