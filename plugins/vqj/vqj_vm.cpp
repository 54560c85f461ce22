// Finds or starts the Java VM. The VM's library is opened at run time: $JAVA_HOME's, else the
// openjdk 17 of the system. A new VM is created on a thread of its own, which detaches itself
// before it ends, so that no thread of the program becomes the VM's primordial thread; it gets
// -Xrs, leaving the program's signals to the program. Its class path is pixmo.jar (found through
// the search path), the other jars of pixmo.jar's folder, then $CLASSPATH.
#include "vqj_vm.h"

#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rux.h"

namespace vqj {

namespace {

const char kPublished[] = "_#RUX_JAVA_VM#_";
const char kSystemJvm[] = "/usr/lib/jvm/java-17-openjdk-amd64/lib/server/libjvm.so";

using CreatedVMs = jint (*)(JavaVM **, jsize, jsize *);
using CreateVM = jint (*)(JavaVM **, void **, void *);

std::mutex g_lock;
pthread_once_t g_key_once = PTHREAD_ONCE_INIT;
pthread_key_t g_key;

void detach(void *vm) { static_cast<JavaVM *>(vm)->DetachCurrentThread(); }
void make_key() { pthread_key_create(&g_key, detach); }

bool is_file(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string library_path() {
    if (const char *home = std::getenv("JAVA_HOME"); home && *home) {
        const std::string path = std::string(home) + "/lib/server/libjvm.so";
        if (is_file(path)) return path;
    }
    return kSystemJvm;
}

// pixmo.jar and the other jars beside it, then $CLASSPATH.
std::string class_path() {
    std::vector<std::string> entries;
    char name[MAX_PATH_CHARS] = "pixmo.jar";
    short path = 0;
    t_fourcc type = 0;
    char full[MAX_PATH_CHARS];
    if (locatefile_extended(name, &path, &type, nullptr, 0) == 0 && path_topathname(path, name, full) == 0) {
        const std::string jar = full;
        const std::string folder = jar.substr(0, jar.find_last_of('/'));
        entries.push_back(jar);
        std::vector<std::string> others;
        if (DIR *dir = opendir(folder.c_str())) {
            while (dirent *e = readdir(dir)) {
                const std::string file = e->d_name;
                if (file.size() > 4 && file.compare(file.size() - 4, 4, ".jar") == 0 && folder + "/" + file != jar)
                    others.push_back(folder + "/" + file);
            }
            closedir(dir);
        }
        std::sort(others.begin(), others.end());
        entries.insert(entries.end(), others.begin(), others.end());
    }
    if (const char *more = std::getenv("CLASSPATH"); more && *more) entries.push_back(more);
    std::string joined;
    for (const std::string &e : entries) joined += (joined.empty() ? "" : ":") + e;
    return joined;
}

JavaVM *start_vm(void *library) {
    auto created = reinterpret_cast<CreatedVMs>(dlsym(library, "JNI_GetCreatedJavaVMs"));
    auto create = reinterpret_cast<CreateVM>(dlsym(library, "JNI_CreateJavaVM"));
    if (!created || !create) {
        error("vqj: %s is no Java VM", library_path().c_str());
        return nullptr;
    }
    JavaVM *vm = nullptr;
    jsize count = 0;
    if (created(&vm, 1, &count) == JNI_OK && count > 0) return vm;

    const std::string classpath = "-Djava.class.path=" + class_path();
    std::string rs = "-Xrs";
    JavaVMOption options[2];
    options[0].optionString = const_cast<char *>(classpath.c_str());
    options[0].extraInfo = nullptr;
    options[1].optionString = rs.data();
    options[1].extraInfo = nullptr;
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_8;
    args.nOptions = 2;
    args.options = options;
    args.ignoreUnrecognized = JNI_FALSE;
    jint result = JNI_ERR;
    std::thread starter([&] {
        JNIEnv *env = nullptr;
        result = create(&vm, reinterpret_cast<void **>(&env), &args);
        if (result == JNI_OK) vm->DetachCurrentThread();
    });
    starter.join();
    if (result != JNI_OK) {
        error("vqj: could not start the Java VM (error %d)", static_cast<int>(result));
        return nullptr;
    }
    return vm;
}

}  // namespace

JavaVM *vm() {
    std::lock_guard<std::mutex> guard(g_lock);
    t_symbol *published = gensym(kPublished);
    if (published->thing) return static_cast<JavaVM *>(published->thing);
    const std::string path = library_path();
    // The VM's library stays in the process as long as the VM.
    void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        error("vqj: could not load the Java VM: %s", dlerror());
        return nullptr;
    }
    JavaVM *vm = start_vm(library);
    if (vm) published->thing = vm;
    return vm;
}

JNIEnv *attach(JavaVM *vm) {
    JNIEnv *env = nullptr;
    const jint got = vm->GetEnv(reinterpret_cast<void **>(&env), JNI_VERSION_1_8);
    if (got == JNI_OK) return env;
    if (got != JNI_EDETACHED || vm->AttachCurrentThread(reinterpret_cast<void **>(&env), nullptr) != JNI_OK)
        return nullptr;
    pthread_once(&g_key_once, make_key);
    pthread_setspecific(g_key, vm);
    return env;
}

}  // namespace vqj
