// PixmoObject: making the library object of a class name (every made object gets a registered
// name), freeing it, and the registration of the class's natives.
#include "matrix/core/java/pxm_java_object.h"

#include <cstdint>
#include <cstring>

#include "pxm_attr.h"
#include "matrix/core/java/pxm_java_atoms.h"
#include "matrix/core/java/pxm_java_internal.h"
#include "matrix/core/java/pxm_java_string.h"
#include "rux_class.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// The longest class name, in bytes.
constexpr size_t kClassNameMost = 255;

// Matrix operators, whose constructors take no atoms, are made as their boxes make them: without
// arguments. Every other class is made from the atoms.
void *make(t_symbol *classsym, JavaAtoms argv) {
    const JavaSyms &s = java_syms();
    t_class *c = class_findbyname(s.pixmo, classsym);
    // The lookup is done here and not passed in, so a class registered by a plug-in that
    // pxm_java_pxmobj_new has just loaded is found. An unknown class gives nullptr, which reaches
    // Java as 0.
    if (!c) return nullptr;
    // True only for a class that has a constructor, whose first argument type is A_CANT, and that
    // has no typed wrapper under new_. The null test on ctor must come first, since types is read
    // through it.
    const bool by_code = c->ctor && static_cast<unsigned char>(c->ctor->types[0]) == A_CANT &&
                         !class_typedwrapper_get(c, s.new_);
    // Both conditions are needed for the call without arguments: a class with the pxm_mop
    // adornment but an ordinary typed constructor still gets its atoms here.
    if (!by_code || !pxm_class_adornment_get(c, s.pxm_mop))
        return object_new_typed(s.pixmo, classsym, argv.count(), argv.atoms());
    // Arguments to an operator are refused with a message, not dropped silently, and no object is
    // made.
    if (argv.count()) {
        error("pxm_java_pxmobj_new: %s takes no arguments", classsym->name);
        return nullptr;
    }
    return pxm_object_new(classsym);
}

}  // namespace

// Answers the new object's address as a long, or 0 when there is no name, the name is too long or
// the class can't be made. The peer is not set here; the caller gets the address only as the
// return value.
jlong JNICALL pxm_java_pxmobj_new(JNIEnv *env, jobject, jstring classname, jobjectArray args) {
    if (!classname) return 0;
    JavaText name(env, classname);
    if (!name.valid()) return 0;
    // This bound keeps the copy below within its buffer: 255 bytes and the terminator fill all
    // 256.
    if (name.size() > kClassNameMost) {
        error("pxm_java_pxmobj_new: a class name of %zu bytes is too long (at most %zu)", name.size(), kClassNameMost);
        return 0;
    }
    const JavaSyms &s = java_syms();
    // The symbol of the name as given is taken before the dots are replaced, because the box class
    // is looked up under it.
    t_symbol *dotted = name.sym();
    char underscored[kClassNameMost + 1];
    std::memcpy(underscored, name.c_str(), name.size() + 1);
    // Library classes are looked up with underscores: "a.b.c" becomes "a_b_c".
    for (char *c = underscored; *c; ++c)
        if (*c == '.') *c = '_';
    t_symbol *classsym = gensym(underscored);
    // Java matrices are named matrices.
    if (classsym == s.pxm_matrix) classsym = s.pxm_matrix_wrapper;
    // A plug-in that defines the box class of the dotted name registers the library class when
    // it is loaded; looking for the box class loads it.
    if (!class_findbyname(s.pixmo, classsym)) class_findbyname(s.box, dotted);
    void *x = make(classsym, pxm_java_newargv(env, args));
    // An object that already has a name after construction keeps it. A failed registration is only
    // reported, and the object is still returned.
    if (x && !pxm_java_registeredname(x) && pxm_java_register(x, symbol_unique()) != PXM_ERR_NONE)
        error("pxm_java_pxmobj_new: error trying to register object");
    return static_cast<jlong>(reinterpret_cast<intptr_t>(x));
}

// Serves both _free and freePeer, so a second call through either finds no peer and does nothing.
void JNICALL pxm_java_pxmobj_free(JNIEnv *env, jobject self) {
    void *peer;
    {
        // One of two threads freeing the same object frees it.
        JavaPeerLock lock;
        // Reading and clearing the peer must stay under one lock; otherwise two threads could both
        // read the same pointer and free it twice.
        peer = pxm_java_getpeer(env, self);
        pxm_java_setpeer(env, self, nullptr);
    }
    // Runs after the lock's scope has ended, so the peer lock is not held while the object is torn
    // down.
    if (peer) freeobject(peer);
}

t_symbol *pxm_java_registeredname(void *x) {
    const JavaSyms &s = java_syms();
    // The attribute is asked first; the registry is searched by pointer only when it gives no name
    // or the empty symbol. Callers get nullptr for "no name", never the empty symbol.
    t_symbol *name = pxm_attr_getsym(x, s.registeredname);
    if (!name || name == s.empty) name = pxm_object_findregisteredbyptr(x);
    return name && name != s.empty ? name : nullptr;
}

t_pxm_result pxm_java_register(void *x, t_symbol *name) {
    const JavaSyms &s = java_syms();
    // Refuses a null name, a name already in use and an object already registered, so one name
    // never replaces another here.
    if (!name || object_findregistered(s.pixmo, name) || pxm_object_findregisteredbyptr(x)) return PXM_ERR_GENERIC;
    // An object with a registeredname attribute is named through that attribute; object_register
    // is called directly only for one without it.
    if (object_attr_get(x, s.registeredname))
        pxm_attr_setsym(x, s.registeredname, name);
    else
        object_register(s.pixmo, name, x);
    return PXM_ERR_NONE;
}

void pxm_java_object_registernatives(JNIEnv *env) {
    // Signatures: S a String, A an atom array.
#define S "Ljava/lang/String;"
// Adjacent literals join, so "(" S A ")J" reads "(Ljava/lang/String;[Lcom/orvane/rux/Atom;)J".
#define A "[Lcom/orvane/rux/Atom;"
    // Overloads such as send share a Java name and are told apart by signature alone, so each
    // signature must match both the Java declaration and the parameters of its function.
    const JNINativeMethod natives[] = {
        java_native("_new", "(" S A ")J", pxm_java_pxmobj_new),
        java_native("_free", "()V", pxm_java_pxmobj_free),
        java_native("freePeer", "()V", pxm_java_pxmobj_free),
        java_native("bang", "()" A, pxm_java_pxmobj_bang),
        java_native("send", "(I)" A, pxm_java_pxmobj_send_int),
        java_native("send", "(F)" A, pxm_java_pxmobj_send_float),
        java_native("send", "(" S A ")" A, pxm_java_pxmobj_send_atoms),
        java_native("send", "(" S "I)" A, pxm_java_pxmobj_send_msg_int),
        java_native("send", "(" S "[I)" A, pxm_java_pxmobj_send_msg_ints),
        java_native("send", "(" S "F)" A, pxm_java_pxmobj_send_msg_float),
        java_native("send", "(" S "[F)" A, pxm_java_pxmobj_send_msg_floats),
        java_native("send", "(" S S ")" A, pxm_java_pxmobj_send_msg_string),
        java_native("send", "(" S "[" S ")" A, pxm_java_pxmobj_send_msg_strings),
        java_native("setAttr", "(" S A ")Z", pxm_java_pxmobj_setattr_atoms),
        java_native("setAttr", "(" S "I)Z", pxm_java_pxmobj_setattr_int),
        java_native("setAttr", "(" S "[I)Z", pxm_java_pxmobj_setattr_ints),
        java_native("setAttr", "(" S "F)Z", pxm_java_pxmobj_setattr_float),
        java_native("setAttr", "(" S "[F)Z", pxm_java_pxmobj_setattr_floats),
        java_native("setAttr", "(" S S ")Z", pxm_java_pxmobj_setattr_string),
        java_native("setAttr", "(" S "[" S ")Z", pxm_java_pxmobj_setattr_strings),
        java_native("getAttr", "(" S ")" A, pxm_java_pxmobj_getattr),
        java_native("getAttrInt", "(" S ")I", pxm_java_pxmobj_getattr_int),
        java_native("getAttrIntArray", "(" S ")[I", pxm_java_pxmobj_getattr_intarray),
        java_native("getAttrFloat", "(" S ")F", pxm_java_pxmobj_getattr_float),
        java_native("getAttrFloatArray", "(" S ")[F", pxm_java_pxmobj_getattr_floatarray),
        java_native("getAttrString", "(" S ")" S, pxm_java_pxmobj_getattr_string),
        java_native("getAttrStringArray", "(" S ")[" S, pxm_java_pxmobj_getattr_stringarray),
        java_native("getRegisteredName", "()" S, pxm_java_pxmobj_getregisteredname),
        java_native("matrixcalc", "(Ljava/lang/Object;Ljava/lang/Object;)Z", pxm_java_pxmobj_matrixcalc),
        java_native("getPixmoClass", "()" S, pxm_java_pxmobj_getpixmoclass),
        java_native("understands", "(" S ")Z", pxm_java_pxmobj_understands),
    };
#undef S
#undef A
    // object_class must be set in the bridge before this call. A name or signature the class
    // doesn't declare raises NoSuchMethodError, which the next line checks for.
    env->RegisterNatives(java_bridge().object_class, natives, sizeof natives / sizeof natives[0]);
    pxm_java_checkexception(env);
}

}  // namespace pxm
