// The B-spline evaluator of sketch strokes.
#include "objects/sketch/sketch_spline.h"

#include <algorithm>
#include <new>

namespace rux::sketch {

// Turns the points of a stroke into evenly spaced samples, one independent curve per dimension. A
// spline is created with its dimension count, filled with points and orders by its owner, then
// passed to sketch_spline_evaluate, which copies constant dimensions directly and groups the
// others by order. Each group goes through evaluate_group, which builds padded controls and a knot
// vector and walks the non-empty spans, using shared basis weights where the knots rise and de
// Boor's recurrence elsewhere. Running out of memory is reported as null, not as an exception.
void sketch_spline_free(t_sketch_spline *spline) { delete spline; }

void sketch_spline_samples_free(t_sketch_spline_samples *samples) { delete samples; }

SketchSplinePtr sketch_spline_new(long dimcount) {
    // A negative count would turn into a huge size in the cast below.
    if (dimcount < 0) return nullptr;
    SketchSplinePtr s(new (std::nothrow) t_sketch_spline);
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
    // All or nothing: a template shorter than dimcount is ignored, not padded. Allocation failure
    // leaves here as an exception, which the caller has to catch.
    if (tmpl && static_cast<long>(tmpl->size()) >= dimcount)
        return std::vector<double>(tmpl->begin(), tmpl->begin() + dimcount);
    return std::vector<double>(static_cast<size_t>(dimcount), 0.0);
}

double sketch_spline_deboor(long a, long k, const double *c, const double *q, double x) {
    // Holds the k + 1 controls of the span, so k may be at most 64. The knots q[a-k+1 .. a+k] must
    // be readable too.
    double d[65];
    const long base = a - k + 1;
    for (long m = 0; m <= k; ++m) d[m] = c[base + m];
    for (long r = 1; r <= k; ++r) {
        // Runs downwards because d[j - base - 1] must still hold the previous round's value.
        for (long j = a + 1; j >= base + r; --j) {
            const double hi = q[j - r + k], lo = q[j - 1];
            // For k = 1 this is a plain linear blend: between knots 0 and 1 at x = 0.25, alpha is
            // 0.75 and the result is 0.75 of c[a] plus 0.25 of c[a+1]. The two knots must differ.
            const double alpha = (hi - x) / (hi - lo);
            d[j - base] = (1 - alpha) * d[j - base] + alpha * d[j - base - 1];
        }
    }
    return d[k];
}

namespace {

// The samples of the interpolated dimensions of one order k. They share the knots, so each step
// of the recurrence computes its weight once for all of them.
void evaluate_group(const t_sketch_spline &spline, const std::vector<long> &dims, long k, long segments,
                    t_sketch_spline_samples &result) {
    const long n = static_cast<long>(spline.points.size());
    const bool closed = (spline.flags & 1) != 0;
    const size_t count = dims.size();
    const size_t width = static_cast<size_t>(n + k - 1);
    std::vector<double> c(count * width);
    for (size_t t = 0; t < count; ++t) {
        double *ct = &c[t * width];
        for (long i = 0; i < n; ++i) ct[i] = spline.points[static_cast<size_t>(i)][static_cast<size_t>(dims[t])];
        // Adds k - 1 controls behind the points. An open curve repeats its last point: four points
        // at order 3 give P0 P1 P2 P3 P3 P3.
        for (long j = 0; j + 1 < k; ++j) ct[n + j] = closed ? ct[(n + j - 1) % n] : ct[n + j - 1];
    }
    std::vector<double> q(static_cast<size_t>(n + 2 * k - 2));
    if (!closed) {
        for (long j = 0; j < static_cast<long>(q.size()); ++j) {
            // Open curves repeat the first and last knot k times, which pins the ends to the first
            // and last point. With n 4 and k 3 the knots are 0 0 0 1 2 3 3 3.
            if (j < k) q[static_cast<size_t>(j)] = 0;
            else {
                const double prev = q[static_cast<size_t>(j - 1)];
                q[static_cast<size_t>(j)] = prev < n - 1 ? prev + 1 : n - 1;
            }
        }
    } else {
        // Cyclic knots: n 4 and k 3 give 2 3 0 1 2 3 0 1. The drop from 3 to 0 is what later sends
        // a span to the recurrence branch.
        long s = n - k + 1;
        while (s < 0) s += n;
        for (double &knot : q) {
            knot = static_cast<double>(s % n);
            s = s % n + 1;
        }
    }
    long spans = 0;
    // Must count with the same test as the loop below, which writes segments + 1 samples per span
    // into the space reserved here. Four points give 3 spans, so 20 segments make 63 samples; one
    // point gives none.
    for (long a = k - 1; a <= k + n - 3; ++a) spans += q[static_cast<size_t>(a)] < q[static_cast<size_t>(a + 1)];
    for (long d : dims) result.samples[static_cast<size_t>(d)].resize(static_cast<size_t>(spans * (segments + 1)));
    size_t at = 0;  // the first sample of the span
    std::vector<double> work(count * static_cast<size_t>(k + 1));
    // Where the knots around a span do not decrease (every open curve, and the inner spans of
    // closed ones), a sample is a weighted sum of the span's k + 1 controls, the weights the basis
    // functions at that sample. Those depend only on the knots relative to the span's start, so
    // spans with the same relative knots (all inner spans of a curve) share one table of weights.
    const size_t row = static_cast<size_t>(k + 1);
    // Limits the table to 2^20 weights; beyond that a single row is recomputed for each sample.
    const bool cacheable = static_cast<unsigned long>(segments + 1) <= (1ul << 20) / row;
    std::vector<double> window(static_cast<size_t>(2 * k)), known, table(cacheable ? static_cast<size_t>(segments + 1) * row : row),
        left(row), right(row);
    for (long a = k - 1; a <= k + n - 3; ++a) {
        const double lo = q[static_cast<size_t>(a)], hi = q[static_cast<size_t>(a + 1)];
        if (!(lo < hi)) continue;
        const long base = a - k + 1;
        bool rising = true;
        for (long i = 0; i < 2 * k; ++i) {
            // Subtracting the start of the span lets equally spaced spans compare equal.
            window[static_cast<size_t>(i)] = q[static_cast<size_t>(base + i)] - lo;
            if (i > 0 && window[static_cast<size_t>(i)] < window[static_cast<size_t>(i - 1)]) rising = false;
        }
        if (rising) {
            // The first span never matches, because known starts empty.
            const bool reuse = cacheable && window == known;
            for (long m = 0; m <= segments; ++m) {
                double *N = &table[cacheable ? static_cast<size_t>(m) * row : 0];
                if (!reuse || !cacheable) {
                    // The triangle of Cox and de Boor at x, from the span's start.
                    const double x = m * (hi - lo) / segments;
                    N[0] = 1;
                    for (long j = 1; j <= k; ++j) {
                        left[static_cast<size_t>(j)] = x - window[static_cast<size_t>(k - j)];
                        right[static_cast<size_t>(j)] = window[static_cast<size_t>(k - 1 + j)] - x;
                        double saved = 0;
                        for (long r = 0; r < j; ++r) {
                            // The divisor is a knot difference that contains the whole span, so it
                            // is positive while the knots rise. For k = 1 on a span of length 1, x
                            // = 0.25 yields the weights 0.75 and 0.25.
                            const double t = N[r] / (right[static_cast<size_t>(r + 1)] + left[static_cast<size_t>(j - r)]);
                            N[r] = saved + right[static_cast<size_t>(r + 1)] * t;
                            saved = left[static_cast<size_t>(j - r)] * t;
                        }
                        N[j] = saved;
                    }
                }
                for (size_t t = 0; t < count; ++t) {
                    const double *ct = &c[t * width + static_cast<size_t>(base)];
                    double sum = 0;
                    for (long r = 0; r <= k; ++r) sum += N[r] * ct[r];
                    result.samples[static_cast<size_t>(dims[t])][at + static_cast<size_t>(m)] = sum;
                }
            }
            if (cacheable) known = window;
            at += static_cast<size_t>(segments + 1);
            continue;
        }
        for (long m = 0; m <= segments; ++m) {
            const double x = lo + m * (hi - lo) / segments;
            // de Boor's recurrence, as sketch_spline_deboor runs it, for every dimension at once.
            for (size_t t = 0; t < count; ++t)
                for (long i = 0; i <= k; ++i) work[t * static_cast<size_t>(k + 1) + static_cast<size_t>(i)] = c[t * width + static_cast<size_t>(base + i)];
            for (long r = 1; r <= k; ++r) {
                // Downwards for the same reason as in sketch_spline_deboor: each slot reads its
                // lower neighbour from the previous round.
                for (long j = a + 1; j >= base + r; --j) {
                    const double khi = q[static_cast<size_t>(j - r + k)], klo = q[static_cast<size_t>(j - 1)];
                    const double alpha = (khi - x) / (khi - klo);
                    const size_t slot = static_cast<size_t>(j - base);
                    for (size_t t = 0; t < count; ++t) {
                        double *w = &work[t * static_cast<size_t>(k + 1)];
                        w[slot] = (1 - alpha) * w[slot] + alpha * w[slot - 1];
                    }
                }
            }
            for (size_t t = 0; t < count; ++t)
                result.samples[static_cast<size_t>(dims[t])][at + static_cast<size_t>(m)] = work[t * static_cast<size_t>(k + 1) + static_cast<size_t>(k)];
        }
        // Both ends of a span are sampled, so the next span begins at the parameter where this one
        // stopped.
        at += static_cast<size_t>(segments + 1);
    }
}

}  // namespace

SketchSamplesPtr sketch_spline_evaluate(const t_sketch_spline &spline, long segments) {
    if (segments < 1) segments = 1;
    if (spline.points.empty()) return nullptr;
    try {
        SketchSamplesPtr r(new t_sketch_spline_samples);
        r->dimcount = spline.dimcount;
        r->samples.resize(static_cast<size_t>(spline.dimcount));
        // Interpolated dimensions by order, in the order of their first appearance.
        std::vector<std::pair<long, std::vector<long>>> groups;
        for (long i = 0; i < spline.dimcount; ++i) {
            const long k = spline.order[static_cast<size_t>(i)];
            // A constant dimension takes only the first point's value; later changes to it have no
            // effect unless its order is raised above zero.
            if (k <= 0) {
                r->samples[static_cast<size_t>(i)].push_back(spline.points.front()[static_cast<size_t>(i)]);
                continue;
            }
            auto g = std::find_if(groups.begin(), groups.end(), [k](const auto &e) { return e.first == k; });
            if (g == groups.end()) groups.push_back({k, {i}});
            else g->second.push_back(i);
        }
        // The number of spans depends on the point count and not on the order, so samples of
        // different groups line up by index.
        for (const auto &g : groups) evaluate_group(spline, g.second, g.first, segments, *r);
        return r;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

}  // namespace rux::sketch
