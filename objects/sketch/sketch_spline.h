// The B-spline evaluator of sketch strokes: every dimension of the points is a curve of its own
// order (interpolated) or a constant (order zero or below: the first point's value).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace rux::sketch {

struct t_sketch_spline {
    int32_t flags = 0;  // bit 0: closed curve
    int32_t dimcount = 0;
    std::vector<int32_t> order;                // per dimension; 3 at creation
    std::vector<std::vector<double>> points;   // each point's values, in order
};

struct t_sketch_spline_samples {
    int32_t dimcount = 0;
    std::vector<std::vector<double>> samples;  // per dimension
};

// Release the spline with all its points, or an evaluation's result; null does nothing.
void sketch_spline_free(t_sketch_spline *spline);
void sketch_spline_samples_free(t_sketch_spline_samples *samples);

struct SketchSplineFree {
    void operator()(t_sketch_spline *s) const { sketch_spline_free(s); }
};
struct SketchSamplesFree {
    void operator()(t_sketch_spline_samples *r) const { sketch_spline_samples_free(r); }
};
using SketchSplinePtr = std::unique_ptr<t_sketch_spline, SketchSplineFree>;
using SketchSamplesPtr = std::unique_ptr<t_sketch_spline_samples, SketchSamplesFree>;

// A spline of D dimensions with every order 3 and no points; null when memory runs out.
SketchSplinePtr sketch_spline_new(long dimcount);
// A point of D values copied from the template when it has at least D values, else zeros.
std::vector<double> sketch_spline_point_new(long dimcount, const std::vector<double> *tmpl);
// The samples of every dimension (segments + 1 per non-empty span of an interpolated one, one
// for a constant one); null when the spline has no points or memory runs out.
SketchSamplesPtr sketch_spline_evaluate(const t_sketch_spline &spline, long segments);
// de Boor's recurrence of degree k on the controls c[a-k+1 .. a+1] over the span [q[a], q[a+1]].
double sketch_spline_deboor(long a, long k, const double *c, const double *q, double x);

}  // namespace rux::sketch
