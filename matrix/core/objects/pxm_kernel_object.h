// The settings object: the class "pxm_kernel" and its one instance, bound to "pxm" and "pixmo".
#pragma once

#include "rux_types.h"

namespace pxm {

// Makes the class and the instance and binds the symbols (once, from class registration).
void kernel_init();
// The instance, or null before kernel_init or when it could not be made.
t_object *kernel_object();

}  // namespace pxm
