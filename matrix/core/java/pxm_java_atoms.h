// Atoms and Java values: single atoms as objects of com/orvane/rux/Atom, atom lists as Java
// arrays of them, and the numeric arrays int[], float[] and double[]. Counts are 32-bit; blocks
// come from library memory and are checked (a block that cannot be had is posted and gives the
// empty result). Every function takes the calling thread's environment and leaves no exception
// pending.
#pragma once

#include <jni.h>

#include "rux_types.h"

namespace pxm {

// Lists read from numeric arrays into a caller's buffer hold at most this many atoms.
constexpr long kJavaAtomBuffer = 32;

// A block of atoms in library memory, freed with its holder.
class JavaAtoms {
public:
    JavaAtoms() = default;
    ~JavaAtoms();
    JavaAtoms(JavaAtoms &&other) noexcept;
    JavaAtoms &operator=(JavaAtoms &&other) noexcept;
    JavaAtoms(const JavaAtoms &) = delete;
    JavaAtoms &operator=(const JavaAtoms &) = delete;

    // `count` atoms of type nothing; false (posted under `who`) when there is no memory.
    bool allocate(long count, const char *who);
    t_atom *atoms() const { return atoms_; }
    long count() const { return count_; }

private:
    t_atom *atoms_ = nullptr;
    long count_ = 0;
};

// A new local Java atom, or null (posted) for an atom of another type.
jobject pxm_java_newatom(JNIEnv *env, const t_atom *a);
// The atoms of a Java atom array (an element that is null is an atom of type nothing); empty
// for a null or empty array.
JavaAtoms pxm_java_newargv(JNIEnv *env, jobjectArray array);
// A new local Java atom array of the atoms.
jobjectArray pxm_java_newatomarray(JNIEnv *env, long count, const t_atom *av);

// The answer of a typed call as a Java array: null for no answer; the atoms of the atom list an
// object answer holds (the object is freed); a one-element array for any other atom.
jobjectArray pxm_java_resultatoms(JNIEnv *env, t_atom *rv);
jintArray pxm_java_resultintarray(JNIEnv *env, t_atom *rv);
jfloatArray pxm_java_resultfloatarray(JNIEnv *env, t_atom *rv);
jdoubleArray pxm_java_resultdoublearray(JNIEnv *env, t_atom *rv);

// New numeric arrays of the atoms (atom_getlong, atom_getfloat); null for none.
jintArray pxm_java_newintarray(JNIEnv *env, long count, const t_atom *av);
jfloatArray pxm_java_newfloatarray(JNIEnv *env, long count, const t_atom *av);
jdoubleArray pxm_java_newdoublearray(JNIEnv *env, long count, const t_atom *av);

// The first kJavaAtomBuffer elements of a numeric array into the buffer (ints as long atoms,
// floats and doubles as float atoms); the number written, 0 for a null array.
long pxm_java_intarray_toatoms(JNIEnv *env, jintArray array, t_atom *buffer);
long pxm_java_floatarray_toatoms(JNIEnv *env, jfloatArray array, t_atom *buffer);
long pxm_java_doublearray_toatoms(JNIEnv *env, jdoubleArray array, t_atom *buffer);

// Every element of an array as atoms: ints as long atoms, floats as float atoms, strings as
// symbols (a null element is an atom of type nothing). Empty for a null array.
JavaAtoms pxm_java_intarray_argv(JNIEnv *env, jintArray array);
JavaAtoms pxm_java_floatarray_argv(JNIEnv *env, jfloatArray array);
JavaAtoms pxm_java_stringarray_argv(JNIEnv *env, jobjectArray array);

// A new local String[] of the atoms' symbol names.
jobjectArray pxm_java_newstringarray(JNIEnv *env, long count, const t_atom *av);

}  // namespace pxm
