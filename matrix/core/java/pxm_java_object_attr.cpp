// PixmoObject's "setAttr" and "getAttr" families: the peer's attributes through the runtime's
// attribute calls.
#include "matrix/core/java/pxm_java_atoms.h"
#include "matrix/core/java/pxm_java_internal.h"
#include "matrix/core/java/pxm_java_object.h"
#include "matrix/core/java/pxm_java_string.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_sysmem.h"

namespace pxm {

namespace {

// Sets the attribute with the atoms `args` makes (after the peer and the name were found):
// true when the runtime took the value.
template <typename Args> jboolean set_attr(JNIEnv *env, jobject self, jstring name, Args args) {
    // Name, peer and symbol are found in turn, and a failure at any step leaves s null. The value
    // is then never converted, since args hasn't run yet.
    void *peer = name ? pxm_java_getpeer(env, self) : nullptr;
    t_symbol *s = peer ? pxm_java_getsym(env, name) : nullptr;
    if (!s) return JNI_FALSE;
    // Starts as an error, so a maker that doesn't call its callee answers false.
    t_rux_err r = RUX_ERR_GENERIC;
    // The maker calls back instead of returning atoms because they live in its own frame. The
    // runtime must take the value before that call returns.
    args([&](long ac, t_atom *av) { r = object_attr_setvalueof(peer, s, ac, av); });
    return r == RUX_ERR_NONE ? JNI_TRUE : JNI_FALSE;
}

// The attribute's current atoms, freed with the holder; none without a peer or a name.
class AttrValue {
public:
    // Any failure ends with a count of 0, which is the one thing the getters test before they read
    // an atom.
    AttrValue(JNIEnv *env, jobject self, jstring name) {
        void *peer = name ? pxm_java_getpeer(env, self) : nullptr;
        t_symbol *s = peer ? pxm_java_getsym(env, name) : nullptr;
        // On an error only the count is reset. A block the runtime may already have handed over
        // stays in av_, so the destructor still frees it.
        if (s && object_attr_getvalueof(peer, s, &ac_, &av_) != RUX_ERR_NONE) ac_ = 0;
        // Keeps the rule that a count other than 0 comes with a block that can be read.
        if (!av_) ac_ = 0;
    }
    ~AttrValue() {
        if (av_) sysmem_freeptr(av_);
    }
    // A copy would hold the same block, and it would be freed twice.
    AttrValue(const AttrValue &) = delete;
    AttrValue &operator=(const AttrValue &) = delete;
    long count() const { return ac_; }
    t_atom *atoms() const { return av_; }

private:
    // Both members need these starting values: without a symbol the runtime isn't called, and the
    // destructor still looks at av_.
    long ac_ = 0;
    t_atom *av_ = nullptr;
};

}  // namespace

jboolean JNICALL pxm_java_pxmobj_setattr_atoms(JNIEnv *env, jobject self, jstring name, jobjectArray v) {
    return set_attr(env, self, name, [env, v](auto call) {
        // argv is a local of the maker, so its atoms last through the call and go when the maker
        // returns.
        JavaAtoms argv = pxm_java_newargv(env, v);
        call(argv.count(), argv.atoms());
    });
}

jboolean JNICALL pxm_java_pxmobj_setattr_int(JNIEnv *env, jobject self, jstring name, jint v) {
    return set_attr(env, self, name, [v](auto call) {
        t_atom a;
        atom_setlong(&a, v);
        // The atom sits on the maker's stack, which is enough because set_attr uses it inside this
        // call.
        call(1, &a);
    });
}

jboolean JNICALL pxm_java_pxmobj_setattr_ints(JNIEnv *env, jobject self, jstring name, jintArray v) {
    return set_attr(env, self, name, [env, v](auto call) {
        JavaAtoms argv = pxm_java_intarray_argv(env, v);
        call(argv.count(), argv.atoms());
    });
}

jboolean JNICALL pxm_java_pxmobj_setattr_float(JNIEnv *env, jobject self, jstring name, jfloat v) {
    return set_attr(env, self, name, [v](auto call) {
        t_atom a;
        atom_setfloat(&a, v);
        call(1, &a);
    });
}

jboolean JNICALL pxm_java_pxmobj_setattr_floats(JNIEnv *env, jobject self, jstring name, jfloatArray v) {
    return set_attr(env, self, name, [env, v](auto call) {
        JavaAtoms argv = pxm_java_floatarray_argv(env, v);
        call(argv.count(), argv.atoms());
    });
}

jboolean JNICALL pxm_java_pxmobj_setattr_string(JNIEnv *env, jobject self, jstring name, jstring v) {
    // Tested before set_attr because the maker below would turn a null string into a set with no
    // atoms.
    if (!v) return JNI_FALSE;
    return set_attr(env, self, name, [env, v](auto call) {
        t_symbol *s = pxm_java_getsym(env, v);
        // Reached when a string that isn't null gives no symbol, as when there is no memory for
        // its text. The runtime then gets an empty value and its answer decides the result.
        if (!s) return call(0, nullptr);
        t_atom a;
        atom_setsym(&a, s);
        call(1, &a);
    });
}

jboolean JNICALL pxm_java_pxmobj_setattr_strings(JNIEnv *env, jobject self, jstring name, jobjectArray v) {
    return set_attr(env, self, name, [env, v](auto call) {
        JavaAtoms argv = pxm_java_stringarray_argv(env, v);
        call(argv.count(), argv.atoms());
    });
}

jobjectArray JNICALL pxm_java_pxmobj_getattr(JNIEnv *env, jobject self, jstring name) {
    AttrValue value(env, self, name);
    // The Java array is built before value goes out of scope and frees the atoms. The other
    // getters keep to the same order.
    return value.count() ? pxm_java_newatomarray(env, value.count(), value.atoms()) : nullptr;
}

jint JNICALL pxm_java_pxmobj_getattr_int(JNIEnv *env, jobject self, jstring name) {
    AttrValue value(env, self, name);
    // The count guards the read: without it, an empty attribute would have atom_getlong read
    // through a pointer that may be null.
    return value.count() ? atom_getlong(value.atoms()) : 0;
}

jintArray JNICALL pxm_java_pxmobj_getattr_intarray(JNIEnv *env, jobject self, jstring name) {
    AttrValue value(env, self, name);
    // No test of the count here: the maker gets 0 and possibly a null block, and decides what Java
    // sees.
    return pxm_java_newintarray(env, value.count(), value.atoms());
}

jfloat JNICALL pxm_java_pxmobj_getattr_float(JNIEnv *env, jobject self, jstring name) {
    AttrValue value(env, self, name);
    return value.count() ? atom_getfloat(value.atoms()) : 0.f;
}

jfloatArray JNICALL pxm_java_pxmobj_getattr_floatarray(JNIEnv *env, jobject self, jstring name) {
    AttrValue value(env, self, name);
    return pxm_java_newfloatarray(env, value.count(), value.atoms());
}

jstring JNICALL pxm_java_pxmobj_getattr_string(JNIEnv *env, jobject self, jstring name) {
    AttrValue value(env, self, name);
    // The symbol's name is UTF-8 and is converted to a new Java string here.
    return value.count() ? pxm_java_newstring(env, atom_getsym(value.atoms())->name) : nullptr;
}

jobjectArray JNICALL pxm_java_pxmobj_getattr_stringarray(JNIEnv *env, jobject self, jstring name) {
    AttrValue value(env, self, name);
    return pxm_java_newstringarray(env, value.count(), value.atoms());
}

}  // namespace pxm
