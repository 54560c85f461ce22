// Cellular (voronoi) noise: every unit cell of the lattice holds feature points, placed at random
// or in a pattern, and the value at a point combines the distances to its nearest features (or
// random values tied to them), measured by a distance functor.
#pragma once

#include <cstdint>

#include "pxm_functor.h"

namespace pxm {

enum class VoronoiShape : int32_t { random, square, hexagon, octagon, triangle };
enum class VoronoiMetric : int32_t { distance, id };
enum class VoronoiCombiner : int32_t { add, mult };

// The most ranks an evaluation keeps, coordinates it reads, features one cell may hold, and
// neighbour cells it generates beyond its own and the faces'.
constexpr int32_t kVoronoiRanks = 32;
constexpr int32_t kVoronoiCoords = 32;
constexpr int32_t kVoronoiCellFeatures = 1024;
constexpr int64_t kVoronoiCells = 65536;

}  // namespace pxm

// The object. Evaluations only read it; they build no table.
struct t_pxm_functor_noise_voronoi {
    t_object ob;
    t_symbol *distance;  // the distance functor's name
    t_symbol *combiner;
    t_symbol *metric;
    t_symbol *shape;
    int32_t *perm;  // permutation table, or null
    t_pxm_functor_combined_dynarray values;
    int32_t tablesize;  // a power of two, at most 2^20
    int32_t mask;       // tablesize - 1
    int32_t seed;
    double density;    // mean features a cell of the random shape
    int32_t features;  // nearest features combined
    double *exp;       // one exponent per rank, ranks entries, or null
    double *weight;    // one weight per rank, ranks entries, or null
    int32_t ranks;     // min(features, 32): the entries of exp and weight
    int32_t sign;
    int32_t abs;
    int32_t postsqrt;
    t_pxm_functor_wrapper distance_functor;
    pxm::VoronoiShape shape_kind;  // the symbols above as the evaluation reads them
    pxm::VoronoiMetric metric_kind;
    pxm::VoronoiCombiner combiner_kind;
    int32_t squared_measure;  // the distance functor is "euclidean.squared", measured in place
};

namespace pxm {

// The value at n float64 coordinates (the first 32 count; none is the one coordinate 0), mapped
// by "sign" and "abs"; 0 without a distance functor or a table.
double voronoi_noise(const t_pxm_functor_noise_voronoi *x, int32_t n, const double *v);

}  // namespace pxm
