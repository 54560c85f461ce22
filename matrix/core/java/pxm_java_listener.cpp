// PixmoListener: its peer is a library listener; "_attach" points it at a subject and gives it
// the bridge's callback, which turns every notification into a PixmoEvent for the Java
// listener's "notify", on the thread that notified. The peer holds the Java listener by one
// global reference from its first "_attach" until it is freed.
#include "matrix/core/java/pxm_java_atoms.h"
#include "matrix/core/java/pxm_java_internal.h"
#include "matrix/core/java/pxm_java_string.h"
#include "pxm_attr.h"
#include "pxm_listener.h"
#include "rux_object.h"

namespace pxm {

namespace {

void pxm_java_listener_callback(void *data, t_symbol *subject, t_symbol *msg, long ac, t_atom *av) {
    const JavaBridge &b = java_bridge();
    JNIEnv *env = pxm_java_attach();
    if (!env || !data || !b.event_class || !b.event_init || !b.listener_notify) return;
    JavaLocalFrame frame(env, 32);
    jstring s = pxm_java_newstring(env, subject ? subject->name : "");
    jstring m = pxm_java_newstring(env, msg ? msg->name : "");
    jobjectArray atoms = pxm_java_newatomarray(env, ac, av);
    jobject event = env->NewObject(b.event_class, b.event_init, s, m, atoms);
    if (pxm_java_checkexception(env) || !event) return;
    env->CallVoidMethod(static_cast<jobject>(data), b.listener_notify, event);
    pxm_java_checkexception(env);
}

// The peer is going: it no longer holds the Java listener.
void pxm_java_listener_cleanup(void *data) {
    JNIEnv *env = pxm_java_attach();
    if (env && data) env->DeleteGlobalRef(static_cast<jobject>(data));
}

void JNICALL pxm_java_listener_attach(JNIEnv *env, jobject self, jstring subject) {
    void *peer = pxm_java_getpeer(env, self);
    if (!peer) return;
    const JavaSyms &s = java_syms();
    {
        JavaPeerLock lock;
        if (!pxm_object_method(peer, s.getcbdata)) {
            jobject held = env->NewGlobalRef(self);
            pxm_java_checkexception(env);
            pxm_object_method(peer, s.setcbdata, held);
            pxm_object_method(peer, s.setcleanup, pxm_java_listener_cleanup);
            pxm_object_method(peer, s.setcallback, pxm_java_listener_callback);
        }
    }
    t_symbol *name = subject ? pxm_java_getsym(env, subject) : nullptr;
    pxm_attr_setsym(peer, s.subjectname, name ? name : s.empty);
}

}  // namespace

t_pxm_result pxm_java_listener_init() {
    JNIEnv *env = pxm_java_attach();
    if (!env) return PXM_ERR_GENERIC;
    java_syms();
    JavaLocalFrame frame(env, 32);
    JavaBridge &b = java_bridge_mutable();
    if (!b.listener_class) b.listener_class = pxm_java_loadclass(env, "com/orvane/pixmo/PixmoListener");
    if (b.listener_class) {
        b.listener_notify = env->GetMethodID(b.listener_class, "notify", "(Lcom/orvane/pixmo/PixmoEvent;)V");
        pxm_java_checkexception(env);
        const JNINativeMethod natives[] = {
            java_native("_attach", "(Ljava/lang/String;)V", pxm_java_listener_attach),
        };
        env->RegisterNatives(b.listener_class, natives, 1);
        pxm_java_checkexception(env);
    }
    if (!b.event_class) b.event_class = pxm_java_loadclass(env, "com/orvane/pixmo/PixmoEvent");
    if (b.event_class) {
        b.event_init = env->GetMethodID(b.event_class, "<init>",
                                        "(Ljava/lang/String;Ljava/lang/String;[Lcom/orvane/rux/Atom;)V");
        pxm_java_checkexception(env);
    }
    return PXM_ERR_NONE;
}

}  // namespace pxm
