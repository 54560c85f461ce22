// Atoms to Java atoms and arrays, and back.
#include "matrix/core/java/pxm_java_atoms.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "pxm_memory.h"
#include "matrix/core/java/pxm_java_internal.h"
#include "matrix/core/java/pxm_java_string.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_sysmem.h"

namespace pxm {

namespace {

// Values cross in runs of this many through a buffer on the stack.
constexpr jsize kRun = 256;

// Ties a Java element type to its JNI array calls and its atom conversions, so that the copying
// loops below are written once. Only the three specializations exist; another type does not
// compile until it gets its own.
template <typename J> struct Prim;
template <> struct Prim<jint> {
    using Array = jintArray;
    static Array make(JNIEnv *e, jsize n) { return e->NewIntArray(n); }
    static void set(JNIEnv *e, Array a, jsize at, jsize n, const jint *v) { e->SetIntArrayRegion(a, at, n, v); }
    static void get(JNIEnv *e, Array a, jsize at, jsize n, jint *v) { e->GetIntArrayRegion(a, at, n, v); }
    static jint of(const t_atom *a) { return atom_getlong(a); }
    static void to(t_atom *a, jint v) { atom_setlong(a, v); }
};
template <> struct Prim<jfloat> {
    using Array = jfloatArray;
    static Array make(JNIEnv *e, jsize n) { return e->NewFloatArray(n); }
    static void set(JNIEnv *e, Array a, jsize at, jsize n, const jfloat *v) { e->SetFloatArrayRegion(a, at, n, v); }
    static void get(JNIEnv *e, Array a, jsize at, jsize n, jfloat *v) { e->GetFloatArrayRegion(a, at, n, v); }
    static jfloat of(const t_atom *a) { return atom_getfloat(a); }
    static void to(t_atom *a, jfloat v) { atom_setfloat(a, v); }
};
template <> struct Prim<jdouble> {
    using Array = jdoubleArray;
    static Array make(JNIEnv *e, jsize n) { return e->NewDoubleArray(n); }
    static void set(JNIEnv *e, Array a, jsize at, jsize n, const jdouble *v) { e->SetDoubleArrayRegion(a, at, n, v); }
    static void get(JNIEnv *e, Array a, jsize at, jsize n, jdouble *v) { e->GetDoubleArrayRegion(a, at, n, v); }
    // Doubles travel in the same float atoms as jfloat values do, through the same accessors.
    static jdouble of(const t_atom *a) { return atom_getfloat(a); }
    static void to(t_atom *a, jdouble v) { atom_setfloat(a, v); }
};

// A null array and a failed length call both count as length 0, so callers need a single test.
jsize length_of(JNIEnv *env, jarray array) {
    if (!array) return 0;
    const jsize n = env->GetArrayLength(array);
    return pxm_java_checkexception(env) ? 0 : n;
}

// Gives null rather than an empty array when there are no atoms. The result is a local reference
// that the caller owns.
template <typename J> typename Prim<J>::Array new_array(JNIEnv *env, long count, const t_atom *av) {
    if (count <= 0 || !av || count > INT32_MAX) return nullptr;
    auto array = Prim<J>::make(env, static_cast<jsize>(count));
    if (pxm_java_checkexception(env) || !array) return nullptr;
    J run[kRun];
    // 600 atoms cross in runs of 256, 256 and 88, so the stack buffer stays small whatever the
    // count.
    for (jsize at = 0; at < count; at += kRun) {
        const jsize n = static_cast<jsize>(std::min<long>(kRun, count - at));
        for (jsize i = 0; i < n; ++i) run[i] = Prim<J>::of(av + at + i);
        Prim<J>::set(env, array, at, n, run);
        // Stops at the first failed run; elements not yet written keep the zero that Java gives a
        // new array.
        if (pxm_java_checkexception(env)) break;
    }
    return array;
}

// The buffer must hold kJavaAtomBuffer atoms. A longer array is cut to that length, and the result
// is the number of atoms written: 0 for a null, empty or unreadable array.
template <typename J> long to_atoms(JNIEnv *env, typename Prim<J>::Array array, t_atom *buffer) {
    const jsize n = std::min<jsize>(length_of(env, array), kJavaAtomBuffer);
    if (n <= 0) return 0;
    J values[kJavaAtomBuffer];
    Prim<J>::get(env, array, 0, n, values);
    if (pxm_java_checkexception(env)) return 0;
    for (jsize i = 0; i < n; ++i) Prim<J>::to(buffer + i, values[i]);
    return n;
}

// Unlike to_atoms, this takes the whole array, into a block of its own on the heap. An empty
// holder stands for an empty array, lack of memory or a failed read.
template <typename J> JavaAtoms to_argv(JNIEnv *env, typename Prim<J>::Array array, const char *who) {
    JavaAtoms out;
    const jsize count = length_of(env, array);
    if (count <= 0 || !out.allocate(count, who)) return out;
    J run[kRun];
    for (jsize at = 0; at < count; at += kRun) {
        const jsize n = std::min<jsize>(kRun, count - at);
        Prim<J>::get(env, array, at, n, run);
        // Returns a fresh empty holder, so the caller never sees a half-filled list; the partly
        // filled block is freed with out.
        if (pxm_java_checkexception(env)) return JavaAtoms();
        for (jsize i = 0; i < n; ++i) Prim<J>::to(out.atoms() + at + i, run[i]);
    }
    return out;
}

// The answer of a typed call through `make` (count, atoms).
template <typename Make> auto from_result(t_atom *rv, Make make) -> decltype(make(0L, nullptr)) {
    if (!rv) return nullptr;
    // An empty answer gives null, an object gives an array of its values, and another atom becomes
    // an array of one element. The object is used up here: it is freed whether or not it had
    // values, so the caller must not touch the pointer still held in rv.
    switch (rv->a_type) {
    case A_NOTHING: return nullptr;
    case A_OBJ: {
        void *o = rv->a_w.w_obj;
        if (!o) return nullptr;
        long n = 0;
        t_atom *av = nullptr;
        object_getvalueof(o, &n, &av);
        // The array has to be built before the value list is released, since make reads the atoms
        // from it.
        auto made = n > 0 && av ? make(n, av) : nullptr;
        freeobject(o);
        if (av) sysmem_freeptr(av);
        return made;
    }
    default: return make(1L, rv);
    }
}

void set_nothing(t_atom *a) {
    a->a_type = A_NOTHING;
    a->a_w.w_long = 0;
}

}  // namespace

// pxm_freebytes needs the size of the block, so count_ must stay the count it was allocated with.
JavaAtoms::~JavaAtoms() {
    if (atoms_) pxm_freebytes(atoms_, count_ * static_cast<long>(sizeof(t_atom)));
}

// The source is left empty, so its destructor frees nothing and the block has one owner.
JavaAtoms::JavaAtoms(JavaAtoms &&other) noexcept
    : atoms_(std::exchange(other.atoms_, nullptr)), count_(std::exchange(other.count_, 0)) {}

JavaAtoms &JavaAtoms::operator=(JavaAtoms &&other) noexcept {
    if (this != &other) {
        // The present block moves into a temporary that frees it at the end of this branch. The
        // test above keeps a self-assignment from emptying the holder.
        JavaAtoms old(std::move(*this));
        atoms_ = std::exchange(other.atoms_, nullptr);
        count_ = std::exchange(other.count_, 0);
    }
    return *this;
}

// The new block is obtained before the old one is given up, so after a false answer the holder
// still has its former contents.
bool JavaAtoms::allocate(long count, const char *who) {
    if (count <= 0) return false;
    auto *block = static_cast<t_atom *>(pxm_getbytes(count * static_cast<long>(sizeof(t_atom))));
    if (!block) {
        error("%s: out of memory for %ld atoms", who, count);
        return false;
    }
    JavaAtoms old(std::move(*this));
    atoms_ = block;
    count_ = count;
    // Converters skip elements they cannot read, so each atom must start as a valid "nothing" and
    // not as stray memory.
    for (long i = 0; i < count; ++i) set_nothing(atoms_ + i);
    return true;
}

// Makes the Java atom through the static factory that fits the atom's type. The result is a local
// reference the caller must release, or null for an atom of another type, a missing factory or a
// failed call.
jobject pxm_java_newatom(JNIEnv *env, const t_atom *a) {
    const JavaBridge &b = java_bridge();
    if (!a || !b.atom_class) return nullptr;
    // The union holds an int, a float or a string reference, so one CallStaticObjectMethodA call
    // serves all three factories.
    jvalue arg;
    jmethodID factory;
    jstring text = nullptr;
    switch (a->a_type) {
    case A_LONG:
        arg.i = a->a_w.w_long;
        factory = b.newatom_int;
        break;
    case A_FLOAT:
        arg.f = a->a_w.w_float;
        factory = b.newatom_float;
        break;
    case A_SYM:
        // A symbol atom without a symbol becomes an empty Java string.
        text = pxm_java_newstring(env, a->a_w.w_sym ? a->a_w.w_sym->name : "");
        if (!text) return nullptr;
        arg.l = text;
        factory = b.newatom_string;
        break;
    default: error("pxm_java_newatom: default (%d)", static_cast<int>(a->a_type)); return nullptr;
    }
    jobject made = factory ? env->CallStaticObjectMethodA(b.atom_class, factory, &arg) : nullptr;
    pxm_java_checkexception(env);
    // Local references otherwise last until the native method returns, and array callers come
    // through here once per element.
    if (text) env->DeleteLocalRef(text);
    return made;
}

// The result has as many atoms as the array has elements, each at its own index. A null element, a
// failed call or an unknown type leaves A_NOTHING in its place, so later arguments do not shift.
JavaAtoms pxm_java_newargv(JNIEnv *env, jobjectArray array) {
    JavaAtoms out;
    const JavaBridge &b = java_bridge();
    const jsize count = length_of(env, array);
    if (count <= 0 || !out.allocate(count, "pxm_java_newargv")) return out;
    for (jsize i = 0; i < count; ++i) {
        jobject element = env->GetObjectArrayElement(array, i);
        // A pending Java exception has to be dealt with before the next JNI call, hence a check
        // after each call that can throw.
        if (pxm_java_checkexception(env) || !element) continue;
        t_atom *a = out.atoms() + i;
        // The Java atom's type number is compared directly with the C atom types, so both sides
        // must use the same codes.
        const jint type = env->CallIntMethod(element, b.atom_gettype);
        if (!pxm_java_checkexception(env)) {
            switch (type) {
            case A_LONG: {
                const jint v = env->CallIntMethod(element, b.atom_getint);
                if (!pxm_java_checkexception(env)) atom_setlong(a, v);
                break;
            }
            case A_FLOAT: {
                const jfloat v = env->CallFloatMethod(element, b.atom_getfloat);
                if (!pxm_java_checkexception(env)) atom_setfloat(a, v);
                break;
            }
            case A_SYM: {
                auto s = static_cast<jstring>(env->CallObjectMethod(element, b.atom_getstring));
                if (!pxm_java_checkexception(env)) {
                    // A string that yields no symbol leaves the atom as A_NOTHING.
                    if (t_symbol *sym = pxm_java_getsym(env, s)) atom_setsym(a, sym);
                }
                if (s) env->DeleteLocalRef(s);
                break;
            }
            default: post("pxm_java_newargv: default (%d)", static_cast<int>(type));
            }
        }
        // Released in each round, so a long array does not fill the local reference table.
        env->DeleteLocalRef(element);
    }
    return out;
}

// A count of 0 is valid here, even with null atoms, and gives an empty Java array, where the
// string and number versions answer null. An atom that cannot be converted leaves a null element
// at its index.
jobjectArray pxm_java_newatomarray(JNIEnv *env, long count, const t_atom *av) {
    const JavaBridge &b = java_bridge();
    if (count < 0 || count > INT32_MAX || (count && !av) || !b.atom_class) return nullptr;
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(count), b.atom_class, nullptr);
    if (pxm_java_checkexception(env) || !array) return nullptr;
    for (jsize i = 0; i < count; ++i) {
        jobject a = pxm_java_newatom(env, av + i);
        if (!a) continue;
        env->SetObjectArrayElement(array, i, a);
        pxm_java_checkexception(env);
        env->DeleteLocalRef(a);
    }
    return array;
}

// A string that cannot be made leaves a null element, and the others keep their places.
jobjectArray pxm_java_newstringarray(JNIEnv *env, long count, const t_atom *av) {
    const JavaBridge &b = java_bridge();
    if (count <= 0 || count > INT32_MAX || !av || !b.string_class) return nullptr;
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(count), b.string_class, nullptr);
    if (pxm_java_checkexception(env) || !array) return nullptr;
    for (jsize i = 0; i < count; ++i) {
        jstring s = pxm_java_newstring(env, atom_getsym(av + i)->name);
        if (!s) continue;
        env->SetObjectArrayElement(array, i, s);
        pxm_java_checkexception(env);
        env->DeleteLocalRef(s);
    }
    return array;
}

jobjectArray pxm_java_resultatoms(JNIEnv *env, t_atom *rv) {
    // The lambda's return type also fixes that of from_result, so a null answer has the right
    // array type. The three number versions below work the same way.
    return from_result(rv, [env](long n, const t_atom *av) { return pxm_java_newatomarray(env, n, av); });
}
jintArray pxm_java_resultintarray(JNIEnv *env, t_atom *rv) {
    return from_result(rv, [env](long n, const t_atom *av) { return new_array<jint>(env, n, av); });
}
jfloatArray pxm_java_resultfloatarray(JNIEnv *env, t_atom *rv) {
    return from_result(rv, [env](long n, const t_atom *av) { return new_array<jfloat>(env, n, av); });
}
jdoubleArray pxm_java_resultdoublearray(JNIEnv *env, t_atom *rv) {
    return from_result(rv, [env](long n, const t_atom *av) { return new_array<jdouble>(env, n, av); });
}

// These three convert atoms the caller already has; unlike the result versions above, they free
// nothing.
jintArray pxm_java_newintarray(JNIEnv *env, long count, const t_atom *av) { return new_array<jint>(env, count, av); }
jfloatArray pxm_java_newfloatarray(JNIEnv *env, long count, const t_atom *av) {
    return new_array<jfloat>(env, count, av);
}
jdoubleArray pxm_java_newdoublearray(JNIEnv *env, long count, const t_atom *av) {
    return new_array<jdouble>(env, count, av);
}

// For these three the caller supplies room for kJavaAtomBuffer atoms, whatever the array's length;
// the argv versions below have no such limit.
long pxm_java_intarray_toatoms(JNIEnv *env, jintArray array, t_atom *buffer) {
    return to_atoms<jint>(env, array, buffer);
}
long pxm_java_floatarray_toatoms(JNIEnv *env, jfloatArray array, t_atom *buffer) {
    return to_atoms<jfloat>(env, array, buffer);
}
long pxm_java_doublearray_toatoms(JNIEnv *env, jdoubleArray array, t_atom *buffer) {
    return to_atoms<jdouble>(env, array, buffer);
}

// The text names the caller in the out-of-memory message of allocate.
JavaAtoms pxm_java_intarray_argv(JNIEnv *env, jintArray array) { return to_argv<jint>(env, array, "pxm java"); }
JavaAtoms pxm_java_floatarray_argv(JNIEnv *env, jfloatArray array) {
    return to_argv<jfloat>(env, array, "pxm java");
}

// Null strings and failed reads stay A_NOTHING at their index, so the atom count still equals the
// array's length.
JavaAtoms pxm_java_stringarray_argv(JNIEnv *env, jobjectArray array) {
    JavaAtoms out;
    const jsize count = length_of(env, array);
    if (count <= 0 || !out.allocate(count, "pxm java")) return out;
    for (jsize i = 0; i < count; ++i) {
        auto s = static_cast<jstring>(env->GetObjectArrayElement(array, i));
        if (pxm_java_checkexception(env) || !s) continue;
        if (t_symbol *sym = pxm_java_getsym(env, s)) atom_setsym(out.atoms() + i, sym);
        env->DeleteLocalRef(s);
    }
    return out;
}

}  // namespace pxm
