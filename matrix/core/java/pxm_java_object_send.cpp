// PixmoObject's "bang" and "send": typed messages to the peer with arguments of several Java
// shapes; the answer comes back as a Java atom array (null for none).
#include <utility>

#include "matrix/core/java/pxm_java_atoms.h"
#include "matrix/core/java/pxm_java_internal.h"
#include "matrix/core/java/pxm_java_object.h"
#include "matrix/core/java/pxm_java_string.h"
#include "rux_atom.h"
#include "rux_object.h"

namespace pxm {

namespace {

// Sends the message to the peer; `args` makes the atoms and calls its callee with them.
template <typename Args> jobjectArray send_to(JNIEnv *env, void *peer, t_symbol *s, Args args) {
    // Both overloads of send end here, so a missing peer or symbol stops the message before args
    // makes any atoms.
    if (!peer || !s) return nullptr;
    t_atom rv;
    // Preset to nothing so that a method that leaves rv untouched reads as no answer, not as
    // whatever was on the stack.
    rv.a_type = A_NOTHING;
    rv.a_w.w_long = 0;
    // rv is declared outside the maker because it must outlast the argument atoms, which are gone
    // when args returns.
    args([&](long ac, t_atom *av) { object_method_typed(peer, s, ac, av, &rv); });
    return pxm_java_resultatoms(env, &rv);
}

// For messages whose symbol the bridge already holds (bang, int and float). The type of the third
// argument picks between this overload and the one that takes a Java string.
template <typename Args> jobjectArray send(JNIEnv *env, jobject self, t_symbol *s, Args args) {
    return send_to(env, pxm_java_getpeer(env, self), s, args);
}

// Nothing is converted for an object without a peer or a null message.
template <typename Args> jobjectArray send(JNIEnv *env, jobject self, jstring msg, Args args) {
    // The peer is looked up before the name is converted, so an object without one costs no string
    // conversion or new symbol.
    void *peer = msg ? pxm_java_getpeer(env, self) : nullptr;
    return peer ? send_to(env, peer, pxm_java_getsym(env, msg), args) : nullptr;
}

// Returns a maker that holds its own copy of v. The atom is made only when the maker runs and
// lives until call returns, so the callee mustn't keep its address.
auto one_long(jint v) {
    return [v](auto call) {
        t_atom a;
        atom_setlong(&a, v);
        call(1, &a);
    };
}

// The float counterpart of one_long, shared by send_float and send_msg_float.
auto one_float(jfloat v) {
    return [v](auto call) {
        t_atom a;
        atom_setfloat(&a, v);
        call(1, &a);
    };
}

}  // namespace

jobjectArray JNICALL pxm_java_pxmobj_bang(JNIEnv *env, jobject self) {
    // A bang carries no arguments, so the callee gets a count of 0 and no atoms to read.
    return send(env, self, java_syms().bang, [](auto call) { call(0, nullptr); });
}

jobjectArray JNICALL pxm_java_pxmobj_send_int(JNIEnv *env, jobject self, jint v) {
    return send(env, self, java_syms().int_, one_long(v));
}

jobjectArray JNICALL pxm_java_pxmobj_send_float(JNIEnv *env, jobject self, jfloat v) {
    return send(env, self, java_syms().float_, one_float(v));
}

jobjectArray JNICALL pxm_java_pxmobj_send_atoms(JNIEnv *env, jobject self, jstring msg, jobjectArray args) {
    return send(env, self, msg, [env, args](auto call) {
        // argv must stay a named local: its atoms have to last until the peer has handled the
        // message.
        JavaAtoms argv = pxm_java_newargv(env, args);
        call(argv.count(), argv.atoms());
    });
}

jobjectArray JNICALL pxm_java_pxmobj_send_msg_int(JNIEnv *env, jobject self, jstring msg, jint v) {
    return send(env, self, msg, one_long(v));
}

jobjectArray JNICALL pxm_java_pxmobj_send_msg_ints(JNIEnv *env, jobject self, jstring msg, jintArray v) {
    return send(env, self, msg, [env, v](auto call) {
        JavaAtoms argv = pxm_java_intarray_argv(env, v);
        call(argv.count(), argv.atoms());
    });
}

jobjectArray JNICALL pxm_java_pxmobj_send_msg_float(JNIEnv *env, jobject self, jstring msg, jfloat v) {
    return send(env, self, msg, one_float(v));
}

jobjectArray JNICALL pxm_java_pxmobj_send_msg_floats(JNIEnv *env, jobject self, jstring msg, jfloatArray v) {
    return send(env, self, msg, [env, v](auto call) {
        JavaAtoms argv = pxm_java_floatarray_argv(env, v);
        call(argv.count(), argv.atoms());
    });
}

jobjectArray JNICALL pxm_java_pxmobj_send_msg_string(JNIEnv *env, jobject self, jstring msg, jstring v) {
    // Stops here because the maker below would send the message without arguments for a null
    // string.
    if (!v) return nullptr;
    return send(env, self, msg, [env, v](auto call) {
        t_atom a;
        t_symbol *s = pxm_java_getsym(env, v);
        // A string that gives no symbol still sends the message, with no arguments, so the atom is
        // never passed on unset.
        if (!s) return call(0, nullptr);
        atom_setsym(&a, s);
        call(1, &a);
    });
}

jobjectArray JNICALL pxm_java_pxmobj_send_msg_strings(JNIEnv *env, jobject self, jstring msg, jobjectArray v) {
    return send(env, self, msg, [env, v](auto call) {
        // The whole array becomes the arguments of one message, not one message per string.
        JavaAtoms argv = pxm_java_stringarray_argv(env, v);
        call(argv.count(), argv.atoms());
    });
}

}  // namespace pxm
