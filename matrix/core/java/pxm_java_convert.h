// Values between matrix cells and Java array elements, by the two sets of rules the copies use.
// Whole-matrix copies move numbers as they are: a char cell is its byte 0..255, a real into a
// char or long cell is truncated (a char keeps the low byte). Vector copies scale chars: a char
// cell is byte / 255 in a float array, a real into a char cell is times 255, and values into a
// char cell are clamped to 0..255. Reals into integer cells never truncate outside the range:
// NaN gives 0, values beyond the range the nearest end.
#pragma once

#include <jni.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "matrix/core/math/pxm_math_convert.h"

namespace pxm {

enum class JavaRule { Whole, Vector };

template <typename Cell, typename J, JavaRule R> struct JavaConvert {
    // Java element into a cell.
    static Cell in(J v) {
        if constexpr (std::is_same<Cell, uint8_t>::value) {
            if constexpr (R == JavaRule::Whole) {
                if constexpr (std::is_integral<J>::value)
                    return static_cast<uint8_t>(v);
                else
                    return static_cast<uint8_t>(pxm_int32_saturate(v));
            } else if constexpr (std::is_integral<J>::value) {
                return static_cast<uint8_t>(std::min<J>(std::max<J>(v, 0), 255));
            } else {
                // NaN falls to 0 in the first comparison.
                const double scaled = std::min(std::max(0.0, static_cast<double>(v) * 255.0), 255.0);
                return static_cast<uint8_t>(scaled);
            }
        } else if constexpr (std::is_same<Cell, int32_t>::value) {
            if constexpr (std::is_integral<J>::value)
                return v;
            else
                return pxm_int32_saturate(v);
        } else {
            return static_cast<Cell>(v);
        }
    }
    // A cell into a Java element.
    static J out(Cell v) {
        if constexpr (std::is_same<Cell, uint8_t>::value && R == JavaRule::Vector && !std::is_integral<J>::value)
            return static_cast<J>(v) / static_cast<J>(255);
        else if constexpr (std::is_integral<J>::value && !std::is_integral<Cell>::value)
            return pxm_int32_saturate(v);
        else
            return static_cast<J>(v);
    }
};

// Calls f with a null pointer of the cell type of a type size and the matrix's type: char
// (1), long (4, integers), float32 (4), float64 (8).
template <typename F> void java_with_cell(bool is_long, int32_t typesize, F f) {
    switch (typesize) {
    case 1: f(static_cast<uint8_t *>(nullptr)); break;
    case 4:
        if (is_long)
            f(static_cast<int32_t *>(nullptr));
        else
            f(static_cast<float *>(nullptr));
        break;
    case 8: f(static_cast<double *>(nullptr)); break;
    default: break;
    }
}

// Array region calls by element type.
inline void java_get(JNIEnv *e, jintArray a, jsize at, jsize n, jint *v) { e->GetIntArrayRegion(a, at, n, v); }
inline void java_get(JNIEnv *e, jfloatArray a, jsize at, jsize n, jfloat *v) { e->GetFloatArrayRegion(a, at, n, v); }
inline void java_get(JNIEnv *e, jdoubleArray a, jsize at, jsize n, jdouble *v) {
    e->GetDoubleArrayRegion(a, at, n, v);
}
inline void java_set(JNIEnv *e, jintArray a, jsize at, jsize n, const jint *v) { e->SetIntArrayRegion(a, at, n, v); }
inline void java_set(JNIEnv *e, jfloatArray a, jsize at, jsize n, const jfloat *v) {
    e->SetFloatArrayRegion(a, at, n, v);
}
inline void java_set(JNIEnv *e, jdoubleArray a, jsize at, jsize n, const jdouble *v) {
    e->SetDoubleArrayRegion(a, at, n, v);
}

template <typename A> struct JavaElement;
template <> struct JavaElement<jintArray> { using type = jint; };
template <> struct JavaElement<jfloatArray> { using type = jfloat; };
template <> struct JavaElement<jdoubleArray> { using type = jdouble; };

// Values cross in runs of this many through a buffer on the stack.
constexpr jsize kJavaRun = 4096;

}  // namespace pxm
