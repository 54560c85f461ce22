// PixmoMatrix's whole-matrix copies: every value of the matrix to or from a Java array in packed
// order, row by row; rows whose cells lie back to back and match the array's element type cross
// in one region call, others through a buffer on the stack. And packed 32-bit pixels into a
// matrix of four char planes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "matrix/core/java/pxm_java_convert.h"
#include "matrix/core/java/pxm_java_internal.h"
#include "matrix/core/java/pxm_java_matrix.h"
#include "matrix/core/storage/pxm_matrix_internal.h"

namespace pxm {

namespace {

// Calls f with the start of every row (dimension 0) in packed order; a matrix of one dimension
// has one row.
template <typename F> void for_each_row(const pxm_matrix_info &info, char *data, F f) {
    int32_t index[PXM_MATRIX_MAX_DIMCOUNT] = {0};
    const int32_t dims = std::max(info.dimcount, 1);
    for (;;) {
        char *row = data;
        for (int32_t d = 1; d < dims; ++d) row += static_cast<int64_t>(index[d]) * info.dimstride[d];
        if (!f(row)) return;
        int32_t d = 1;
        for (; d < dims; ++d) {
            if (++index[d] < info.dim[d]) break;
            index[d] = 0;
        }
        if (d >= dims) return;
    }
}

struct Rows {
    int32_t cells;       // cells of a row
    int32_t planes;
    int64_t cellstride;  // bytes from one cell of a row to the next
    bool packed;         // the row's values lie back to back
};

Rows rows_of(JavaMatrix &m) {
    const pxm_matrix_info &info = m.info();
    Rows r;
    r.cells = info.dimcount > 0 ? info.dim[0] : 1;
    r.planes = info.planecount;
    r.cellstride = info.dimcount > 0 ? info.dimstride[0] : static_cast<int64_t>(r.planes) * m.typesize();
    r.packed = r.cellstride == static_cast<int64_t>(r.planes) * m.typesize();
    return r;
}

// Value v of a row (cells of `planes` values, `cellstride` bytes apart).
template <typename Cell> Cell *value_at(char *row, const Rows &r, int64_t v) {
    return reinterpret_cast<Cell *>(row + (v / r.planes) * r.cellstride) + v % r.planes;
}

// Every value of the matrix to (ToArray) or from the array, row by row in packed order; the
// number of values moved.
template <bool ToArray, typename Cell, typename Array> jint copy_rows(JNIEnv *env, JavaMatrix &m, Array a) {
    using J = typename JavaElement<Array>::type;
    using Convert = JavaConvert<Cell, J, JavaRule::Whole>;
    const Rows r = rows_of(m);
    const int64_t rowvalues = static_cast<int64_t>(r.cells) * r.planes;
    auto move = [](Cell &cell, J &value) {
        if constexpr (ToArray)
            value = Convert::out(cell);
        else
            cell = Convert::in(value);
    };
    jsize at = 0;
    J run[kJavaRun];
    for_each_row(m.info(), m.data(), [&](char *row) {
        if constexpr (std::is_same<Cell, J>::value) {
            if (r.packed) {
                const auto n = static_cast<jsize>(rowvalues);
                if constexpr (ToArray)
                    java_set(env, a, at, n, reinterpret_cast<const J *>(row));
                else
                    java_get(env, a, at, n, reinterpret_cast<J *>(row));
                at += n;
                return !pxm_java_checkexception(env);
            }
        }
        for (int64_t v = 0; v < rowvalues;) {
            const jsize n = static_cast<jsize>(std::min<int64_t>(kJavaRun, rowvalues - v));
            if constexpr (!ToArray) {
                java_get(env, a, at, n, run);
                if (pxm_java_checkexception(env)) return false;
            }
            if (r.packed) {
                Cell *cells = reinterpret_cast<Cell *>(row) + v;
                for (jsize i = 0; i < n; ++i) move(cells[i], run[i]);
            } else {
                for (jsize i = 0; i < n; ++i) move(*value_at<Cell>(row, r, v + i), run[i]);
            }
            if constexpr (ToArray) {
                java_set(env, a, at, n, run);
                if (pxm_java_checkexception(env)) return false;
            }
            at += n;
            v += n;
        }
        return true;
    });
    return at;
}

jsize length_of(JNIEnv *env, jarray a) {
    const jsize n = env->GetArrayLength(a);
    return pxm_java_checkexception(env) ? 0 : n;
}

bool is_long(JavaMatrix &m) { return cell_type(m.info().type) == CellType::Long; }

// The array holds exactly the matrix's values to copy them in, at least as many to copy them out;
// otherwise nothing is copied.
template <bool ToArray, typename Array> jint copy_whole(JNIEnv *env, jobject self, Array a) {
    if (!a) return 0;
    JavaMatrix m(env, self);
    if (!m.data() || !m.typesize()) return 0;
    const jsize length = length_of(env, a);
    if (ToArray ? length < m.values() : length != m.values()) return 0;
    jint copied = 0;
    java_with_cell(is_long(m), m.typesize(), [&](auto *cell) {
        copied = copy_rows<ToArray, std::remove_pointer_t<decltype(cell)>>(env, m, a);
    });
    return copied;
}

}  // namespace

jint JNICALL pxm_java_matrix_copymatrixtoarray_int(JNIEnv *env, jobject self, jintArray a) {
    return copy_whole<true>(env, self, a);
}
jint JNICALL pxm_java_matrix_copymatrixtoarray_float(JNIEnv *env, jobject self, jfloatArray a) {
    return copy_whole<true>(env, self, a);
}
jint JNICALL pxm_java_matrix_copymatrixtoarray_double(JNIEnv *env, jobject self, jdoubleArray a) {
    return copy_whole<true>(env, self, a);
}
jint JNICALL pxm_java_matrix_copyarraytomatrix_int(JNIEnv *env, jobject self, jintArray a) {
    return copy_whole<false>(env, self, a);
}
jint JNICALL pxm_java_matrix_copyarraytomatrix_float(JNIEnv *env, jobject self, jfloatArray a) {
    return copy_whole<false>(env, self, a);
}
jint JNICALL pxm_java_matrix_copyarraytomatrix_double(JNIEnv *env, jobject self, jdoubleArray a) {
    return copy_whole<false>(env, self, a);
}

// Each int is one cell, its bytes most significant first in planes 0 to 3: 0xAARRGGBB puts AA
// in plane 0. Stops where the array or the matrix ends.
jint JNICALL pxm_java_matrix_copypackedintarraytomatrix(JNIEnv *env, jobject self, jintArray a) {
    if (!a) return 0;
    JavaMatrix m(env, self);
    if (!m.data() || m.typesize() != 1 || m.info().planecount != 4) return 0;
    const Rows r = rows_of(m);
    const int64_t cells = std::min<int64_t>(length_of(env, a), m.values() / 4);
    jsize at = 0;
    jint run[kJavaRun];
    for_each_row(m.info(), m.data(), [&](char *row) {
        for (int32_t c = 0; c < r.cells && at < cells;) {
            const jsize n = static_cast<jsize>(std::min<int64_t>({kJavaRun, r.cells - c, cells - at}));
            java_get(env, a, at, n, run);
            if (pxm_java_checkexception(env)) return false;
            for (jsize i = 0; i < n; ++i, ++c) {
                auto *cell = reinterpret_cast<uint8_t *>(row + c * r.cellstride);
                const auto v = static_cast<uint32_t>(run[i]);
                cell[0] = static_cast<uint8_t>(v >> 24);
                cell[1] = static_cast<uint8_t>(v >> 16);
                cell[2] = static_cast<uint8_t>(v >> 8);
                cell[3] = static_cast<uint8_t>(v);
            }
            at += n;
        }
        return at < cells;
    });
    return at;
}

}  // namespace pxm
