/*
 * Gives the Java bridge's tests two native classes to talk to, a way to start the bridge, and
 * short forms of the JNI calls they need. A message sent from Java reaches an echo handler, which
 * records it in a shared list and answers in its own way; the test then reads the list back as
 * text. The first call of env() defines the classes and starts the VM, and the JNI helpers go
 * through it. JavaTest wraps each test in a local reference frame and empties the record before
 * the test body. Java classes are cached as global references, which outlive those frames.
 */
#include "java_test_util.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>

#include "pxm_attr.h"
#include "pxm_linklist.h"
#include "pxm_object.h"
#include "kernel/text/utf8_append.h"

namespace jtest {

namespace {

// Handlers may run on several threads at once, so g_heard is read, appended to and cleared under
// this lock.
std::mutex g_heard_lock;
std::vector<Heard> g_heard;
// The array that "three" answered last, kept so that a test can compare its address. It is a plain
// pointer: clearing it frees nothing.
void *g_three = nullptr;
// Here -1 means that no matrix_calc came since the last clear, or that its list was null; an empty
// list gives 0.
long g_calc_inputs = -1, g_calc_outputs = -1;

// The object header comes first, so a pointer to the object is a pointer to the struct. The array
// lengths 64 and 4 are repeated where the attributes are made, and must change there too.
struct t_echo {
    t_object ob;
    t_atom value[64];
    t_atom_long valuecount;
    t_atom empty[4];
    t_atom_long emptycount;
};

struct t_named {
    t_object ob;
    t_symbol *regname;
};

// Both stay null until define_test_classes() runs; the two constructors allocate from them.
t_class *g_echo = nullptr;
t_class *g_named = nullptr;

// Copies the atoms, since the caller's array need not outlive the message. The copy is shallow:
// symbols and objects inside stay pointers. A null av gives an empty list whatever ac says, and a
// null symbol gives an empty name.
void keep(t_symbol *s, long ac, const t_atom *av) {
    std::lock_guard<std::mutex> guard(g_heard_lock);
    g_heard.push_back({s ? s->name : "", std::vector<t_atom>(av, av + (av ? ac : 0))});
}

void *echo_new(t_symbol *, long, t_atom *) {
    auto *x = static_cast<t_echo *>(object_alloc(g_echo));
    // Zero counts make both array attributes start empty; a failed allocation is handed on as
    // null.
    if (x) x->valuecount = x->emptycount = 0;
    return x;
}

// Records the message and leaves rv untouched, for messages whose answer does not matter.
t_rux_err echo_heard(t_echo *, t_symbol *s, long ac, t_atom *av, t_atom *) {
    keep(s, ac, av);
    return 0;
}

t_rux_err echo_echo(t_echo *, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    keep(s, ac, av);
    // A new array with all the arguments is the answer; nothing here holds on to it, so it is the
    // receiver's to release.
    atom_setobj(rv, atomarray_new(ac, av));
    return 0;
}

t_rux_err echo_one(t_echo *, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    keep(s, ac, av);
    // A bare number, to contrast with the answers that come as an array.
    atom_setlong(rv, 7);
    return 0;
}

t_rux_err echo_three(t_echo *, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    keep(s, ac, av);
    // One atom of each kind, so a single answer covers the conversion of a long, a float and a
    // symbol.
    t_atom three[3];
    atom_setlong(three, 1);
    atom_setfloat(three + 1, 2.5);
    atom_setsym(three + 2, gensym("three"));
    g_three = atomarray_new(3, three);
    atom_setobj(rv, g_three);
    return 0;
}

// A symbol whose bytes are no UTF-8.
t_rux_err echo_bad(t_echo *, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    keep(s, ac, av);
    // The literal is split because a hex escape takes every hex digit that follows, and b is one.
    atom_setsym(rv, gensym("a\xff" "b"));
    return 0;
}

// "int" answers its value, so that callers on several threads can add up what came back.
t_rux_err echo_int(t_echo *, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    keep(s, ac, av);
    // Without arguments rv is left as the caller set it.
    if (ac > 0) atom_setlong(rv, atom_getlong(av));
    return 0;
}

// Registered as A_CANT, so it gets the two lists as raw pointers and not as atoms. The call is
// recorded with no atoms; the list sizes go to the globals.
void *echo_calc(t_echo *, void *in, void *out) {
    g_calc_inputs = in ? pxm_linklist_getsize(static_cast<t_pxm_linklist *>(in)) : -1;
    g_calc_outputs = out ? pxm_linklist_getsize(static_cast<t_pxm_linklist *>(out)) : -1;
    keep(gensym("matrix_calc"), 0, nullptr);
    return nullptr;
}

void *named_new(t_symbol *, long, t_atom *) {
    auto *x = static_cast<t_named *>(object_alloc(g_named));
    if (x) x->regname = gensym("");
    return x;
}

t_pxm_result named_set(t_named *x, void *, long ac, t_atom *av) {
    t_symbol *name = ac > 0 ? atom_getsym(av) : gensym("");
    // The name is stored only after registration gives back x itself. If another object comes
    // back, the error leaves regname as it was: with "a" set and "b" refused, it still reads "a".
    // An empty name skips registration.
    if (name->name[0] && object_register(gensym("pixmo"), name, x) != x) return PXM_ERR_GENERIC;
    x->regname = name;
    return 0;
}

void add_attr(t_class *c, void *attr) { pxm_class_addattr(c, static_cast<t_object *>(attr)); }

}  // namespace

void define_test_classes() {
    // Makes repeated calls harmless; without it the classes would be made and registered again.
    if (g_echo) return;
    g_echo = pxm_class_new("pxmtest_echo", reinterpret_cast<t_method>(echo_new), nullptr, sizeof(t_echo), A_GIMME, 0);
    const struct {
        const char *name;
        void *fun;
    } messages[] = {
        {"echo", reinterpret_cast<void *>(echo_echo)},   {"one", reinterpret_cast<void *>(echo_one)},
        {"three", reinterpret_cast<void *>(echo_three)}, {"int", reinterpret_cast<void *>(echo_int)},
        {"float", reinterpret_cast<void *>(echo_heard)}, {"bang", reinterpret_cast<void *>(echo_heard)},
        {"tell", reinterpret_cast<void *>(echo_heard)},   {"bad", reinterpret_cast<void *>(echo_bad)},
        {"getcell", reinterpret_cast<void *>(echo_echo)}, {"setcell", reinterpret_cast<void *>(echo_heard)},
        {"setcell3d", reinterpret_cast<void *>(echo_heard)}, {"setall", reinterpret_cast<void *>(echo_heard)},
    };
    // All handlers in the table share one signature with a result atom, as A_GIMMEBACK needs. A
    // handler with another signature must be added apart, like echo_calc below.
    for (const auto &m : messages) pxm_class_addmethod(g_echo, reinterpret_cast<t_method>(m.fun), m.name, A_GIMMEBACK, 0);
    pxm_class_addmethod(g_echo, reinterpret_cast<t_method>(echo_calc), "matrix_calc", A_CANT, 0);
    // The attribute reaches the struct by the two offsets, first the count and then the atoms. 64
    // is the length of value, and a larger number would let writes run into valuecount.
    add_attr(g_echo, pxm_object_new(gensym("pxm_attr_offset_array"), "value", gensym("atom"), 64L, 0L, nullptr, nullptr,
                                    static_cast<long>(offsetof(t_echo, valuecount)),
                                    static_cast<long>(offsetof(t_echo, value))));
    add_attr(g_echo, pxm_object_new(gensym("pxm_attr_offset_array"), "empty", gensym("atom"), 4L, 0L, nullptr, nullptr,
                                    static_cast<long>(offsetof(t_echo, emptycount)),
                                    static_cast<long>(offsetof(t_echo, empty))));
    pxm_class_register(g_echo);

    g_named = pxm_class_new("pxmtest_named", reinterpret_cast<t_method>(named_new), nullptr, sizeof(t_named), A_GIMME, 0);
    // Writing goes through named_set, so setting the attribute from Java also registers the
    // object.
    add_attr(g_named, pxm_object_new(gensym("pxm_attr_offset"), "registeredname", gensym("symbol"), 0L, nullptr,
                                     reinterpret_cast<t_method>(named_set), static_cast<long>(offsetof(t_named, regname))));
    pxm_class_register(g_named);
}

// Returns a copy made under the lock, so a test can walk it while handlers still append.
std::vector<Heard> heard() {
    std::lock_guard<std::mutex> guard(g_heard_lock);
    return g_heard;
}

void clear_heard() {
    std::lock_guard<std::mutex> guard(g_heard_lock);
    g_heard.clear();
    g_three = nullptr;
    g_calc_inputs = g_calc_outputs = -1;
}

void *last_three() { return g_three; }

// Returns the input size and writes the output size through the pointer, which must not be null.
long calc_sizes(long *outputs) {
    *outputs = g_calc_outputs;
    return g_calc_inputs;
}

// Turns atoms into text that a test can compare in one go: long 1, float 2.5 and symbol three give
// 1 2.5f 'three'. The f keeps the float 2 apart from the long 2. Kinds without a case show as type
// and their number.
std::string describe(const std::vector<t_atom> &atoms) {
    std::ostringstream out;
    for (const t_atom &a : atoms) {
        if (&a != &atoms.front()) out << ' ';
        switch (a.a_type) {
        case A_LONG: out << a.a_w.w_long; break;
        case A_FLOAT: out << a.a_w.w_float << 'f'; break;
        case A_SYM: out << '\'' << a.a_w.w_sym->name << '\''; break;
        case A_NOTHING: out << "nothing"; break;
        default: out << "type" << a.a_type;
        }
    }
    return out.str();
}

void add_program_support() { ASSERT_EQ(path_addnamed(1, PXM_JAVA_PROGRAM_SUPPORT, 1), 0); }

long javainit() {
    // The message goes to the object bound to the symbol "pxm", so the library must have been
    // started before.
    t_object *kernel = static_cast<t_object *>(gensym("pxm")->thing);
    // object_method answers a pointer whose value is the error code itself; it is not to be
    // dereferenced.
    return static_cast<long>(reinterpret_cast<intptr_t>(object_method(kernel, gensym("javainit"))));
}

JavaVM *published_vm() { return static_cast<JavaVM *>(gensym("_#RUX_JAVA_VM#_")->thing); }

JNIEnv *env() {
    // The start runs once in a process and its result is kept, even when null. A JNIEnv belongs to
    // one thread, so env() and the helpers built on it must stay on the thread that called it
    // first.
    static JNIEnv *started = [] {
        define_test_classes();
        if (!PXM_JAVA_HAVE_JAR) return static_cast<JNIEnv *>(nullptr);
        add_program_support();
        const std::string log = posts_of([] { EXPECT_EQ(javainit(), 0); });
        EXPECT_NE(log.find("Pixmo Java support installed"), std::string::npos) << log;
        JNIEnv *e = nullptr;
        // GetEnv only looks up this thread's environment; it relies on javainit having attached
        // the thread.
        if (JavaVM *vm = published_vm()) vm->GetEnv(reinterpret_cast<void **>(&e), JNI_VERSION_1_8);
        return e;
    }();
    // Outside the static initializer, so a failed start is reported at each call and not just in
    // the first test.
    if (PXM_JAVA_HAVE_JAR) {
        EXPECT_NE(started, nullptr) << "the bridge did not start";
    }
    return started;
}

void JavaTest::SetUp() {
    env = jtest::env();
    if (!env) GTEST_SKIP() << "the Java bridge's classes were not built (no javac)";
    // Local references made by the helpers collect in this frame and are freed together in
    // TearDown. None may be kept for a later test.
    ASSERT_EQ(env->PushLocalFrame(4096), 0);
    clear_heard();
}

void JavaTest::TearDown() {
    // TearDown also runs after a skip in SetUp, when env is null and no frame was pushed.
    if (env) env->PopLocalFrame(nullptr);
}

// To be called after JNI calls that can throw. Clearing matters as much as reporting, since most
// JNI functions must not be called while an exception is pending. The environment must not be
// null.
bool no_exception(const char *what) {
    JNIEnv *e = env();
    if (!e->ExceptionCheck()) return true;
    e->ExceptionDescribe();
    e->ExceptionClear();
    ADD_FAILURE() << "an exception is pending after " << what;
    return false;
}

// A local reference would die with the test's frame, so the cache holds global ones. A failed
// lookup is cached as null too: the failure is recorded once, and later calls return null quietly.
// Names use slashes, as in java/lang/String.
jclass cls(const char *name) {
    static std::map<std::string, jclass> classes;
    auto it = classes.find(name);
    if (it != classes.end()) return it->second;
    JNIEnv *e = env();
    jclass local = e->FindClass(name);
    no_exception(name);
    jclass global = local ? static_cast<jclass>(e->NewGlobalRef(local)) : nullptr;
    if (local) e->DeleteLocalRef(local);
    EXPECT_NE(global, nullptr) << name;
    classes[name] = global;
    return global;
}

// The arguments must match sig in number, order and type, because a jvalue carries no type to
// check. A missing class or constructor gives null and a recorded failure.
jobject make(const char *name, const char *sig, std::initializer_list<jvalue> args) {
    JNIEnv *e = env();
    jclass c = cls(name);
    jmethodID init = c ? e->GetMethodID(c, "<init>", sig) : nullptr;
    no_exception(sig);
    if (!init) return nullptr;
    std::vector<jvalue> values(args);
    jobject made = e->NewObjectA(c, init, values.data());
    no_exception(name);
    return made;
}

namespace {

jvalue invoke(jobject o, jclass c, bool is_static, const char *name, const char *sig,
              std::initializer_list<jvalue> args) {
    JNIEnv *e = env();
    jvalue out;
    // Zeroes the whole union, so after a void call or a missing method each member reads as zero
    // or null.
    out.j = 0;
    jmethodID m = is_static ? e->GetStaticMethodID(c, name, sig) : e->GetMethodID(c, name, sig);
    if (!no_exception(name) || !m) {
        ADD_FAILURE() << "no method " << name << sig;
        return out;
    }
    std::vector<jvalue> values(args);
    // The first character after the closing bracket selects the JNI call: (I)Lcom/orvane/rux/Atom;
    // gives L, which goes to the default with arrays. Byte, char and short results have no case,
    // so signatures must not return them.
    const char ret = std::string(sig).substr(std::string(sig).find(')') + 1)[0];
#define JTEST_CALL(Kind) (is_static ? e->CallStatic##Kind##MethodA(c, m, values.data()) : e->Call##Kind##MethodA(o, m, values.data()))
    switch (ret) {
    case 'V': is_static ? e->CallStaticVoidMethodA(c, m, values.data()) : e->CallVoidMethodA(o, m, values.data()); break;
    case 'Z': out.z = JTEST_CALL(Boolean); break;
    case 'I': out.i = JTEST_CALL(Int); break;
    case 'J': out.j = JTEST_CALL(Long); break;
    case 'F': out.f = JTEST_CALL(Float); break;
    case 'D': out.d = JTEST_CALL(Double); break;
    default: out.l = JTEST_CALL(Object); break;
    }
#undef JTEST_CALL
    no_exception(name);
    return out;
}

}  // namespace

jvalue call(jobject o, const char *name, const char *sig, std::initializer_list<jvalue> args) {
    JNIEnv *e = env();
    // The lookup starts at the object's run-time class, so inherited methods are found as well.
    // The object must not be null.
    jclass c = e->GetObjectClass(o);
    jvalue out = invoke(o, c, false, name, sig, args);
    e->DeleteLocalRef(c);
    return out;
}

jvalue call_static(const char *classname, const char *name, const char *sig, std::initializer_list<jvalue> args) {
    return invoke(nullptr, cls(classname), true, name, sig, args);
}

// Through UTF-16, as the VM's modified UTF-8 holds no four-byte characters (the texts here are
// well-formed UTF-8).
jstring str(const char *text) {
    std::vector<jchar> units;
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    while (*s) {
        uint32_t cp = *s;
        // The lead byte tells how many bytes follow, and the mask below strips its length bits.
        // For E2 82 AC, more is 2, the mask is 0x0F and cp starts at 2; the two following bytes
        // make it 0x20AC.
        int more = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        if (more) cp &= 0x3F >> more;
        // The test of *s stops at the terminator if a sequence is cut short.
        for (++s; more > 0 && *s; --more, ++s) cp = (cp << 6) | (*s & 0x3F);
        // Beyond 0xFFFF a character takes two units: 0x1F600 less 0x10000 is 0xF600, which gives
        // 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            units.push_back(static_cast<jchar>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<jchar>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<jchar>(cp));
        }
    }
    return env()->NewString(units.data(), static_cast<jsize>(units.size()));
}

std::string text(jobject s) {
    // Marked apart from an empty string, which gives an empty text.
    if (!s) return "<null>";
    JNIEnv *e = env();
    const jsize n = e->GetStringLength(static_cast<jstring>(s));
    std::vector<jchar> units(static_cast<size_t>(n));
    e->GetStringRegion(static_cast<jstring>(s), 0, n, units.data());
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t cp = units[i];
        // Joins a surrogate pair and steps over its second unit: 0xD83D and 0xDE00 give 0x1F600
        // again. A high surrogate at the very end has no partner and is passed on alone.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size()) cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        rux::utf8_append(out, cp);
    }
    return out;
}

jintArray ints(std::vector<jint> v) {
    jintArray a = env()->NewIntArray(static_cast<jsize>(v.size()));
    env()->SetIntArrayRegion(a, 0, static_cast<jsize>(v.size()), v.data());
    return a;
}
jfloatArray floats(std::vector<jfloat> v) {
    jfloatArray a = env()->NewFloatArray(static_cast<jsize>(v.size()));
    env()->SetFloatArrayRegion(a, 0, static_cast<jsize>(v.size()), v.data());
    return a;
}
jdoubleArray doubles(std::vector<jdouble> v) {
    jdoubleArray a = env()->NewDoubleArray(static_cast<jsize>(v.size()));
    env()->SetDoubleArrayRegion(a, 0, static_cast<jsize>(v.size()), v.data());
    return a;
}
jobjectArray strings(std::vector<const char *> v) {
    jobjectArray a = env()->NewObjectArray(static_cast<jsize>(v.size()), cls("java/lang/String"), nullptr);
    // A null entry is skipped and so stays null in the Java array, which was filled with nulls
    // when made.
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i]) env()->SetObjectArrayElement(a, static_cast<jsize>(i), str(v[i]));
    return a;
}

std::vector<jint> ints_of(jobject a) {
    // A null array and an empty one both give an empty vector; a test that must tell them apart
    // has to look at the reference.
    if (!a) return {};
    std::vector<jint> v(static_cast<size_t>(env()->GetArrayLength(static_cast<jarray>(a))));
    env()->GetIntArrayRegion(static_cast<jintArray>(a), 0, static_cast<jsize>(v.size()), v.data());
    return v;
}
std::vector<jfloat> floats_of(jobject a) {
    if (!a) return {};
    std::vector<jfloat> v(static_cast<size_t>(env()->GetArrayLength(static_cast<jarray>(a))));
    env()->GetFloatArrayRegion(static_cast<jfloatArray>(a), 0, static_cast<jsize>(v.size()), v.data());
    return v;
}
std::vector<jdouble> doubles_of(jobject a) {
    if (!a) return {};
    std::vector<jdouble> v(static_cast<size_t>(env()->GetArrayLength(static_cast<jarray>(a))));
    env()->GetDoubleArrayRegion(static_cast<jdoubleArray>(a), 0, static_cast<jsize>(v.size()), v.data());
    return v;
}
std::vector<std::string> strings_of(jobject a) {
    std::vector<std::string> v;
    if (!a) return v;
    const jsize n = env()->GetArrayLength(static_cast<jarray>(a));
    // Null elements arrive as <null>, so positions are kept.
    for (jsize i = 0; i < n; ++i) v.push_back(text(env()->GetObjectArrayElement(static_cast<jobjectArray>(a), i)));
    return v;
}

// The C++ argument type picks the Java overload: 2 makes an int atom and 2.0f a float atom.
jobject atom(jint i) { return call_static("com/orvane/rux/Atom", "newAtom", "(I)Lcom/orvane/rux/Atom;", {jv(i)}).l; }
jobject atom(jfloat f) { return call_static("com/orvane/rux/Atom", "newAtom", "(F)Lcom/orvane/rux/Atom;", {jv(f)}).l; }
jobject atom(const char *s) {
    return call_static("com/orvane/rux/Atom", "newAtom", "(Ljava/lang/String;)Lcom/orvane/rux/Atom;", {jv(str(s))}).l;
}

jobjectArray atom_array(std::initializer_list<jobject> atoms) {
    jobjectArray a = env()->NewObjectArray(static_cast<jsize>(atoms.size()), cls("com/orvane/rux/Atom"), nullptr);
    jsize i = 0;
    for (jobject o : atoms) env()->SetObjectArrayElement(a, i++, o);
    return a;
}

// Writes the same form as the overload for native atoms, so what Java holds and what a handler
// heard can be compared as text. A null element shows as null, a null array as <null>.
std::string describe(jobject atoms) {
    if (!atoms) return "<null>";
    std::ostringstream out;
    const jsize n = env()->GetArrayLength(static_cast<jarray>(atoms));
    for (jsize i = 0; i < n; ++i) {
        if (i) out << ' ';
        jobject a = env()->GetObjectArrayElement(static_cast<jobjectArray>(atoms), i);
        if (!a) {
            out << "null";
            continue;
        }
        switch (call(a, "getType", "()I").i) {
        case 1: out << call(a, "getInt", "()I").i; break;
        case 2: out << call(a, "getFloat", "()F").f << 'f'; break;
        case 3: out << '\'' << text(call(a, "getString", "()Ljava/lang/String;").l) << '\''; break;
        default: out << "?";
        }
        // Frees the element's reference in each round, so long arrays do not fill the test's
        // frame.
        env()->DeleteLocalRef(a);
    }
    return out.str();
}

jobject pixmo_object(const char *classname, jobjectArray args) {
    return make("com/orvane/pixmo/PixmoObject", "(Ljava/lang/String;[Lcom/orvane/rux/Atom;)V",
                {jv(str(classname)), jv(args)});
}

jobject pixmo_matrix(jint planes, const char *type, std::vector<jint> dims) {
    return make("com/orvane/pixmo/PixmoMatrix", "(ILjava/lang/String;[I)V", {jv(planes), jv(str(type)), jv(ints(dims))});
}

void *peer_of(jobject o) {
    // The field is looked up in PixmoObject, so the object must be of that class or one derived
    // from it. It holds the native pointer as a 64-bit number.
    jfieldID f = env()->GetFieldID(cls("com/orvane/pixmo/PixmoObject"), "_p_obj", "J");
    return reinterpret_cast<void *>(static_cast<intptr_t>(env()->GetLongField(o, f)));
}

// Only overwrites the number: the former peer is not freed, and the new one is not checked.
void set_peer(jobject o, void *peer) {
    jfieldID f = env()->GetFieldID(cls("com/orvane/pixmo/PixmoObject"), "_p_obj", "J");
    env()->SetLongField(o, f, static_cast<jlong>(reinterpret_cast<intptr_t>(peer)));
}

}  // namespace jtest
