// Java code calling the natives from several Java threads at once.
#include "java_test_util.h"

namespace {

using namespace jtest;

class JavaThreads : public JavaTest {};

const char kWorkers[] = "com/orvane/pixmotest/Workers";

TEST_F(JavaThreads, MessagesFromSeveralThreadsAllArrive) {
    jobject o = pixmo_object("pxmtest.echo");
    const jint threads = 4, calls = 500;
    const jlong sum = call_static(kWorkers, "sendFromThreads", "(Lcom/orvane/pixmo/PixmoObject;II)J",
                                  {jv(o), jv(threads), jv(calls)})
                          .j;
    // Each thread is expected to add up 0 to 499, which is 500 * 499 / 2 = 124750, so four threads
    // give 499000. The cast comes first so that the whole product is computed in 64 bits.
    EXPECT_EQ(sum, static_cast<jlong>(threads) * calls * (calls - 1) / 2);
    // 4 * 500 = 2000 messages; the sum is worked out on the Java side, so only this count shows
    // one lost on the way.
    EXPECT_EQ(heard().size(), static_cast<size_t>(threads * calls));
    call(o, "close", "()V");
}

TEST_F(JavaThreads, EachThreadCopiesItsOwnMatrix) {
    EXPECT_EQ(call_static(kWorkers, "copiesFromThreads", "(III)I", {jv(4), jv(64), jv(16)}).i, 4);
}

TEST_F(JavaThreads, ListenersAreMadeMovedAndClosedOnSeveralThreads) {
    EXPECT_EQ(call_static(kWorkers, "listenersFromThreads", "(ILjava/lang/String;)I", {jv(4), jv(str("pxmtest_threads"))}).i,
              4);
}

}  // namespace
