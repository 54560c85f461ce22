// PixmoObject's questions (registered name, class, understood messages) and "matrixcalc", which
// runs the peer's matrix calculation on matrices that Java names or holds.
#include <cstdint>
#include <cstring>

#include "matrix/core/java/pxm_java_internal.h"
#include "matrix/core/java/pxm_java_object.h"
#include "matrix/core/java/pxm_java_string.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_post.h"

namespace pxm {

namespace {

constexpr size_t kClassNameBuffer = 256;

// The matrix a Java argument stands for: a String names a registered matrix, a bridge object
// (a PixmoMatrix or any PixmoObject, subclasses too) answers its peer's matrix. Anything else
// is posted and stands for nothing.
void *pxm_java_matrixarg(JNIEnv *env, const char *classname, jobject obj) {
    const JavaBridge &b = java_bridge();
    if (obj && b.string_class && env->IsInstanceOf(obj, b.string_class)) {
        t_symbol *name = pxm_java_getsym(env, static_cast<jstring>(obj));
        return name ? object_findregistered(java_syms().pixmo, name) : nullptr;
    }
    if (obj && b.object_class && env->IsInstanceOf(obj, b.object_class)) {
        void *peer = pxm_java_getpeer(env, obj);
        return peer ? object_method(peer, java_syms().getmatrix) : nullptr;
    }
    error("vqj: PixmoObject.matrixcalc() argument is not String, or PixmoMatrix: %s", obj ? classname : "null");
    return nullptr;
}

// A new list of the matrices an argument stands for: one, or one per element of an array of
// objects.
void *pxm_java_matrixlist(JNIEnv *env, jobject arg) {
    const JavaSyms &s = java_syms();
    void *list = object_new(s.pixmo, s.pxm_linklist);
    if (!list || !arg) return list;
    char classname[kClassNameBuffer];
    pxm_java_getclassname(env, arg, classname, sizeof classname);
    auto add = [&](const char *name, jobject obj) {
        if (void *matrix = pxm_java_matrixarg(env, name, obj)) object_method(list, s.append, matrix);
    };
    if (classname[0] != '[' || std::strlen(classname) <= 4) {
        add(classname, arg);
        return list;
    }
    auto array = static_cast<jobjectArray>(arg);
    const jsize n = env->GetArrayLength(array);
    if (pxm_java_checkexception(env)) return list;
    for (jsize i = 0; i < n; ++i) {
        jobject element = env->GetObjectArrayElement(array, i);
        if (pxm_java_checkexception(env)) continue;
        char elementclass[kClassNameBuffer];
        pxm_java_getclassname(env, element, elementclass, sizeof elementclass);
        add(elementclass, element);
        if (element) env->DeleteLocalRef(element);
    }
    return list;
}

}  // namespace

jstring JNICALL pxm_java_pxmobj_getregisteredname(JNIEnv *env, jobject self) {
    void *peer = pxm_java_getpeer(env, self);
    t_symbol *name = peer ? pxm_java_registeredname(peer) : nullptr;
    return name ? pxm_java_newstring(env, name->name) : nullptr;
}

jboolean JNICALL pxm_java_pxmobj_matrixcalc(JNIEnv *env, jobject self, jobject inputs, jobject outputs) {
    void *peer = pxm_java_getpeer(env, self);
    if (!peer) return JNI_FALSE;
    const JavaSyms &s = java_syms();
    void *in = pxm_java_matrixlist(env, inputs);
    void *out = pxm_java_matrixlist(env, outputs);
    const auto r = static_cast<t_pxm_result>(reinterpret_cast<intptr_t>(object_method(peer, s.matrix_calc, in, out)));
    if (r != PXM_ERR_NONE) error("%d calling matrixcalc on %s", static_cast<int>(r), object_classname(peer)->name);
    // The lists go; the matrices stay.
    if (in) object_method(in, s.chuck);
    if (out) object_method(out, s.chuck);
    return r == PXM_ERR_NONE ? JNI_TRUE : JNI_FALSE;
}

jstring JNICALL pxm_java_pxmobj_getpixmoclass(JNIEnv *env, jobject self) {
    void *peer = pxm_java_getpeer(env, self);
    t_symbol *name = peer ? object_classname(peer) : nullptr;
    return name ? pxm_java_newstring(env, name->name) : nullptr;
}

jboolean JNICALL pxm_java_pxmobj_understands(JNIEnv *env, jobject self, jstring msg) {
    void *peer = msg ? pxm_java_getpeer(env, self) : nullptr;
    t_symbol *s = peer ? pxm_java_getsym(env, msg) : nullptr;
    return s && zgetfn(static_cast<t_object *>(peer), s) ? JNI_TRUE : JNI_FALSE;
}

}  // namespace pxm
