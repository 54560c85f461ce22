// The Java bridge's tests: a program on the shared runtime and library that starts the bridge as
// a patcher would (the settings object's "javainit" with the program's support folder in the
// search path), then drives the bridge's Java classes through JNI as Java code would: every call
// of a Java method runs its native. After each call no exception may be pending.
#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "common/stdout_capture.h"
#include "rux.h"

namespace jtest {

// Posts of the callable (the console's echo), which must hold no JNI check warning.
template <typename F> std::string posts_of(F fn) {
    const std::string out = ruxtest::stdout_of(fn);
    EXPECT_EQ(out.find("WARNING in native method"), std::string::npos) << out;
    return out;
}

// The program's support folder (vqj.vqe, java/pixmo.jar) into the search path.
void add_program_support();
// "javainit" to the settings object, its answer.
long javainit();
// The published VM, or null.
JavaVM *published_vm();

// The environment of the main thread once the bridge started with the program's Java support
// (started on first use); null without the bridge's jar.
JNIEnv *env();

// Tests with the bridge started: each runs in a local frame of its own (skipped without the
// bridge's jar).
class JavaTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    JNIEnv *env = nullptr;
};

// Fails the test when an exception is pending (and clears it); true when none was.
bool no_exception(const char *what);

// Values for Java calls.
inline jvalue jv(jint i) { jvalue v; v.i = i; return v; }
inline jvalue jv(jfloat f) { jvalue v; v.f = f; return v; }
inline jvalue jv(jdouble d) { jvalue v; v.d = d; return v; }
inline jvalue jv(jobject l) { jvalue v; v.l = l; return v; }

// A global reference to the class (slash-separated).
jclass cls(const char *name);
// A new object of the class with the constructor's signature.
jobject make(const char *name, const char *sig, std::initializer_list<jvalue> args = {});
// Calls the instance method (or the static one, for a class) and checks for exceptions; the
// answer is the member of the signature's return type.
jvalue call(jobject o, const char *name, const char *sig, std::initializer_list<jvalue> args = {});
jvalue call_static(const char *classname, const char *name, const char *sig, std::initializer_list<jvalue> args = {});

// Java values of C++ ones, and back.
jstring str(const char *text);
std::string text(jobject s);  // "<null>" for null
jintArray ints(std::vector<jint> v);
jfloatArray floats(std::vector<jfloat> v);
jdoubleArray doubles(std::vector<jdouble> v);
jobjectArray strings(std::vector<const char *> v);  // a null entry is a null element
std::vector<jint> ints_of(jobject a);
std::vector<jfloat> floats_of(jobject a);
std::vector<jdouble> doubles_of(jobject a);
std::vector<std::string> strings_of(jobject a);

// Java atoms: made through the factories; an atom array's elements described as "1", "0.5f" or
// "'text'" (null elements as "null"), space-separated; "<null>" for a null array.
jobject atom(jint i);
jobject atom(jfloat f);
jobject atom(const char *s);
jobjectArray atom_array(std::initializer_list<jobject> atoms);
std::string describe(jobject atoms);

// A PixmoObject of the library class named with dots, and a PixmoMatrix.
jobject pixmo_object(const char *classname, jobjectArray args = nullptr);
jobject pixmo_matrix(jint planes, const char *type, std::vector<jint> dims);
// The peer address in "_p_obj", and a Java object's peer set by hand (as reflection could).
void *peer_of(jobject o);
void set_peer(jobject o, void *peer);

// The library class "pxmtest_echo" (Java "pxmtest.echo"): every message it hears is kept.
// "echo" and "getcell" answer their atoms as an atom list, "one" the long 7, "three" an atom
// list of three (whose address is kept), "int" its value, "bad" a symbol that is no UTF-8;
// "float", "bang", "tell", "setcell", "setcell3d" and "setall" answer nothing. "matrix_calc"
// keeps its lists' sizes. Attributes "value" (up to 64 atoms) and "empty" (never set).
// "pxmtest_named" has a "registeredname" attribute whose setter registers the object.
struct Heard {
    std::string selector;
    std::vector<t_atom> atoms;
};
void define_test_classes();
std::vector<Heard> heard();
void clear_heard();
void *last_three();
long calc_sizes(long *outputs);
std::string describe(const std::vector<t_atom> &atoms);

}  // namespace jtest
