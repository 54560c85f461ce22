// PixmoMatrix: the registration of its natives, its cell messages ("getcell", "setcell",
// "setcell3d", "setall" to the peer) and the matrix its copies work on.
#include "matrix/core/java/pxm_java_matrix.h"

#include <cstdint>

#include "matrix/core/java/pxm_java_atoms.h"
#include "matrix/core/java/pxm_java_internal.h"
#include "matrix/core/storage/pxm_matrix_internal.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_oldclass.h"

namespace pxm {

namespace {

// Coordinates, "val" or "plane" p "val", and the values.
constexpr long kCellAtoms = 2 * kJavaAtomBuffer + 3;

// Asks the peer for its matrix with "getmatrix". Null when the Java object has no living peer, and
// JavaMatrix then starts from a null matrix.
void *matrix_of(JNIEnv *env, jobject self) {
    void *peer = pxm_java_getpeer(env, self);
    return peer ? object_method(peer, java_syms().getmatrix) : nullptr;
}

// Sends a cell message to the peer; the answer is kept in rv (nothing without a peer).
void send_cell(JNIEnv *env, jobject self, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    // Cleared before the peer is looked up, so that without a peer the result functions find no
    // answer and return a null array to Java.
    rv->a_type = A_NOTHING;
    rv->a_w.w_long = 0;
    if (void *peer = pxm_java_getpeer(env, self)) object_method_typed(peer, s, ac, av, rv);
}

// A message whose answer is not wanted.
void send_cell(JNIEnv *env, jobject self, t_symbol *s, long ac, t_atom *av) {
    t_atom rv;
    send_cell(env, self, s, ac, av, &rv);
    // An object answer belongs to the receiver of the message. As this form hands nothing on, it
    // has to free the object itself.
    if (rv.a_type == A_OBJ && rv.a_w.w_obj) freeobject(rv.a_w.w_obj);
}

// Returns the count so that a call can fill the atoms and pass their number in one expression.
long xyz(t_atom *av, jint x, jint y, jint z) {
    atom_setlong(av, x);
    atom_setlong(av + 1, y);
    atom_setlong(av + 2, z);
    return 3;
}

// "getcell" x y z or with the coordinates of an int[], its answer through `result`.
template <typename Result> auto getcell3d(JNIEnv *env, jobject self, jint x, jint y, jint z, Result result) {
    t_atom av[3], rv;
    // xyz fills av while the arguments are evaluated, which is complete before send_cell starts.
    // Since av is passed as a pointer, the order among the arguments does not matter.
    send_cell(env, self, java_syms().getcell, xyz(av, x, y, z), av, &rv);
    return result(env, &rv);
}

template <typename Result> auto getcell(JNIEnv *env, jobject self, jintArray coords, Result result) {
    t_atom av[kJavaAtomBuffer], rv;
    // Without a peer the coordinates are not read and n is 0; send_cell then leaves rv as nothing.
    // A null coordinate array also gives 0, but there the peer still gets the message. At most 32
    // coordinates fit av, the limit the reader keeps.
    const long n = pxm_java_getpeer(env, self) ? pxm_java_intarray_toatoms(env, coords, av) : 0;
    send_cell(env, self, java_syms().getcell, n, av, &rv);
    // The result function turns the answer into the Java array and frees an object answer, so rv
    // must not be used after it.
    return result(env, &rv);
}

jobjectArray JNICALL getcell3d_atoms(JNIEnv *env, jobject self, jint x, jint y, jint z) {
    return getcell3d(env, self, x, y, z, pxm_java_resultatoms);
}
// The result function passed in fixes both the conversion and the return type, so the getters
// differ only in that argument and in how the coordinates arrive.
jintArray JNICALL getcell_int(JNIEnv *env, jobject self, jintArray c) {
    return getcell(env, self, c, pxm_java_resultintarray);
}
jintArray JNICALL getcell3d_int(JNIEnv *env, jobject self, jint x, jint y, jint z) {
    return getcell3d(env, self, x, y, z, pxm_java_resultintarray);
}
jfloatArray JNICALL getcell_float(JNIEnv *env, jobject self, jintArray c) {
    return getcell(env, self, c, pxm_java_resultfloatarray);
}
jfloatArray JNICALL getcell3d_float(JNIEnv *env, jobject self, jint x, jint y, jint z) {
    return getcell3d(env, self, x, y, z, pxm_java_resultfloatarray);
}
jdoubleArray JNICALL getcell_double(JNIEnv *env, jobject self, jintArray c) {
    return getcell(env, self, c, pxm_java_resultdoublearray);
}
jdoubleArray JNICALL getcell3d_double(JNIEnv *env, jobject self, jint x, jint y, jint z) {
    return getcell3d(env, self, x, y, z, pxm_java_resultdoublearray);
}

// One float atom per element: "setall" takes one value per plane.
void JNICALL setall(JNIEnv *env, jobject self, jdoubleArray values) {
    if (!pxm_java_getpeer(env, self)) return;
    t_atom av[kJavaAtomBuffer];
    // A null array still sends the message, with no values. Elements past the first 32 are left
    // out.
    send_cell(env, self, java_syms().setall, pxm_java_doublearray_toatoms(env, values, av), av);
}

// "setcell" coordinates "val" values; without values neither "val" nor values.
template <typename Array, typename ToAtoms>
void setcell(JNIEnv *env, jobject self, jintArray coords, Array values, ToAtoms to_atoms) {
    if (!pxm_java_getpeer(env, self)) return;
    // kCellAtoms is 2 * 32 + 3 = 67. The fullest message here is 32 coordinates, "val" and 32
    // values, 65 atoms.
    t_atom av[kCellAtoms];
    long n = pxm_java_intarray_toatoms(env, coords, av);
    if (values) {
        // With coordinates {4, 7} and values {255, 0, 128}, n is 2, "val" goes to av[2] and n
        // becomes 3; the values fill av[3] to av[5] and n ends at 6.
        atom_setsym(av + n++, java_syms().val);
        n += to_atoms(env, values, av + n);
    }
    send_cell(env, self, java_syms().setcell, n, av);
}

// "setcell" coordinates "plane" p "val" v.
template <typename Set> void setcell_plane(JNIEnv *env, jobject self, jintArray coords, jint plane, Set set) {
    if (!pxm_java_getpeer(env, self)) return;
    t_atom av[kCellAtoms];
    // With coordinates {4, 7}, plane 1 and value 9 the atoms are 4, 7, plane, 1, val, 9 and n ends
    // at 6. With 32 coordinates the message is 36 atoms, well within av.
    long n = pxm_java_intarray_toatoms(env, coords, av);
    atom_setsym(av + n++, java_syms().plane);
    atom_setlong(av + n++, plane);
    atom_setsym(av + n++, java_syms().val);
    set(av + n++);
    send_cell(env, self, java_syms().setcell, n, av);
}

// "setcell3d" x y z values.
template <typename Array, typename ToAtoms>
void setcell3d(JNIEnv *env, jobject self, jint x, jint y, jint z, Array values, ToAtoms to_atoms) {
    if (!pxm_java_getpeer(env, self)) return;
    // Three coordinates and at most 32 values, 35 atoms in all. There is no "val" between them, as
    // "setcell3d" takes a fixed number of coordinates.
    t_atom av[3 + kJavaAtomBuffer];
    const long n = xyz(av, x, y, z);
    // A null array adds 0 atoms, and the message then carries the three coordinates alone.
    send_cell(env, self, java_syms().setcell3d, n + to_atoms(env, values, av + n), av);
}

// The array type picks the reader: ints become long atoms, floats and doubles become float atoms.
void JNICALL setcell_ints(JNIEnv *env, jobject self, jintArray c, jintArray v) {
    setcell(env, self, c, v, pxm_java_intarray_toatoms);
}
void JNICALL setcell_floats(JNIEnv *env, jobject self, jintArray c, jfloatArray v) {
    setcell(env, self, c, v, pxm_java_floatarray_toatoms);
}
void JNICALL setcell_doubles(JNIEnv *env, jobject self, jintArray c, jdoubleArray v) {
    setcell(env, self, c, v, pxm_java_doublearray_toatoms);
}
void JNICALL setcell_plane_int(JNIEnv *env, jobject self, jintArray c, jint p, jint v) {
    // The lambda carries the value, so setcell_plane needs no knowledge of its type and only says
    // which atom to write.
    setcell_plane(env, self, c, p, [v](t_atom *a) { atom_setlong(a, v); });
}
void JNICALL setcell_plane_float(JNIEnv *env, jobject self, jintArray c, jint p, jfloat v) {
    setcell_plane(env, self, c, p, [v](t_atom *a) { atom_setfloat(a, v); });
}
void JNICALL setcell_plane_double(JNIEnv *env, jobject self, jintArray c, jint p, jdouble v) {
    setcell_plane(env, self, c, p, [v](t_atom *a) { atom_setfloat(a, v); });
}
void JNICALL setcell3d_ints(JNIEnv *env, jobject self, jint x, jint y, jint z, jintArray v) {
    setcell3d(env, self, x, y, z, v, pxm_java_intarray_toatoms);
}
void JNICALL setcell3d_floats(JNIEnv *env, jobject self, jint x, jint y, jint z, jfloatArray v) {
    setcell3d(env, self, x, y, z, v, pxm_java_floatarray_toatoms);
}
void JNICALL setcell3d_doubles(JNIEnv *env, jobject self, jint x, jint y, jint z, jdoubleArray v) {
    setcell3d(env, self, x, y, z, v, pxm_java_doublearray_toatoms);
}

void pxm_java_matrix_registernatives(JNIEnv *env, jclass c) {
    // Signatures: A an atom array, V a vector copy's (start, array, count, offset) for an array of
    // the letter given.
#define A "[Lcom/orvane/rux/Atom;"
// Adjacent string literals join: "(II" V("F") becomes "(II[I[FII)I", that is two ints, an int[], a
// float[], two more ints, and an int returned.
#define V(t) "[I[" t "II)I"
    // Overloads share a Java name, and the signature alone ties each row to its function.
    // java_native casts the function to a plain pointer, so the compiler cannot check a signature
    // against the C++ parameters; change both together, along with the Java declaration.
    const JNINativeMethod natives[] = {
        java_native("getcell3d", "(III)" A, getcell3d_atoms),
        java_native("getcellInt", "([I)[I", getcell_int),
        java_native("getcell3dInt", "(III)[I", getcell3d_int),
        java_native("getcellFloat", "([I)[F", getcell_float),
        java_native("getcell3dFloat", "(III)[F", getcell3d_float),
        java_native("getcellDouble", "([I)[D", getcell_double),
        java_native("getcell3dDouble", "(III)[D", getcell3d_double),
        java_native("setall", "([D)V", setall),
        java_native("setcell", "([I[I)V", setcell_ints),
        java_native("setcell", "([I[F)V", setcell_floats),
        java_native("setcell", "([I[D)V", setcell_doubles),
        java_native("setcell", "([III)V", setcell_plane_int),
        java_native("setcell", "([IIF)V", setcell_plane_float),
        java_native("setcell", "([IID)V", setcell_plane_double),
        java_native("setcell3d", "(III[I)V", setcell3d_ints),
        java_native("setcell3d", "(III[F)V", setcell3d_floats),
        java_native("setcell3d", "(III[D)V", setcell3d_doubles),
        java_native("copyVectorToArray", "(I" V("I"), pxm_java_matrix_vectortoarray_int),
        java_native("copyVectorToArray", "(I" V("F"), pxm_java_matrix_vectortoarray_float),
        java_native("copyVectorToArray", "(I" V("D"), pxm_java_matrix_vectortoarray_double),
        java_native("copyVectorToArrayPlanar", "(II" V("I"), pxm_java_matrix_vectortoarrayplanar_int),
        java_native("copyVectorToArrayPlanar", "(II" V("F"), pxm_java_matrix_vectortoarrayplanar_float),
        java_native("copyVectorToArrayPlanar", "(II" V("D"), pxm_java_matrix_vectortoarrayplanar_double),
        java_native("copyArrayToVector", "(I" V("I"), pxm_java_matrix_arraytovector_int),
        java_native("copyArrayToVector", "(I" V("F"), pxm_java_matrix_arraytovector_float),
        java_native("copyArrayToVector", "(I" V("D"), pxm_java_matrix_arraytovector_double),
        java_native("copyArrayToVectorPlanar", "(II" V("I"), pxm_java_matrix_arraytovectorplanar_int),
        java_native("copyArrayToVectorPlanar", "(II" V("F"), pxm_java_matrix_arraytovectorplanar_float),
        java_native("copyArrayToVectorPlanar", "(II" V("D"), pxm_java_matrix_arraytovectorplanar_double),
        java_native("copyPackedIntArrayToMatrix", "([I)I", pxm_java_matrix_copypackedintarraytomatrix),
        java_native("copyMatrixToArray", "([I)I", pxm_java_matrix_copymatrixtoarray_int),
        java_native("copyMatrixToArray", "([F)I", pxm_java_matrix_copymatrixtoarray_float),
        java_native("copyMatrixToArray", "([D)I", pxm_java_matrix_copymatrixtoarray_double),
        java_native("copyArrayToMatrix", "([I)I", pxm_java_matrix_copyarraytomatrix_int),
        java_native("copyArrayToMatrix", "([F)I", pxm_java_matrix_copyarraytomatrix_float),
        java_native("copyArrayToMatrix", "([D)I", pxm_java_matrix_copyarraytomatrix_double),
    };
#undef A
#undef V
    // The count comes from the table, so a new row needs no other change here. A row with no
    // matching native method in the Java class makes this call throw, and the exception is cleared
    // below.
    env->RegisterNatives(c, natives, sizeof natives / sizeof natives[0]);
    pxm_java_checkexception(env);
}

}  // namespace

JavaMatrix::JavaMatrix(JNIEnv *env, jobject self) : hold_(matrix_of(env, self)) {
    // The lock comes before the first look at the data and the info, so that both belong to the
    // same state of the matrix. It is still held when the constructor returns.
    hold_.lock();
    // Without data the type is not asked for, and typesize_ keeps its initial value.
    if (!hold_.data()) return;
    switch (cell_type(hold_.info().type)) {
    // These are the cell sizes java_with_cell selects by. Long and float32 cells share 4 bytes, so
    // the size alone does not tell them apart and that function takes is_long as well.
    case CellType::Char: typesize_ = 1; break;
    case CellType::Long:
    case CellType::Float32: typesize_ = 4; break;
    case CellType::Float64: typesize_ = 8; break;
    // Size 0 matches no case of java_with_cell, so a matrix of another type has no cell function
    // called for it.
    default: typesize_ = 0;
    }
}

// Counts single values, not cells: 4 planes of 320 by 240 give 4 * 320 * 240 = 307200. The product
// is kept in 64 bits because 32-bit dimensions can pass the 32-bit range together, as 4 planes of
// 40000 by 40000 do with 6400000000.
int64_t JavaMatrix::values() {
    const pxm_matrix_info &i = info();
    int64_t n = i.planecount;
    for (int32_t d = 0; d < i.dimcount; ++d) n *= i.dim[d];
    return n;
}

t_pxm_result pxm_java_matrix_init() {
    JNIEnv *env = pxm_java_attach();
    // Attaching fails when no VM is bound yet, so g_bridge.vm has to be set before this is called.
    if (!env) return PXM_ERR_GENERIC;
    java_syms();
    JavaLocalFrame frame(env, 32);
    JavaBridge &b = java_bridge_mutable();
    // Loaded only while unset, so a repeated call does not make a second global reference.
    if (!b.matrix_class) b.matrix_class = pxm_java_loadclass(env, "com/orvane/pixmo/PixmoMatrix");
    if (b.matrix_class) pxm_java_matrix_registernatives(env, b.matrix_class);
    pxm_java_checkexception(env);
    // Also returned when the class could not be loaded. The start tells that case by matrix_class
    // being null, not by this result.
    return PXM_ERR_NONE;
}

}  // namespace pxm
