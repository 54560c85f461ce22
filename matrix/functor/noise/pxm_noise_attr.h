// The setters the lattice noises share: "abs" and "sign" (and the other on/off attributes) keep 1
// for a value above 0, else 0; "seed" stores a changed seed and rebuilds; "tablesize" takes the
// size a value asks for, ignoring 0 or less and the stored size, and rebuilds.
#pragma once

#include <cstdint>

#include "pxm_functor.h"
#include "matrix/functor/pxm_functor_class.h"
#include "matrix/functor/noise/pxm_noise_lattice.h"

namespace pxm {

template <typename Obj, int32_t Obj::*F> void *set_noise_flag(Obj *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const int32_t v = atom_integer(ac, av);
    if (v != x->*F) x->*F = noise_flag(v);
    return nullptr;
}

// Rebuild(x) runs with the new seed stored.
template <typename Obj, void (*Rebuild)(Obj *)> void *set_noise_seed(Obj *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const int32_t v = atom_integer(ac, av);
    if (v == x->seed) return nullptr;
    x->seed = v;
    Rebuild(x);
    return nullptr;
}

// Size(v) is the size asked for (v > 0); Rebuild(x) runs with the size and mask stored.
template <typename Obj, int32_t (*Size)(int32_t), void (*Rebuild)(Obj *)>
void *set_noise_tablesize(Obj *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const int32_t v = atom_integer(ac, av);
    if (v == x->tablesize || v <= 0) return nullptr;
    x->tablesize = Size(v);
    x->mask = x->tablesize - 1;
    Rebuild(x);
    return nullptr;
}

}  // namespace pxm
