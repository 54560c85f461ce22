// The functor evaluation operator "pxm_functor_evaluate": fills its output matrix by evaluating a
// functor once per plane of every cell, at coordinates made from the cell's position (generator
// mode, when the input has no data) or read from the input cell's planes (input mode). Every
// output plane has its own small shift of the coordinates and its own weight.
//
// The object's lock is held by "matrix_calc" and by every setter and message, so an attribute
// set on one thread never changes or frees what a calculation on another still reads.
#pragma once

#include <cstdint>
#include <mutex>

#include "pxm_functor.h"
#include "matrix/functor/fractal/pxm_fractal_rotation.h"

namespace pxm {

constexpr int32_t kEvaluateMax = 32;

}  // namespace pxm

struct t_pxm_functor_evaluate {
    t_object ob;
    t_symbol *category;   // given with the name; only in the error message
    t_symbol *name;       // "basis" and "classname"
    t_symbol *precision;  // "float32", "float64" or "method" (16.16)
    double shift[pxm::kEvaluateMax][pxm::kEvaluateMax];  // [coordinate][output plane]
    double origin[pxm::kEvaluateMax];
    double center[pxm::kEvaluateMax];  // the origin in use, worked out by the calculation
    double offset[pxm::kEvaluateMax];
    double scale[pxm::kEvaluateMax];
    double rotation[pxm::kEvaluateMax];  // radians
    double step[pxm::kEvaluateMax];      // coordinate step per cell, worked out by the calculation
    double weight[pxm::kEvaluateMax];
    double align;
    int32_t seed;
    int32_t autocenter;
    int32_t dirty;
    int32_t coordcount;
    int32_t planecount;
    int32_t dims[pxm::kEvaluateMax];
    t_pxm_fractal_rotation *rotation_matrix;  // for coordcount coordinates, or null
    int32_t rotating;
    t_pxm_functor_wrapper functor;
    std::mutex lock;
};

namespace pxm {

// "matrix_calc" with the lock held: 0, 'INVO', 'MSTP' or 'INVP'.
t_pxm_result functor_evaluate_calc(t_pxm_functor_evaluate *x, void *inputs, void *outputs);

// Builds the rotation for the stored coordinate count from the angles (each plus pi / 2000);
// nothing below one coordinate. 'INVP' when it cannot be allocated.
t_pxm_result functor_evaluate_rotation_build(t_pxm_functor_evaluate *x);

}  // namespace pxm

extern "C" {

// Registers the class "pxm_functor_evaluate"; once, by the functor start-up. 0.
t_pxm_result pxm_functor_evaluate_init(void);

}  // extern "C"
