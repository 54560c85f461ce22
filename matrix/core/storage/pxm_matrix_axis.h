// The axes of a resampling copy: how the destination cells of one axis map to source indexes,
// by nearest index or to two neighbouring indexes and their weights, with positions advancing in
// 16.16 fixed point or in double precision exactly as the sampling rules say. Shared by the copy
// between matrices and the transfers to and from offscreen worlds.
#pragma once

#include <cstdint>
#include <vector>

namespace pxm {

constexpr double kFixedOne = 65536.0;

struct Axis {
    int32_t count = 1;   // destination cells
    int32_t length = 1;  // signed source length
    double step = 0;
    int dir = 0;
    int64_t lo = 0, hi = 0;  // source index bounds, relative to the source origin

    int64_t clamp(int64_t i) const { return i < lo ? lo : (i > hi ? hi : i); }
    // Whether destination cell i takes source index i.
    bool identity() const { return count == 1 || step == 1.0; }
};

// `count` destination cells over `length` source cells (negative: the source runs backwards);
// with interpolation the first and last cells fall on the first and last source cells.
Axis make_axis(int32_t count, int32_t length, bool interp);

// A value as a 16.16 fixed-point number (truncated).
int64_t fixed(double v);
// Integer part toward zero of a 16.16 position.
int64_t fixed_trunc(int64_t pos);

// Source index of each destination cell, times the source stride.
std::vector<int64_t> nearest_offsets(const Axis &a, bool fixedpoint, int64_t stride);

struct Lerp {
    int64_t base, next;    // source offsets
    int32_t wbase, wnext;  // fixed-point weights, 0..256
    double fbase, fnext;   // weights in double precision
};

// The two source cells of each destination cell and their weights.
std::vector<Lerp> lerp_samples(const Axis &a, bool fixedpoint, int64_t stride);

}  // namespace pxm
