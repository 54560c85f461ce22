// The Java bridge through a real Java VM, started as a patcher starts it ("javainit" with the
// program's Java host and pixmo.jar): whole-matrix copies of a 1920 x 1080 image of four float32
// planes into and out of a Java float[] beside the floor of the same bytes crossing by the VM's
// region calls and memcpy (goal: within 1.5 times), a vector copy of a 1920-cell char row into a
// float[] beside the same floor for its bytes (goal 1.5 times), Java calling "send" with an int
// beside an empty native (goal: under 1 microsecond a call over the typed message itself, timed
// beside), a listener's notification reaching Java (goal 5 microseconds), and the start of the
// bridge with the VM's creation (reported).
#include <benchmark/benchmark.h>
#include <jni.h>

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pxm_bench_start.h"
#include "rux_path.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080, kPlanes = 4;

JNIEnv *g_env = nullptr;
double g_start_seconds = 0;
t_class *g_sink = nullptr;

// A library class whose "int" does nothing: what "send" costs beyond the message itself.
t_rux_err sink_int(t_object *, t_symbol *, long, t_atom *, t_atom *) { return 0; }
void *sink_new(t_symbol *, long, t_atom *) { return object_alloc(g_sink); }

void JNICALL empty_native(JNIEnv *, jclass, jint) {}

jclass cls(const char *name) {
    jclass local = g_env->FindClass(name);
    auto global = static_cast<jclass>(g_env->NewGlobalRef(local));
    g_env->DeleteLocalRef(local);
    return global;
}

jobject global(jobject local) {
    jobject g = g_env->NewGlobalRef(local);
    g_env->DeleteLocalRef(local);
    return g;
}

jstring str(const char *s) { return g_env->NewStringUTF(s); }

// A PixmoMatrix of the shape (global reference) and its matrix.
jobject java_matrix(const char *type, int32_t planes, std::vector<jint> dims, pxm_matrix **matrix) {
    jclass c = cls("com/orvane/pixmo/PixmoMatrix");
    jmethodID init = g_env->GetMethodID(c, "<init>", "(ILjava/lang/String;[I)V");
    jintArray d = g_env->NewIntArray(static_cast<jsize>(dims.size()));
    g_env->SetIntArrayRegion(d, 0, static_cast<jsize>(dims.size()), dims.data());
    jobject m = global(g_env->NewObject(c, init, static_cast<jint>(planes), str(type), d));
    jmethodID getname = g_env->GetMethodID(c, "getName", "()Ljava/lang/String;");
    auto name = static_cast<jstring>(g_env->CallObjectMethod(m, getname));
    const char *chars = g_env->GetStringUTFChars(name, nullptr);
    *matrix = static_cast<pxm_matrix *>(pxm_object_findregistered(gensym(chars)));
    g_env->ReleaseStringUTFChars(name, chars);
    return m;
}

void BM_CopyArrayToMatrix(benchmark::State &state) {
    pxm_matrix *matrix = nullptr;
    jobject m = java_matrix("float32", kPlanes, {kWidth, kHeight}, &matrix);
    const jsize n = kWidth * kHeight * kPlanes;
    auto values = static_cast<jfloatArray>(global(g_env->NewFloatArray(n)));
    jmethodID copy = g_env->GetMethodID(cls("com/orvane/pixmo/PixmoMatrix"), "copyArrayToMatrix", "([F)I");
    for (auto _ : state) benchmark::DoNotOptimize(g_env->CallIntMethod(m, copy, values));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n) * 4);
    (void)matrix;
}
BENCHMARK(BM_CopyArrayToMatrix)->Unit(benchmark::kMillisecond);

void BM_CopyMatrixToArray(benchmark::State &state) {
    pxm_matrix *matrix = nullptr;
    jobject m = java_matrix("float32", kPlanes, {kWidth, kHeight}, &matrix);
    const jsize n = kWidth * kHeight * kPlanes;
    auto values = static_cast<jfloatArray>(global(g_env->NewFloatArray(n)));
    jmethodID copy = g_env->GetMethodID(cls("com/orvane/pixmo/PixmoMatrix"), "copyMatrixToArray", "([F)I");
    for (auto _ : state) benchmark::DoNotOptimize(g_env->CallIntMethod(m, copy, values));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n) * 4);
}
BENCHMARK(BM_CopyMatrixToArray)->Unit(benchmark::kMillisecond);

// The floor of both copies: the same bytes through the VM's region call and memcpy.
void BM_FloorGetRegionAndMemcpy(benchmark::State &state) {
    pxm_matrix *matrix = nullptr;
    java_matrix("float32", kPlanes, {kWidth, kHeight}, &matrix);
    const jsize n = static_cast<jsize>(state.range(0));
    auto values = static_cast<jfloatArray>(global(g_env->NewFloatArray(n)));
    std::vector<jfloat> buffer(static_cast<size_t>(n));
    for (auto _ : state) {
        g_env->GetFloatArrayRegion(values, 0, n, buffer.data());
        std::memcpy(matrix->data, buffer.data(), buffer.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n) * 4);
}
BENCHMARK(BM_FloorGetRegionAndMemcpy)->Arg(kWidth * kHeight * kPlanes)->Arg(kWidth * kPlanes)->Unit(benchmark::kMicrosecond);

void BM_FloorMemcpyAndSetRegion(benchmark::State &state) {
    pxm_matrix *matrix = nullptr;
    java_matrix("float32", kPlanes, {kWidth, kHeight}, &matrix);
    const jsize n = static_cast<jsize>(state.range(0));
    auto values = static_cast<jfloatArray>(global(g_env->NewFloatArray(n)));
    std::vector<jfloat> buffer(static_cast<size_t>(n));
    for (auto _ : state) {
        std::memcpy(buffer.data(), matrix->data, buffer.size() * 4);
        g_env->SetFloatArrayRegion(values, 0, n, buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n) * 4);
}
BENCHMARK(BM_FloorMemcpyAndSetRegion)->Arg(kWidth * kHeight * kPlanes)->Arg(kWidth * kPlanes)->Unit(benchmark::kMicrosecond);

// One row of a char image, every plane, into a float[] (scaled to 0..1).
void BM_CopyVectorToArrayCharRow(benchmark::State &state) {
    pxm_matrix *matrix = nullptr;
    jobject m = java_matrix("char", kPlanes, {kWidth, kHeight}, &matrix);
    const jsize n = kWidth * kPlanes;
    auto values = static_cast<jfloatArray>(global(g_env->NewFloatArray(n)));
    jintArray start = static_cast<jintArray>(global(g_env->NewIntArray(2)));
    jmethodID copy = g_env->GetMethodID(cls("com/orvane/pixmo/PixmoMatrix"), "copyVectorToArray", "(I[I[FII)I");
    for (auto _ : state) benchmark::DoNotOptimize(g_env->CallIntMethod(m, copy, 0, start, values, 0, 0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n) * 4);
}
BENCHMARK(BM_CopyVectorToArrayCharRow)->Unit(benchmark::kMicrosecond);

constexpr jint kCalls = 10000;

jobject sink() {
    static jobject o = [] {
        jclass c = cls("com/orvane/pixmo/PixmoObject");
        jmethodID init = g_env->GetMethodID(c, "<init>", "(Ljava/lang/String;)V");
        return global(g_env->NewObject(c, init, str("pxmbench.sink")));
    }();
    return o;
}

// Java loops: each iteration is kCalls calls made in Java; time per call.
void BM_JavaSendInt(benchmark::State &state) {
    jclass bench = cls("com/orvane/pixmobench/JavaBench");
    jmethodID loop = g_env->GetStaticMethodID(bench, "sendLoop", "(Lcom/orvane/pixmo/PixmoObject;I)J");
    for (auto _ : state) benchmark::DoNotOptimize(g_env->CallStaticLongMethod(bench, loop, sink(), kCalls));
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_JavaSendInt);

void BM_JavaEmptyNative(benchmark::State &state) {
    jclass bench = cls("com/orvane/pixmobench/JavaBench");
    jmethodID loop = g_env->GetStaticMethodID(bench, "emptyLoop", "(I)J");
    for (auto _ : state) benchmark::DoNotOptimize(g_env->CallStaticLongMethod(bench, loop, kCalls));
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_JavaEmptyNative);

// The typed message the native sends, alone.
void BM_TypedMessageInt(benchmark::State &state) {
    jfieldID peer_field = g_env->GetFieldID(cls("com/orvane/pixmo/PixmoObject"), "_p_obj", "J");
    void *peer = reinterpret_cast<void *>(static_cast<intptr_t>(g_env->GetLongField(sink(), peer_field)));
    t_symbol *s = gensym("int");
    for (auto _ : state)
        for (jint i = 0; i < kCalls; ++i) {
            t_atom a, rv;
            atom_setlong(&a, i);
            object_method_typed(peer, s, 1, &a, &rv);
        }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_TypedMessageInt);

// A notification of a named object reaching a Java listener's consumer.
void BM_ListenerNotificationIntoJava(benchmark::State &state) {
    jclass c = cls("com/orvane/pixmo/PixmoObject");
    jmethodID getname = g_env->GetMethodID(c, "getRegisteredName", "()Ljava/lang/String;");
    auto name = static_cast<jstring>(g_env->CallObjectMethod(sink(), getname));
    jclass counter_class = cls("com/orvane/pixmobench/JavaBench$Counter");
    jobject counter = global(g_env->NewObject(counter_class, g_env->GetMethodID(counter_class, "<init>", "()V")));
    jclass listener_class = cls("com/orvane/pixmo/PixmoListener");
    jmethodID init = g_env->GetMethodID(listener_class, "<init>", "(Ljava/lang/String;Ljava/util/function/Consumer;)V");
    jobject listener = global(g_env->NewObject(listener_class, init, name, counter));
    jfieldID peer_field = g_env->GetFieldID(c, "_p_obj", "J");
    void *subject = reinterpret_cast<void *>(static_cast<intptr_t>(g_env->GetLongField(sink(), peer_field)));
    t_symbol *msg = gensym("changed");
    for (auto _ : state) pxm_object_notify(subject, msg, nullptr);
    state.SetItemsProcessed(state.iterations());
    state.counters["heard"] = static_cast<double>(g_env->GetLongField(counter, g_env->GetFieldID(counter_class, "heard", "J")));
    g_env->CallVoidMethod(listener, g_env->GetMethodID(listener_class, "close", "()V"));
}
BENCHMARK(BM_ListenerNotificationIntoJava);

// Measured once, before the others: one VM per process.
void BM_JavainitWithVmCreation(benchmark::State &state) {
    for (auto _ : state) state.SetIterationTime(g_start_seconds);
}
BENCHMARK(BM_JavainitWithVmCreation)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

bool start_bridge() {
    if (path_addnamed(1, PXM_BENCH_PROGRAM_SUPPORT, 1) != 0) return false;
    g_sink = pxm_class_new("pxmbench_sink", reinterpret_cast<t_method>(sink_new), nullptr, sizeof(t_object), A_GIMME, 0);
    pxm_class_addmethod(g_sink, reinterpret_cast<t_method>(sink_int), "int", A_GIMMEBACK, 0);
    pxm_class_register(g_sink);
    auto *kernel = static_cast<t_object *>(gensym("pxm")->thing);
    const auto begin = std::chrono::steady_clock::now();
    const auto answer = reinterpret_cast<intptr_t>(object_method(kernel, gensym("javainit")));
    g_start_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    auto *vm = static_cast<JavaVM *>(gensym("_#RUX_JAVA_VM#_")->thing);
    if (answer != 0 || !vm || vm->GetEnv(reinterpret_cast<void **>(&g_env), JNI_VERSION_1_8) != JNI_OK) return false;
    const JNINativeMethod empty = {const_cast<char *>("empty"), const_cast<char *>("(I)V"),
                                   reinterpret_cast<void *>(empty_native)};
    return g_env->RegisterNatives(cls("com/orvane/pixmobench/JavaBench"), &empty, 1) == 0;
}

}  // namespace

int main(int argc, char **argv) {
    setenv("CLASSPATH", PXM_BENCH_JAVA_JAR, 0);
    main_startup();
    pxm_library_start();
    if (!start_bridge()) {
        std::fprintf(stderr, "java_core_bench: the Java bridge did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
