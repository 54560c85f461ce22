// Helpers of the linear-algebra class tests: matrices written and read as rows of values (a
// complex row holds real and imaginary parts in turn), the classes made by name, "matrix_calc"
// with one input, and "result" read through "getresult".
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ops_test_util.h"

#include "pxm_atom.h"
#include "pxm_memory.h"
#include "pxm_op_vector.h"

namespace latest {

using pxmtest::Matrix;
using pxmtest::msg;
using Rows = std::vector<std::vector<double>>;

struct ObjFree {
    void operator()(void *x) const {
        if (x) pxm_object_free(x);
    }
};
using Obj = std::unique_ptr<void, ObjFree>;

inline Obj make(const char *cls) { return Obj(pxm_object_new(gensym(cls))); }

// A matrix of rows.size() rows, with every cell of each row given (planes values per cell).
inline Matrix matrix_of_rows(const char *type, const Rows &rows, int32_t planes = 1, int32_t flags = 0) {
    const auto cols = static_cast<int32_t>(rows.at(0).size()) / planes;
    Matrix m = pxmtest::make_matrix(type, planes, {cols, static_cast<int32_t>(rows.size())}, flags);
    if (m && m->data) {
        opstest::fill(m.get(), [&](const std::vector<int32_t> &at, int32_t p) {
            return rows[static_cast<size_t>(at[1])][static_cast<size_t>(at[0] * planes + p)];
        });
    }
    return m;
}

inline double value_at(pxm_matrix *m, int32_t r, int32_t c, int32_t p = 0) {
    std::vector<int32_t> at(static_cast<size_t>(m->info.dimcount), 0);
    at[0] = c;
    if (at.size() > 1) at[1] = r;
    const char *cell = opstest::cell(m, at, p);
    if (m->info.type == gensym("float32")) {
        float v;
        std::memcpy(&v, cell, sizeof v);
        return v;
    }
    double v;
    std::memcpy(&v, cell, sizeof v);
    return v;
}

// The first slice's rows.
inline Rows rows_of(pxm_matrix *m) {
    const int32_t planes = m->info.planecount;
    const int32_t rows = m->info.dimcount > 1 ? m->info.dim[1] : 1;
    Rows out(static_cast<size_t>(rows));
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < m->info.dim[0]; ++c)
            for (int32_t p = 0; p < planes; ++p) out[static_cast<size_t>(r)].push_back(value_at(m, r, c, p));
    return out;
}

inline long calc1(void *op, void *inputs) {
    return pxmtest::result_of(pxm_object_method(op, gensym("matrix_calc"), inputs));
}

// "result" as "getresult" gives it: float atoms, as many as its count.
inline std::vector<double> result_values(void *x) {
    long count = 0;
    t_atom *atoms = nullptr;
    pxm_object_method(x, gensym("getresult"), &count, &atoms);
    std::vector<double> out;
    for (long i = 0; i < count; ++i) out.push_back(pxm_atom_getfloat(&atoms[i]));
    if (atoms) pxm_freebytes(atoms, count * static_cast<long>(sizeof(t_atom)));
    return out;
}

// The fields of the classes that keep a result, in their declared order after the header: the
// values in full precision, and value 1 of a real result.
struct DiagonalFields {
    t_object ob;
    int32_t count;
    double values[2];
};
struct DeterminantFields {
    t_object ob;
    double thresh;
    int32_t count;
    double values[2];
};

// A matrix over another matrix's data (reference storage).
inline Matrix view_of(pxm_matrix *m) {
    pxm_matrix_info info = m->info;
    info.flags = PXM_MATRIX_DATA_REFERENCE | PXM_MATRIX_DATA_FLAGS_USE;
    Matrix view(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &info)));
    if (view) msg(view.get(), "data", m->data);
    return view;
}

// A packed one-plane matrix over outside cells of exactly its size.
inline Matrix exact_view(const char *type, int32_t cols, int32_t rows, void *cells) {
    pxm_matrix_info info = pxmtest::info_of(type, 1, {cols, rows},
                                            PXM_MATRIX_DATA_REFERENCE | PXM_MATRIX_DATA_FLAGS_USE);
    // Reference storage takes its strides and size as described.
    const int32_t cell = pxm_matrix_info_typesize(&info);
    info.dimstride[0] = cell;
    info.dimstride[1] = cell * cols;
    info.size = cell * cols * rows;
    Matrix view(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &info)));
    if (view) msg(view.get(), "data", cells);
    return view;
}

// Whether a handle matrix is locked: its data is there only then.
inline bool locked(pxm_matrix *m) { return m->data != nullptr; }

}  // namespace latest
