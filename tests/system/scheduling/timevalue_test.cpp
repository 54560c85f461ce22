// Time values: values in any unit, scheduling on the scheduler or a transport, quantizing,
// limiting, phase, listening, retiming and the attributes they give their owners.
#include <cstddef>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_mess.h"
#include "rux_sysmem.h"
#include "rux_timevalue.h"
#include "app/objmaker.h"
#include "kernel/kernel_test_util.h"
#include "system/scheduling/itm_test_util.h"
#include "system/scheduling/setclock.h"
#include "system/scheduling/timevalue.h"

namespace {

using ruxtest::fired;

struct t_tvowner {
    t_object ob;
    const char *label;
    double listened;
    long allow;                              // the answer to "canschedule"
    std::vector<t_timeobject *> *rescheduled;
    std::vector<long> *defers;               // second arguments of the task
};

// The task of each time value that make creates. It logs the owner's label with the logical time
// of the call, so a test can check both the number of calls and their exact moment. Without a
// defers vector the second argument is dropped.
void tv_task(t_tvowner *o, long defer) {
    fired().push_back({o->label, ruxtest::logical_now(), 0});
    if (o->defers) o->defers->push_back(defer);
}

// The answer travels in the pointer-sized return value: 0 refuses the scheduling, and the 1 that
// new_owner sets permits it.
void *tv_canschedule(t_tvowner *o, t_symbol *) { return reinterpret_cast<void *>(o->allow); }
void *tv_reschedule(t_tvowner *o, t_timeobject *tv) {
    if (o->rescheduled) o->rescheduled->push_back(tv);
    return nullptr;
}

// The static local with its lambda builds and registers the class on the first call only; later
// calls answer the same pointer, so the owners of all tests share one class. The methods and
// attributes are added before class_register.
t_class *tvowner_class() {
    static t_class *c = [] {
        t_class *k = class_new("tvtest_owner", nullptr, nullptr, sizeof(t_tvowner), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(tv_canschedule), "canschedule", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(tv_reschedule), "reschedule", A_CANT, 0);
        // The flags here ask for extra attributes besides the value itself; the tests below set
        // transport, eventlist, lookahead and defer on the owner, and no other line of this class
        // adds them.
        class_time_addattr(k, "interval", "Interval",
                           TIME_FLAGS_TRANSPORT | TIME_FLAGS_EVENTLIST | TIME_FLAGS_LOOKAHEAD | TIME_FLAGS_TICK);
        // TIME_FLAGS_TICKSONLY narrows the units the attribute offers to those counted in ticks,
        // which ExtraAttributesReachTheirTimeValue reads back from its "units" metadata.
        class_time_addattr(k, "quantize", "Quantize", TIME_FLAGS_TICKSONLY);
        // time_listen finds this attribute by name and stores milliseconds through it, so the
        // tests can read the struct field directly.
        class_addattr(k, attr_offset_new("listened", gensym("float64"), 0, nullptr, nullptr,
                                         static_cast<long>(offsetof(t_tvowner, listened))));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Turns words into atoms as a typed message would carry them. A word becomes a float only if
// strtod uses all of it: "500" does, while "4n" stops at the n and "3.1.0" stops at the second
// point, so both stay symbols.
std::vector<t_atom> value(std::initializer_list<const char *> words) {
    std::vector<t_atom> out;
    for (const char *w : words) {
        t_atom a{};
        char *end = nullptr;
        double v = std::strtod(w, &end);
        // The test on *w is needed because strtod on an empty word also leaves end at the
        // terminator, which would pass for a number.
        if (*w && *end == 0) atom_setfloat(&a, v);
        else atom_setsym(&a, gensym(w));
        out.push_back(a);
    }
    return out;
}

// Owners are made through new_owner and freed by the destructor. That happens in the destructor's
// body, while the vectors they point to and the base fixture with its transport x still exist, so
// a callback made during freeing has somewhere to write.
class TimeValueTest : public ruxtest::ItmTest {
protected:
    TimeValueTest() { owner = new_owner("owner"); }
    ~TimeValueTest() override {
        for (t_tvowner *o : owners_) freeobject(o);
    }

    // Every owner made here is recorded in owners_ and freed by the fixture, so a test must not
    // free one itself. All owners of a test share the same two vectors; only the label in fired()
    // tells their calls apart.
    t_tvowner *new_owner(const char *label) {
        auto *o = static_cast<t_tvowner *>(object_alloc(tvowner_class()));
        o->label = label;
        o->allow = 1;
        o->rescheduled = &rescheduled;
        o->defers = &defers;
        owners_.push_back(o);
        return o;
    }

    t_object *obj(t_tvowner *o = nullptr) { return &(o ? o : owner)->ob; }

    // The attribute name ties the new time value to the owner: set and get reach it through that
    // name. Tests need not free the result, since it goes with its owner.
    t_timeobject *make(const char *attr, long flags, t_tvowner *o = nullptr) {
        return time_new(obj(o), gensym(attr), reinterpret_cast<t_method>(tv_task), flags);
    }

    // Goes through the owner's attribute rather than time_setvalue, so the tests cover the path a
    // user's change takes. The atoms live only for the duration of the call.
    void set(const char *attr, std::initializer_list<const char *> words, t_tvowner *o = nullptr) {
        std::vector<t_atom> av = value(words);
        object_attr_setvalueof(obj(o), gensym(attr), static_cast<long>(av.size()), av.data());
    }

    // Starting with a zero count and a null pointer makes the getter allocate the atoms, which
    // then belong to the caller and are freed here. No atoms give an empty string.
    std::string get(const char *attr) {
        long ac = 0;
        t_atom *av = nullptr;
        object_attr_getvalueof(obj(), gensym(attr), &ac, &av);
        std::string out;
        for (long i = 0; i < ac; ++i) out += (i ? " " : "") + ruxtest::atom_text(av[i]);
        if (av) sysmem_freeptr(av);
        return out;
    }

    // The owner's time values schedule on this test's transport.
    void use_transport() { object_attr_setsym(obj(), gensym("transport"), gensym(name_.c_str())); }

    // Reads the "disabled" attribute of an attribute. A failed lookup or an empty answer counts as
    // 0, so an attribute that was never disabled reads as enabled.
    long disabled(const char *attr) {
        long ac = 0;
        t_atom *av = nullptr;
        if (object_attr_attr_getvalueof(obj(), gensym(attr), gensym("disabled"), &ac, &av) != RUX_ERR_NONE || !ac)
            return 0;
        long d = atom_getlong(av);
        sysmem_freeptr(av);
        return d;
    }

    t_tvowner *owner;
    std::vector<t_timeobject *> rescheduled;
    std::vector<long> defers;

private:
    std::vector<t_tvowner *> owners_;
};

TEST_F(TimeValueTest, MillisecondsScheduleOnTheScheduler) {
    t_timeobject *tv = make("interval", TIME_FLAGS_USECLOCK);
    ASSERT_EQ(time_getnamed(obj(), gensym("interval")), tv);
    set("interval", {"500", "ms"});
    EXPECT_EQ(time_isfixedunit(tv), 1);
    EXPECT_DOUBLE_EQ(time_getms(tv), 500);
    EXPECT_EQ(get("interval"), "500.00 ms");
    time_schedule(tv, nullptr);
    // Stopping one millisecond short and then running the last one shows that the call comes
    // neither early nor late.
    run_ms(499);
    EXPECT_TRUE(fired().empty());
    run_ms(1);
    ASSERT_EQ(fired().size(), 1u);
    EXPECT_DOUBLE_EQ(fired()[0].time, 500);
}

TEST_F(TimeValueTest, NoteValuesScheduleTicksAheadOnTheTransport) {
    use_transport();
    // The transport was named before this time value existed, and the new value still picks it up.
    EXPECT_EQ(time_getitm(make("interval", TIME_FLAGS_USECLOCK)), x);
    t_timeobject *tv = time_getnamed(obj(), gensym("interval"));
    set("interval", {"4n"});
    EXPECT_EQ(time_isfixedunit(tv), 0);
    // A quarter note is 480 ticks. At the transport's tempo of 120 beats a minute it lasts 500 ms,
    // so 0.96 ticks pass per millisecond.
    EXPECT_DOUBLE_EQ(time_getticks(tv), 480);
    EXPECT_DOUBLE_EQ(time_getms(tv), 500);
    EXPECT_EQ(get("interval"), "4n notevalues");
    itm_resume(x);
    run_ms(100);
    time_schedule(tv, nullptr);
    // 100 ms have moved the transport 96 ticks, so the event belongs at 576, which is reached at
    // 576 / 0.96 = 600 ms.
    EXPECT_DOUBLE_EQ(tv->event->tick, 96 + 480);
    run_ms(600);
    ASSERT_EQ(fired().size(), 1u);
    EXPECT_DOUBLE_EQ(fired()[0].time, 600);
}

TEST_F(TimeValueTest, QuantizedDelaysLandOnTheGrid) {
    use_transport();
    t_timeobject *tv = make("interval", TIME_FLAGS_USECLOCK);
    t_timeobject *q = make("quantize", 0);
    set("quantize", {"4n"});
    // Position, value and expected delay are all in ticks, on a grid of 480. The end point is
    // rounded up, not to the nearest line: 470 + 20 = 490 goes on to 960, a delay of 490, although
    // 480 is nearer. An end point already on the grid stays there, as 0 + 480 shows.
    struct Case {
        double at;
        const char *value;
        double delay;
    } cases[] = {{100, "200", 380}, {500, "400", 460}, {0, "480", 480}, {470, "20", 490}};
    for (const Case &c : cases) {
        itm_seek(x, itm_getticks(x), c.at, 0);
        set("interval", {c.value, "ticks"});
        EXPECT_DOUBLE_EQ(time_calcquantize(tv, x, q), c.delay) << c.at << " " << c.value;
    }
    // Without a quantize value the delay is the plain value, still 20 from the last case.
    EXPECT_DOUBLE_EQ(time_calcquantize(tv, x, nullptr), 20);
    // Scheduling with the quantize value sets the event on the grid, with its quantum.
    itm_seek(x, itm_getticks(x), 100, 0);
    set("interval", {"200", "ticks"});
    // 100 + 200 = 300 is moved up to 480. The transport is stopped throughout, so the position
    // stays at 100 for the calls below.
    time_schedule(tv, q);
    EXPECT_DOUBLE_EQ(tv->event->tick, 480);
    EXPECT_EQ(tv->event->quantum, 480);
    // time_now leaves out the interval but still honours the grid: with q the event goes from 100
    // to 480, without it to the current position.
    time_now(tv, q);
    EXPECT_DOUBLE_EQ(tv->event->tick, 480);
    time_now(tv, nullptr);
    EXPECT_DOUBLE_EQ(tv->event->tick, 100);
}

TEST_F(TimeValueTest, LimitedSchedulingCallsOncePerInterval) {
    t_timeobject *tv = make("interval", TIME_FLAGS_USECLOCK | TIME_FLAGS_TICK);
    set("interval", {"100", "ms"});
    // The requests come at 0, 10, ... 990 ms. The first runs at once, those that follow share one
    // pending call at 100, and so on; the request at 990 is served at 1000. That makes eleven
    // calls from 0 to 1000.
    for (int i = 0; i < 100; ++i) {
        time_schedule_limit(tv, nullptr);
        run_ms(10);
    }
    ASSERT_EQ(fired().size(), 11u);
    for (size_t i = 0; i < fired().size(); ++i) EXPECT_DOUBLE_EQ(fired()[i].time, 100.0 * static_cast<double>(i));
}

TEST_F(TimeValueTest, LimitedSchedulingInTicks) {
    use_transport();
    t_timeobject *tv = make("interval", TIME_FLAGS_USECLOCK | TIME_FLAGS_TICK);
    set("interval", {"240", "ticks"});
    // Ticks pass only while the transport runs, so without this the pending calls would never come
    // due. 240 ticks last 250 ms.
    itm_resume(x);
    for (int i = 0; i < 100; ++i) {
        time_schedule_limit(tv, nullptr);
        run_ms(10);
    }
    ASSERT_EQ(fired().size(), 5u);  // every 250 ms from 0 to 1000
    // The times are converted from ticks to milliseconds, hence a small tolerance in place of
    // exact comparison.
    for (size_t i = 0; i < fired().size(); ++i) EXPECT_NEAR(fired()[i].time, 250.0 * static_cast<double>(i), 1e-9);
}

TEST_F(TimeValueTest, StoppingCancelsAndClearsAPendingLimitedCall) {
    t_timeobject *tv = make("interval", TIME_FLAGS_USECLOCK | TIME_FLAGS_TICK);
    set("interval", {"100", "ms"});
    time_schedule_limit(tv, nullptr);  // runs now
    run_ms(10);
    time_schedule_limit(tv, nullptr);  // pending for 100
    time_stop(tv);
    run_ms(200);
    EXPECT_EQ(fired().size(), 1u);
    // 210 ms have passed since the first call, more than the interval, so the request runs inside
    // time_schedule_limit itself and the count rises without run_ms. A pending mark left over from
    // before time_stop would swallow it.
    time_schedule_limit(tv, nullptr);  // not stuck: runs at once
    EXPECT_EQ(fired().size(), 2u);
}

TEST_F(TimeValueTest, FixedUnitsDisableQuantizeAndTransport) {
    t_timeobject *tv = make("interval", TIME_FLAGS_USECLOCK);
    set("interval", {"500", "ms"});
    // The disabled state is checked after an explicit time_enable_attributes for each new unit.
    // Milliseconds have no use for a grid or a transport; ticks need both, so the second round
    // must switch them on again.
    time_enable_attributes(tv);
    EXPECT_EQ(disabled("quantize"), 1);
    EXPECT_EQ(disabled("transport"), 1);
    set("interval", {"240", "ticks"});
    time_enable_attributes(tv);
    EXPECT_EQ(disabled("quantize"), 0);
    EXPECT_EQ(disabled("transport"), 0);
}

TEST_F(TimeValueTest, PhaseWithinTheValue) {
    use_transport();
    t_timeobject *tv = make("interval", 0);
    set("interval", {"480", "ticks"});
    itm_seek(x, 0, 720, 0);
    // -1 is outside the expected results, so an output the call leaves unwritten is noticed.
    double phase = -1, slope = -1;
    // 720 ticks are one and a half times the value of 480, and only the remainder counts: 240 /
    // 480 = 0.5.
    time_getphase(tv, &phase, &slope);
    EXPECT_DOUBLE_EQ(phase, 0.5);
    EXPECT_EQ(slope, 0);  // stopped
    itm_resume(x);
    time_getphase(tv, &phase, &slope);
    EXPECT_DOUBLE_EQ(slope, 1.0 / 22050);  // 480 ticks last 22050 samples
    set("interval", {"500", "ms"});
    // The slope pointer may be null. The phase was 0.5 before, so the 0 for a millisecond value
    // has to be written by this call.
    time_getphase(tv, &phase, nullptr);
    EXPECT_EQ(phase, 0);
}

TEST_F(TimeValueTest, ValuesOfMoreThanSixtyThreeAtomsAreRefused) {
    t_timeobject *tv = make("interval", 0);
    set("interval", {"250", "ms"});
    ruxtest::ConsoleCapture console;
    std::vector<t_atom> many(63);
    for (t_atom &a : many) atom_setlong(&a, 1);
    // The selector "ticks" counts as an atom of the value, which makes 64 with the 63 arguments.
    // The refusal must leave the former 250 ms in place.
    time_setvalue(tv, gensym("ticks"), 63, many.data());
    EXPECT_TRUE(console.contains("interval: a time value takes at most 63 atoms, not 64; value not changed"));
    EXPECT_DOUBLE_EQ(time_getms(tv), 250);
    console.clear();
    time_setvalue(tv, gensym("list"), 63, many.data());  // "list" is no atom of the value
    EXPECT_TRUE(console.lines().empty());
    EXPECT_EQ(time_isfixedunit(tv), 0);
    std::vector<t_atom> two = value({"2", "seconds"});
    time_setvalue(tv, gensym("list"), 2, two.data());
    EXPECT_DOUBLE_EQ(time_getms(tv), 2000);
    std::vector<t_atom> five = value({"5"});
    // With a count of 0 the array is not part of the value, so its 5 must have no effect.
    time_setvalue(tv, gensym("4n"), 0, five.data());  // the selector is the value
    EXPECT_DOUBLE_EQ(time_getticks(tv), 480);
}

TEST_F(TimeValueTest, ListenersFollowTheTempo) {
    use_transport();
    t_timeobject *tv = make("interval", 0);
    set("interval", {"4n"});
    time_listen(tv, gensym("listened"), 0);
    EXPECT_DOUBLE_EQ(owner->listened, 500);
    // The tempo is changed on the transport, without touching the owner. At half the tempo 480
    // ticks take 1000 ms, and the eighth note set next, 240 ticks, takes 500.
    object_attr_setfloat(x, gensym("tempo"), 60);
    EXPECT_DOUBLE_EQ(owner->listened, 1000);
    set("interval", {"8n"});
    EXPECT_DOUBLE_EQ(owner->listened, 500);
}

TEST_F(TimeValueTest, FixedListenersNeedNotAttach) {
    use_transport();
    t_timeobject *tv = make("interval", 0);
    set("interval", {"300", "ms"});
    // A length in milliseconds does not depend on the tempo, so there is nothing on the transport
    // to follow and attached stays 0. Changes of the value itself still reach the listener.
    time_listen(tv, gensym("listened"), TIME_FLAGS_LISTENTICKS);
    EXPECT_EQ(tv->attached, 0);
    set("interval", {"100", "ms"});
    EXPECT_DOUBLE_EQ(owner->listened, 100);
}

TEST_F(TimeValueTest, PermanentPositionsAreRetimedWhenTheSignatureChanges) {
    use_transport();
    t_timeobject *tv = make("interval", TIME_FLAGS_USECLOCK | TIME_FLAGS_PERMANENT | TIME_FLAGS_POSITION);
    set("interval", {"3.1.0"});
    // Bars and beats count from 1, so 3.1.0 lies two full bars in: 2 * 4 * 480 = 3840 ticks in
    // 4/4, and 2 * 3 * 480 = 2880 in 3/4. Setting the value was enough to place the permanent
    // event; time_schedule is not called.
    EXPECT_DOUBLE_EQ(time_getticks(tv), 3840);
    ASSERT_EQ(tv->event->transport, x);
    EXPECT_DOUBLE_EQ(tv->event->tick, 3840);
    EXPECT_EQ(linklist_getsize(x->permanent), 1);
    itm_settimesignature(x, 3, 4, 0);
    EXPECT_DOUBLE_EQ(time_getticks(tv), 2880);
    EXPECT_DOUBLE_EQ(tv->event->tick, 2880);
    // The retimed event must replace the old one in the transport's list, not join it.
    EXPECT_EQ(linklist_getsize(x->permanent), 1);
    // A position already passed stays where it is.
    itm_seek(x, 0, 3000, 0);
    itm_settimesignature(x, 4, 4, 0);
    EXPECT_DOUBLE_EQ(time_getticks(tv), 2880);
    // Seeking back before it retimes it in the signature now in force, 4/4.
    itm_seek(x, itm_getticks(x), 2800, 0);
    EXPECT_DOUBLE_EQ(time_getticks(tv), 3840);
    EXPECT_DOUBLE_EQ(tv->event->tick, 3840);
    // And it plays as a permanent event.
    itm_resume(x);
    // From 2800 to 3840 are 1040 ticks, or 1083.33 ms, so 1084 just passes the event.
    run_ms(1084);  // 1040 ticks
    ASSERT_EQ(fired().size(), 1u);
    EXPECT_NEAR(fired()[0].time, 1040 / 0.96, 1e-9);
}

TEST_F(TimeValueTest, TheOwnerMayRefuseScheduling) {
    use_transport();
    t_timeobject *tv = make("interval", TIME_FLAGS_USECLOCK | TIME_FLAGS_PERMANENT | TIME_FLAGS_CHECKSCHEDULE);
    owner->allow = 0;
    set("interval", {"240", "ticks"});
    // The owner's refusal leaves the event without a transport. Setting the same value again is
    // enough to have the owner asked anew.
    EXPECT_EQ(tv->event->transport, nullptr);
    owner->allow = 1;
    set("interval", {"240", "ticks"});
    EXPECT_EQ(tv->event->transport, x);
}

TEST_F(TimeValueTest, TheTransportAttributeMovesTheValues) {
    EXPECT_EQ(get("transport"), "");  // no time value yet
    t_timeobject *tv = make("interval", TIME_FLAGS_USECLOCK);
    EXPECT_EQ(get("transport"), "<default>");
    EXPECT_EQ(time_getitm(tv), itm_getglobal());
    set("interval", {"240", "ticks"});
    time_schedule(tv, nullptr);
    EXPECT_EQ(tv->event->transport, itm_getglobal());
    // Taken before the switch: a value that names a transport holds one reference to it, which
    // must be given back when it returns to the default.
    int32_t before = x->refcount;
    use_transport();
    EXPECT_EQ(get("transport"), name_);
    EXPECT_EQ(time_getitm(tv), x);
    EXPECT_EQ(x->refcount, before + 1);
    EXPECT_EQ(tv->event->transport, nullptr);  // unset, and the owner asked to schedule again
    ASSERT_EQ(rescheduled.size(), 1u);
    EXPECT_EQ(rescheduled[0], tv);
    set("transport", {"<default>"});
    EXPECT_EQ(get("transport"), "<default>");
    EXPECT_EQ(x->refcount, before);
}

TEST_F(TimeValueTest, ExtraAttributesReachTheirTimeValue) {
    t_timeobject *tv = make("interval", TIME_FLAGS_USECLOCK | TIME_FLAGS_TICK);
    object_attr_setfloat(obj(), gensym("lookahead"), 5);
    // The time value keeps the lookahead negated, and the attribute's getter turns the sign back,
    // so the user sees 5.
    EXPECT_DOUBLE_EQ(tv->lookahead, -5);
    EXPECT_FLOAT_EQ(object_attr_getfloat(obj(), gensym("lookahead")), 5);
    object_attr_setlong(obj(), gensym("defer"), 1);
    EXPECT_EQ(object_attr_getlong(obj(), gensym("defer")), 1);
    object_attr_setsym(obj(), gensym("eventlist"), gensym("verse"));
    EXPECT_EQ(object_attr_getsym(obj(), gensym("eventlist")), gensym("verse"));
    // A number is no event list name, so it clears the "verse" set before.
    object_attr_setlong(obj(), gensym("eventlist"), 3);
    EXPECT_EQ(object_attr_getsym(obj(), gensym("eventlist")), gensym(""));
    // The task gets the defer flag through time_tick.
    set("interval", {"10", "ms"});
    time_schedule(tv, nullptr);
    run_ms(20);
    ASSERT_EQ(defers.size(), 1u);
    EXPECT_EQ(defers[0], 1);
    // The attribute's metadata.
    long ac = 0;
    t_atom *av = nullptr;
    object_attr_attr_getvalueof(obj(), gensym("quantize"), gensym("units"), &ac, &av);
    ASSERT_EQ(ac, 1);
    EXPECT_STREQ(atom_getsym(av)->name, "ticks bars.beats.units notevalues");
    sysmem_freeptr(av);
    // The pointer was just freed; passing it on would hand the getter memory that is gone.
    ac = 0;
    av = nullptr;
    object_attr_attr_getvalueof(obj(), gensym("interval"), gensym("style"), &ac, &av);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getsym(av), gensym("time"));
    sysmem_freeptr(av);
}

// Creates the object as a patcher would, through the constructor registered with the object maker,
// with the name as its only argument. The caller owns the result and frees it with freeobject.
t_setclock *make_setclock(const char *name) {
    t_atom a;
    atom_setsym(&a, gensym(name));
    t_messlist *ctor = rux::objmaker_constructor(gensym("setclock"));
    return static_cast<t_setclock *>(typedmess_callmethod(rux::objmaker(), ctor, gensym("setclock"), 1, &a));
}

TEST_F(TimeValueTest, FixedValuesCanRunOnASetclock) {
    t_setclock *sc = make_setclock("tvtest_clock");
    ASSERT_NE(sc, nullptr);
    t_timeobject *tv = make("interval", TIME_FLAGS_USECLOCK);
    set("interval", {"100", "ms"});
    time_setclock(tv, gensym("tvtest_clock"));
    time_schedule(tv, nullptr);
    run_ms(200);  // the scheduler does not move a setclock
    EXPECT_TRUE(fired().empty());
    t_atom t;
    atom_setfloat(&t, 100);
    // A float sets the setclock's time. Reaching 100 fires the pending clock within this call,
    // with no scheduler run.
    typedmess(&sc->header, gensym("float"), 1, &t);
    EXPECT_EQ(fired().size(), 1u);
    time_schedule(tv, nullptr);
    time_setclock(tv, gensym(""));  // leaving the setclock takes the clock out of it
    EXPECT_EQ(sc->clocks, nullptr);
    // Back on the scheduler, the value works as usual: the call asked for now comes in the next
    // millisecond, and the one dropped from the setclock does not come as well.
    time_now(tv, nullptr);
    run_ms(1);
    EXPECT_EQ(fired().size(), 2u);
    // The setclock goes only after the time value has left it, because the fixture frees the
    // owner, and the value with it, later.
    freeobject(sc);
}

TEST_F(TimeValueTest, FreeingTheOwnerFreesItsTimeValues) {
    t_tvowner *other = new_owner("other");
    t_timeobject *a = make("interval", TIME_FLAGS_USECLOCK, other);
    make("quantize", 0, other);
    set("interval", {"4n"}, other);
    time_listen(a, gensym("listened"), 0);
    time_schedule(a, nullptr);
    // The value is listening and has an event pending, so freeing it has to undo both. Only its
    // own name disappears from the owner; "quantize" must still be found.
    freeobject(a);  // the owner may free one itself
    EXPECT_EQ(time_getnamed(obj(other), gensym("interval")), nullptr);
    EXPECT_NE(time_getnamed(obj(other), gensym("quantize")), nullptr);
    // The rest goes with the owner (the fixture frees it; the leak check watches).
}

}  // namespace
