/*
 * Reaches matrices and lists by two routes: the library's own classes directly, other objects by
 * messages. A hold keeps copies of the description and data pointer, which are only as fresh as
 * the last refresh().
 */
#include "matrix/ops/pxm_matrix_hold.h"

#include "matrix/core/objects/pxm_linklist_class.h"
#include "matrix/core/storage/pxm_matrix_internal.h"
#include "matrix/core/objects/pxm_method_args.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

struct Syms {
    t_symbol *getindex = gensym("getindex");
    t_symbol *lock = gensym("lock");
    t_symbol *getinfo = gensym("getinfo");
    t_symbol *getdata = gensym("getdata");
    t_symbol *setinfo = gensym("setinfo");
};

const Syms &syms() {
    static const Syms s;
    return s;
}

// The library's own matrices and lists are reached directly, as their messages would reach them:
// small calculations would otherwise spend most of their time sending messages.
pxm_matrix *own_matrix(void *x) {
    return x && object_class(static_cast<t_object *>(x)) == matrix_class() ? static_cast<pxm_matrix *>(x) : nullptr;
}

}  // namespace

void *list_element(void *list, long i) {
    if (!list) return nullptr;
    // A bare matrix stands for a list of one: index 0 gives the matrix itself, index 1 null.
    if (own_matrix(list)) return i == 0 ? list : nullptr;
    if (object_class(static_cast<t_object *>(list)) == linklist_class())
        return pxm_linklist_getindex(static_cast<t_pxm_linklist *>(list), i);
    return pxm_object_method(list, syms().getindex, i);
}

MatrixHold::~MatrixHold() {
    if (!locked_) return;
    if (pxm_matrix *m = own_matrix(matrix_)) {
        matrix_lock(m, word32(was_));
        return;
    }
    pxm_object_method(matrix_, syms().lock, was_);
}

void MatrixHold::lock() {
    // A second lock would overwrite was_ with the held state, and the destructor would then leave
    // the matrix locked.
    if (!matrix_ || locked_) return;
    if (pxm_matrix *m = own_matrix(matrix_))
        was_ = matrix_lock(m, 1);
    else
        was_ = reinterpret_cast<intptr_t>(pxm_object_method(matrix_, syms().lock, 1L));
    locked_ = true;
    refresh();
}

void MatrixHold::refresh() {
    if (pxm_matrix *m = own_matrix(matrix_)) {
        info_ = m->info;
        data_ = m->data;
        return;
    }
    // Defaults go in first, so nothing from an earlier refresh remains if a message writes
    // nothing.
    pxm_matrix_info_default(&info_);
    data_ = nullptr;
    if (!matrix_) return;
    pxm_object_method(matrix_, syms().getinfo, &info_);
    pxm_object_method(matrix_, syms().getdata, &data_);
}

// Leaves info_ and data_ unchanged; colour_calc calls it before lock(), whose refresh() then reads
// the new shape.
void MatrixHold::setinfo(pxm_matrix_info *info) {
    if (matrix_) pxm_object_method(matrix_, syms().setinfo, info);
}

}  // namespace pxm
