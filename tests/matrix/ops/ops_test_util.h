// Helpers of the operator-class tests: lists of matrices, a cell-wise fill and read-back of whole
// matrices, and a guard that sets the parallel settings for one test and puts them back.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/pxm_matrix_util.h"

#include "pxm_linklist.h"
#include "matrix/core/objects/pxm_kernel_object.h"
#include "matrix/core/pxm_settings.h"
#include "rux_mess.h"

namespace opstest {

using pxmtest::Matrix;

struct ListFree {
    void operator()(t_pxm_linklist *l) const {
        if (l) pxm_linklist_chuck(l);
    }
};
using List = std::unique_ptr<t_pxm_linklist, ListFree>;

// A matrix of any number of dimensions.
inline Matrix matrix_of(const char *type, int32_t planes, const std::vector<int32_t> &dims) {
    pxm_matrix_info info = pxmtest::info_of(type, planes, {1});
    info.dimcount = static_cast<int32_t>(dims.size());
    for (size_t d = 0; d < dims.size(); ++d) info.dim[d] = dims[d];
    return Matrix(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &info)));
}

// A list of the matrices, which it does not own.
inline List list_of(std::initializer_list<void *> matrices) {
    List l(pxm_linklist_new());
    for (void *m : matrices) pxm_linklist_append(l.get(), m);
    return l;
}

inline long calc(void *op, void *inputs, void *outputs) {
    return pxmtest::result_of(pxm_object_method(op, gensym("matrix_calc"), inputs, outputs));
}

// Every cell position of a matrix, dimension 0 fastest.
inline void each_cell(const pxm_matrix_info &info, const std::function<void(const std::vector<int32_t> &)> &fn) {
    const int32_t dims = info.dimcount;
    std::vector<int32_t> at(static_cast<size_t>(dims), 0);
    if (dims == 0) return;
    for (;;) {
        fn(at);
        int32_t d = 0;
        while (d < dims && ++at[static_cast<size_t>(d)] == info.dim[d]) at[static_cast<size_t>(d++)] = 0;
        if (d == dims) return;
    }
}

inline char *cell(pxm_matrix *m, const std::vector<int32_t> &at, int32_t plane) {
    char *p = m->data;
    for (size_t d = 0; d < at.size(); ++d) p += static_cast<intptr_t>(at[d]) * m->info.dimstride[d];
    return p + plane * pxm_matrix_info_typesize(&m->info);
}

// Every cell and plane gets fn(cell, plane), converted to the matrix's type.
inline void fill(pxm_matrix *m, const std::function<double(const std::vector<int32_t> &, int32_t)> &fn) {
    const t_symbol *type = m->info.type;
    each_cell(m->info, [&](const std::vector<int32_t> &at) {
        for (int32_t p = 0; p < m->info.planecount; ++p) {
            const double v = fn(at, p);
            char *c = cell(m, at, p);
            if (type == gensym("char")) *reinterpret_cast<uint8_t *>(c) = static_cast<uint8_t>(static_cast<int>(v) & 0xFF);
            else if (type == gensym("long")) { const int32_t x = static_cast<int32_t>(v); std::memcpy(c, &x, 4); }
            else if (type == gensym("float32")) { const float x = static_cast<float>(v); std::memcpy(c, &x, 4); }
            else { std::memcpy(c, &v, 8); }
        }
    });
}

// The cells' bytes, row padding left out.
inline std::vector<uint8_t> cells_of(pxm_matrix *m) {
    std::vector<uint8_t> out;
    const int32_t es = pxm_matrix_info_typesize(&m->info) * m->info.planecount;
    each_cell(m->info, [&](const std::vector<int32_t> &at) {
        const auto *c = reinterpret_cast<const uint8_t *>(cell(m, at, 0));
        out.insert(out.end(), c, c + es);
    });
    return out;
}

inline void setting(const char *name, long value) {
    t_atom a = pxmtest::along(value);
    typedmess(pxm::kernel_object(), gensym(name), 1, &a);
}

// Sets parallel processing for the guard's life, then restores what was there.
class ParallelSettings {
public:
    ParallelSettings(long parallel, long threads, long threshold) {
        const pxm::Settings &s = pxm::settings();
        parallel_ = s.parallel.load();
        threads_ = s.parallelthreads.load();
        threshold_ = s.parallelthreshold.load();
        setting("parallel", parallel);
        setting("parallelthreads", threads);
        setting("parallelthreshold", threshold);
    }
    ~ParallelSettings() {
        setting("parallel", parallel_);
        setting("parallelthreads", threads_);
        setting("parallelthreshold", threshold_);
    }

private:
    long parallel_, threads_, threshold_;
};

}  // namespace opstest
