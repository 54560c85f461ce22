// "setall": one cell value, built from atoms plane by plane, written into every cell.
#include <cstring>

#include "pxm_atom.h"
#include "pxm_matrix_internal.h"

namespace pxm {

namespace {

// Bytes of one cell, then of the first row by doubling copies; every other row is a copy of the
// first, so the cost is that of writing the data once.
template <typename T> struct Fill {
    const pxm_matrix_info &info;
    T value[PXM_MATRIX_MAX_PLANECOUNT];

    void run(long ac, const t_atom *av, T (*convert)(const t_atom *), char *data) {
        const int32_t planes = info.planecount < PXM_MATRIX_MAX_PLANECOUNT ? info.planecount : PXM_MATRIX_MAX_PLANECOUNT;
        for (int32_t p = 0; p < planes; ++p) {
            if (ac == 1) value[p] = convert(av);
            else value[p] = p < ac ? convert(av + p) : T(0);
        }
        const size_t cell = static_cast<size_t>(planes) * sizeof(T);
        const size_t row = cell * static_cast<size_t>(info.dimcount >= 1 ? info.dim[0] : 1);
        if (row == 0) return;
        std::memcpy(data, value, cell);
        for (size_t done = cell; done < row; done *= 2) std::memcpy(data + done, data, done < row - done ? done : row - done);
        const char *first = data;
        bool skip = true;  // the first row is written already
        walk(info.dimcount - 1, data, [&](char *at) {
            if (!skip) std::memcpy(at, first, row);
            skip = false;
        });
    }

    // Each row's start: dimensions from the highest down to 2, then the rows of dimension 1.
    template <typename F> void walk(int32_t d, char *data, F &&each_row) const {
        if (d <= 1) {
            const int32_t rows = info.dimcount >= 2 ? info.dim[1] : 1;
            for (int32_t r = 0; r < rows; ++r, data += info.dimstride[1]) each_row(data);
            return;
        }
        for (int32_t i = 0; i < info.dim[d]; ++i, data += info.dimstride[d]) walk(d - 1, data, each_row);
    }
};

uint8_t as_char(const t_atom *a) { return static_cast<uint8_t>(pxm_atom_getcharfix(a)); }
int32_t as_long(const t_atom *a) { return pxm_atom_getlong(a); }
float as_float32(const t_atom *a) { return pxm_atom_getfloat(a); }
double as_float64(const t_atom *a) { return pxm_atom_getfloat(a); }

}  // namespace

t_pxm_result matrix_setall(pxm_matrix *x, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (ac < 1 || !av) return PXM_ERR_NONE;
    if (ac > PXM_MATRIX_MAX_PLANECOUNT) ac = PXM_MATRIX_MAX_PLANECOUNT;
    const CellType type = cell_type(x->info.type);
    if (type != CellType::Char && type != CellType::Long && type != CellType::Float32 && type != CellType::Float64)
        return PXM_ERR_NONE;
    const long was = matrix_lock(x, 1);
    t_pxm_result r = PXM_ERR_NONE;
    if (!x->data) {
        r = PXM_ERR_OUT_OF_BOUNDS;
    } else {
        switch (type) {
        case CellType::Char: Fill<uint8_t>{x->info, {}}.run(ac, av, as_char, x->data); break;
        case CellType::Long: Fill<int32_t>{x->info, {}}.run(ac, av, as_long, x->data); break;
        case CellType::Float32: Fill<float>{x->info, {}}.run(ac, av, as_float32, x->data); break;
        default: Fill<double>{x->info, {}}.run(ac, av, as_float64, x->data); break;
        }
    }
    matrix_lock(x, was);
    return r;
}

}  // namespace pxm
