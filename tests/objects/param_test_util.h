// Parameter tests: top patchers holding "param_tester" boxes, parameters named and registered as
// a user would (mode on, then a long name), and the table and hub of a top patcher.
#pragma once

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "objects_test_util.h"

#include "rux_jbox.h"
#include "rux_newobject.h"
#include "rux_parameter.h"
#include "common/tick_until.h"
#include "objects/parameter/param_internal.h"
#include "patcher/patcher_test_util.h"

namespace objtest {

inline t_symbol *S(const char *s) { return gensym(s); }

class ParamTest : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        top_ = fresh_patcher();
    }
    void TearDown() override {
        for (auto it = patchers_.rbegin(); it != patchers_.rend(); ++it)
            if (rux_object_isalive(*it)) freeobject(*it);
        patchers_.clear();
        ObjectsTest::TearDown();
    }

    t_object *top() const { return top_; }

    // A top patcher freed when the test ends (unless the test frees it).
    t_object *fresh_patcher() {
        auto *p = reinterpret_cast<t_object *>(patchertest::new_patcher());
        patchers_.push_back(p);
        return p;
    }

    // A "param_tester" box in the patcher; its object.
    t_object *tester(t_object *patcher, const std::string &attrs = "") {
        std::string text = "@ruxclass newobj @patching_rect 10 10 80 20 @text param_tester " + attrs;
        t_object *box = newobject_sprintf(patcher, "%s", text.c_str());
        return box ? jbox_get_object(box) : nullptr;
    }

    static t_object *box_of(t_object *o) {
        t_object *b = nullptr;
        object_obex_lookup(o, S("#B"), &b);
        return b;
    }

    static rux::t_param_object *param(t_object *o) { return rux::param_of(o); }

    // Switches parameter mode on and names the parameter; the name is kept apart from the
    // scripting name unless `linked`.
    static void name(t_object *o, const char *longname, bool linked = false) {
        object_attr_setlong(o, S("parameter_enable"), 1);
        if (!linked) setmeta(o, "parameter_linknames", num(0));
        setmeta(o, "parameter_longname", sym(longname));
    }

    static void setmeta(t_object *o, const char *meta, t_atom a) {
        object_attr_attr_setvalueof(o, S("valueof"), S(meta), 1, &a);
    }
    static void setparam(t_object *o, const char *attr, t_atom a) {
        object_attr_setvalueof(param(o), S(attr), 1, &a);
    }

    // Runs the main thread until every parameter given has been registered.
    static void settle(const std::vector<t_object *> &owners) {
        bool done = ruxtest::tick_until([&] {
            for (t_object *o : owners)
                if (rux::t_param_object *p = param(o); !p || !p->key) return false;
            return true;
        });
        ASSERT_TRUE(done) << "registration did not run";
    }

    static t_symbol *longname(t_object *o) { return param(o)->longname; }
    static double value(t_object *o) { return object_attr_getfloat(o, S("valueof")); }

    t_hashtab *table(t_object *patcher) const { return rux::param_table_find(rux::param_table_name(patcher)); }
    rux::t_param_hub *hub(t_object *patcher) const { return rux::param_hub_of(patcher); }

private:
    t_object *top_ = nullptr;
    std::vector<t_object *> patchers_;
};

}  // namespace objtest
