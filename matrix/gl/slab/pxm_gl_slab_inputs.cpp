// The slab's inputs: matrices uploaded into its own textures or textures given by name, the
// output size following the first input, and messages passed on to the inputs.
#include <cmath>
#include <cstdint>

#include "matrix/gl/pxm_gl_texture.h"
#include "matrix/gl/pxm_gl_texture_upload.h"
#include "matrix/gl/slab/pxm_gl_slab.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_matrix.h"
#include "pxm_object.h"
#include "rux_attr.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

bool names_a_texture(t_symbol *s) { return s && s->name && s->name[0]; }

// An adapted size: the value scaled and rounded half away from zero, at least 1.
int32_t scaled(double value, double scale) {
    // With the sign dropped, adding 0.5 and truncating rounds halves up: 5 x 0.5 = 2.5 becomes 3.0
    // and gives 3, and -5 x 0.5 gives 3 as well.
    const double v = std::fabs(value * scale) + 0.5;
    // Written as a negated "less than" so that NaN also ends here; converting NaN or a value
    // beyond the int32_t range would be undefined.
    if (!(v < 2147483647.0)) return 2147483647;
    return std::max(static_cast<int32_t>(v), 1);
}

// Writes the fields directly, without the refresh that dim_set does, so the callers run
// pxm_gl_slab_update afterwards.
void give_output_dim(t_pxm_gl_slab *x, int32_t w, int32_t h) {
    x->dim[0] = w;
    x->dim[1] = h;
    if (!x->outtexture) return;
    t_atom_long d[2] = {w, h};
    pxm_attr_setlong_array(x->outtexture, gensym("dim"), 2, d);
}

// The registered object named by the first atom, and the active input it goes to (-1 when the
// active input is no slot); 'EROR' after the message when nothing is registered under the name.
long input_source(t_pxm_gl_slab *x, long ac, t_atom *av, const char *what, void **found, int32_t *slot) {
    *found = pxm_object_findregistered(ac > 0 && av ? atom_getsym(av) : _pxm_sym_nothing);
    if (!*found) {
        pxm_object_error(x, "pxm.gl.slab: couldn't get %s object!", what);
        return PXM_ERR_GENERIC;
    }
    *slot = x->activeinput >= 0 && x->activeinput < kPxmSlabInputs ? x->activeinput : -1;
    return PXM_ERR_NONE;
}

}  // namespace

void pxm_gl_slab_send(void *o, t_symbol *msg, long ac, t_atom *av) {
    if (!o || !msg) return;
    // An attribute takes precedence over a method of the same name. Results are dropped, so the
    // sender does not learn whether the message was understood.
    if (object_attr_get(o, msg)) object_attr_setvalueof(o, msg, ac, av);
    else pxm_object_method_typed(o, msg, ac, av, nullptr);
}

t_pxm_gl_texture *pxm_gl_slab_new_texture(t_pxm_gl_slab *x) {
    t_symbol *drawto = x->ob3d ? x->ob3d->dest_name : _pxm_sym_nothing;
    t_pxm_gl_texture *t = pxm_gl_texture_new(drawto);
    if (!t) return nullptr;
    // The slab refers to its textures by name in "texture" and "capture", so each needs a name
    // that no other object has.
    pxm_attr_setsym(t, gensym("name"), pxm_symbol_unique());
    pxm_attr_setsym(t, gensym("defaultimage"), gensym("black"));
    return t;
}

void pxm_gl_slab_update(t_pxm_gl_slab *x) {
    if (x->texcoordsets != x->inputs) {
        pxm_gl_slab_free_geometry(x);
        // Has to be set before the build, which reads it to decide how many texture-coordinate
        // arrays to allocate.
        x->texcoordsets = x->inputs;
        pxm_gl_slab_build_geometry(x);
    }
    // Room for every slot; the loop relies on inputs_set keeping x->inputs at 8 or less.
    t_symbol *names[kPxmSlabInputs];
    for (int32_t i = 0; i < x->inputs; ++i) {
        if (!x->intextures[i]) {
            x->intextures[i] = pxm_gl_slab_new_texture(x);
            if (x->intextures[i] && x->colormode == gensym("uyvy"))
                pxm_attr_setsym(x->intextures[i], gensym("colormode"), x->colormode);
        }
        // A texture given by name comes first, then the slab's own texture if a matrix was sent to
        // the slot. A slot that has received neither gets the empty name, which keeps the later
        // names at their positions.
        if (names_a_texture(x->inputnames[i]) && !x->matrixinput[i]) names[i] = x->inputnames[i];
        else if (x->matrixinput[i] && x->intextures[i]) names[i] = pxm_attr_getsym(x->intextures[i], gensym("name"));
        else names[i] = _pxm_sym_nothing;
    }
    // No inputs in use: one empty name, so nothing is bound.
    if (x->inputs > 0) pxm_attr_setsym_array(x, gensym("texture"), x->inputs, names);
    else pxm_attr_setsym(x, gensym("texture"), _pxm_sym_nothing);
    pxm_attr_setsym(x, gensym("capture"),
                    x->outtexture ? pxm_attr_getsym(x->outtexture, gensym("name")) : _pxm_sym_nothing);
    pxm_attr_setlong(x, gensym("automatic"), 0);
    x->update = 0;
}

long pxm_gl_slab_matrix_input(t_pxm_gl_slab *x, t_symbol *, long ac, t_atom *av) {
    void *m = nullptr;
    int32_t a = -1;
    if (const long err = input_source(x, ac, av, "matrix", &m, &a)) return err;
    // An active input outside the slots is no error: the message is ignored and nothing changes.
    if (a < 0) return PXM_ERR_NONE;
    x->matrixinput[a] = 1;
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    pxm_object_method(m, _pxm_sym_getinfo, &info);
    // The output follows input 0, or any slot while no matrix has been taken yet. A first matrix
    // at slot 3 sets the size, a second one there does not, and one at slot 0 does again.
    if (a == 0 || x->firstmatrix) {
        if (x->adapt) {
            // A uyvy cell holds two pixels, so 320 cells are 640 pixels wide; with a dimscale of
            // 0.5 the output becomes 320 wide.
            const double w = info.dim[0] * (x->colormode == gensym("uyvy") ? 2.0 : 1.0);
            const double h = info.dimcount > 1 ? info.dim[1] : 1;
            give_output_dim(x, scaled(w, x->dimscale[0]), scaled(h, x->dimscale[1]));
        }
        if (x->type == gensym("auto") && x->outtexture && info.type)
            pxm_attr_setsym(x->outtexture, gensym("type"), info.type);
    }
    x->inputnames[a] = _pxm_sym_nothing;
    // The active input may lie beyond x->inputs, where pxm_gl_slab_update creates no textures.
    if (!x->intextures[a]) x->intextures[a] = pxm_gl_slab_new_texture(x);
    if (x->intextures[a]) pxm_gl_texture_matrix_message(x->intextures[a], ac, av);
    // Cleared only now, because the test for the output size above depends on it.
    x->firstmatrix = 0;
    pxm_gl_slab_update(x);
    return PXM_ERR_NONE;
}

long pxm_gl_slab_texture_input(t_pxm_gl_slab *x, t_symbol *, long ac, t_atom *av) {
    void *t = nullptr;
    int32_t a = -1;
    if (const long err = input_source(x, ac, av, "texture", &t, &a)) return err;
    if (a < 0) return PXM_ERR_NONE;
    // Only the name is kept. The object found is used below for its size and type and is not
    // stored.
    x->inputnames[a] = atom_getsym(av);
    x->matrixinput[a] = 0;
    if (a == 0) {
        if (x->adapt) {
            // The zeros matter when the texture reports fewer dimensions: a missing height stays
            // 0, which scaled turns into 1.
            t_atom_long d[3] = {0, 0, 0};
            pxm_attr_getlong_array(t, gensym("dim"), 3, d);
            give_output_dim(x, scaled(static_cast<double>(d[0]), x->dimscale[0]),
                            scaled(static_cast<double>(d[1]), x->dimscale[1]));
        }
        if (x->type == gensym("auto") && x->outtexture)
            pxm_attr_setsym(x->outtexture, gensym("type"), pxm_attr_getsym(t, gensym("type")));
    }
    pxm_gl_slab_update(x);
    return PXM_ERR_NONE;
}

long pxm_gl_slab_sendinput(t_pxm_gl_slab *x, t_symbol *, long ac, t_atom *av) {
    if (!x || ac < 1 || !av) return PXM_ERR_NONE;
    int32_t first = 0, last = kPxmSlabInputs - 1;
    if (atom_gettype(av) == A_LONG || atom_gettype(av) == A_FLOAT) {
        const long n = static_cast<long>(atom_getlong(av));
        // A number outside 1 to 8 names no input.
        if (n < 1 || n > kPxmSlabInputs) return PXM_ERR_NONE;
        // Inputs are numbered from 1 in the message and from 0 in the slots: "3 name ..." reaches
        // slot 2 only, and without a number all eight slots are tried.
        first = last = static_cast<int32_t>(n - 1);
        ++av;
        --ac;
    }
    if (ac < 1 || atom_gettype(av) != A_SYM) return PXM_ERR_NONE;
    t_symbol *msg = atom_getsym(av);
    for (int32_t i = first; i <= last; ++i) {
        if (!x->intextures[i]) continue;
        // The slot shows a texture given by name, so its own texture is not in use and the message
        // is not passed on to the named one.
        if (names_a_texture(x->inputnames[i]) && !x->matrixinput[i]) continue;
        pxm_gl_slab_send(x->intextures[i], msg, ac - 1, av + 1);
    }
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
