// Convolution noises: random values convolved with a radial kernel, the kernel being a filter
// functor at the distance (or a table sampled from it over squared distances 0 to 4). The
// lattice convolution sums the values of the 4^n lattice points around a point; the sparse
// convolution places `density` impulses (a random position and amplitude) in every cell and sums
// those of the 5^n cells around it.
#pragma once

#include <cstdint>
#include <mutex>

#include "pxm_functor.h"

// One impulse: its amplitude and 32 position components in 16.16, then in float32, then in
// float64 (random numbers in [0, 1); the other forms derived from them).
struct t_pxm_noise_impulse {
    int32_t fixed_amplitude;
    int32_t fixed_position[32];
    float float32_amplitude;
    float float32_position[32];
    double float64_amplitude;
    double float64_position[32];
};

// The lattice convolution. Tables are published whole under `lock` and read with acquire.
struct t_pxm_functor_noise_value_convolution {
    t_object ob;
    int32_t *perm;  // permutation table, or null
    t_pxm_functor_combined_dynarray values;
    t_pxm_functor_combined_dynarray kernel_table;  // kernel_count entries; arrays null while absent
    int32_t seed;
    int32_t tablesize;  // a power of two, at most 2^20
    int32_t mask;
    t_symbol *filter;  // the kernel functor's name
    double width;      // sent to the kernel functor once set
    int32_t kernel;    // 1: the sampled table; 0: the functor itself
    int32_t fastsqrt;  // 1: the functor at the fast square root
    int32_t kernel_count;  // 4 samplerate + 1
    int32_t samplerate;    // table entries per unit of squared distance
    int32_t sign;
    int32_t abs;
    t_pxm_functor_wrapper filter_functor;
    int32_t width_set;  // "width" was given
    std::mutex lock;    // held while tables are built or discarded
};

// The sparse convolution; as above.
struct t_pxm_functor_noise_sparse_convolution {
    t_object ob;
    int32_t *perm;
    t_pxm_functor_combined_dynarray kernel_table;
    int32_t density;        // impulses a cell
    int32_t impulse_count;  // tablesize density
    t_pxm_noise_impulse *impulses;  // impulse_count, or null
    int32_t samplerate;
    int32_t kernel_count;
    int32_t seed;
    int32_t tablesize;
    int32_t mask;
    t_symbol *filter;
    double width;
    int32_t kernel;
    int32_t fastsqrt;
    int32_t sign;
    int32_t abs;
    t_pxm_functor_wrapper filter_functor;
    int32_t width_set;
    std::mutex lock;
};

namespace pxm {

// The largest sample rate and impulse table a setting may ask for (larger settings are ignored),
// and the most lattice points or cells one evaluation visits.
constexpr int32_t kConvolutionMaxSamplerate = 1 << 18;
constexpr int64_t kConvolutionMaxImpulses = 1 << 18;
constexpr int64_t kConvolutionMaxVisits = 65536;
constexpr int32_t kConvolutionCoords = 32;

// The kernel's weight at a squared distance: the sampled table (when `table` is set) or the
// functor at the distance.
template <typename T> struct ConvolutionKernel {
    using Eval = T (*)(void *, int32_t, const T *);
    const T *table;
    T rate;   // samplerate
    T count;  // kernel_count
    Eval eval;
    void *functor;
    bool fastsqrt;
};

// What an evaluation reads.
template <typename T> struct LatticeConvolution {
    const int32_t *perm;
    const T *values;
    uint32_t mask;
    ConvolutionKernel<T> kernel;
};

template <typename T> struct SparseConvolution {
    const int32_t *perm;
    const t_pxm_noise_impulse *impulses;
    uint32_t mask;
    int32_t density;
    ConvolutionKernel<T> kernel;
};

// The sums at n coordinates (1 to 32), before the output mapping (and, for the sparse one,
// before dividing by the density). One to three coordinates take unrolled paths; the walks
// serve any count and visit at most kConvolutionMaxVisits points or cells.
template <typename T> T lattice_convolution(const LatticeConvolution<T> &c, int32_t n, const T *x);
template <typename T> T lattice_convolution_walk(const LatticeConvolution<T> &c, int32_t n, const T *x);
template <typename T> T sparse_convolution(const SparseConvolution<T> &c, int32_t n, const T *x);
template <typename T> T sparse_convolution_walk(const SparseConvolution<T> &c, int32_t n, const T *x);

// What an evaluation of either object reads in T, its missing tables built; false (the noise is
// then 0) without a kernel functor or a table.
bool lattice_convolution_view(t_pxm_functor_noise_value_convolution *x, LatticeConvolution<double> *c);
bool lattice_convolution_view(t_pxm_functor_noise_value_convolution *x, LatticeConvolution<float> *c);
bool sparse_convolution_view(t_pxm_functor_noise_sparse_convolution *x, SparseConvolution<double> *c);
bool sparse_convolution_view(t_pxm_functor_noise_sparse_convolution *x, SparseConvolution<float> *c);

}  // namespace pxm
