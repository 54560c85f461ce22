// The Java bridge's shared state and helpers: the VM and the classes, methods and fields the
// natives use, the peer of a Java object, exceptions, local frames, and the threads the bridge
// attaches to the VM. The state is written once by the bridge's start and only read after it,
// so the natives read it without a lock.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>

#include "pxm_object.h"
#include "matrix/core/java/pxm_java.h"
#include "rux_types.h"

namespace pxm {

struct JavaBridge {
    JavaVM *vm = nullptr;
    jclass object_class = nullptr;  // com/orvane/pixmo/PixmoObject
    jfieldID peer_field = nullptr;  // its long "_p_obj"
    jclass atom_class = nullptr;    // com/orvane/rux/Atom
    jclass string_class = nullptr;
    jclass root_class = nullptr;    // java/lang/Object
    jmethodID newatom_int = nullptr, newatom_float = nullptr, newatom_string = nullptr;
    jmethodID atom_getint = nullptr, atom_getfloat = nullptr, atom_getstring = nullptr, atom_gettype = nullptr;
    jclass matrix_class = nullptr;  // com/orvane/pixmo/PixmoMatrix
    jclass listener_class = nullptr;
    jmethodID listener_notify = nullptr;
    jclass event_class = nullptr;
    jmethodID event_init = nullptr;
};

// The bridge state (empty until the start ran).
const JavaBridge &java_bridge();
JavaBridge &java_bridge_mutable();

// Symbols of the natives, interned by the start.
struct JavaSyms {
    t_symbol *bang, *int_, *float_, *pixmo, *registeredname, *pxm_matrix, *pxm_matrix_wrapper, *matrix_calc, *chuck,
        *append, *getmatrix, *pxm_linklist, *getcell, *setall, *setcell, *setcell3d, *val, *plane, *getcbdata,
        *setcbdata, *setcallback, *setcleanup, *subjectname, *empty, *box, *new_, *pxm_mop;
};
const JavaSyms &java_syms();

// The environment of the calling thread. A thread the VM does not know is attached, and is
// detached again when it ends; threads the VM already knows are left as they are. Null without
// a VM.
JNIEnv *pxm_java_attach();

// A global reference to the class of the slash-separated name, or null (posted).
jclass pxm_java_loadclass(JNIEnv *env, const char *name);
// 1 when an exception was pending (it is described, which clears it), else 0.
int pxm_java_checkexception(JNIEnv *env);
// The object's class name in dotted form, cut at a whole character to fit the buffer: 0, or -1
// with an empty buffer for a null object or when the name cannot be asked.
int pxm_java_getclassname(JNIEnv *env, jobject obj, char *buffer, size_t size);
// The library object a Java object stands for: null when its "_p_obj" is 0, or holds anything
// but an object that lives (a stale copy after freeing, a value set by reflection).
void *pxm_java_getpeer(JNIEnv *env, jobject obj);
void pxm_java_setpeer(JNIEnv *env, jobject obj, void *peer);

// Natives registered by the start, after the object class is known.
void pxm_java_object_registernatives(JNIEnv *env);
t_pxm_result pxm_java_matrix_init();
t_pxm_result pxm_java_listener_init();

// An entry of a native table.
template <typename F> JNINativeMethod java_native(const char *name, const char *signature, F f) {
    return {const_cast<char *>(name), const_cast<char *>(signature), reinterpret_cast<void *>(f)};
}

// A local frame of the given capacity for the scope.
class JavaLocalFrame {
public:
    JavaLocalFrame(JNIEnv *env, jint capacity);
    ~JavaLocalFrame();
    JavaLocalFrame(const JavaLocalFrame &) = delete;
    JavaLocalFrame &operator=(const JavaLocalFrame &) = delete;

private:
    JNIEnv *env_;
    bool pushed_;
};

// The lock under which natives change a Java object's peer or a peer's hold on its Java object.
void pxm_java_peerlock_enter();
void pxm_java_peerlock_exit();
struct JavaPeerLock {
    JavaPeerLock() { pxm_java_peerlock_enter(); }
    ~JavaPeerLock() { pxm_java_peerlock_exit(); }
    JavaPeerLock(const JavaPeerLock &) = delete;
    JavaPeerLock &operator=(const JavaPeerLock &) = delete;
};

}  // namespace pxm
