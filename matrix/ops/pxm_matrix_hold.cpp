#include "matrix/ops/pxm_matrix_hold.h"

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

}  // namespace

void *list_element(void *list, long i) { return list ? pxm_object_method(list, syms().getindex, i) : nullptr; }

MatrixHold::~MatrixHold() {
    if (locked_) pxm_object_method(matrix_, syms().lock, was_);
}

void MatrixHold::lock() {
    if (!matrix_ || locked_) return;
    was_ = reinterpret_cast<intptr_t>(pxm_object_method(matrix_, syms().lock, 1L));
    locked_ = true;
    refresh();
}

void MatrixHold::refresh() {
    pxm_matrix_info_default(&info_);
    data_ = nullptr;
    if (!matrix_) return;
    pxm_object_method(matrix_, syms().getinfo, &info_);
    pxm_object_method(matrix_, syms().getdata, &data_);
}

void MatrixHold::setinfo(pxm_matrix_info *info) {
    if (matrix_) pxm_object_method(matrix_, syms().setinfo, info);
}

}  // namespace pxm
