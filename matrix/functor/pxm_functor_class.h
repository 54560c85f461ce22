// The frame every functor class is built with: its class name, its attributes and evaluators,
// its set-up and registration, and how its setters read atoms.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pxm_functor.h"

namespace pxm {

// A new class "pxm_functor_" + category + "_" + name with its dots as underscores, made with no
// creation arguments; null (posted) when it cannot be made.
t_class *functor_class_new(const char *category, const char *name, t_method mnew, t_method mfree, size_t size);
// An offset attribute, readable and settable, with its own setter and the default getter unless
// one is given.
void functor_addattr(t_class *c, const char *name, t_symbol *type, size_t offset, t_method set,
                     t_method get = nullptr);
// An array attribute of at most `max` elements at an offset, its element count at another (0: none,
// the getter answers all `max`), with its own setter, the default getter and the flags given.
void functor_addattr_array(t_class *c, const char *name, t_symbol *type, long max, size_t count_offset,
                           size_t values_offset, t_method set, long flags = 0);
// The three general evaluators, not callable by message.
void functor_addevaluators(t_class *c, t_pxm_functor_evalfixed fixed, t_pxm_functor_evalfloat32 f32,
                           t_pxm_functor_evalfloat64 f64);
// pxm_functor_setup_class, then the class's registration.
void functor_class_finish(t_class *c, const char *category, const char *name);

// A setter's number: the first atom's value when it is a long or a float atom, else 0.
double atom_number(long ac, const t_atom *av);
// An integer setter's value: a long unchanged, a float truncated toward zero, anything else 0.
int32_t atom_integer(long ac, const t_atom *av);
// The first atom's symbol, or the empty symbol.
t_symbol *atom_symbol(long ac, const t_atom *av);

// An array attribute's values as float atoms for its getter: in the caller's room (at most its
// count) or in new library memory (none for no values); 'OMEM' when that cannot be had.
t_pxm_result float64_atoms_out(const double *values, long n, long *ac, t_atom **av);

// A method's result word.
inline void *result_of(t_pxm_result r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }

template <typename F> t_method method_of(F f) { return reinterpret_cast<t_method>(f); }

}  // namespace pxm
