// Helpers of the scheduler tests: the headless harness as a fixture, a class whose objects can
// own clocks and queued calls, and a record of callback calls.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux_class.h"
#include "rux_oldclass.h"
#include "rux_object.h"
#include "app/startup/main_idletick.h"
#include "system/scheduling/sched.h"

namespace ruxtest {

struct Call;
std::vector<Call> &calls();

// Every scheduler test starts from a clean scheduler driven by hand.
class SchedTest : public ::testing::Test {
protected:
    SchedTest() { calls().clear(); }
    rux::SchedHarness harness;
};

// A plain object class, made once; its objects are freed with freeobject.
inline t_class *owner_class() {
    static t_class *c = [] {
        t_class *made = class_new("schedtestowner", nullptr, nullptr, sizeof(t_object), nullptr, 0);
        made->flags |= CLASS_FLAG_NOATTRIBUTES;
        return made;
    }();
    return c;
}

inline t_object *new_owner() { return static_cast<t_object *>(object_alloc(owner_class())); }

// What the callbacks saw: a label and the logical time at the call.
struct Call {
    std::string label;
    double time;
};

inline std::vector<Call> &calls() {
    static std::vector<Call> all;
    return all;
}

inline double logical_now() {
    double t = 0;
    clock_getftime(&t);
    return t;
}

// A clock argument that records its label when it fires.
struct Probe {
    std::string label;
};

inline void record_probe(void *arg) { calls().push_back({static_cast<Probe *>(arg)->label, logical_now()}); }

inline std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (auto &c : calls()) out.push_back(c.label);
    return out;
}

}  // namespace ruxtest
