// PixmoMatrix's vector copies: a run of cells along one dimension, from a start cell to the end
// of that dimension, to or from a Java array from an offset; every plane of each cell in turn
// (interleaved) or one plane (planar). Chars are scaled to 0..1 in real arrays.
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "matrix/core/java/pxm_java_convert.h"
#include "matrix/core/java/pxm_java_internal.h"
#include "matrix/core/java/pxm_java_matrix.h"
#include <immintrin.h>

#include "matrix/core/storage/pxm_cell_convert.h"
#include "matrix/core/storage/pxm_matrix_internal.h"
#include "matrix/ops/pxm_op_vector_loop.h"

namespace pxm {

namespace {

struct VectorRun {
    char *first = nullptr;  // the start cell
    int64_t stride = 0;     // bytes from one cell of the run to the next
    jint count = 0;         // the values settled on
    jsize offset = 0;       // of the first value in the array
};

// Settles the run: the offset within the array, the count within what the array holds from
// there and what the run holds, the dimension within 0..31, the start cell within the matrix
// (missing coordinates are 0). False (the native answers 0) for an empty array or a matrix
// without cells.
bool pxm_java_matrix_vectorsetup(JNIEnv *env, JavaMatrix &m, jint dim, jintArray start, jarray array, jint count,
                                 jint offset, bool interleaved, VectorRun &run) {
    const jsize length = array ? env->GetArrayLength(array) : 0;
    if (pxm_java_checkexception(env) || length <= 0) return false;
    run.offset = std::min(std::max(offset, 0), length - 1);
    const jint available = length - run.offset;
    if (count < 1 || count > available) count = available;
    const int32_t d = std::min(std::max(dim, 0), PXM_MATRIX_MAX_DIMCOUNT - 1);
    if (!m.data() || !m.typesize()) return false;
    const pxm_matrix_info &info = m.info();
    jint coords[PXM_MATRIX_MAX_DIMCOUNT] = {0};
    const jsize given = start ? std::min<jsize>(env->GetArrayLength(start), PXM_MATRIX_MAX_DIMCOUNT) : 0;
    if (pxm_java_checkexception(env)) return false;
    if (given > 0) env->GetIntArrayRegion(start, 0, given, coords);
    if (pxm_java_checkexception(env)) return false;
    run.first = m.data();
    int32_t from = 0;
    for (int32_t i = 0; i < info.dimcount; ++i) {
        const int32_t c = std::min(std::max(coords[i], 0), info.dim[i] - 1);
        run.first += static_cast<int64_t>(c) * info.dimstride[i];
        if (i == d) from = c;
    }
    const int64_t cells = d < info.dimcount ? info.dim[d] - from : 1;
    run.stride = d < info.dimcount ? info.dimstride[d] : 0;
    const int64_t holds = interleaved ? cells * info.planecount : cells;
    run.count = static_cast<jint>(std::min<int64_t>(count, holds));
    return true;
}

// Walks the run's values in array order: f(array index, pointer to the value in the matrix).
template <typename Cell, typename F> void walk(JavaMatrix &m, const VectorRun &run, jint plane, F f) {
    const int32_t planes = m.info().planecount;
    if (plane >= 0) {
        for (jint k = 0; k < run.count; ++k) f(k, reinterpret_cast<Cell *>(run.first + k * run.stride) + plane);
        return;
    }
    // A remainder short of a whole cell is left.
    const jint cells = run.count / planes;
    for (jint c = 0; c < cells; ++c) {
        Cell *cell = reinterpret_cast<Cell *>(run.first + c * run.stride);
        for (int32_t p = 0; p < planes; ++p) f(c * planes + p, cell + p);
    }
}

// Runs of values that lie back to back (every plane of cells along dimension 0): converted a
// buffer at a time, chars and floats four lanes at a time as the matrix copies convert them.
// Bytes divided by 255 eight at a time, as convert_row divides them four at a time.
__attribute__((target("avx2"))) jsize bytes_to_unit_avx2(jfloat *o, const uint8_t *v, jsize n) {
    const __m256 k255 = _mm256_set1_ps(255.0f);
    jsize e = 0;
    for (; e + 8 <= n; e += 8) {
        const __m256i w = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(v + e)));
        _mm256_storeu_ps(o + e, _mm256_div_ps(_mm256_cvtepi32_ps(w), k255));
    }
    return e;
}

template <typename Cell, typename J> void convert_out(J *o, const Cell *v, jsize n) {
    if constexpr (std::is_same<Cell, uint8_t>::value && std::is_same<J, jfloat>::value) {
        const jsize done = vector_avx2() ? bytes_to_unit_avx2(o, v, n) : 0;
        convert_row(o + done, v + done, n - done);
    } else
        for (jsize i = 0; i < n; ++i) o[i] = JavaConvert<Cell, J, JavaRule::Vector>::out(v[i]);
}

template <typename Cell, typename J> void convert_in(Cell *o, const J *v, jsize n) {
    if constexpr (std::is_same<Cell, uint8_t>::value && std::is_same<J, jfloat>::value)
        convert_row(o, v, n);
    else
        for (jsize i = 0; i < n; ++i) o[i] = JavaConvert<Cell, J, JavaRule::Vector>::in(v[i]);
}

// The values of an interleaved run whose cells touch, whole cells only; 0 for any other run.
template <typename Cell> jint packed_values(JavaMatrix &m, const VectorRun &run, jint plane) {
    const int32_t planes = m.info().planecount;
    if (plane >= 0 || run.stride != static_cast<int64_t>(planes) * static_cast<int64_t>(sizeof(Cell))) return 0;
    return run.count / planes * planes;
}

template <typename Cell, typename Array> void to_array(JNIEnv *env, JavaMatrix &m, const VectorRun &run, jint plane,
                                                       Array a) {
    using J = typename JavaElement<Array>::type;
    J buffer[kJavaRun];
    if (const jint total = packed_values<Cell>(m, run, plane)) {
        const Cell *values = reinterpret_cast<const Cell *>(run.first);
        for (jint at = 0; at < total;) {
            const jsize n = std::min(kJavaRun, total - at);
            convert_out(buffer, values + at, n);
            java_set(env, a, run.offset + at, n, buffer);
            if (pxm_java_checkexception(env)) return;
            at += n;
        }
        return;
    }
    jint filled = 0, at = run.offset;
    auto flush = [&] {
        if (filled) java_set(env, a, at, filled, buffer);
        at += filled;
        filled = 0;
        return !pxm_java_checkexception(env);
    };
    walk<Cell>(m, run, plane, [&](jint, const Cell *v) {
        buffer[filled++] = JavaConvert<Cell, J, JavaRule::Vector>::out(*v);
        if (filled == kJavaRun) flush();
    });
    flush();
}

template <typename Cell, typename Array> void from_array(JNIEnv *env, JavaMatrix &m, const VectorRun &run, jint plane,
                                                         Array a) {
    using J = typename JavaElement<Array>::type;
    J buffer[kJavaRun];
    if (const jint total = packed_values<Cell>(m, run, plane)) {
        Cell *values = reinterpret_cast<Cell *>(run.first);
        for (jint at = 0; at < total;) {
            const jsize n = std::min(kJavaRun, total - at);
            java_get(env, a, run.offset + at, n, buffer);
            if (pxm_java_checkexception(env)) return;
            convert_in(values + at, buffer, n);
            at += n;
        }
        return;
    }
    jint base = -kJavaRun;
    bool failed = false;
    walk<Cell>(m, run, plane, [&](jint k, Cell *v) {
        if (failed) return;
        if (k >= base + kJavaRun) {
            base = k;
            java_get(env, a, run.offset + k, std::min(kJavaRun, run.count - k), buffer);
            if ((failed = pxm_java_checkexception(env))) return;
        }
        *v = JavaConvert<Cell, J, JavaRule::Vector>::in(buffer[k - base]);
    });
}

// A vector copy of either direction: interleaved, or of the plane taken modulo the plane count.
template <bool ToArray, typename Array>
jint vector_copy(JNIEnv *env, jobject self, bool interleaved, jint plane, jint dim, jintArray start, Array a,
                 jint count, jint offset) {
    JavaMatrix m(env, self);
    VectorRun run;
    if (!pxm_java_matrix_vectorsetup(env, m, dim, start, a, count, offset, interleaved, run)) return 0;
    const int32_t planes = m.info().planecount;
    plane = interleaved ? -1 : (plane % planes + planes) % planes;
    const bool is_long = cell_type(m.info().type) == CellType::Long;
    java_with_cell(is_long, m.typesize(), [&](auto *cell) {
        using Cell = std::remove_pointer_t<decltype(cell)>;
        if constexpr (ToArray)
            to_array<Cell>(env, m, run, plane, a);
        else
            from_array<Cell>(env, m, run, plane, a);
    });
    return run.count;
}

}  // namespace

jint JNICALL pxm_java_matrix_vectortoarray_int(JNIEnv *env, jobject self, jint dim, jintArray start, jintArray a,
                                               jint count, jint offset) {
    return vector_copy<true>(env, self, true, 0, dim, start, a, count, offset);
}
jint JNICALL pxm_java_matrix_vectortoarray_float(JNIEnv *env, jobject self, jint dim, jintArray start, jfloatArray a,
                                                 jint count, jint offset) {
    return vector_copy<true>(env, self, true, 0, dim, start, a, count, offset);
}
jint JNICALL pxm_java_matrix_vectortoarray_double(JNIEnv *env, jobject self, jint dim, jintArray start,
                                                  jdoubleArray a, jint count, jint offset) {
    return vector_copy<true>(env, self, true, 0, dim, start, a, count, offset);
}
jint JNICALL pxm_java_matrix_vectortoarrayplanar_int(JNIEnv *env, jobject self, jint plane, jint dim, jintArray start,
                                                     jintArray a, jint count, jint offset) {
    return vector_copy<true>(env, self, false, plane, dim, start, a, count, offset);
}
jint JNICALL pxm_java_matrix_vectortoarrayplanar_float(JNIEnv *env, jobject self, jint plane, jint dim,
                                                       jintArray start, jfloatArray a, jint count, jint offset) {
    return vector_copy<true>(env, self, false, plane, dim, start, a, count, offset);
}
jint JNICALL pxm_java_matrix_vectortoarrayplanar_double(JNIEnv *env, jobject self, jint plane, jint dim,
                                                        jintArray start, jdoubleArray a, jint count, jint offset) {
    return vector_copy<true>(env, self, false, plane, dim, start, a, count, offset);
}
jint JNICALL pxm_java_matrix_arraytovector_int(JNIEnv *env, jobject self, jint dim, jintArray start, jintArray a,
                                               jint count, jint offset) {
    return vector_copy<false>(env, self, true, 0, dim, start, a, count, offset);
}
jint JNICALL pxm_java_matrix_arraytovector_float(JNIEnv *env, jobject self, jint dim, jintArray start, jfloatArray a,
                                                 jint count, jint offset) {
    return vector_copy<false>(env, self, true, 0, dim, start, a, count, offset);
}
jint JNICALL pxm_java_matrix_arraytovector_double(JNIEnv *env, jobject self, jint dim, jintArray start,
                                                  jdoubleArray a, jint count, jint offset) {
    return vector_copy<false>(env, self, true, 0, dim, start, a, count, offset);
}
jint JNICALL pxm_java_matrix_arraytovectorplanar_int(JNIEnv *env, jobject self, jint plane, jint dim, jintArray start,
                                                     jintArray a, jint count, jint offset) {
    return vector_copy<false>(env, self, false, plane, dim, start, a, count, offset);
}
jint JNICALL pxm_java_matrix_arraytovectorplanar_float(JNIEnv *env, jobject self, jint plane, jint dim,
                                                       jintArray start, jfloatArray a, jint count, jint offset) {
    return vector_copy<false>(env, self, false, plane, dim, start, a, count, offset);
}
jint JNICALL pxm_java_matrix_arraytovectorplanar_double(JNIEnv *env, jobject self, jint plane, jint dim,
                                                        jintArray start, jdoubleArray a, jint count, jint offset) {
    return vector_copy<false>(env, self, false, plane, dim, start, a, count, offset);
}

}  // namespace pxm
