// A matrix an operator works on: taken from a list by index, locked for the calculation with its
// description and data read, and its previous lock state given back when the hold ends, on every
// path out of the calculation.
#pragma once

#include <cstdint>

#include "pxm_matrix.h"
#include "pxm_object.h"

namespace pxm {

// Element i of anything that answers "getindex" (a list, or a matrix for element 0); null when
// there is none.
void *list_element(void *list, long i);

class MatrixHold {
public:
    explicit MatrixHold(void *matrix) : matrix_(matrix) {}
    ~MatrixHold();
    MatrixHold(const MatrixHold &) = delete;
    MatrixHold &operator=(const MatrixHold &) = delete;

    void *matrix() const { return matrix_; }
    // "lock" 1, keeping the previous state, then the description and the data pointer.
    void lock();
    // The description and the data pointer again (after the matrix was given a new shape).
    void refresh();
    // "setinfo": the matrix takes the description.
    void setinfo(pxm_matrix_info *info);

    pxm_matrix_info &info() { return info_; }
    char *data() const { return data_; }

private:
    void *matrix_;
    bool locked_ = false;
    intptr_t was_ = 0;
    pxm_matrix_info info_{};
    char *data_ = nullptr;
};

}  // namespace pxm
