// The natives of com/orvane/pixmo/PixmoMatrix: cell messages to the peer (a named matrix), and
// copies between the peer's matrix and Java arrays.
#pragma once

#include <jni.h>

#include "pxm_matrix.h"
#include "matrix/ops/pxm_matrix_hold.h"

namespace pxm {

// The matrix of a PixmoMatrix's peer, locked for the scope: no data without a peer, a matrix or
// cells.
class JavaMatrix {
public:
    JavaMatrix(JNIEnv *env, jobject self);
    const pxm_matrix_info &info() { return hold_.info(); }
    char *data() const { return hold_.data(); }
    // Bytes of one value: 1, 4, 4 or 8; 0 for a type whose cells hold no numbers.
    int32_t typesize() const { return typesize_; }
    // The number of values of every cell: the product of the dimensions times the planes.
    int64_t values();

private:
    MatrixHold hold_;
    int32_t typesize_ = 0;
};

// Whole matrices in packed order (planes fastest, then dimension 0, 1, ...), and packed pixels.
jint JNICALL pxm_java_matrix_copymatrixtoarray_int(JNIEnv *env, jobject self, jintArray a);
jint JNICALL pxm_java_matrix_copymatrixtoarray_float(JNIEnv *env, jobject self, jfloatArray a);
jint JNICALL pxm_java_matrix_copymatrixtoarray_double(JNIEnv *env, jobject self, jdoubleArray a);
jint JNICALL pxm_java_matrix_copyarraytomatrix_int(JNIEnv *env, jobject self, jintArray a);
jint JNICALL pxm_java_matrix_copyarraytomatrix_float(JNIEnv *env, jobject self, jfloatArray a);
jint JNICALL pxm_java_matrix_copyarraytomatrix_double(JNIEnv *env, jobject self, jdoubleArray a);
jint JNICALL pxm_java_matrix_copypackedintarraytomatrix(JNIEnv *env, jobject self, jintArray a);

// Runs of cells along a dimension: interleaved (every plane) and planar (one plane).
jint JNICALL pxm_java_matrix_vectortoarray_int(JNIEnv *env, jobject self, jint dim, jintArray start, jintArray a,
                                               jint count, jint offset);
jint JNICALL pxm_java_matrix_vectortoarray_float(JNIEnv *env, jobject self, jint dim, jintArray start, jfloatArray a,
                                                 jint count, jint offset);
jint JNICALL pxm_java_matrix_vectortoarray_double(JNIEnv *env, jobject self, jint dim, jintArray start,
                                                  jdoubleArray a, jint count, jint offset);
jint JNICALL pxm_java_matrix_vectortoarrayplanar_int(JNIEnv *env, jobject self, jint plane, jint dim, jintArray start,
                                                     jintArray a, jint count, jint offset);
jint JNICALL pxm_java_matrix_vectortoarrayplanar_float(JNIEnv *env, jobject self, jint plane, jint dim,
                                                       jintArray start, jfloatArray a, jint count, jint offset);
jint JNICALL pxm_java_matrix_vectortoarrayplanar_double(JNIEnv *env, jobject self, jint plane, jint dim,
                                                        jintArray start, jdoubleArray a, jint count, jint offset);
jint JNICALL pxm_java_matrix_arraytovector_int(JNIEnv *env, jobject self, jint dim, jintArray start, jintArray a,
                                               jint count, jint offset);
jint JNICALL pxm_java_matrix_arraytovector_float(JNIEnv *env, jobject self, jint dim, jintArray start, jfloatArray a,
                                                 jint count, jint offset);
jint JNICALL pxm_java_matrix_arraytovector_double(JNIEnv *env, jobject self, jint dim, jintArray start,
                                                  jdoubleArray a, jint count, jint offset);
jint JNICALL pxm_java_matrix_arraytovectorplanar_int(JNIEnv *env, jobject self, jint plane, jint dim, jintArray start,
                                                     jintArray a, jint count, jint offset);
jint JNICALL pxm_java_matrix_arraytovectorplanar_float(JNIEnv *env, jobject self, jint plane, jint dim,
                                                       jintArray start, jfloatArray a, jint count, jint offset);
jint JNICALL pxm_java_matrix_arraytovectorplanar_double(JNIEnv *env, jobject self, jint plane, jint dim,
                                                        jintArray start, jdoubleArray a, jint count, jint offset);

}  // namespace pxm
