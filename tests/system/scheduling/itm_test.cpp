// Transports: musical time from the scheduler's milliseconds, events, seeking, tempo, time
// signature, clock sources and the plug-in sync record.
#include <algorithm>
#include <cstddef>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_sysmem.h"
#include "common/unique_name.h"
#include "kernel/kernel_test_util.h"
#include "system/scheduling/itm_test_util.h"

namespace {

using ruxtest::fired;
using ItmTest = ruxtest::ItmTest;
using Labels = std::vector<std::string>;

// At tempo 120 a quarter note lasts 500 ms and holds 480 ticks, so 1000 ms convert to 960 ticks.
// The event is checked from both sides: nothing has run at 499 ms, and by 501 ms one call is
// recorded at exactly 500 ms and tick 480.
TEST_F(ItmTest, AtTempo120FourHundredEightyTicksLastHalfASecond) {
    EXPECT_DOUBLE_EQ(itm_tickstoms(x, 480), 500.0);
    EXPECT_DOUBLE_EQ(itm_mstoticks(x, 1000), 960.0);
    EXPECT_DOUBLE_EQ(itm_mstosamps(x, 1000), 44100.0);
    EXPECT_DOUBLE_EQ(itm_sampstoms(x, 22050), 500.0);

    itm_resume(x);
    EXPECT_EQ(itm_getstate(x), 1);
    itmclock_delay(event("quarter"), x, nullptr, 480, 0);
    run_ms(499);
    EXPECT_TRUE(fired().empty());
    run_ms(2);
    ASSERT_EQ(fired().size(), 1u);
    EXPECT_DOUBLE_EQ(fired()[0].time, 500.0);
    EXPECT_DOUBLE_EQ(fired()[0].ticks, 480.0);
}

// The first 250 ms at 120 cover 240 ticks. At 240 a millisecond covers 1.92 ticks, so the
// remaining 720 take 375 ms and the event lands at 250 + 375 = 625 ms.
TEST_F(ItmTest, ATempoChangeKeepsThePositionAndRearms) {
    itm_resume(x);
    itmclock_delay(event("e"), x, nullptr, 960, 0);
    run_ms(250);  // 240 ticks at 120
    EXPECT_EQ(object_attr_setfloat(x, gensym("tempo"), 240), RUX_ERR_NONE);
    EXPECT_NEAR(itm_getticks(x), 240.0, 1e-9);
    // The run ends at 650 ms. An event still armed for its old time of 1000 ms would record
    // nothing here, so this step proves that the clock was armed again.
    run_ms(400);  // the other 720 ticks at 240 take 375 ms
    ASSERT_EQ(fired().size(), 1u);
    EXPECT_NEAR(fired()[0].time, 625.0, 1e-9);
    EXPECT_NEAR(fired()[0].ticks, 960.0, 1e-9);
}

TEST_F(ItmTest, TempoZeroOrBelowIsRefused) {
    ruxtest::ConsoleCapture console;
    for (double bad : {0.0, -60.0}) {
        object_attr_setfloat(x, gensym("tempo"), static_cast<t_atom_float>(bad));
        EXPECT_TRUE(console.contains("cannot set master clock tempo negative or zero"));
        EXPECT_EQ(object_attr_getfloat(x, gensym("tempo")), 120.0f);
        // Without this, the message of the first bad value would satisfy the check for the second.
        console.clear();
    }
    EXPECT_DOUBLE_EQ(itm_tickstoms(x, 480), 500.0);
}

// A pause stops the ticks but not the scheduler's time. 100 ms give 96 ticks, the next 1000 ms add
// none, and the 384 ticks left need 400 ms, so the event runs at 100 + 1000 + 400 = 1500 ms.
TEST_F(ItmTest, PausedTransportHoldsItsPositionAndEvents) {
    itm_resume(x);
    itmclock_delay(event("e"), x, nullptr, 480, 0);
    run_ms(100);
    itm_pause(x);
    EXPECT_EQ(itm_getstate(x), 0);
    double held = itm_getticks(x);
    EXPECT_NEAR(held, 96.0, 1e-9);
    run_ms(1000);
    EXPECT_TRUE(fired().empty());
    EXPECT_NEAR(itm_getticks(x), held, 1e-9);
    itm_resume(x);
    run_ms(400);  // 384 ticks left: 400 ms
    ASSERT_EQ(fired().size(), 1u);
    EXPECT_NEAR(fired()[0].time, 1500.0, 1e-9);
}

// In 6/8 the beat is an eighth note of 240 ticks and the bar holds 6 * 240 = 1440. The next-beat
// and next-unit calls return the distance still to go, not a position: from tick 100 that is 140
// to the beat at 240 and 1340 to the bar at 1440.
TEST_F(ItmTest, BeatsAndBarsInSixEight) {
    itm_settimesignature(x, 6, 8, 0);
    long num = 0, den = 0;
    itm_gettimesignature(x, &num, &den);
    EXPECT_EQ(num, 6);
    EXPECT_EQ(den, 8);
    // The second argument is the position being left and the third the one to go to. Later seeks
    // pass the current position as the second, since events are moved by the difference of the
    // two.
    itm_seek(x, 0, 100, 0);
    EXPECT_DOUBLE_EQ(itm_getticks(x), 100.0);
    EXPECT_DOUBLE_EQ(itm_nextbeat(x), 140.0);
    EXPECT_DOUBLE_EQ(itm_nextunit(x, 1440), 1340.0);
    itm_seek(x, 100, 480, 0);
    EXPECT_DOUBLE_EQ(itm_nextbeat(x), 0.0);  // on a beat
    t_atom_long bars = 0, beats = 0;
    double units = 0;
    // The last argument chooses the first number of bars and beats. With 0, tick 1440 is bar 1,
    // beat 0; with 1, tick 1440 + 240 + 30 is bar 2, beat 2, and 30 units. Units start from 0
    // either way.
    itm_tickstobarbeatunits(x, 1440, &bars, &beats, &units, 0);
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(beats, 0);
    EXPECT_EQ(units, 0);
    itm_tickstobarbeatunits(x, 1440 + 240 + 30, &bars, &beats, &units, 1);
    EXPECT_EQ(bars, 2);
    EXPECT_EQ(beats, 2);
    EXPECT_EQ(units, 30);
}

// Moving the origin must not move the bar lines. Tick 1920 lies 1820 after the origin, and with
// the 100 ticks the origin already has in its bar this makes one full 4/4 bar of 1920, hence
// 2.1.0.
TEST_F(ItmTest, PositionsCountFromTheBarOriginAfterASeek) {
    itm_seek(x, 0, 100, 0);  // the origin moves to tick 100 = 1.1.100
    t_atom_long bars = 0, beats = 0;
    double units = 0;
    itm_tickstobarbeatunits(x, 1920, &bars, &beats, &units, 1);
    EXPECT_EQ(bars, 2);
    EXPECT_EQ(beats, 1);
    EXPECT_EQ(units, 0);
    double ticks = 0;
    // The way back has to take those same 100 ticks off again; otherwise 2.1.0 would come out as
    // 2020 instead of 1920.
    itm_barbeatunitstoticks(x, 2, 1, 0, &ticks, 1);
    EXPECT_DOUBLE_EQ(ticks, 1920.0);
    itm_barbeatunitstoticks(x, 1, 2, 0, &ticks, 1);
    EXPECT_DOUBLE_EQ(ticks, 480.0);
}

// Bars before the change keep their old length. One 4/4 bar ends at 1920, and from there a 3/4 bar
// takes 1440 ticks, so tick 3360 starts bar 3.
TEST_F(ItmTest, ATimeSignatureChangeStartsNewBarsThere) {
    itm_seek(x, 0, 1920, 0);      // 2.1.0 in 4/4
    itm_settimesignature(x, 3, 4, 0);
    t_atom_long bars = 0, beats = 0;
    double units = 0;
    itm_tickstobarbeatunits(x, 1920 + 1440, &bars, &beats, &units, 1);
    EXPECT_EQ(bars, 3);
    EXPECT_EQ(beats, 1);
    double ticks = 0;
    itm_barbeatunitstoticks(x, 3, 3, 240, &ticks, 1);
    // Traced for 3.3.240: 1920 for the first bar in 4/4, 1440 for the second in 3/4, two beats of
    // 480 to reach the third beat, then 240 units, which makes 4560.
    EXPECT_DOUBLE_EQ(ticks, 1920 + 1440 + 960 + 240);
    // A denominator of 0 counts as 1; nonsense is refused.
    ruxtest::ConsoleCapture console;
    itm_settimesignature(x, 0, 4, 0);
    EXPECT_TRUE(console.contains("bad time signature 0/4"));
    long num = 0, den = 0;
    itm_gettimesignature(x, &num, &den);
    EXPECT_EQ(num, 3);
    itm_settimesignature(x, 5, 0, 0);
    itm_gettimesignature(x, &num, &den);
    EXPECT_EQ(den, 1);
}

// The first task runs at tick 480 and sets events 2 and 4 ticks ahead, about 2.08 and 4.17 ms. The
// nearer one runs at the same logical time as the first, yet sees tick 482; the farther one needs
// a later clock call. The distance at which this changes lies between these two values.
TEST_F(ItmTest, EventsJustAheadRunInTheSameClockCall) {
    t_itmclock *soon = event("two ahead");
    t_itmclock *later = event("four ahead");
    struct Chain {
        ItmTest *test;
        t_itmclock *soon, *later;
    };
    // The task below is a lambda without captures, since one with captures can't become a plain
    // function pointer, so what it needs must have static storage. The separate assignment fills
    // in the current events even when the test is repeated in one process.
    static Chain chain;
    chain = {this, soon, later};
    // Built by hand because event() would attach the plain recording task. Both the owner and its
    // event go into owned_, so the fixture's destructor frees them.
    auto *owner = ruxtest::new_taskowner("first", x);
    owned_.push_back(&owner->ob);
    t_itmclock *first = itmclock_new(&owner->ob, nullptr, reinterpret_cast<t_method>(+[](ruxtest::t_taskowner *o) {
                                         ruxtest::task_record(o);
                                         itmclock_delay(chain.soon, o->transport, nullptr, 2, 0);
                                         itmclock_delay(chain.later, o->transport, nullptr, 4, 0);
                                     }),
                                     nullptr, 0);
    owned_.push_back(reinterpret_cast<t_object *>(first));
    itm_resume(x);
    itmclock_delay(first, x, nullptr, 480, 0);
    run_ms(520);
    ASSERT_EQ(fired().size(), 3u);
    EXPECT_EQ(fired()[0].label, "first");
    EXPECT_EQ(fired()[1].label, "two ahead");
    EXPECT_DOUBLE_EQ(fired()[1].time, fired()[0].time);
    EXPECT_DOUBLE_EQ(fired()[1].ticks, 482.0);
    EXPECT_EQ(fired()[2].label, "four ahead");
    EXPECT_GT(fired()[2].time, fired()[0].time);
    EXPECT_NEAR(fired()[2].ticks, 484.0, 1e-6);
}

// Events are set out of order, and "b2" shares tick 200 with "b", so equal ticks must keep the
// order of setting. The 305 events at tick 400 come due together at about 417 ms; with the first
// four they make 309, and none may be lost.
TEST_F(ItmTest, EventsInTickOrderAndManyAtOnceAllRun) {
    itm_resume(x);
    itmclock_delay(event("c"), x, nullptr, 300, 0);
    itmclock_delay(event("a"), x, nullptr, 100, 0);
    itmclock_delay(event("b"), x, nullptr, 200, 0);
    itmclock_delay(event("b2"), x, nullptr, 200, 0);  // after the other event of its tick
    for (int i = 0; i < 305; ++i) itmclock_delay(event("crowd"), x, nullptr, 400, 0);
    run_ms(500);
    ASSERT_EQ(fired().size(), 309u);
    // labels() returns a new vector on each call, so the copy is kept here to make both iterators
    // below belong to the same one.
    Labels all = labels();
    EXPECT_EQ((Labels{all.begin(), all.begin() + 4}), (Labels{"a", "b", "b2", "c"}));
}

// Tick 100 falls at about 104 ms, well inside the 200 ms run, so an event left in the list would
// show up.
TEST_F(ItmTest, UnsetEventsDoNotRun) {
    itm_resume(x);
    t_itmclock *e = event("gone");
    itmclock_delay(e, x, nullptr, 100, 0);
    itmclock_unset(e);
    itmclock_unset(e);  // harmless twice
    run_ms(200);
    EXPECT_TRUE(fired().empty());
}

// A permanent event stays in its list after it has run. It runs at tick 240, stays quiet while the
// position moves on, and is armed again once a seek puts the position before it.
TEST_F(ItmTest, PermanentEventsRunEachTimeThePositionPassesThem) {
    itmclock_set(event("perm", true), x, nullptr, 240);
    itm_resume(x);
    run_ms(300);
    ASSERT_EQ(fired().size(), 1u);
    EXPECT_DOUBLE_EQ(fired()[0].time, 250.0);
    EXPECT_DOUBLE_EQ(fired()[0].ticks, 240.0);
    run_ms(300);
    EXPECT_EQ(fired().size(), 1u);
    // The position is tick 576 here, at 600 ms. From tick 0 the event is 250 ms away again, which
    // gives the 850 ms expected below.
    itm_seek(x, itm_getticks(x), 0, 0);  // back to the start
    run_ms(300);
    ASSERT_EQ(fired().size(), 2u);
    EXPECT_DOUBLE_EQ(fired()[1].time, 850.0);
    EXPECT_DOUBLE_EQ(fired()[1].ticks, 240.0);
}

// The events are set in the order 720, 240, 480 but must run by tick. 800 ms reach tick 768, just
// past the last one, so the test also fails if running one event doesn't arm the next.
TEST_F(ItmTest, PermanentEventsInOrderAndTheNextOneArmed) {
    itmclock_set(event("p3", true), x, nullptr, 720);
    itmclock_set(event("p1", true), x, nullptr, 240);
    itmclock_set(event("p2", true), x, nullptr, 480);
    itm_resume(x);
    run_ms(800);
    EXPECT_EQ(labels(), (Labels{"p1", "p2", "p3"}));
    EXPECT_DOUBLE_EQ(fired()[1].time, 500.0);
    EXPECT_DOUBLE_EQ(fired()[2].time, 750.0);
}

// Ticks of the events of a list, in list order.
std::vector<double> ticks_of(t_linklist *list) {
    std::vector<double> out;
    for (long i = 0; i < linklist_getsize(list); ++i)
        out.push_back(static_cast<t_itmclock *>(linklist_getindex(list, i))->tick);
    return out;
}

// Events at or after the old position move with the seek, here by -1000, so 1200 becomes 200. An
// event with a quantum is put on its grid again, and from tick 0 the nearest multiple of 480 not
// yet passed is 0 itself. The event at 500 was already behind position 1000 and keeps its tick.
TEST_F(ItmTest, SeekingBackMovesLaterEventsAndKeepsEarlierOnes) {
    // Starting from tick 1000 leaves room for events on both sides of the position before the seek
    // back.
    itm_seek(x, 0, 1000, 0);
    t_itmclock *plain = event("plain"), *grid = event("grid"), *early = event("early");
    itmclock_set(plain, x, nullptr, 1200);
    itmclock_delay(grid, x, nullptr, 200, 480);  // 1200 with a quantum of 480
    itmclock_set(early, x, nullptr, 500);
    itm_seek(x, 1000, 0, 0);
    EXPECT_DOUBLE_EQ(plain->tick, 200.0);
    EXPECT_DOUBLE_EQ(grid->tick, 0.0);
    EXPECT_DOUBLE_EQ(early->tick, 500.0);
    // "early" had the lowest tick before the seek and has the highest after it, so the list must
    // be put in order again and not just have its ticks changed.
    EXPECT_EQ(ticks_of(x->regular), (std::vector<double>{0, 200, 500}));
}

// The mirror of seeking back: 500 moves by 1000 to 1500. The event at -100 was already behind the
// old position, so it isn't moved, and as it's also behind the new one it's taken out and its
// transport cleared.
TEST_F(ItmTest, SeekingForwardMovesEventsAndDropsOnesLeftBehind) {
    t_itmclock *ahead = event("ahead"), *behind = event("behind"), *grid = event("grid");
    itmclock_set(ahead, x, nullptr, 500);
    itmclock_set(behind, x, nullptr, -100);
    itmclock_delay(grid, x, nullptr, 700, 480);
    itm_seek(x, 0, 1000, 0);
    EXPECT_DOUBLE_EQ(ahead->tick, 1500.0);
    EXPECT_DOUBLE_EQ(grid->tick, 1440.0);  // the next multiple of 480 from 1000
    EXPECT_EQ(behind->transport, nullptr);
    EXPECT_EQ(ticks_of(x->regular), (std::vector<double>{1440, 1500}));
}

// The distance to the event is kept, not its tick. At tick 240 an event at 960 is 720 ticks away;
// after the jump to 720 it sits at 1440, still 720 away. That takes 750 ms, so it runs at 250 +
// 750 = 1000 ms.
TEST_F(ItmTest, SeekingWhileRunningRearmsForTheMovedEvents) {
    itm_resume(x);
    itmclock_delay(event("e"), x, nullptr, 960, 0);
    run_ms(250);  // at tick 240
    EXPECT_EQ(itm_seek(x, 240, 720, 0), 1);
    EXPECT_NEAR(itm_getticks(x), 720.0, 1e-9);
    run_ms(800);
    ASSERT_EQ(fired().size(), 1u);
    EXPECT_DOUBLE_EQ(fired()[0].time, 1000.0);  // 720 ticks after the seek
    EXPECT_DOUBLE_EQ(fired()[0].ticks, 1440.0);
}

// Events set under a list name wait in that list. The run of 300 ms passes ticks 50 and 100, yet
// nothing is recorded because neither list has been switched to.
TEST_F(ItmTest, NamedEventListsKeepEventsWithoutPlayingThem) {
    t_itmclock *kept = event("kept", true);
    itmclock_set(kept, x, gensym("verse"), 100);
    itmclock_set(event("other", true), x, gensym("chorus"), 50);
    long n = 0;
    t_symbol **names = nullptr;
    itm_geteventlistnames(x, &n, &names);
    ASSERT_EQ(n, 2);
    std::vector<std::string> got{names[0]->name, names[1]->name};
    // Sorted first so that the test doesn't depend on the order in which the names are returned.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"chorus", "verse"}));
    // The array of names belongs to the caller, who must free it after each call; the names
    // themselves are symbols and are not freed.
    sysmem_freeptr(names);
    itm_resume(x);
    run_ms(300);
    EXPECT_TRUE(fired().empty());

    ruxtest::ConsoleCapture console;
    itm_switcheventlist(x, gensym("verse"));
    itm_dump(x);
    EXPECT_TRUE(console.contains(name_ + " current eventlist:"));
    EXPECT_TRUE(console.contains("itmtest_owner 100.00"));
    // Deleting a list doesn't free its events: "kept" can still be read below, with its transport
    // cleared, and the fixture frees it later.
    itm_deleteeventlist(x, gensym("verse"));
    EXPECT_EQ(kept->transport, nullptr);
    itm_geteventlistnames(x, &n, &names);
    EXPECT_EQ(n, 1);
    sysmem_freeptr(names);
    // Switching to a name that has no list leaves no current list, so the next dump has no such
    // heading. The console is cleared first because the earlier dump did print one.
    itm_switcheventlist(x, gensym("nosuch"));
    console.clear();
    itm_dump(x);
    EXPECT_FALSE(console.contains(name_ + " current eventlist:"));
}

// Three owners are covered: a live one shown by its class name, none at all, and one freed while
// its event is still listed. The dump has to notice the last without reading its name. The whole
// output is compared, so heading order and the two decimals count too.
TEST_F(ItmTest, DumpNamesOwnersAndFlagsBadOnes) {
    t_itmclock *a = event("a");
    itmclock_set(a, x, nullptr, 10);
    t_itmclock *orphan = itmclock_new(nullptr, nullptr, nullptr, nullptr, 0);
    itmclock_set(orphan, x, nullptr, 20);
    ruxtest::t_taskowner *doomed = ruxtest::new_taskowner("doomed", x);
    t_itmclock *stale = itmclock_new(&doomed->ob, nullptr, nullptr, nullptr, 1);
    itmclock_set(stale, x, nullptr, 30);
    freeobject(doomed);
    ruxtest::ConsoleCapture console;
    itm_dump(x);
    EXPECT_EQ(console.lines(), (Labels{name_ + " regular list:", "itmtest_owner 10.00", "<no owner> 20.00",
                                       name_ + " permanent list:", "BAD OWNER -- this is not good"}));
    // These two were made without event(), so the fixture doesn't know them and they must be freed
    // here.
    freeobject(orphan);
    freeobject(stale);
}

// With 0 as second argument the lookup doesn't create anything, so an unknown name gives null.
// itm_getfromarg makes the missing transport; a later lookup with 1 returns that same one, and
// freeing it releases the name.
TEST_F(ItmTest, TransportsByName) {
    EXPECT_EQ(itm_getnamed(gensym(""), 0), itm_getglobal());
    EXPECT_EQ(itm_getnamed(gensym("<default>"), 0), itm_getglobal());
    EXPECT_EQ(itm_getnamed(gensym("__masterclock__"), 0), itm_getglobal());
    EXPECT_EQ(itm_getnamed(gensym(name_.c_str()), 0), x);
    EXPECT_EQ(itm_getnamed(gensym("itmtest_nosuch"), 0), nullptr);
    t_itm *made = itm_getfromarg(nullptr, gensym("itmtest_made"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(itm_getnamed(gensym("itmtest_made"), 1), made);
    EXPECT_EQ(object_classname(made), gensym("itm"));
    freeobject(made);
    EXPECT_EQ(itm_getnamed(gensym("itmtest_made"), 0), nullptr);
    EXPECT_DOUBLE_EQ(itm_getresolution(), 480.0);
}

// Two values tell failures apart: -1 stays if the hook is not called, -2 means it was called with
// a null function.
long g_preprocess_result = -1;
void fake_setpreprocess(t_itm_preprocess fn) { g_preprocess_result = fn ? fn() : -2; }

TEST_F(ItmTest, ReferencesHandTheAudioEngineAPreprocessFunction) {
    // The hook is found through the symbol's thing pointer, so placing the fake there is enough to
    // stand in for the audio engine.
    t_symbol *s = gensym("dsp_setpreprocess");
    s->thing = reinterpret_cast<void *>(fake_setpreprocess);
    itm_reference(x);
    // Cleared at once, because symbols outlive the test and later references would still call the
    // fake.
    s->thing = nullptr;
    EXPECT_EQ(g_preprocess_result, 0);
    EXPECT_EQ(x->refcount, 1);
    itm_dereference(x);
    EXPECT_EQ(x->refcount, 0);
}

// An outside source whose position and state the test sets.
double g_outside_ticks = 0;
t_atom_long g_outside_running = 0;
void outside_ticks(t_itm_clocksource *, t_itm *, double *t) { *t = g_outside_ticks; }
t_atom_long outside_running(t_itm_clocksource *, t_itm *) { return g_outside_running; }

// While attached, the source's functions answer for position and state: the transport reports
// running although itm_resume is not called here. Tempo and time signature arrive as notifications
// instead. After leaving the source the transport keeps the last tempo, 90, and ignores the 60
// sent later.
TEST_F(ItmTest, AnOutsideClockSourceDrivesTheTransport) {
    // Clock sources stay registered: a name new on every run gives a new source.
    t_symbol *name = gensym(ruxtest::unique_name("itmtest_source").c_str());
    t_itm_clocksource *src = itm_clocksource_getnamed(name, 1);
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(itm_clocksource_getnamed(name, 0), src);
    EXPECT_EQ(itm_clocksource_getnamed(gensym("itmtest_nosource"), 0), nullptr);
    long n = 0;
    t_symbol **names = nullptr;
    itm_getclocksources(&n, &names);
    std::vector<std::string> got;
    for (long i = 0; i < n; ++i) got.push_back(names[i]->name);
    sysmem_freeptr(names);
    EXPECT_NE(std::find(got.begin(), got.end(), "internal"), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), name->name), got.end());

    EXPECT_EQ(object_attr_getchar(x, gensym("externalsync")), 0);
    object_attr_setsym(x, gensym("clocksource"), name);
    EXPECT_EQ(object_attr_getsym(x, gensym("clocksource")), name);
    EXPECT_EQ(object_attr_getchar(x, gensym("externalsync")), 1);
    EXPECT_EQ(itm_getticks(x), 0.0);  // a new source gives 0 until its engine says otherwise
    // The functions are filled in after the source was chosen, so the transport must look them up
    // when asked and not keep copies from the moment of attaching.
    src->tickfn = outside_ticks;
    src->runningfn = outside_running;
    g_outside_ticks = 960;
    g_outside_running = 1;
    EXPECT_DOUBLE_EQ(itm_getticks(x), 960.0);
    EXPECT_EQ(itm_getstate(x), 1);

    double tempo = 90;
    // The type behind the data pointer depends on the message: one double for "tempo", two
    // t_atom_long values for "timesigchanged". Nothing checks this at compile time.
    object_notify(src, gensym("tempo"), &tempo);
    EXPECT_FLOAT_EQ(object_attr_getfloat(x, gensym("tempo")), 90.0f);
    t_atom_long sig[2] = {7, 8};
    object_notify(src, gensym("timesigchanged"), sig);
    long num = 0, den = 0;
    itm_gettimesignature(x, &num, &den);
    EXPECT_EQ(num, 7);
    EXPECT_EQ(den, 8);
    itm_pause(x);  // pausing belongs to the source's engine
    EXPECT_EQ(itm_getstate(x), 1);

    // "default" is accepted as another name for the built-in source, and the attribute reads back
    // as "internal".
    object_attr_setsym(x, gensym("clocksource"), gensym("default"));
    EXPECT_EQ(object_attr_getsym(x, gensym("clocksource")), gensym("internal"));
    EXPECT_EQ(object_attr_getchar(x, gensym("externalsync")), 0);
    g_outside_running = 0;
    // Notifications of a source the transport left no longer reach it.
    tempo = 60;
    object_notify(src, gensym("tempo"), &tempo);
    EXPECT_FLOAT_EQ(object_attr_getfloat(x, gensym("tempo")), 90.0f);
}

// The record is a snapshot: its flags stay 0 until update is called, and a change such as resuming
// shows up only after another update.
TEST_F(ItmTest, ThePlugSyncRecordShowsTheTransport) {
    auto *host = static_cast<t_plugsync *>(gensym("##plugsync_host##")->thing);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->transport, itm_getglobal());

    t_plugsync *r = x->plugsync;
    EXPECT_EQ(r->flags, 0);
    EXPECT_FLOAT_EQ(r->quarters_per_beat, 1.0f);
    itm_settimesignature(x, 3, 4, 0);
    // One 3/4 bar of 1440, one beat of 480 and 120 units make 2040 ticks. That is 4.25 quarters,
    // bar 2, beat 2, and a quarter of the way through the beat.
    itm_seek(x, 0, 1440 + 480 + 120, 0);
    object_attr_setfloat(x, gensym("tempo"), 100);
    r->update(r);
    EXPECT_EQ(r->flags, 0x1E);
    EXPECT_EQ(r->running, 0);
    EXPECT_EQ(r->numerator, 3);
    EXPECT_EQ(r->denominator, 4);
    EXPECT_FLOAT_EQ(r->quarters_per_beat, 1.0f);
    EXPECT_DOUBLE_EQ(r->ppqpos, 2040.0 / 480.0);
    EXPECT_EQ(r->bar, 2);
    EXPECT_EQ(r->beat, 2);
    EXPECT_DOUBLE_EQ(r->unitsfraction, 120.0 / 480.0);
    // A quarter at tempo 100 lasts 0.6 s, which is 26460 samples at 44100 a second.
    EXPECT_DOUBLE_EQ(r->samples_per_quarter, 26460.0);
    EXPECT_EQ(r->reserved0, 0);
    itm_resume(x);
    r->update(r);
    EXPECT_EQ(r->running, 1);
    // Field order of the shared layout, with this machine's natural alignment.
    EXPECT_EQ(offsetof(t_plugsync, ppqpos), 24u);
    // Code that shares this record finds its fields by offset, so adding, resizing or reordering a
    // field shifts those behind it and fails here.
    EXPECT_EQ(offsetof(t_plugsync, numerator), 32u);
    EXPECT_EQ(offsetof(t_plugsync, quarters_per_beat), 40u);
    EXPECT_EQ(offsetof(t_plugsync, bar), 48u);
    EXPECT_EQ(offsetof(t_plugsync, unitsfraction), 56u);
    EXPECT_EQ(offsetof(t_plugsync, running), 72u);
    EXPECT_EQ(offsetof(t_plugsync, update), 80u);
    EXPECT_EQ(offsetof(t_plugsync, transport), 88u);
}

// Tracing is switched on by a message to the transport. The capture starts before the transport
// does, so it holds the trace of the event at tick 240, which runs at 250 ms, and of the end
// reached after it.
TEST_F(ItmTest, DebugMessagesTracePermanentEvents) {
    t_atom one;
    atom_setlong(&one, 1);
    typedmess(&x->ob, gensym("debug"), 1, &one);
    itmclock_set(event("p", true), x, nullptr, 240);
    ruxtest::ConsoleCapture console;
    itm_resume(x);
    run_ms(300);
    EXPECT_TRUE(console.contains("-> executing task at 240.00"));
    EXPECT_TRUE(console.contains("reached END"));
}

// The events outlive the transport, so freeing it must clear their pointers to it, in named lists
// as well. Afterwards such an event can be set on another transport as usual.
TEST_F(ItmTest, FreeingATransportLeavesItsEventsUnset) {
    t_itm *doomed = itm_new(gensym("itmtest_doomed"));
    t_itmclock *e = event("e"), *p = event("p", true);
    itmclock_set(e, doomed, nullptr, 100);
    itmclock_set(p, doomed, gensym("list"), 100);
    freeobject(doomed);
    EXPECT_EQ(e->transport, nullptr);
    EXPECT_EQ(p->transport, nullptr);
    itmclock_unset(e);  // no transport to touch
    itmclock_set(e, x, nullptr, 50);
    EXPECT_EQ(e->transport, x);
}

}  // namespace
