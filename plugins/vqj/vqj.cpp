// The Java host plug-in: the class "vqj", whose instances make sure the process runs a Java VM,
// publish it as the thing of "_#RUX_JAVA_VM#_" and make an instance of the Java class that
// their symbol argument names (dotted, with a public constructor without arguments). The Java
// instance lives as long as the box.
#include <string>

#include "rux.h"
#include "vqj_vm.h"

namespace {

struct t_vqj {
    t_object ob;
    JavaVM *vm;
    jobject instance;  // global reference, or null
};

t_class *g_class = nullptr;

// Describes and clears a pending exception; true when there was one.
bool failed(JNIEnv *env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

jobject instantiate(JavaVM *vm, t_symbol *classname) {
    JNIEnv *env = vqj::attach(vm);
    if (!env) {
        error("vqj: could not attach to the Java VM");
        return nullptr;
    }
    std::string slashed = classname->name;
    for (char &c : slashed)
        if (c == '.') c = '/';
    jobject global = nullptr;
    if (env->PushLocalFrame(8) != 0) {
        failed(env);
        return nullptr;
    }
    jclass c = env->FindClass(slashed.c_str());
    jmethodID init = !failed(env) && c ? env->GetMethodID(c, "<init>", "()V") : nullptr;
    jobject made = !failed(env) && init ? env->NewObject(c, init) : nullptr;
    if (!failed(env) && made) global = env->NewGlobalRef(made);
    failed(env);
    env->PopLocalFrame(nullptr);
    if (!global) error("vqj: could not make an instance of %s", classname->name);
    return global;
}

void *vqj_new(t_symbol *, long ac, t_atom *av) {
    auto *x = static_cast<t_vqj *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->vm = vqj::vm();
    x->instance = nullptr;
    t_symbol *classname = ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : nullptr;
    if (x->vm && classname && classname->name[0]) x->instance = instantiate(x->vm, classname);
    return x;
}

void vqj_free(t_vqj *x) {
    if (!x->instance) return;
    if (JNIEnv *env = vqj::attach(x->vm)) env->DeleteGlobalRef(x->instance);
    x->instance = nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void vqj_main(void *) __asm__("main");

void vqj_main(void *) {
    if (g_class) return;
    g_class = class_new("vqj", reinterpret_cast<t_method>(vqj_new), reinterpret_cast<t_method>(vqj_free),
                        sizeof(t_vqj), nullptr, A_GIMME, 0);
    if (g_class) class_register(gensym("box"), g_class);
}
