// Helpers of the matrix tests: matrices made from a short description, their cells read and
// written by index, atoms, and a client that records what a matrix tells its clients.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "pxm_test_util.h"

#include "pxm_matrix.h"
#include "pxm_object.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace pxmtest {

struct MatrixFree {
    void operator()(pxm_matrix *m) const {
        if (m) object_free(m);
    }
};
using Matrix = std::unique_ptr<pxm_matrix, MatrixFree>;

inline pxm_matrix_info info_of(const char *type, int32_t planes, std::initializer_list<int32_t> dims, int32_t flags = 0) {
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    info.type = gensym(type);
    info.planecount = planes;
    info.flags = flags;
    info.dimcount = static_cast<int32_t>(dims.size());
    int32_t k = 0;
    for (int32_t d : dims) info.dim[k++] = d;
    return info;
}

inline Matrix make_matrix(const char *type, int32_t planes, std::initializer_list<int32_t> dims, int32_t flags = 0) {
    pxm_matrix_info info = info_of(type, planes, dims, flags);
    return Matrix(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &info)));
}

inline void *msg(void *x, const char *s) { return pxm_object_method(x, gensym(s)); }
template <class... A> void *msg(void *x, const char *s, A... args) { return pxm_object_method(x, gensym(s), args...); }
inline long result_of(void *answer) { return static_cast<long>(reinterpret_cast<intptr_t>(answer)); }

// The address of plane p of cell (i0, i1, ...).
inline char *cell_at(pxm_matrix *m, std::initializer_list<int32_t> index, int32_t plane = 0) {
    char *p = m->data;
    int32_t k = 0;
    for (int32_t i : index) p += static_cast<intptr_t>(i) * m->info.dimstride[k++];
    const int32_t elem = pxm_matrix_info_typesize(&m->info);
    return p + plane * elem;
}

template <class T> T get(pxm_matrix *m, std::initializer_list<int32_t> index, int32_t plane = 0) {
    T v;
    std::memcpy(&v, cell_at(m, index, plane), sizeof v);
    return v;
}

template <class T> void put(pxm_matrix *m, std::initializer_list<int32_t> index, int32_t plane, T v) {
    std::memcpy(cell_at(m, index, plane), &v, sizeof v);
}

// Every byte of the data, padding included.
inline std::vector<unsigned char> bytes_of(pxm_matrix *m) {
    const auto *p = reinterpret_cast<const unsigned char *>(m->data);
    return std::vector<unsigned char>(p, p + m->info.size);
}

inline t_atom along(long v) {
    t_atom a;
    a.a_type = A_LONG;
    a.a_w.w_long = static_cast<t_atom_long>(v);
    return a;
}
inline t_atom afloat(float v) {
    t_atom a;
    a.a_type = A_FLOAT;
    a.a_w.w_float = v;
    return a;
}
inline t_atom asym(const char *s) {
    t_atom a;
    a.a_type = A_SYM;
    a.a_w.w_sym = gensym(s);
    return a;
}

// Sends an atom message through the runtime's typed call (attribute setters, typed wrappers).
inline void typed(void *x, const char *s, std::vector<t_atom> atoms) {
    object_method_typed(x, gensym(s), static_cast<long>(atoms.size()), atoms.data(), nullptr);
}

// A client attached to a matrix, recording the messages it is told and the data pointer the
// matrix answers then.
class Listener {
public:
    explicit Listener(void *subject);
    ~Listener();
    std::vector<std::string> heard;
    std::vector<char *> data_seen;  // the matrix's data pointer at each message

private:
    t_symbol *name_;
    t_object *client_;
};

}  // namespace pxmtest
