// What the matrix fuzz targets share: the matrices they start from, reshaping one from a line
// "m <matrix> type planes d0 d1 ..." within a size limit, and filling its numbers from a seed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pxm_matrix.h"
#include "pxm_object.h"
#include "rux.h"

namespace ruxfuzz {

// A matrix is kept under this size, so that an input is not an allocation of gigabytes.
constexpr uint64_t kMostMatrixBytes = uint64_t{1} << 20;

// A number atom as a long (floats saturate); 0 for anything else.
inline long number_of(const t_atom &a) {
    return a.a_type == A_LONG || a.a_type == A_FLOAT ? static_cast<long>(atom_getlong(&a)) : 0;
}

// Whether every number of a line from the atom `from` on lies within -most ... most (numbers that
// size an allocation or a grid are kept so).
inline bool within(const std::vector<t_atom> &line, size_t from, long most) {
    for (size_t i = from; i < line.size(); ++i) {
        const long n = number_of(line[i]);
        if (n > most || n < -most) return false;
    }
    return true;
}

// Cells of these types hold numbers; the others hold pointers, where a made-up value is the
// caller's fault, not the library's.
inline bool numeric(const t_symbol *type) {
    return type == gensym("char") || type == gensym("long") || type == gensym("float32") || type == gensym("float64");
}

// A 4 x 3 char matrix of 4 planes.
inline pxm_matrix_info start_info() {
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    info.type = gensym("char");
    info.planecount = 4;
    info.dimcount = 2;
    info.dim[0] = 4;
    info.dim[1] = 3;
    return info;
}

// "m <matrix> type planes d0 d1 ...": the matrix takes the description, unless it could be larger
// than the limit.
inline void reshape(void *matrix, const std::vector<t_atom> &line) {
    if (line.size() < 4 || line[2].a_type != A_SYM) return;
    pxm_matrix_info info = start_info();
    info.type = line[2].a_w.w_sym;
    info.planecount = static_cast<int32_t>(number_of(line[3]));
    info.dimcount = static_cast<int32_t>(line.size() - 4);
    if (info.dimcount > PXM_MATRIX_MAX_DIMCOUNT) return;
    uint64_t bytes = 8 * static_cast<uint64_t>(info.planecount < 1 ? 1 : info.planecount > 32 ? 32 : info.planecount);
    for (int32_t d = 0; d < info.dimcount; ++d) {
        const long n = number_of(line[static_cast<size_t>(d) + 4]);
        info.dim[d] = static_cast<int32_t>(n);
        bytes *= static_cast<uint64_t>(n < 1 ? 1 : n > 1 << 20 ? 1 << 20 : n);
        if (bytes > kMostMatrixBytes) return;
    }
    pxm_object_method(matrix, gensym("setinfo"), &info);
}

// Fills a matrix of numbers with bytes drawn from the seed.
inline void fill(void *matrix, uint32_t seed) {
    auto *m = static_cast<pxm_matrix *>(matrix);
    const long was = static_cast<long>(reinterpret_cast<intptr_t>(pxm_object_method(m, gensym("lock"), 1L)));
    if (numeric(m->info.type) && m->data && m->info.size > 0) {
        for (int32_t i = 0; i < m->info.size; ++i) {
            seed = seed * 1664525u + 1013904223u;
            m->data[i] = static_cast<char>(seed >> 24);
        }
    }
    pxm_object_method(m, gensym("lock"), was);
}

// Three matrices for one input, registered under the names given, made as `start_info()`
// describes and filled, and freed with the input. A line names one by its number (0 to 2) or by
// its name.
class NamedMatrices {
public:
    static constexpr int kCount = 3;
    explicit NamedMatrices(const std::array<const char *, kCount> &names) {
        const pxm_matrix_info info = start_info();
        for (int k = 0; k < kCount; ++k) {
            name_[k] = gensym(names[k]);
            void *m = pxm_object_new(gensym("pxm_matrix"), &info);
            if (!m || pxm_object_register(m, name_[k]) != m) std::abort();
            fill(m, static_cast<uint32_t>(k + 1));
            matrix_[k] = m;
        }
    }
    ~NamedMatrices() {
        for (void *m : matrix_) pxm_object_free(m);
    }
    NamedMatrices(const NamedMatrices &) = delete;
    NamedMatrices &operator=(const NamedMatrices &) = delete;

    t_symbol *name_of(int k) const { return name_[k]; }
    void *at(int k) const { return matrix_[k]; }
    // The matrix an atom names; -1 for none.
    int index_of(const t_atom &a) const {
        if (a.a_type == A_LONG) return a.a_w.w_long >= 0 && a.a_w.w_long < kCount ? static_cast<int>(a.a_w.w_long) : -1;
        for (int k = 0; k < kCount; ++k)
            if (a.a_type == A_SYM && a.a_w.w_sym == name_[k]) return k;
        return -1;
    }
    // The matrix a line's second word names; -1 for none.
    int index_of(const std::vector<t_atom> &line) const { return line.size() < 2 ? -1 : index_of(line[1]); }
    // "m K ..." reshapes and "fill K seed" fills matrix K: true when the line was one of them.
    bool run(const std::vector<t_atom> &line) const {
        const int k = index_of(line);
        if (k < 0 || line[0].a_type != A_SYM) return false;
        if (line[0].a_w.w_sym == gensym("m")) {
            reshape(matrix_[k], line);
            return true;
        }
        if (line[0].a_w.w_sym == gensym("fill") && line.size() > 2) {
            fill(matrix_[k], static_cast<uint32_t>(number_of(line[2])));
            return true;
        }
        return false;
    }

private:
    t_symbol *name_[kCount] = {};
    void *matrix_[kCount] = {};
};

}  // namespace ruxfuzz
