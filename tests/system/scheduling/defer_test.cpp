// The defer family: at once or queued, front or back, purge and the freed-object check.
#include <thread>

#include "rux_qelem.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "kernel/kernel_test_util.h"
#include "system/scheduling/qelem.h"
#include "system/scheduling/sched_level.h"
#include "system/scheduling/sched_testutil.h"
#include "system/scheduling/sysqelem.h"

namespace {

using ruxtest::calls;
using ruxtest::labels;

using DeferTest = ruxtest::SchedTest;

// Records the selector name and, for "args", the atoms.
void record_call(void *, t_symbol *s, short ac, t_atom *av) {
    // A null selector gives an empty label. Atoms are read as longs without a look at their type,
    // so callers pass atoms from long_atom.
    std::string label = s ? s->name : "";
    for (short i = 0; i < ac; ++i) label += " " + std::to_string(av[i].a_w.w_long);
    calls().push_back({label, ruxtest::logical_now()});
}

t_atom long_atom(t_atom_long v) {
    t_atom a{};
    a.a_type = A_LONG;
    a.a_w.w_long = v;
    return a;
}

TEST_F(DeferTest, DeferOnTheMainThreadRunsAtOnce) {
    t_atom av[2] = {long_atom(1), long_atom(2)};
    EXPECT_EQ(defer(nullptr, record_call, gensym("now"), 2, av), nullptr);
    EXPECT_EQ(labels(), (std::vector<std::string>{"now 1 2"}));
    // Overdrive is switched on to show that it makes no difference here: on the main thread the
    // call still runs before defer returns.
    rux::relaxed_store(&rux::g_sched_overdrive, static_cast<char>(1));
    EXPECT_EQ(defer(nullptr, record_call, gensym("again"), 0, nullptr), nullptr);
    EXPECT_EQ(calls().size(), 2u);
}

TEST_F(DeferTest, DeferAtInterruptLevelOffTheMainThreadQueuesAtTheFront) {
    // This call is queued first, so that the later one from the interrupt level has something to
    // get in front of.
    defer_low(nullptr, record_call, gensym("low"), 0, nullptr);
    t_defercall *queued = nullptr;
    // It starts as a pointer that is not null, so the null seen below must come from defer.
    t_defercall *direct = reinterpret_cast<t_defercall *>(1);
    std::thread timer([&] {
        t_atom av[1] = {long_atom(7)};
        isr_set(1);
        queued = defer(nullptr, record_call, gensym("isr"), 1, av);
        av[0].a_w.w_long = 99;  // the queued call has its own copy
        isr_set(0);
        // The interrupt level is off again, so this call runs at once on the timer thread. Being
        // off the main thread is not enough to queue it.
        direct = defer(nullptr, record_call, gensym("plain"), 0, nullptr);
    });
    // The recorded calls are read only after the thread has ended, so the two threads don't use
    // the list together.
    timer.join();
    EXPECT_NE(queued, nullptr);
    EXPECT_EQ(direct, nullptr);
    EXPECT_EQ(labels(), (std::vector<std::string>{"plain"}));
    harness.tick();
    // "isr 7" was queued after "low" but runs before it.
    EXPECT_EQ(labels(), (std::vector<std::string>{"plain", "isr 7", "low"}));
}

TEST_F(DeferTest, InIsrAlsoCountsAsInterruptLevel) {
    std::thread engine([] {
        inisr_set(1);
        // The setter returns the value that was there before, here the 1 from the line above.
        EXPECT_EQ(inisr_set(1), 1);
        defer(nullptr, record_call, gensym("engine"), 0, nullptr);
        // It is queued second and runs second, so defer_medium doesn't go to the front as defer
        // would.
        defer_medium(nullptr, record_call, gensym("medium"), 0, nullptr);
        inisr_set(0);
    });
    engine.join();
    EXPECT_TRUE(calls().empty());
    harness.tick();
    EXPECT_EQ(labels(), (std::vector<std::string>{"engine", "medium"}));
}

TEST_F(DeferTest, ANullFunctionIsQueuedAndDroppedAtItsTurn) {
    // Even on the main thread a null function is queued instead of run, so a call record comes
    // back and takes up a place until the next tick.
    EXPECT_NE(defer(nullptr, nullptr, gensym("x"), 0, nullptr), nullptr);
    EXPECT_EQ(rux::qelem_queuelength(100), 1);
    harness.tick();
    EXPECT_EQ(rux::qelem_queuelength(100), 0);
}

TEST_F(DeferTest, TwentyFiveDefersRunTenTenAndFive) {
    for (int i = 0; i < 25; ++i) {
        t_atom av[1] = {long_atom(i)};
        defer_low(nullptr, record_call, gensym("n"), 1, av);
    }
    // A tick runs at most ten queued calls here, so the totals are 10, 20 and 25, the last tick
    // having just five left.
    for (size_t expected : {10u, 20u, 25u}) {
        harness.tick();
        EXPECT_EQ(calls().size(), expected);
    }
    // Counting starts at 0, so the last of the 25 is "n 24" and the order of queuing was kept.
    EXPECT_EQ(calls()[24].label, "n 24");
}

void queue_more(void *, t_symbol *s, short, t_atom *) {
    calls().push_back({s->name, 0});
    // Equal names give the same symbol, so comparing pointers is enough. The new call is queued
    // while its batch is still being worked through.
    if (s == gensym("first")) defer_front(nullptr, record_call, gensym("front"), 0, nullptr);
    if (s == gensym("last")) defer_low(nullptr, record_call, gensym("back"), 0, nullptr);
}

TEST_F(DeferTest, CallsQueuedAtTheFrontRunInTheSameBatchAndAtTheBackWait) {
    // With a limit of three, the first tick runs "first", then "front", which was put ahead of
    // "second", and then "second". The added call uses up a place, so "last" has to wait.
    sched_setqueuethrottle(3, nullptr);
    defer_low(nullptr, queue_more, gensym("first"), 0, nullptr);
    defer_low(nullptr, record_call, gensym("second"), 0, nullptr);
    defer_low(nullptr, queue_more, gensym("last"), 0, nullptr);
    harness.tick();
    EXPECT_EQ(labels(), (std::vector<std::string>{"first", "front", "second"}));
    harness.tick();
    // This batch had room for more, yet "back", queued while it ran, is left for the next tick. A
    // call that queues itself again at the back therefore can't hold up a tick.
    EXPECT_EQ(labels(), (std::vector<std::string>{"first", "front", "second", "last"}));
    harness.tick();
    EXPECT_EQ(labels().back(), "back");
}

TEST_F(DeferTest, DeferredCallsOfAFreedObjectNeverRun) {
    t_object *owner = ruxtest::new_owner();
    t_object *idle = ruxtest::new_owner();
    defer_low(owner, record_call, gensym("purged"), 0, nullptr);
    // The selector's name makes the difference: the call is queued in the same way as the one
    // above but is left alone by the purge.
    defer_low(idle, record_call, gensym("idlepriority"), 0, nullptr);
    defer_low(nullptr, record_call, gensym("kept"), 0, nullptr);
    // Go by what happens, not by the flag's name: the class carries it, and freeing the owner
    // still removes its call.
    EXPECT_TRUE(object_class(owner)->flags & CLASS_FLAG_DO_NOT_PURGE);
    freeobject(owner);
    // The purge takes out the owner's call; the idle-priority call stays queued.
    EXPECT_EQ(rux::qelem_queuelength(100), 2);
    freeobject(idle);
    EXPECT_EQ(rux::qelem_queuelength(100), 2);
    harness.tick();
    // The idle-priority call's object is gone: it is skipped, not called.
    EXPECT_EQ(labels(), (std::vector<std::string>{"kept"}));
}

TEST_F(DeferTest, AnOwnerThatIsNoObjectIsReportedAndTheCallStillRuns) {
    ruxtest::ConsoleCapture console;
    // The bytes are static, so the address is still valid when the queued call comes up in the
    // tick, and zeroed, so they don't look like an object by chance.
    alignas(16) static char not_an_object[64] = {};
    defer_low(nullptr, record_call, gensym("queued"), 0, nullptr);
    calls().clear();
    // A call whose object is not one is queued all the same, and skipped at its turn.
    defer_low(not_an_object, record_call, gensym("bogus"), 0, nullptr);
    EXPECT_TRUE(console.contains("trying to set purgebit on non object"));
    harness.tick();
    EXPECT_EQ(labels(), (std::vector<std::string>{"queued"}));
}

TEST_F(DeferTest, SysLowRunsThroughASysqelemAndIsNotPurged) {
    t_object *owner = ruxtest::new_owner();
    // A call record comes back although this is the main thread: unlike defer, this form doesn't
    // run the call at once.
    EXPECT_NE(defer_sys_low(nullptr, record_call, gensym("sys"), 0, nullptr), nullptr);
    EXPECT_NE(defer_sys_low(owner, record_call, gensym("owned"), 0, nullptr), nullptr);
    EXPECT_EQ(rux::sysqelem_pendingcount(), 2u);
    freeobject(owner);
    // Freeing the owner leaves its call pending, where a call queued with defer_low would have
    // been taken out.
    EXPECT_EQ(rux::sysqelem_pendingcount(), 2u);
    harness.tick();
    EXPECT_TRUE(calls().empty());  // the first refresh period has not passed
    harness.advance(40);
    harness.tick();
    // Both calls have had their turn and the count drops to 0, but the one whose owner is gone was
    // passed over.
    EXPECT_EQ(labels(), (std::vector<std::string>{"sys"}));
    EXPECT_EQ(rux::sysqelem_pendingcount(), 0u);
}

}  // namespace
