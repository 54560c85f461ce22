// The io procedures that copy an incoming matrix into an io's matrix, their names, and the
// functions that set up every io of a description at once.
#include <cstdarg>
#include <initializer_list>

#include "pxm_attr.h"
#include "pxm_linklist.h"
#include "matrix/core/storage/pxm_matrix_internal.h"
#include "pxm_mop_internal.h"
#include "matrix/core/objects/pxm_words.h"
#include "rux_symbol.h"

using namespace pxm;

namespace {

// Every io of the description, inputs first.
template <class F> void each_io(pxm_mop *mop, F f) {
    for (t_pxm_linklist *list : {mop->inputs, mop->outputs}) {
        if (!list) continue;
        const long n = pxm_linklist_getsize(list);
        // The size is read once per list, so f must not add or remove entries.
        for (long i = 0; i < n; ++i)
            if (void *io = pxm_linklist_getindex(list, i)) f(io);
    }
}

// The index counts from 1, so 2 selects list element 1. Zero, negative or unmatched indexes change
// nothing.
void nolink(t_pxm_linklist *list, long index) {
    void *io = (list && index >= 1) ? pxm_linklist_getindex(list, index - 1) : nullptr;
    if (!io) return;
    const MopSyms &s = mop_syms();
    pxm_attr_setlong(io, s.typelink, 0);
    pxm_attr_setlong(io, s.planelink, 0);
    pxm_attr_setlong(io, s.dimlink, 0);
}

}  // namespace

extern "C" {

// Works on a local copy of the incoming description, so the source matrix keeps its own. An
// incoming matrix of 3 planes, for an io whose plane limits are both 4, leads to a request for 4
// planes on the io's matrix.
PXM_API t_pxm_result pxm_mop_ioproc_copy_adapt(pxm_mop *, pxm_mop_io *io, void *matrix) {
    if (!io || !matrix || !io->matrix) return PXM_ERR_NONE;
    const MatrixSyms &s = matrix_syms();
    pxm_matrix_info info{};
    pxm_object_method(matrix, s.getinfo, &info);
    mop_io_restrict_type(io, &info);
    mop_io_restrict_dim(io, &info);
    mop_io_restrict_planecount(io, &info);
    // The io's matrix must take the restricted description before the copy, since the copy is made
    // into whatever shape it has by then.
    pxm_object_method(io->matrix, s.setinfo, &info);
    pxm_object_method(io->matrix, s.frommatrix, matrix, static_cast<void *>(nullptr));
    return PXM_ERR_NONE;
}

// No restriction runs and no description is set here; the incoming matrix is handed over as it is.
PXM_API t_pxm_result pxm_mop_ioproc_copy_trunc(pxm_mop *, pxm_mop_io *io, void *matrix) {
    static t_symbol *const trunc = gensym("frommatrix_trunc");
    if (!io || !matrix || !io->matrix) return PXM_ERR_NONE;
    pxm_object_method(io->matrix, trunc, matrix);
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_mop_ioproc_copy_trunc_zero(pxm_mop *mop, pxm_mop_io *io, void *matrix) {
    if (!io || !matrix || !io->matrix) return PXM_ERR_NONE;
    // Clearing has to come first: cells that the truncated copy does not reach stay zero, and a
    // later clear would wipe the copied data.
    pxm_object_method(io->matrix, matrix_syms().clear);
    return pxm_mop_ioproc_copy_trunc(mop, io, matrix);
}

PXM_API t_symbol *pxm_mop_ioproc_tosym(t_pxm_mop_ioproc ioproc) {
    const MopSyms &s = mop_syms();
    // A null procedure is a valid state, the one a new io starts in, and has its own name; an
    // unrecognised pointer falls through to custom.
    if (!ioproc) return s.resamp;
    if (ioproc == pxm_mop_ioproc_copy_adapt) return s.adapt;
    if (ioproc == pxm_mop_ioproc_copy_trunc) return s.trunc;
    if (ioproc == pxm_mop_ioproc_copy_trunc_zero) return s.trunc_zero;
    return s.custom;
}

PXM_API t_pxm_result pxm_mop_methodall(pxm_mop *mop, t_symbol *s, ...) {
    if (!mop || !s) return PXM_ERR_NONE;
    Words a;
    va_list ap;
    va_start(ap, s);
    // The variable arguments can be walked only once, so they are gathered here and the same words
    // are replayed for each io.
    words_read(ap, a);
    va_end(ap);
    each_io(mop, [&](void *io) { words_method(io, s, a); });
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_mop_single_type(pxm_mop *mop, t_symbol *type) {
    if (!mop || !type) return PXM_ERR_NONE;
    each_io(mop, [type](void *io) {
        // The capture is const inside the lambda, so a local variable supplies the writable
        // one-element array that the setter takes.
        t_symbol *one = type;
        pxm_attr_setsym_array(io, mop_syms().types, 1, &one);
    });
    return PXM_ERR_NONE;
}

// Equal limits leave a single accepted value, so mop_io_restrict_planecount then forces any other
// count to it.
PXM_API t_pxm_result pxm_mop_single_planecount(pxm_mop *mop, long planecount) {
    if (!mop) return PXM_ERR_NONE;
    const t_atom_long n = static_cast<t_atom_long>(planecount);
    each_io(mop, [n](void *io) {
        pxm_attr_setlong(io, mop_syms().minplanecount, n);
        pxm_attr_setlong(io, mop_syms().maxplanecount, n);
    });
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_mop_input_nolink(pxm_mop *mop, long index) {
    if (mop) nolink(mop->inputs, index);
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_mop_output_nolink(pxm_mop *mop, long index) {
    if (mop) nolink(mop->outputs, index);
    return PXM_ERR_NONE;
}

}  // extern "C"
