// The natives of com/orvane/pixmo/PixmoObject, registered together by the bridge's start. Each
// reads its Java object's peer first and answers its empty result (null, false, 0) when there
// is none or a required string is null.
#pragma once

#include <jni.h>

#include "pxm_object.h"
#include "rux_types.h"

namespace pxm {

// Object making, naming and freeing.
jlong JNICALL pxm_java_pxmobj_new(JNIEnv *env, jobject self, jstring classname, jobjectArray args);
void JNICALL pxm_java_pxmobj_free(JNIEnv *env, jobject self);
// Takes the peer, not the Java object. A null answer reaches Java as a null string through
// getregisteredname.
t_symbol *pxm_java_registeredname(void *x);
t_pxm_result pxm_java_register(void *x, t_symbol *name);

// Messages.
jobjectArray JNICALL pxm_java_pxmobj_bang(JNIEnv *env, jobject self);
// Goes out under the interned int symbol with v as its single atom; send_msg_int sends the same
// atom under a name of the caller's choice.
jobjectArray JNICALL pxm_java_pxmobj_send_int(JNIEnv *env, jobject self, jint v);
jobjectArray JNICALL pxm_java_pxmobj_send_float(JNIEnv *env, jobject self, jfloat v);
// The elements of args become the atoms of one message, and the atoms are released once the peer
// has answered.
jobjectArray JNICALL pxm_java_pxmobj_send_atoms(JNIEnv *env, jobject self, jstring msg, jobjectArray args);
jobjectArray JNICALL pxm_java_pxmobj_send_msg_int(JNIEnv *env, jobject self, jstring msg, jint v);
jobjectArray JNICALL pxm_java_pxmobj_send_msg_ints(JNIEnv *env, jobject self, jstring msg, jintArray v);
jobjectArray JNICALL pxm_java_pxmobj_send_msg_float(JNIEnv *env, jobject self, jstring msg, jfloat v);
jobjectArray JNICALL pxm_java_pxmobj_send_msg_floats(JNIEnv *env, jobject self, jstring msg, jfloatArray v);
// A null v answers null and sends nothing. The array forms make no such test and hand a null array
// to their converter.
jobjectArray JNICALL pxm_java_pxmobj_send_msg_string(JNIEnv *env, jobject self, jstring msg, jstring v);
jobjectArray JNICALL pxm_java_pxmobj_send_msg_strings(JNIEnv *env, jobject self, jstring msg, jobjectArray v);

// Attributes.
jboolean JNICALL pxm_java_pxmobj_setattr_atoms(JNIEnv *env, jobject self, jstring name, jobjectArray v);
// True means that the runtime accepted the value, not merely that the peer was found.
jboolean JNICALL pxm_java_pxmobj_setattr_int(JNIEnv *env, jobject self, jstring name, jint v);
jboolean JNICALL pxm_java_pxmobj_setattr_ints(JNIEnv *env, jobject self, jstring name, jintArray v);
jboolean JNICALL pxm_java_pxmobj_setattr_float(JNIEnv *env, jobject self, jstring name, jfloat v);
jboolean JNICALL pxm_java_pxmobj_setattr_floats(JNIEnv *env, jobject self, jstring name, jfloatArray v);
// A null v answers false and leaves the attribute as it was.
jboolean JNICALL pxm_java_pxmobj_setattr_string(JNIEnv *env, jobject self, jstring name, jstring v);
jboolean JNICALL pxm_java_pxmobj_setattr_strings(JNIEnv *env, jobject self, jstring name, jobjectArray v);
// Null stands both for a failed read and for an attribute that holds no atoms, so a caller can't
// tell the two apart.
jobjectArray JNICALL pxm_java_pxmobj_getattr(JNIEnv *env, jobject self, jstring name);
// Reads the first atom alone, and 0 may be a real value as well as a failed read.
jint JNICALL pxm_java_pxmobj_getattr_int(JNIEnv *env, jobject self, jstring name);
// With nothing to read, the array maker is still called, with a count of 0.
jintArray JNICALL pxm_java_pxmobj_getattr_intarray(JNIEnv *env, jobject self, jstring name);
jfloat JNICALL pxm_java_pxmobj_getattr_float(JNIEnv *env, jobject self, jstring name);
jfloatArray JNICALL pxm_java_pxmobj_getattr_floatarray(JNIEnv *env, jobject self, jstring name);
jstring JNICALL pxm_java_pxmobj_getattr_string(JNIEnv *env, jobject self, jstring name);
jobjectArray JNICALL pxm_java_pxmobj_getattr_stringarray(JNIEnv *env, jobject self, jstring name);

// Questions and the matrix calculation.
jstring JNICALL pxm_java_pxmobj_getregisteredname(JNIEnv *env, jobject self);
// Each argument is one matrix or an array of them, and null makes an empty list. Elements that
// stand for no matrix are left out, so later ones move up.
jboolean JNICALL pxm_java_pxmobj_matrixcalc(JNIEnv *env, jobject self, jobject inputs, jobject outputs);
jstring JNICALL pxm_java_pxmobj_getpixmoclass(JNIEnv *env, jobject self);
// Looks the method up without calling it, so the peer isn't sent the message.
jboolean JNICALL pxm_java_pxmobj_understands(JNIEnv *env, jobject self, jstring msg);

}  // namespace pxm
