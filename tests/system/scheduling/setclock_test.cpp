// Setclock objects: creation, modes, their clock lists, following and name hand-over.
#include "rux_mess.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "app/objmaker.h"
#include "kernel/kernel_test_util.h"
#include "system/scheduling/setclock.h"
#include "rux_outlet.h"
#include "system/scheduling/sched_testutil.h"

namespace {

using ruxtest::calls;
using ruxtest::labels;
using ruxtest::Probe;

using SetclockTest = ruxtest::SchedTest;

// Creates setclock objects through the object maker's constructor and drives them with messages,
// then checks their fields, the clocks they fire and what leaves their outlet. Clocks report a
// probe's label into the shared call list, and a sink object hooked to the outlet gathers floats.
// System time moves when a test runs the harness, so it can be told apart from a setclock's own
// time.
t_atom sym(const char *s) {
    t_atom a{};
    a.a_type = A_SYM;
    a.a_w.w_sym = gensym(s);
    return a;
}

// Values are narrowed to float, so 10.7 arrives slightly off while whole numbers such as 100 stay
// exact.
t_atom num(double f) {
    t_atom a{};
    a.a_type = A_FLOAT;
    a.a_w.w_float = static_cast<float>(f);
    return a;
}

// Records the floats that come out of a setclock's outlet.
struct t_floatsink {
    // The object header must stay first, since the pointer from object_alloc serves both as object
    // and as sink.
    t_object ob;
    std::vector<double> *heard;
};

void *floatsink_float(t_floatsink *x, double f) {
    x->heard->push_back(f);
    return nullptr;
}

class FloatSink {
public:
    // Hooks a new sink object to the setclock's outlet. The setclock must outlive this, as the
    // destructor goes back to the same outlet; the tests use an inner block for that.
    explicit FloatSink(t_setclock *from) : from_(static_cast<t_outlet *>(from->outlet)) {
        static t_class *c = [] {
            t_class *k = class_new("setclock_test_sink", nullptr, nullptr, sizeof(t_floatsink), nullptr, 0);
            class_addmethod(k, reinterpret_cast<t_method>(floatsink_float), "float", A_FLOAT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        sink_ = static_cast<t_floatsink *>(object_alloc(c));
        sink_->heard = &heard_;
        outlet_add(from_, sink_);
    }
    ~FloatSink() {
        // Unhook before freeing, or the outlet would be left pointing at a dead object.
        outlet_rm(from_, sink_);
        freeobject(sink_);
    }
    const std::vector<double> &heard() const { return heard_; }

private:
    t_outlet *from_;
    t_floatsink *sink_;
    std::vector<double> heard_;
};

// Looks up the constructor registered for the name and calls it with the atoms. A refused creation
// comes back as null, which the test for a missing name relies on.
t_setclock *make(std::vector<t_atom> args) {
    t_messlist *ctor = rux::objmaker_constructor(gensym("setclock"));
    EXPECT_NE(ctor, nullptr);
    return static_cast<t_setclock *>(typedmess_callmethod(rux::objmaker(), ctor, gensym("setclock"),
                                                           static_cast<long>(args.size()), args.data()));
}

void send(t_setclock *x, const char *sel, std::vector<t_atom> args = {}) {
    typedmess(reinterpret_cast<t_object *>(x), gensym(sel), static_cast<long>(args.size()), args.data());
}

// A setclock clock's function also gets the clock's time.
void record_fire(void *arg, double time) { calls().push_back({static_cast<Probe *>(arg)->label, time}); }

// The cast is needed because t_clock_fun takes just the one pointer. The probe is borrowed and
// must outlive the clock.
t_clock *fire_clock(Probe *p) { return clock_new(p, reinterpret_cast<t_clock_fun>(record_fire)); }

TEST_F(SetclockTest, ANameIsRequired) {
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(make({}), nullptr);
    EXPECT_EQ(make({num(3)}), nullptr);
    EXPECT_TRUE(console.contains("setclock: bad arguments"));
}

// An update is worth 5 at factor 1. At factor 2 the quotient is 2.5, but the time moves in whole
// steps, 2 and then 3, 3, 3, which add up to 11.
TEST_F(SetclockTest, MulModeAdvancesByTheIntervalOverTheFactor) {
    struct Case {
        double factor;
        std::vector<double> steps;
    } cases[] = {{2, {2, 3, 3, 3}}, {1, {5, 5, 5, 5}}};
    for (const Case &k : cases) {
        t_setclock *x = make({sym("mulclock"), sym("mul"), num(k.factor)});
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->mode, SETCLOCK_MUL);
        double last = setclock_fgettime(x);
        bool first = true;
        for (double step : k.steps) {
            harness.run(1, first ? 0 : 5);  // the first update comes at the time of making it
            first = false;
            EXPECT_DOUBLE_EQ(setclock_fgettime(x) - last, step) << k.factor;
            last = setclock_fgettime(x);
        }
        freeobject(x);
        // The name has to be free again, or the next case would get a follower of this clock
        // instead of one in mul mode.
        EXPECT_EQ(gensym("mulclock")->thing, nullptr);
    }
}

TEST_F(SetclockTest, ClocksFireByWholeMillisecondsAndTheTimeEndsWhole) {
    t_setclock *x = make({sym("passclock")});
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->mode, SETCLOCK_PASS);
    Probe early{"early"}, late{"late"};
    t_clock *ce = fire_clock(&early);
    t_clock *cl = fire_clock(&late);
    setclock_fdelay(x, cl, 12);
    setclock_fdelay(x, ce, 10.9);
    // The new time counts as 10, and so does the clock due at 10.9, which therefore fires although
    // 10.7 is less; its function still gets 10.9.
    send(x, "float", {num(10.7)});
    ASSERT_EQ(labels(), (std::vector<std::string>{"early"}));
    EXPECT_NEAR(calls()[0].time, 10.9, 1e-9);
    EXPECT_DOUBLE_EQ(setclock_fgettime(x), 10);
    send(x, "float", {num(99.9)});
    EXPECT_EQ(labels(), (std::vector<std::string>{"early", "late"}));
    send(x, "float", {num(99.9)});
    EXPECT_EQ(setclock_gettime(x), 99);
    freeobject(ce);
    freeobject(cl);
    freeobject(x);
}

TEST_F(SetclockTest, AddModeAddsAndSetReplaces) {
    t_setclock *x = make({sym("addclock"), sym("add")});
    send(x, "float", {num(4)});
    send(x, "int", {num(3)});
    EXPECT_DOUBLE_EQ(setclock_fgettime(x), 7);
    send(x, "set", {num(100)});
    EXPECT_DOUBLE_EQ(setclock_fgettime(x), 100);
    double t = 0;
    setclock_getftime(x, &t);
    EXPECT_DOUBLE_EQ(t, 100);
    freeobject(x);
}

TEST_F(SetclockTest, ANullSetclockIsTheSystemScheduler) {
    Probe p{"p"};
    t_clock *c = clock_new(&p, ruxtest::record_probe);
    harness.run(1, 10);
    EXPECT_DOUBLE_EQ(setclock_fgettime(nullptr), 10);
    // Set for 15: the poll at 14 is too early, and after the unset the one at 18 finds nothing.
    // The later delay of 1 falls due at 19 and fires in the poll at 22.
    setclock_delay(nullptr, c, 5);
    harness.run(1, 4);
    setclock_unset(nullptr, c);
    harness.run(1, 4);
    EXPECT_TRUE(calls().empty());
    setclock_fdelay(nullptr, c, 1);
    harness.run(1, 4);
    EXPECT_EQ(calls().size(), 1u);
    freeobject(c);
}

TEST_F(SetclockTest, AClockMovesBetweenSetclockAndSystemLists) {
    t_setclock *x = make({sym("moveclock")});
    Probe p{"p"};
    t_clock *c = fire_clock(&p);
    clock_fdelay(c, 5);
    setclock_fdelay(x, c, 5);  // taken off the system list first
    harness.run(2, 5);
    EXPECT_TRUE(calls().empty());
    setclock_fdelay(nullptr, c, 1);  // and back
    // This passes the due time of 5 on the setclock, so a clock left on its list would fire here.
    send(x, "float", {num(50)});
    EXPECT_TRUE(calls().empty());
    harness.run(1, 2);
    EXPECT_EQ(calls().size(), 1u);
    freeobject(c);
    freeobject(x);
}

// While the first holds the name, the second has mode none and a float sent to it acts on its
// master, yet it answers bang from its own outlet. Freeing the first hands over the name, and the
// mode asked for at creation comes into force.
TEST_F(SetclockTest, ASecondSetclockOfANameFollowsAndTakesOverTheName) {
    t_setclock *first = make({sym("shared"), sym("add")});
    t_setclock *second = make({sym("shared"), sym("pass")});
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->master, first);
    EXPECT_EQ(second->mode, SETCLOCK_NONE);
    send(second, "float", {num(8)});  // acts on the master
    EXPECT_DOUBLE_EQ(first->time, 8);
    {
        FloatSink sink(second);
        send(second, "bang");
        ASSERT_EQ(sink.heard().size(), 1u);
        EXPECT_DOUBLE_EQ(sink.heard()[0], 8);
    }
    freeobject(first);
    EXPECT_EQ(gensym("shared")->thing, second);
    EXPECT_EQ(second->master, nullptr);
    EXPECT_EQ(second->mode, SETCLOCK_PASS);
    freeobject(second);
    EXPECT_EQ(gensym("shared")->thing, nullptr);
}

TEST_F(SetclockTest, ANameHeldByAnotherObjectLeavesTheSetclockInactive) {
    t_object *other = ruxtest::new_owner();
    gensym("heldname")->thing = other;
    ruxtest::ConsoleCapture console;
    t_setclock *x = make({sym("heldname")});
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(console.contains("heldname in use"));
    EXPECT_EQ(x->mode, SETCLOCK_NONE);
    {
        FloatSink sink(x);
        send(x, "bang");
        EXPECT_TRUE(sink.heard().empty());
    }
    freeobject(x);
    EXPECT_EQ(gensym("heldname")->thing, other);  // not taken from its owner
    // Put there by hand, so it is cleared by hand before the object it points to is freed.
    gensym("heldname")->thing = nullptr;
    freeobject(other);
}

// Neither mistake is fatal: an unknown mode gives an object in mode none, and an unknown source
// leaves nothing followed.
TEST_F(SetclockTest, UnknownModesAndSourcesAreReported) {
    ruxtest::ConsoleCapture console;
    t_setclock *x = make({sym("oddclock"), sym("sideways")});
    EXPECT_TRUE(console.contains("setclock: no mode sideways"));
    EXPECT_EQ(x->mode, SETCLOCK_NONE);
    freeobject(x);
    t_setclock *y = make({sym("srcclock"), sym("mul")});
    send(y, "clock", {sym("nosuchclock")});
    EXPECT_TRUE(console.contains("nosuchclock not a setclock"));
    EXPECT_EQ(y->followed, nullptr);
    freeobject(y);
}

TEST_F(SetclockTest, MulModeFollowsAnotherSetclockAndThenTheSystemAgain) {
    t_setclock *src = make({sym("srcpass")});
    t_setclock *x = make({sym("follower"), sym("mul"), num(1)});
    harness.run(1, 1);
    send(x, "clock", {sym("srcpass")});
    double before = x->time;
    harness.run(3, 5);  // the system no longer updates it
    EXPECT_DOUBLE_EQ(x->time, before);
    // The source's time runs its update clock: due at 0, then re-armed for 5, which the same
    // firing reaches.
    send(src, "float", {num(5)});
    EXPECT_DOUBLE_EQ(x->time, before + 10);
    send(x, "clock", {sym("")});
    harness.run(2, 5);
    // This is 15 more from 10 ms of system time: three updates of 5, which fits one falling due at
    // the switch itself.
    EXPECT_DOUBLE_EQ(x->time, before + 25);
    freeobject(x);
    freeobject(src);
}

TEST_F(SetclockTest, IntervalIsClampedAndDumpListsThePendingClocks) {
    t_setclock *x = make({sym("dumpclock")});
    // Out-of-range intervals are pulled to the nearer limit, 0.001 or 50000, instead of being
    // refused.
    send(x, "ft1", {num(0)});
    EXPECT_DOUBLE_EQ(x->interval, 0.001);
    send(x, "ft1", {num(1e9)});
    EXPECT_DOUBLE_EQ(x->interval, 50000);
    Probe p{"p"};
    t_clock *c = fire_clock(&p);
    setclock_fdelay(x, c, 3.5);
    ruxtest::ConsoleCapture console;
    object_method(x, gensym("dblclick"));
    auto lines = console.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "setclock dumpclock at 0.0000:");
    // Limiting rfind to position 0 makes this a starts-with test, which leaves the text after fun
    // open.
    EXPECT_EQ(lines[1].rfind(" 0 time 3.5000 fun ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(" owner "), std::string::npos);
    freeobject(x);  // its pending clock is left unset
    freeobject(c);
}

TEST_F(SetclockTest, InterpModeReset) {
    t_setclock *x = make({sym("interpclock"), sym("interp")});
    EXPECT_EQ(x->mode, SETCLOCK_INTERP);
    send(x, "reset", {num(40)});
    EXPECT_DOUBLE_EQ(x->time, 40);
    EXPECT_DOUBLE_EQ(x->basetime, 40);
    freeobject(x);
}

}  // namespace
