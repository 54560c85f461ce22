// Starting the bridge: each test in a process of its own, which has no Java VM until the test
// makes one or "javainit" has the Java host make it.
#include <dlfcn.h>

#include <thread>

#include "java_test_util.h"
#include "pxm_object.h"

namespace {

using jtest::add_program_support;
using jtest::javainit;
using jtest::posts_of;
using jtest::published_vm;

// Typed long like the answers of javainit(), so that EXPECT_EQ compares two values of one type.
const long kEror = PXM_ERR_GENERIC;

bool vqj_loaded() {
    // RTLD_NOLOAD loads nothing: it gives a handle only if the library is in the process already.
    // That handle still adds a reference, which the dlclose below gives back.
    void *h = dlopen(PXM_JAVA_PROGRAM_SUPPORT "/vqj.vqe", RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

void skip_without_jar() {
    if (!PXM_JAVA_HAVE_JAR) GTEST_SKIP() << "the Java bridge's classes were not built (no javac)";
}

TEST(JavaStartIsolated, TheHostPublishesTheVmAndASecondStartDoesNothing) {
    skip_without_jar();
    add_program_support();
    // With no VM at this point, the one found after the start must come from the start.
    ASSERT_EQ(published_vm(), nullptr);
    // Begins at -1 so that a 0 can only be the call's own answer.
    long first = -1;
    const std::string log = posts_of([&] { first = javainit(); });
    EXPECT_EQ(first, 0);
    EXPECT_NE(log.find("Pixmo Java support installed"), std::string::npos) << log;
    EXPECT_TRUE(vqj_loaded());
    JavaVM *vm = published_vm();
    ASSERT_NE(vm, nullptr);
    JNIEnv *env = nullptr;
    // GetEnv attaches nothing and gives JNI_EDETACHED on a foreign thread, so JNI_OK proves that
    // javainit attached this one.
    EXPECT_EQ(vm->GetEnv(reinterpret_cast<void **>(&env), JNI_VERSION_1_8), JNI_OK) << "the start attached its thread";

    long second = -1;
    EXPECT_EQ(posts_of([&] { second = javainit(); }), "");
    EXPECT_EQ(second, 0);
    EXPECT_EQ(published_vm(), vm);
}

TEST(JavaStartIsolated, WithoutPixmoJarTheStartFailsSilentlyAndALaterOneStarts) {
    skip_without_jar();
    long answer = 0;
    EXPECT_EQ(posts_of([&] { answer = javainit(); }), "");
    EXPECT_EQ(answer, kEror);
    EXPECT_EQ(published_vm(), nullptr);
    EXPECT_FALSE(vqj_loaded()) << "no host is made without the jar";

    // The failed start is not remembered: once the folder is on the path, the same call in the
    // same process succeeds.
    add_program_support();
    const std::string log = posts_of([&] { answer = javainit(); });
    EXPECT_EQ(answer, 0);
    EXPECT_NE(log.find("Pixmo Java support installed"), std::string::npos) << log;
}

TEST(JavaStartIsolated, WithoutTheHostThereIsNoVm) {
    skip_without_jar();
    ASSERT_EQ(path_addnamed(1, PXM_JAVA_NO_HOST_FOLDER, 1), 0);
    long answer = 0;
    const std::string log = posts_of([&] { answer = javainit(); });
    EXPECT_EQ(answer, kEror);
    // Unlike a missing jar, which is silent, a missing host is posted.
    EXPECT_NE(log.find("Pixmo Java support: could not find jvm"), std::string::npos) << log;
    EXPECT_EQ(published_vm(), nullptr);
}

TEST(JavaStartIsolated, AJarWithoutTheMatrixClassIsReportedAndTheStartCounts) {
    skip_without_jar();
    ASSERT_EQ(path_addnamed(1, PXM_JAVA_NO_MATRIX_FOLDER, 1), 0);
    long answer = -1;
    const std::string log = posts_of([&] { answer = javainit(); });
    EXPECT_EQ(answer, 0);
    EXPECT_NE(log.find("could not install Pixmo Java support."), std::string::npos) << log;
    EXPECT_NE(log.find("check to make sure pixmo.jar is in the vqj classpath"), std::string::npos) << log;
    EXPECT_EQ(log.find("Pixmo Java support installed"), std::string::npos) << log;
    // The second call neither tries the installation again nor repeats the report.
    EXPECT_EQ(posts_of([&] { answer = javainit(); }), "");
    EXPECT_EQ(answer, 0);
}

// A VM that the process runs already (made here, published nowhere) is the one the host
// publishes; no second one is made.
TEST(JavaStartIsolated, TheHostTakesAVmThatTheProcessRunsAlready) {
    skip_without_jar();
    void *library = dlopen(PXM_JAVA_HOME "/lib/server/libjvm.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Create = jint (*)(JavaVM **, void **, void *);
    auto create = reinterpret_cast<Create>(dlsym(library, "JNI_CreateJavaVM"));
    ASSERT_NE(create, nullptr);
    // The options keep a pointer into this string, so it has to outlive the create call. The class
    // path is given as the VM is made, so the jar must be named here.
    std::string classpath = "-Djava.class.path=" PXM_JAVA_PROGRAM_SUPPORT "/java/pixmo.jar";
    JavaVMOption options[2] = {{classpath.data(), nullptr}, {const_cast<char *>("-Xrs"), nullptr}};
    JavaVMInitArgs args{JNI_VERSION_1_8, 2, options, JNI_FALSE};
    JavaVM *ours = nullptr;
    jint made = JNI_ERR;
    // JNI_CreateJavaVM attaches the thread that calls it. Making the VM on a short-lived thread
    // and detaching leaves the test's own thread unattached, so javainit meets a running VM from a
    // thread unknown to it. The join makes the results ready to read.
    std::thread([&] {
        JNIEnv *env = nullptr;
        made = create(&ours, reinterpret_cast<void **>(&env), &args);
        if (made == JNI_OK) ours->DetachCurrentThread();
    }).join();
    ASSERT_EQ(made, JNI_OK);
    // Making a VM does not publish it, so the pointer compared at the end can only be set by the
    // start.
    ASSERT_EQ(published_vm(), nullptr);

    add_program_support();
    long answer = -1;
    const std::string log = posts_of([&] { answer = javainit(); });
    EXPECT_EQ(answer, 0);
    EXPECT_NE(log.find("Pixmo Java support installed"), std::string::npos) << log;
    EXPECT_EQ(published_vm(), ours);
}

}  // namespace
