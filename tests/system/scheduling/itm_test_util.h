// Helpers of the timing-engine tests: a fresh transport on a scheduler driven by hand, and
// owners whose tasks record when they ran.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "rux_class.h"
#include "rux_itm.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "system/scheduling/itm.h"
#include "system/scheduling/sched_testutil.h"

namespace ruxtest {

// One task call: the owner's label, the logical time and the ticks of the owner's transport.
struct Fired {
    std::string label;
    double time;
    double ticks;
};

inline std::vector<Fired> &fired() {
    static std::vector<Fired> all;
    return all;
}

struct t_taskowner {
    t_object ob;
    const char *label;
    t_itm *transport;
};

inline void task_record(t_taskowner *o) {
    fired().push_back({o->label, logical_now(), o->transport ? itm_getticks(o->transport) : 0.0});
}

inline t_class *taskowner_class() {
    static t_class *c = [] {
        t_class *k = class_new("itmtest_owner", nullptr, nullptr, sizeof(t_taskowner), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

inline t_taskowner *new_taskowner(const char *label, t_itm *transport) {
    auto *o = static_cast<t_taskowner *>(object_alloc(taskowner_class()));
    o->label = label;
    o->transport = transport;
    return o;
}

// The text of an atom as the console shows it: longs whole, floats with two decimals.
inline std::string atom_text(const t_atom &a) {
    char buf[64];
    switch (a.a_type) {
    case A_LONG: std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(a.a_w.w_long)); return buf;
    case A_FLOAT: std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(a.a_w.w_float)); return buf;
    case A_SYM: return a.a_w.w_sym ? a.a_w.w_sym->name : "";
    default: return "<nothing>";
    }
}

// A fresh transport (its own name) on a clean scheduler at time 0.
class ItmTest : public SchedTest {
protected:
    ItmTest() {
        static int serial = 0;
        fired().clear();
        name_ = "itmtest_" + std::to_string(++serial);
        x = itm_new(gensym(name_.c_str()));
    }
    ~ItmTest() override {
        for (t_object *o : owned_) freeobject(o);
        freeobject(x);
    }

    // An event whose task records under `label`; freed with the fixture.
    t_itmclock *event(const char *label, bool permanent = false) {
        t_taskowner *o = new_taskowner(label, x);
        t_itmclock *e = itmclock_new(&o->ob, nullptr, reinterpret_cast<t_method>(task_record), nullptr, permanent);
        owned_.push_back(reinterpret_cast<t_object *>(e));
        owned_.push_back(&o->ob);
        return e;
    }

    // Runs the scheduler in 1 ms steps.
    void run_ms(int ms) { harness.run(ms, 1.0); }

    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (auto &f : fired()) out.push_back(f.label);
        return out;
    }

    t_itm *x = nullptr;
    std::string name_;
    std::vector<t_object *> owned_;
};

}  // namespace ruxtest
