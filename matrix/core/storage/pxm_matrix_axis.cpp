// The axes of a resampling copy (see pxm_matrix_axis.h).
#include "pxm_matrix_axis.h"

#include <cmath>
#include <cstdlib>

namespace pxm {

// The step is the signed distance in source cells between two destination cells. For length 3 and
// count 5 it is 3/5 = 0.6, or (3-1)/(5-1) = 0.5 with interpolation; subtracting the sign lets
// length -3 give -0.5. A length or count that fails the test keeps step 0, so every cell reads
// source index 0.
Axis make_axis(int32_t count, int32_t length, bool interp) {
    Axis a;
    a.count = count;
    a.length = length;
    if (std::abs(length) >= 2 && count >= 2) {
        const int32_t sign = length > 0 ? 1 : -1;
        a.step = interp ? static_cast<double>(length - sign) / (count - 1) : static_cast<double>(length) / count;
        if (std::fabs(a.step) < 1.0 / kFixedOne) a.step = 0;
    }
    a.dir = a.step > 0 ? 1 : (a.step < 0 ? -1 : 0);
    if (a.dir > 0) a.lo = 0, a.hi = length - 1;
    else if (a.dir < 0) a.lo = length + 1, a.hi = 0;
    return a;
}

int64_t fixed(double v) { return static_cast<int64_t>(v * kFixedOne); }

// A plain shift rounds down: -1.5 is -98304, which >> 16 makes -2, while this gives -1.
int64_t fixed_trunc(int64_t pos) { return pos >= 0 ? pos >> 16 : -((-pos) >> 16); }

std::vector<int64_t> nearest_offsets(const Axis &a, bool fixedpoint, int64_t stride) {
    std::vector<int64_t> out(static_cast<size_t>(a.count));
    if (fixedpoint) {
        // The small bias makes up for the truncated step. A step of 1/3 becomes 21845, and three
        // of them reach only 65535; starting at 65 gives 65600, index 1.
        int64_t pos = fixed(a.dir < 0 ? 0.999 : 0.001);
        const int64_t step = fixed(a.step);
        for (int64_t &o : out) {
            o = a.clamp(pos >> 16) * stride;
            pos += step;
        }
    } else {
        double pos = 0;
        for (int64_t &o : out) {
            o = a.clamp(static_cast<int64_t>(pos)) * stride;
            pos += a.step;
        }
    }
    return out;
}

std::vector<Lerp> lerp_samples(const Axis &a, bool fixedpoint, int64_t stride) {
    std::vector<Lerp> out(static_cast<size_t>(a.count));
    int64_t fpos = 0;
    const int64_t fstep = fixed(a.step);
    double pos = 0;
    for (Lerp &l : out) {
        int64_t base;
        if (fixedpoint) {
            base = fixed_trunc(fpos);
            const int64_t f16 = std::llabs(fpos - base * 65536);
            l.wnext = static_cast<int32_t>(f16 >> 8);
            l.wbase = static_cast<int32_t>((65536 - f16) >> 8);
            fpos += fstep;
        } else {
            base = static_cast<int64_t>(pos);
            l.fnext = std::fabs(pos - static_cast<double>(base));
            l.fbase = 1.0 - l.fnext;
            pos += a.step;
        }
        // At the last source cell the clamp makes next equal to base, so no index leaves the
        // source.
        l.next = a.clamp(base + a.dir) * stride;
        l.base = a.clamp(base) * stride;
    }
    return out;
}

}  // namespace pxm
