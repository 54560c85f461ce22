// The named matrix wrapper in its least form: a runtime class that owns one matrix registered
// under its name ("name" renames it), answers "getmatrix", drops the matrix when it is freed
// elsewhere, and reads pictures and movies into it ("importmovie"). The forwarded matrix
// messages, the operator words and the file messages come with the wrapper's own issue.
#pragma once

#include "pxm_matrix.h"
#include "rux_types.h"

namespace pxm {

struct MatrixWrapper {
    t_object ob;
    void *obex;
    t_symbol *name;
    pxm_matrix *matrix;
    char adapt, interp, usesrcdim, usedstdim;
    t_pxm_matrix_conv_info conv;
    short path;
    int32_t export_settings;
    int32_t export_type;
};

// Registers "pxm_matrix_wrapper" in the library namespace once (after the matrix class).
void matrix_wrapper_initclass();

}  // namespace pxm
