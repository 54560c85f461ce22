// The Java bridge's start: binds the VM that the Java host plug-in "vqj" publishes as the thing
// of "_#RUX_JAVA_VM#_", looks up the classes, methods and fields the natives use and registers
// the natives of the object, matrix and listener classes. Also the helpers every native shares:
// thread attachment, exceptions, class names, peers and local frames.
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "matrix/core/java/pxm_java_internal.h"
#include "matrix/core/java/pxm_java_string.h"
#include "rux_atom.h"
#include "rux_locatefile.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Filled by start() while g_start_lock is held. vm is set first, since pxm_java_attach reads it;
// the object and atom lookups follow, and the matrix and listener inits add their own entries
// through java_bridge_mutable.
JavaBridge g_bridge;
std::atomic<bool> g_started{false};
std::mutex g_start_lock;
// Taken through JavaPeerLock. A std::mutex is not recursive, so code that holds it must not reach
// another JavaPeerLock on the same thread.
std::mutex g_peer_lock;
// Filled by the first pxm_java_getclassname that needs it, on whatever thread that is. Two threads
// may both look the id up; they store the same value, so no lock is needed.
std::atomic<jmethodID> g_class_getname{nullptr};

pthread_once_t g_detach_once = PTHREAD_ONCE_INIT;
// The value under this key is the VM pointer, set only on threads the bridge attached. pthread
// runs a key's destructor only for a value that is not null, so other threads end without a
// detach.
pthread_key_t g_detach_key;

// Runs when a thread the bridge attached ends.
void detach_thread(void *vm) { static_cast<JavaVM *>(vm)->DetachCurrentThread(); }
void make_detach_key() { pthread_key_create(&g_detach_key, detach_thread); }

constexpr jint kFrame = 32;
const char kVmSymbol[] = "_#RUX_JAVA_VM#_";
const char kInstallUtility[] = "com.orvane.pixmo.PixmoInstallUtility";

// Only the result counts, 0 meaning found; the path and type the search fills in are dropped.
bool pixmo_jar_found() {
    char name[MAX_PATH_CHARS] = "pixmo.jar";
    short path = 0;
    t_fourcc type = 0;
    return locatefile_extended(name, &path, &type, nullptr, 0) == 0;
}

// The published VM; when none is, the Java host is made once (it publishes the VM it starts or
// finds) and freed again. The host's box class is made by name in the box namespace, which loads
// its plug-in (the object maker knows only the older classes).
JavaVM *published_vm() {
    t_symbol *s = gensym(kVmSymbol);
    if (!s->thing) {
        t_atom arg;
        atom_setsym(&arg, gensym(kInstallUtility));
        if (void *host = object_new_typed(gensym("box"), gensym("vqj"), 1, &arg)) freeobject(host);
    }
    // The thing is read again here, since making the host may have set it. It is still null when
    // no VM was published, which start() reports.
    return static_cast<JavaVM *>(s->thing);
}

// A null class gives a null id, so a class that failed to load needs no check at each lookup. A
// failed lookup leaves a Java exception pending, which must be cleared before the next JNI call.
jmethodID static_method(JNIEnv *env, jclass c, const char *name, const char *sig) {
    if (!c) return nullptr;
    jmethodID m = env->GetStaticMethodID(c, name, sig);
    pxm_java_checkexception(env);
    return m;
}

jmethodID method(JNIEnv *env, jclass c, const char *name, const char *sig) {
    if (!c) return nullptr;
    jmethodID m = env->GetMethodID(c, name, sig);
    pxm_java_checkexception(env);
    return m;
}

void load_atom_classes(JNIEnv *env) {
    JavaBridge &b = g_bridge;
    b.atom_class = pxm_java_loadclass(env, "com/orvane/rux/Atom");
    b.string_class = pxm_java_loadclass(env, "java/lang/String");
    b.root_class = pxm_java_loadclass(env, "java/lang/Object");
    // The three newAtom overloads share one name, and only the signature picks between int, float
    // and String.
    b.newatom_int = static_method(env, b.atom_class, "newAtom", "(I)Lcom/orvane/rux/Atom;");
    b.newatom_float = static_method(env, b.atom_class, "newAtom", "(F)Lcom/orvane/rux/Atom;");
    b.newatom_string = static_method(env, b.atom_class, "newAtom", "(Ljava/lang/String;)Lcom/orvane/rux/Atom;");
    b.atom_getint = method(env, b.atom_class, "getInt", "()I");
    b.atom_getfloat = method(env, b.atom_class, "getFloat", "()F");
    b.atom_getstring = method(env, b.atom_class, "getString", "()Ljava/lang/String;");
    b.atom_gettype = method(env, b.atom_class, "getType", "()I");
}

// Runs with g_start_lock held. Each early return leaves g_started false, so a later pxm_java_init
// tries again from the top; once the object class is loaded, the start runs through to the end.
t_pxm_result start() {
    if (!pixmo_jar_found()) return PXM_ERR_GENERIC;
    java_syms();
    JavaVM *vm = published_vm();
    if (!vm) {
        error("Pixmo Java support: could not find jvm");
        return PXM_ERR_GENERIC;
    }
    // Must come before pxm_java_attach, which takes the VM from here and returns null without it.
    g_bridge.vm = vm;
    JNIEnv *env = pxm_java_attach();
    if (!env) {
        error("Pixmo Java support: could not attach to jvm");
        return PXM_ERR_GENERIC;
    }
    {
        // The block ends the frame before the matrix and listener inits, which open frames of
        // their own. Class references outlive it because pxm_java_loadclass returns global ones.
        JavaLocalFrame frame(env, kFrame);
        if (!g_bridge.object_class) g_bridge.object_class = pxm_java_loadclass(env, "com/orvane/pixmo/PixmoObject");
        pxm_java_checkexception(env);
        if (!g_bridge.object_class) {
            error("could not find pixmo.jar");
            return PXM_ERR_GENERIC;
        }
        // J is a Java long, 64 bits, wide enough for a pointer. If the field is missing the id
        // stays null, pxm_java_getpeer then gives null for every object, and the object natives
        // are not registered.
        g_bridge.peer_field = env->GetFieldID(g_bridge.object_class, "_p_obj", "J");
        pxm_java_checkexception(env);
        load_atom_classes(env);
        // The natives read the peer field and the atom methods: they are registered last.
        if (g_bridge.peer_field) pxm_java_object_registernatives(env);
    }
    pxm_java_matrix_init();
    pxm_java_listener_init();
    if (g_bridge.object_class && g_bridge.matrix_class) {
        post("Pixmo Java support installed");
    } else {
        error("could not install Pixmo Java support.");
        post("check to make sure pixmo.jar is in the vqj classpath");
    }
    // The release store pairs with the acquire loads in pxm_java_init and pxm_java_isstarted: a
    // thread that reads true also sees everything written to g_bridge before. It is set after
    // either message above, so a missing matrix class does not cause another start.
    g_started.store(true, std::memory_order_release);
    return PXM_ERR_NONE;
}

}  // namespace

const JavaBridge &java_bridge() { return g_bridge; }
JavaBridge &java_bridge_mutable() { return g_bridge; }

const JavaSyms &java_syms() {
    // A static local is initialised once even when several threads arrive together, so the symbols
    // are complete for every caller.
    static const JavaSyms syms = [] {
        JavaSyms s;
        s.bang = gensym("bang");
        s.int_ = gensym("int");
        s.float_ = gensym("float");
        s.pixmo = gensym("pixmo");
        s.registeredname = gensym("registeredname");
        s.pxm_matrix = gensym("pxm_matrix");
        s.pxm_matrix_wrapper = gensym("pxm_matrix_wrapper");
        s.matrix_calc = gensym("matrix_calc");
        s.chuck = gensym("chuck");
        s.append = gensym("append");
        s.getmatrix = gensym("getmatrix");
        s.pxm_linklist = gensym("pxm_linklist");
        s.getcell = gensym("getcell");
        s.setall = gensym("setall");
        s.setcell = gensym("setcell");
        s.setcell3d = gensym("setcell3d");
        s.val = gensym("val");
        s.plane = gensym("plane");
        s.getcbdata = gensym("getcbdata");
        s.setcbdata = gensym("setcbdata");
        s.setcallback = gensym("setcallback");
        s.setcleanup = gensym("setcleanup");
        s.subjectname = gensym("subjectname");
        s.empty = gensym("");
        s.box = gensym("box");
        s.new_ = gensym("new");
        s.pxm_mop = gensym("pxm_mop");
        return s;
    }();
    return syms;
}

t_pxm_result pxm_java_init() {
    if (g_started.load(std::memory_order_acquire)) return PXM_ERR_NONE;
    std::lock_guard<std::mutex> guard(g_start_lock);
    // A thread that waited for the lock while another finished the start must see that here, or it
    // would run start() a second time.
    if (g_started.load(std::memory_order_acquire)) return PXM_ERR_NONE;
    return start();
}

bool pxm_java_isstarted() { return g_started.load(std::memory_order_acquire); }

JNIEnv *pxm_java_attach() {
    JavaVM *vm = g_bridge.vm;
    if (!vm) return nullptr;
    JNIEnv *env = nullptr;
    // JNI_OK means the VM already knows the thread, and its environment is returned with no detach
    // arranged. JNI_EDETACHED leads to an attach; any other answer, such as an unsupported
    // version, gives null.
    const jint got = vm->GetEnv(reinterpret_cast<void **>(&env), JNI_VERSION_1_8);
    if (got == JNI_OK) return env;
    if (got != JNI_EDETACHED || vm->AttachCurrentThread(reinterpret_cast<void **>(&env), nullptr) != JNI_OK)
        return nullptr;
    // Only a thread attached just above gets here. The key must exist before its value is set, and
    // that value is what makes detach_thread run when the thread ends.
    pthread_once(&g_detach_once, make_detach_key);
    pthread_setspecific(g_detach_key, vm);
    return env;
}

// Few JNI calls are allowed while an exception is pending, so this follows each call that may
// throw.
int pxm_java_checkexception(JNIEnv *env) {
    if (!env->ExceptionCheck()) return 0;
    env->ExceptionDescribe();
    env->ExceptionClear();
    return 1;
}

jclass pxm_java_loadclass(JNIEnv *env, const char *name) {
    JavaLocalFrame frame(env, kFrame);
    // FindClass must not run with an exception pending, so one left by the caller is dropped here.
    env->ExceptionClear();
    jclass local = env->FindClass(name);
    if (pxm_java_checkexception(env) || !local) {
        error("Could not load class '%s'", name);
        return nullptr;
    }
    // The local reference ends with the frame; the global one stays valid across threads and
    // calls.
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    pxm_java_checkexception(env);
    if (!global) error("Out of memory creating global ref for class '%s'", name);
    return global;
}

int pxm_java_getclassname(JNIEnv *env, jobject obj, char *buffer, size_t size) {
    // Emptied first so that every failure below leaves an empty string. With size 0 nothing is
    // written.
    if (size) buffer[0] = 0;
    if (!obj || !size) return -1;
    JavaLocalFrame frame(env, 8);
    jclass c = env->GetObjectClass(obj);
    if (pxm_java_checkexception(env) || !c) return -1;
    jmethodID getname = g_class_getname.load(std::memory_order_acquire);
    if (!getname) {
        jclass meta = env->FindClass("java/lang/Class");
        if (pxm_java_checkexception(env) || !meta) return -1;
        getname = env->GetMethodID(meta, "getName", "()Ljava/lang/String;");
        if (pxm_java_checkexception(env) || !getname) return -1;
        g_class_getname.store(getname, std::memory_order_release);
    }
    auto name = static_cast<jstring>(env->CallObjectMethod(c, getname));
    if (pxm_java_checkexception(env) || !name) return -1;
    JavaText text(env, name);
    if (!text.valid()) return -1;
    // One byte is kept for the closing zero: a buffer of 16 takes at most 15 bytes of name. The
    // copy below then includes that zero.
    text.cut(size - 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

void *pxm_java_getpeer(JNIEnv *env, jobject obj) {
    if (!obj || !g_bridge.peer_field) return nullptr;
    const jlong value = env->GetLongField(obj, g_bridge.peer_field);
    void *peer = reinterpret_cast<void *>(static_cast<intptr_t>(value));
    // The value comes from a Java field and may be out of date, so it is checked against the
    // living objects before a caller can use it.
    return peer && rux_object_isalive(peer) ? peer : nullptr;
}

void pxm_java_setpeer(JNIEnv *env, jobject obj, void *peer) {
    if (obj && g_bridge.peer_field)
        env->SetLongField(obj, g_bridge.peer_field, static_cast<jlong>(reinterpret_cast<intptr_t>(peer)));
}

// When the push fails, the VM leaves an OutOfMemoryError pending, which is cleared. The scope then
// runs without a frame of its own, and pushed_ keeps the destructor from popping the caller's.
JavaLocalFrame::JavaLocalFrame(JNIEnv *env, jint capacity) : env_(env), pushed_(env->PushLocalFrame(capacity) == 0) {
    if (!pushed_) pxm_java_checkexception(env);
}

JavaLocalFrame::~JavaLocalFrame() {
    // Popping with null carries no reference out, so a local reference made inside the scope must
    // not be returned from it.
    if (pushed_) env_->PopLocalFrame(nullptr);
}

void pxm_java_peerlock_enter() { g_peer_lock.lock(); }
void pxm_java_peerlock_exit() { g_peer_lock.unlock(); }

}  // namespace pxm
