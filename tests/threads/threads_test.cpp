// Ending threads through the shared runtime, as a plug-in does: the thread's own C++ frames and
// the runtime's frames between them are unwound, the thread's exit code reaches its joiner, and
// the process lives on. Each way out is one case of the table.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <string>

#include "rux.h"
#include "common/shared_runtime_main.h"

namespace {

struct Probe {
    std::atomic<bool> unwound{false};  // the thread function's own cleanup ran
    std::atomic<bool> returned{false};  // the call that should have ended the thread returned
};

// Sets its flag when the frame holding it is left, however that happens.
struct Cleanup {
    std::atomic<bool> &flag;
    ~Cleanup() { flag = true; }
};

// A class whose methods end the calling thread from inside the runtime's message dispatch.
t_class *g_exiter = nullptr;

void *exiter_systhreadexit(t_object *, long status) {
    systhread_exit(status);
    return nullptr;
}

void *exiter_pthreadexit(t_object *) {
    pthread_exit(nullptr);
    return nullptr;
}

void *exiter_new() { return object_alloc(g_exiter); }

t_object *exiter() {
    if (!g_exiter) {
        g_exiter = class_new("thread_exiter", reinterpret_cast<t_method>(exiter_new), nullptr, sizeof(t_object),
                             nullptr, 0);
        class_addmethod(g_exiter, reinterpret_cast<t_method>(exiter_systhreadexit), "systhreadexit", A_LONG, 0);
        class_addmethod(g_exiter, reinterpret_cast<t_method>(exiter_pthreadexit), "pthreadexit", 0);
        class_register(gensym("nobox"), g_exiter);
    }
    static t_object *x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("thread_exiter")));
    return x;
}

struct Way {
    const char *name;
    void (*leave)(Probe *);
    unsigned expected;  // the exit code the joiner sees
};

const Way kWays[] = {
    {"systhread_exit in the thread function", [](Probe *) { systhread_exit(42); }, 42},
    {"systhread_exit in a method reached by message",
     [](Probe *) {
         t_atom a;
         atom_setlong(&a, 7);
         typedmess(exiter(), gensym("systhreadexit"), 1, &a);
     },
     7},
    {"the C library's thread exit in a method reached by message",
     [](Probe *) { typedmess(exiter(), gensym("pthreadexit"), 0, nullptr); }, 0},
    {"a stop request while sleeping",
     [](Probe *) {
         systhread_terminate(systhread_self());
         systhread_sleep(10000);
     },
     0},
};

void *run_way(void *arg) {
    auto *call = static_cast<std::pair<const Way *, Probe *> *>(arg);
    Cleanup cleanup{call->second->unwound};
    call->first->leave(call->second);
    call->second->returned = true;
    return nullptr;
}

TEST(Threads, EachWayOutOfAThreadUnwindsItAndKeepsTheProcess) {
    exiter();
    for (const Way &way : kWays) {
        Probe probe;
        std::pair<const Way *, Probe *> call{&way, &probe};
        t_systhread thread = 0;
        ASSERT_EQ(systhread_create(run_way, &call, 0, 0, 0, &thread), 0) << way.name;
        unsigned code = 12345;
        ASSERT_EQ(systhread_join(thread, &code), 0) << way.name;
        EXPECT_EQ(code, way.expected) << way.name;
        EXPECT_TRUE(probe.unwound) << way.name;
        EXPECT_FALSE(probe.returned) << way.name;
    }
}

// A thread the runtime did not make ends through the runtime as well.
TEST(Threads, SysthreadExitEndsAThreadTheRuntimeDidNotMake) {
    Probe probe;
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, nullptr,
                  [](void *arg) -> void * {
                      auto *p = static_cast<Probe *>(arg);
                      Cleanup cleanup{p->unwound};
                      systhread_exit(3);
                      p->returned = true;
                      return nullptr;
                  },
                  &probe),
              0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    EXPECT_TRUE(probe.unwound);
    EXPECT_FALSE(probe.returned);
}

// A cancellation acts at the sleep, a point where the thread may be cancelled, and unwinds the
// runtime's frames of the sleep on its way out.
TEST(Threads, ACancelledThreadUnwindsThroughTheSleep) {
#ifdef RUX_ASAN
    // AddressSanitizer reports the cancelled thread's own teardown as an overflow of its stack.
    GTEST_SKIP() << "not under AddressSanitizer";
#endif
    Probe probe;
    std::atomic<bool> started{false};
    std::pair<Probe *, std::atomic<bool> *> call{&probe, &started};
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, nullptr,
                  [](void *arg) -> void * {
                      auto *c = static_cast<std::pair<Probe *, std::atomic<bool> *> *>(arg);
                      Cleanup cleanup{c->first->unwound};
                      *c->second = true;
                      for (;;) systhread_sleep(1000);
                      return nullptr;
                  },
                  &call),
              0);
    while (!started) systhread_sleep(1);
    ASSERT_EQ(pthread_cancel(thread), 0);
    void *result = nullptr;
    ASSERT_EQ(pthread_join(thread, &result), 0);
    EXPECT_EQ(result, PTHREAD_CANCELED);
    EXPECT_TRUE(probe.unwound);
}

}  // namespace

int main(int argc, char **argv) { return ruxtest::run_on_shared_runtime(argc, argv); }
