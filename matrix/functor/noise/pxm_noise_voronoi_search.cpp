// The voronoi search: the point's own cell first, then the face neighbours whose squared
// distance along their axis can still beat the farthest rank kept, then the edge and corner
// neighbours by the same bound summed over their axes, axis 0 varying fastest. The bounds are
// squared distances whatever the distance functor.
//
// The neighbours are walked depth first from the last axis, so a partial bound that already
// reaches the farthest rank skips every neighbour below it; that visits exactly the cells the
// bound admits, in the same order. Past a fixed number of generated neighbours the walk stops,
// so even 32 coordinates finish.
#include <cmath>
#include <cstdint>

#include "matrix/functor/noise/pxm_noise_lattice.h"
#include "matrix/functor/noise/pxm_noise_voronoi.h"

namespace pxm {

namespace {

constexpr double kShift = 100000.0;
constexpr double kUnreached = 99999999.0;

// The feature stream: a 32-bit linear congruential sequence.
inline uint32_t next(uint32_t s) { return s * 1402024253u + 586950981u; }

// The cell of a shifted coordinate, held within the int32 range (NaN at its lower end).
int64_t held_cell(double xs) {
    const double f = std::floor(xs);
    if (f >= 2147483647.0) return INT32_MAX;
    if (!(f > -2147483648.0)) return INT32_MIN;
    return static_cast<int64_t>(f);
}

// The sum of squares as the "euclidean.squared" functor sums it, from the first component up.
inline double sum_of_squares(int32_t n, const double *v) {
    double r = 0.0;
    for (int32_t i = 0; i < n; ++i) r += v[i] * v[i];
    return r;
}

struct Rank {
    int32_t id;
    double distance;
};

struct Search {
    int32_t n;
    const int32_t *perm;
    const double *values;
    uint32_t mask;
    t_pxm_functor_evalfloat64 measure;
    void *measurer;
    bool squared;  // the measure is the sum of squares: summed here, without a call
    VoronoiShape shape;  // the object's settings, held here so that no call can change them
    double density, half_density;
    double xs[kVoronoiCoords];
    int64_t home[kVoronoiCoords];
    int64_t cell[kVoronoiCoords];
    double lo[kVoronoiCoords], hi[kVoronoiCoords];
    Rank rank[kVoronoiRanks];
    int32_t ranks;
    int64_t budget;

    double dmax() const { return rank[ranks - 1].distance; }

    void insert(int32_t id, double d) {
        int32_t r = 0;
        while (r < ranks && !(rank[r].distance > d)) ++r;
        if (r == ranks) return;
        for (int32_t k = ranks - 1; k > r; --k) rank[k] = rank[k - 1];
        rank[r] = {id, d};
    }

    // The position of feature j on axis i inside the cell.
    double position(int32_t j, int32_t i, uint32_t s) const {
        switch (shape) {
        case VoronoiShape::random:
            return values[s & mask];
        case VoronoiShape::square:
            return 0.5;
        case VoronoiShape::hexagon:
            return (i & 1) == 0 ? 0.75 : ((cell[0] & 1) == 0 ? 0.0 : 0.5);
        case VoronoiShape::octagon:
            return j == 0 ? 0.207 : 0.707;
        case VoronoiShape::triangle: {
            const bool odd_row = n > 1 && (cell[1] & 1) != 0;
            if (i & 1) return j == 0 ? 0.35 : 0.65;
            return (j == 0) != odd_row ? 0.25 : 0.75;
        }
        }
        return 0.0;
    }

    int32_t feature_count(uint32_t s0) const {
        switch (shape) {
        case VoronoiShape::random: {
            // Truncated toward zero; below 1 (NaN too) is 1, above the cap the cap.
            const double k = half_density + 1.5 * density * values[s0 & mask] + 0.5;
            if (!(k >= 1.0)) return 1;
            return k >= kVoronoiCellFeatures ? kVoronoiCellFeatures : static_cast<int32_t>(k);
        }
        case VoronoiShape::octagon:
        case VoronoiShape::triangle:
            return 2;
        default:
            return 1;
        }
    }

    // Measures the features of `cell` and keeps those nearer than a rank.
    void generate() {
        int32_t at[kVoronoiCoords];
        at[0] = static_cast<int32_t>(static_cast<uint32_t>(cell[0]));  // n is at least 1
        for (int32_t k = 1; k < n; ++k) at[k] = static_cast<int32_t>(static_cast<uint32_t>(cell[k]));
        const uint32_t s0 = next(static_cast<uint32_t>(lattice_index(n, at, perm, static_cast<int32_t>(mask))));
        const int32_t count = feature_count(s0);
        uint32_t s = next(s0);
        double delta[kVoronoiCoords];
        for (int32_t j = 0; j < count; ++j) {
            const auto id = static_cast<int32_t>(s);
            s = next(s);
            for (int32_t i = 0; i < n; ++i) {
                delta[i] = position(j, i, s) + static_cast<double>(cell[i]) - xs[i];
                s = next(s);
            }
            insert(id, squared ? sum_of_squares(n, delta) : measure(measurer, n, delta));
        }
    }

    void neighbour(int32_t axis, int32_t step) {
        cell[axis] = home[axis] + step;
        generate();
        cell[axis] = home[axis];
    }

    // The edge and corner neighbours of axes 0 .. k, the axes above fixed with `nonzero` steps
    // and the bound `partial`.
    void corners(int32_t k, double partial, int32_t nonzero) {
        for (int32_t step = -1; step <= 1 && budget > 0; ++step) {
            const double bound = partial + (step < 0 ? lo[k] : (step > 0 ? hi[k] : 0.0));
            if (!(bound < dmax())) continue;
            const int32_t nz = nonzero + (step != 0);
            if (k > 0 && nz + k < 2) continue;  // not enough axes left for two steps
            cell[k] = home[k] + step;
            if (k > 0) {
                corners(k - 1, bound, nz);
            } else if (nz >= 2) {
                generate();
                --budget;
            }
        }
        cell[k] = home[k];
    }
};

}  // namespace

double voronoi_noise(const t_pxm_functor_noise_voronoi *x, int32_t n, const double *v) {
    const t_pxm_functor_wrapper &w = x->distance_functor;
    if (!w.object || !w.iface || !x->perm || !x->values.float64_values) return 0.0;
    static const double zero = 0.0;
    if (n <= 0 || !v) {
        n = 1;
        v = &zero;
    }
    if (n > kVoronoiCoords) n = kVoronoiCoords;

    Search s;
    s.n = n;
    s.perm = x->perm;
    s.values = x->values.float64_values;
    s.mask = static_cast<uint32_t>(x->mask);
    s.measure = w.iface->evalfloat64;
    s.measurer = w.object;
    s.squared = x->squared_measure != 0;
    s.shape = x->shape_kind;
    s.density = x->density;
    s.half_density = 0.5 * x->density;
    s.ranks = x->features < kVoronoiRanks ? (x->features > 0 ? x->features : 1) : kVoronoiRanks;
    s.budget = kVoronoiCells;
    for (int32_t r = 0; r < s.ranks; ++r) s.rank[r] = {-1, kUnreached};
    for (int32_t k = 0; k < n; ++k) {
        s.xs[k] = v[k] + kShift;
        s.home[k] = s.cell[k] = held_cell(s.xs[k]);
        const double phi = s.xs[k] - static_cast<double>(s.home[k]);
        s.hi[k] = (1.0 - phi) * (1.0 - phi);
        s.lo[k] = phi * phi;
    }

    s.generate();
    for (int32_t k = 0; k < n; ++k) {
        if (s.hi[k] < s.dmax()) s.neighbour(k, 1);
        if (s.lo[k] < s.dmax()) s.neighbour(k, -1);
    }
    if (n >= 2) s.corners(n - 1, 0.0, 0);

    double r = x->combiner_kind == VoronoiCombiner::add ? 0.0 : 1.0;
    for (int32_t k = 0; k < s.ranks; ++k) {
        double d = s.rank[k].distance;
        if (x->metric_kind == VoronoiMetric::id) d = s.values[static_cast<uint32_t>(s.rank[k].id) & s.mask];
        else if (x->postsqrt) d = std::sqrt(d);
        const double wk = x->weight && k < x->ranks ? x->weight[k] : 1.0;
        const double ek = x->exp && k < x->ranks ? x->exp[k] : 1.0;
        const double term = ek == 0.0 ? 1.0 : (ek == 1.0 ? wk * d : wk * std::pow(d, ek));
        r = x->combiner_kind == VoronoiCombiner::add ? r + term : r * term;
    }
    if (x->sign) r = 2.0 * r - 1.0;
    return (x->abs && r < 0.0) ? -r : r;
}

}  // namespace pxm
