// The named matrix wrapper "pxm_matrix_wrapper": a runtime class that owns one matrix registered
// under its name, answers the matrix's messages and attributes by forwarding them, turns the
// operator words into the matrix's "op", reads and writes matrix files, moves pictures and
// movies in and out, and copies other matrices in with the options its attributes hold.
#pragma once

#include <cstdint>

#include "pxm_matrix.h"
#include "pxm_qt_types.h"
#include "rux_types.h"

namespace pxm {

struct MatrixWrapper {
    t_object ob;
    void *obex;
    t_symbol *name;     // the empty symbol after the matrix was freed elsewhere
    pxm_matrix *matrix; // null after the matrix was freed elsewhere
    char adapt, interp, usesrcdim, usedstdim;
    t_pxm_matrix_conv_info conv;  // the options of "frommatrix"
    short path;                   // where named files are found and made
    // The image-export settings the movie object keeps between exports: its settings and the
    // file type (the movie object's own pair, in this order).
    t_pxm_qt_atomcontainer image_settings;
    uint32_t image_type;
};

// Registers "pxm_matrix_wrapper" in the library namespace once (after the matrix class).
void matrix_wrapper_initclass();
t_class *matrix_wrapper_class();

// The matrix an atom stands for: a wrapper's matrix, a matrix object, or the matrix registered
// under a symbol; null for anything else.
void *matrix_wrapper_source(const t_atom *a);

// The list a file or movie message answers: a new "atomarray" of the file name ("<none>" for
// none) and the status, as an object atom in rv.
void matrix_wrapper_answer(t_atom *rv, t_symbol *file, long status);

// The messages of kind "whole list with a return atom": (wrapper, selector, count, atoms, rv).
t_rux_err matrix_wrapper_read(MatrixWrapper *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);
t_rux_err matrix_wrapper_write(MatrixWrapper *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);
t_rux_err matrix_wrapper_importmovie(MatrixWrapper *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);
t_rux_err matrix_wrapper_exportimage(MatrixWrapper *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);
t_rux_err matrix_wrapper_exportmovie(MatrixWrapper *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);

// Lets file searches that ask for matrix files ('PxM!') tell them by their content.
void matrix_wrapper_installsniffer();

// Adds the matrix class's attributes and messages and the operator words to the wrapper class.
void matrix_wrapper_addforwarders(t_class *c);

}  // namespace pxm
