// The B-spline evaluator of sketch strokes.
#include "objects/sketch/sketch_spline.h"

#include <new>

namespace rux::sketch {

std::unique_ptr<t_sketch_spline> sketch_spline_new(long dimcount) {
    if (dimcount < 0) return nullptr;
    std::unique_ptr<t_sketch_spline> s(new (std::nothrow) t_sketch_spline);
    if (!s) return nullptr;
    try {
        s->dimcount = static_cast<int32_t>(dimcount);
        s->order.assign(static_cast<size_t>(dimcount), 3);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return s;
}

std::vector<double> sketch_spline_point_new(long dimcount, const std::vector<double> *tmpl) {
    if (tmpl && static_cast<long>(tmpl->size()) >= dimcount)
        return std::vector<double>(tmpl->begin(), tmpl->begin() + dimcount);
    return std::vector<double>(static_cast<size_t>(dimcount), 0.0);
}

double sketch_spline_deboor(long a, long k, const double *c, const double *q, double x) {
    double d[65];
    const long base = a - k + 1;
    for (long m = 0; m <= k; ++m) d[m] = c[base + m];
    for (long r = 1; r <= k; ++r) {
        for (long j = a + 1; j >= base + r; --j) {
            const double hi = q[j - r + k], lo = q[j - 1];
            const double alpha = (hi - x) / (hi - lo);
            d[j - base] = (1 - alpha) * d[j - base] + alpha * d[j - base - 1];
        }
    }
    return d[k];
}

namespace {

// The samples of one interpolated dimension of order k over the n points' values.
void evaluate_dimension(const t_sketch_spline &spline, long dim, long k, long segments, std::vector<double> &out) {
    const long n = static_cast<long>(spline.points.size());
    const bool closed = (spline.flags & 1) != 0;
    std::vector<double> c(static_cast<size_t>(n + k - 1));
    for (long i = 0; i < n; ++i) c[static_cast<size_t>(i)] = spline.points[static_cast<size_t>(i)][static_cast<size_t>(dim)];
    for (long j = 0; j + 1 < k; ++j)
        c[static_cast<size_t>(n + j)] = closed ? c[static_cast<size_t>((n + j - 1) % n)] : c[static_cast<size_t>(n + j - 1)];
    std::vector<double> q(static_cast<size_t>(n + 2 * k - 2));
    if (!closed) {
        for (long j = 0; j < static_cast<long>(q.size()); ++j) {
            if (j < k) q[static_cast<size_t>(j)] = 0;
            else {
                const double prev = q[static_cast<size_t>(j - 1)];
                q[static_cast<size_t>(j)] = prev < n - 1 ? prev + 1 : n - 1;
            }
        }
    } else {
        long s = n - k + 1;
        while (s < 0) s += n;
        for (double &knot : q) {
            knot = static_cast<double>(s % n);
            s = s % n + 1;
        }
    }
    for (long a = k - 1; a <= k + n - 3; ++a) {
        const double lo = q[static_cast<size_t>(a)], hi = q[static_cast<size_t>(a + 1)];
        if (!(lo < hi)) continue;
        for (long m = 0; m <= segments; ++m)
            out.push_back(sketch_spline_deboor(a, k, c.data(), q.data(), lo + m * (hi - lo) / segments));
    }
}

}  // namespace

std::unique_ptr<t_sketch_spline_samples> sketch_spline_evaluate(const t_sketch_spline &spline, long segments) {
    if (segments < 1) segments = 1;
    if (spline.points.empty()) return nullptr;
    try {
        std::unique_ptr<t_sketch_spline_samples> r(new t_sketch_spline_samples);
        r->dimcount = spline.dimcount;
        r->samples.resize(static_cast<size_t>(spline.dimcount));
        for (long i = 0; i < spline.dimcount; ++i) {
            const long k = spline.order[static_cast<size_t>(i)];
            auto &out = r->samples[static_cast<size_t>(i)];
            if (k > 0) evaluate_dimension(spline, i, k, segments, out);
            else out.push_back(spline.points.front()[static_cast<size_t>(i)]);
        }
        return r;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

}  // namespace rux::sketch
