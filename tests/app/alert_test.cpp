// Alerts through a scripted answerer: their layout and buttons, the answer of the close button,
// alerts asked for on the timer thread, and the stack-overflow alert of a loop of cords.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "rux.h"
#include "app/ouchstring.h"
#include "app/control/sched_control.h"
#include "kernel/kernel_test_util.h"
#include "system/scheduling/clock.h"
#include "system/scheduling/sched.h"
#include "system/scheduling/sched_testutil.h"

namespace {

using rux::AlertLayout;
using rux::AlertRecord;

// Answers alerts from a script (0 stands for the close button) and keeps what they showed.
class ScriptedAnswerer {
public:
    // The answerer captures this, so the object must stay at one address until the destructor
    // takes the answerer away. Records and layouts grow together, one entry of each per alert
    // shown.
    explicit ScriptedAnswerer(std::vector<int> answers) : answers_(std::move(answers)) {
        rux::alert_setanswerer([this](const AlertRecord &r, const AlertLayout &l) {
            records.push_back(r);
            layouts.push_back(l);
            // An alert past the end of the script gets 0, the close button, and is still recorded,
            // so an unexpected one shows up in the size of records.
            int a = next_ < answers_.size() ? answers_[next_] : 0;
            ++next_;
            return a;
        });
    }
    ~ScriptedAnswerer() { rux::alert_setanswerer(nullptr); }
    std::vector<AlertRecord> records;
    std::vector<AlertLayout> layouts;

private:
    std::vector<int> answers_;
    size_t next_ = 0;
};

std::vector<std::string> buttons(const AlertRecord &r) { return {r.buttons[0], r.buttons[1], r.buttons[2]}; }

TEST(Alert, AdviseWithoutDetailLowersTheMessageAndAnswersTheButton) {
    ScriptedAnswerer script({2});
    EXPECT_EQ(advise("Save changes to %s?", "untitled"), 2);
    ASSERT_EQ(script.records.size(), 1u);
    const AlertRecord &r = script.records[0];
    EXPECT_EQ(r.message, "Save changes to untitled?");
    EXPECT_EQ(r.detail, "");
    EXPECT_EQ(buttons(r), (std::vector<std::string>{"Yes", "No", "Cancel"}));
    const AlertLayout &l = script.layouts[0];
    // The same alert with a detail gives the reference position, computed from the base units in
    // use here, so the test checks the shift of 20 pixels without fixing absolute coordinates.
    AlertRecord with_detail = r;
    with_detail.detail = "more";
    int bx = 0, by = 0;
    rux::alert_baseunits(&bx, &by);
    AlertLayout reference = rux::alert_layout(with_detail, bx, by);
    EXPECT_EQ(l.message.y, reference.message.y + 20);
    EXPECT_EQ(l.message.x, reference.message.x);
    EXPECT_EQ(l.message.width, reference.message.width);
    EXPECT_EQ(l.message.height, reference.message.height);
    EXPECT_TRUE(l.shown[0] && l.shown[1] && l.shown[2]);
    EXPECT_EQ(rux::alert_lastanswer(), 2);
}

TEST(Alert, TheLayoutFollowsTheDialogUnits) {
    AlertRecord r{"m", "d", {"OK", "", ""}};
    AlertLayout l = rux::alert_layout(r, 8, 16);  // 2 pixels per horizontal unit, 2 per vertical
    // In dialog units the box is 250 by 90, which at 2 pixels each gives 500 by 180; likewise the
    // middle button, 58 by 15 units at (114, 67), becomes 116 by 30 pixels at (228, 134).
    EXPECT_EQ(l.dialog, (rux::AlertRect{0, 0, 500, 180}));
    EXPECT_EQ(l.message, (rux::AlertRect{90, 20, 380, 40}));
    EXPECT_EQ(l.detail, (rux::AlertRect{90, 70, 380, 40}));
    EXPECT_EQ(l.buttons[1], (rux::AlertRect{228, 134, 116, 30}));
    EXPECT_EQ(l.icon, (rux::AlertRect{16, 44, 42, 40}));
    EXPECT_TRUE(l.shown[0]);
    EXPECT_FALSE(l.shown[1] || l.shown[2]);
}

TEST(Alert, OuchstringShowsOneButton) {
    ScriptedAnswerer script({1});
    ouchstring("disk %d is full", 3);
    ASSERT_EQ(script.records.size(), 1u);
    EXPECT_EQ(script.records[0].message, "disk 3 is full");
    EXPECT_EQ(buttons(script.records[0]), (std::vector<std::string>{"OK", "", ""}));
    EXPECT_TRUE(script.layouts[0].shown[0]);
    EXPECT_FALSE(script.layouts[0].shown[1]);
    EXPECT_FALSE(script.layouts[0].shown[2]);
}

TEST(Alert, TheCloseButtonCancelsWhereCancelShowsElseAnswersTheLastAnswer) {
    rux::alert_setlastanswer(-1);
    // Only the second alert is answered by a press, which stores 2. Closing the third and fourth
    // returns 3, as Cancel shows there, and leaves the 2 alone, so the fifth, with just OK,
    // returns 2.
    ScriptedAnswerer script({0, 2, 0, 0, 0});
    EXPECT_EQ(rux::alert_show("first", nullptr, "OK", nullptr, nullptr), -1) << "no button was pressed yet";
    EXPECT_EQ(wind_advise(nullptr, "second"), 2);
    EXPECT_EQ(buttons(script.records[1]), (std::vector<std::string>{"Save", "Don't Save", "Cancel"}));
    EXPECT_EQ(wind_advise(nullptr, "third"), 3) << "closed: Cancel, never the earlier Don't Save";
    EXPECT_EQ(advise("fourth"), 3);
    EXPECT_EQ(rux::alert_lastanswer(), 2) << "closing is no answer";
    EXPECT_EQ(rux::alert_show("fifth", nullptr, "OK", nullptr, nullptr), 2);
}

TEST(Alert, TextsAreCutToTheirFields) {
    ScriptedAnswerer script({1});
    std::string long_text(600, 'm'), long_button(200, 'b');
    EXPECT_EQ(rux::alert_show(long_text.c_str(), long_text.c_str(), long_button.c_str(), nullptr, ""), 1);
    EXPECT_EQ(script.records[0].message.size(), 511u);
    EXPECT_EQ(script.records[0].detail.size(), 511u);
    EXPECT_EQ(script.records[0].buttons[0].size(), 127u);
    // Formatting cuts the 600 characters to 255 before the alert's own limit of 511 can apply. The
    // script is used up by now, so this alert is closed with 0, which does not matter here.
    ouchstring("%s", long_text.c_str());
    EXPECT_EQ(script.records[1].message.size(), 255u) << "the formatted message holds 255 characters";
}

TEST(Alert, WithoutADisplayTheConsoleShowsTheAlert) {
    // No answerer is set in this test, and 2 cannot be mistaken for a press of the only button,
    // which would answer 1.
    rux::alert_setlastanswer(2);
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(rux::alert_show("Disk full.", "Free some space.", "OK", nullptr, nullptr), 2)
        << "answered as the close button would be";
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"Disk full. Free some space."}));
    rux::alert_setlastanswer(-1);
}

using AlertOnTimer = ruxtest::SchedTest;

TEST_F(AlertOnTimer, TwoAlertsBeforeTheMainThreadRunsShowOnlyTheFirst) {
    ScriptedAnswerer script({1, 1});
    // A thread of its own plays the timer thread. Joining it before records is read avoids a race
    // and fixes the order: both alerts are asked for before the first tick.
    std::thread timer([] {
        isr_set(1);
        ouchstring("first");
        ouchstring("second");
        isr_set(0);
    });
    timer.join();
    EXPECT_TRUE(script.records.empty()) << "nothing is shown on the timer thread";
    harness.tick();
    ASSERT_EQ(script.records.size(), 1u);
    EXPECT_EQ(script.records[0].message, "first");
    // A second tick shows that "second" was dropped while "first" was waiting, rather than queued
    // behind it.
    harness.tick();
    EXPECT_EQ(script.records.size(), 1u);
    std::thread later([] {
        isr_set(1);
        ouchstring("third");
        isr_set(0);
    });
    later.join();
    harness.tick();
    ASSERT_EQ(script.records.size(), 2u) << "once shown, the next one waits again";
    EXPECT_EQ(script.records[1].message, "third");
}

TEST_F(AlertOnTimer, AWaitingAlertIsNeverTornByTheTimerThread) {
    ScriptedAnswerer script(std::vector<int>(100000, 1));
    std::atomic<bool> stop{false};
    std::set<std::string> posted;
    // Each text repeats one letter 200 times, short enough to escape the cut at 255, so a message
    // mixed from two posts, such as a's followed by b's, is not in the set.
    for (int i = 0; i < 10; ++i) posted.insert(std::string(200, static_cast<char>('a' + i)));
    std::thread timer([&] {
        isr_set(1);
        for (int n = 0; !stop.load(); ++n) ouchstring("%s", std::string(200, static_cast<char>('a' + n % 10)).c_str());
        isr_set(0);
    });
    for (int i = 0; i < 100000 && script.records.size() < 50; ++i) harness.tick();
    stop = true;
    timer.join();
    // Takes an alert that was still waiting when the thread stopped, so it is checked too and does
    // not turn up in a later test.
    harness.tick();
    EXPECT_FALSE(script.records.empty());
    for (const AlertRecord &r : script.records) EXPECT_EQ(posted.count(r.message), 1u) << r.message;
}

using StackOverflow = ruxtest::SchedTest;

// An object that sends every number it gets out of its outlet, plus one.
struct t_relay {
    // Must stay first: the same address serves as the relay and as its t_object, as when
    // freeobject is given &a->ob.
    t_object ob;
    t_outlet *out;
};
// Sends from within its own call, so with two relays wired in a ring each hop nests deeper on the
// stack: 0 into b, 1 into a, 2 into b and so on.
void *relay_int(t_relay *x, long n) {
    outlet_int(x->out, n + 1);
    return nullptr;
}
t_class *relay_class() {
    static t_class *c = [] {
        t_class *k = class_new("s4test_relay", nullptr, nullptr, sizeof(t_relay), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(relay_int), "int", A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}
t_relay *relay_new() {
    auto *x = static_cast<t_relay *>(object_alloc(relay_class()));
    x->out = static_cast<t_outlet *>(outlet_new(x, nullptr));
    return x;
}

TEST_F(StackOverflow, ALoopOfCordsAlertsOnceAndStopsTheSchedulerUntilResume) {
    ScriptedAnswerer script({1});
    ruxtest::ConsoleCapture console;
    t_relay *a = relay_new(), *b = relay_new();
    outlet_add(a->out, b);
    outlet_add(b->out, a);
    ruxtest::Probe probe{"clock"};
    t_clock *c = clock_new(&probe, ruxtest::record_probe);
    clock_fdelay(c, 1);
    // Comes back only once the overflow has been caught and the nested calls have unwound, so the
    // checks below see the outcome.
    outlet_int(a->out, 0);
    ASSERT_EQ(script.records.size(), 1u) << "one alert for the whole loop";
    EXPECT_EQ(script.records[0].message, "Stack overflow.");
    EXPECT_EQ(script.records[0].detail, "Objects are probably connected in a loop. Choose Resume to restart the scheduler.");
    EXPECT_EQ(buttons(script.records[0]), (std::vector<std::string>{"OK", "", ""}));
    bool named = false;
    for (const auto &line : rux::console_pending())
        named = named || (line.text == "this object was involved in a stack overflow" &&
                          (line.object == &a->ob || line.object == &b->ob));
    EXPECT_TRUE(named) << "the console names the object";
    EXPECT_TRUE(rux::schedctl_stopped());
    // The clock can be set while the scheduler is stopped but does not fire until the resume. Its
    // two settings lead to a single call, as the one label at the end shows.
    clock_fdelay(c, 1);
    harness.run(3, 1);
    EXPECT_TRUE(ruxtest::calls().empty()) << "the scheduler stays stopped";
    object_method_typed(gensym("rux")->thing, gensym("resume"), 0, nullptr, nullptr);
    EXPECT_FALSE(rux::schedctl_stopped());
    harness.run(2, 1);
    EXPECT_EQ(ruxtest::labels(), (std::vector<std::string>{"clock"}));
    // Opens the loop before the relays are freed. The clock is freed here too, before the probe it
    // points to leaves scope.
    outlet_rm(b->out, a);
    freeobject(c);
    freeobject(&a->ob);
    freeobject(&b->ob);
}

TEST_F(StackOverflow, OnTheTimerThreadTheAlertWaitsWithItsDetail) {
    ScriptedAnswerer script({1});
    t_object *culprit = ruxtest::new_owner();
    std::thread timer([culprit] {
        isr_set(1);
        rux::sched_stackoverflow_setobject(culprit);
        sched_stackoverflow_alert();
        isr_set(0);
    });
    timer.join();
    EXPECT_TRUE(script.records.empty()) << "no dialog on the timer thread";
    // The scheduler stops at once, on the timer thread, while the dialog waits for a tick, which
    // still delivers it although the scheduler is stopped.
    EXPECT_TRUE(rux::schedctl_stopped());
    harness.tick();
    ASSERT_EQ(script.records.size(), 1u);
    EXPECT_EQ(script.records[0].message, "Stack overflow.");
    EXPECT_EQ(script.records[0].detail, "Objects are probably connected in a loop. Choose Resume to restart the scheduler.");
    rux::schedctl_resume();
    freeobject(culprit);
}

}  // namespace
