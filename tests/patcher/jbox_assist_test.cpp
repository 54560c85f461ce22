// Assistance texts of inlets and outlets: the default texts and the object's own text joined to
// the box's prefix within the caller's 512 bytes.
#include "patcher_test_util.h"

#include <cstring>
#include <string>

#include "rux_loader.h"
#include "rux_outlet.h"
#include "common/patcher_probe.h"
#include "patcher/jbox_assist.h"

namespace {

using ruxtest::newobj_json;
using ruxtest::patcher_json;
using rux::t_jpatcher;

struct t_plain {
    t_object ob;
};

// "counter": one inlet, an int outlet, no assist method.
t_class *counter_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("counter", reinterpret_cast<t_method>(+[](t_symbol *, long, t_atom *) -> void * {
                      auto *x = static_cast<t_plain *>(object_alloc(counter_class()));
                      if (x) outlet_new(x, "int");
                      return x;
                  }),
                  nullptr, sizeof(t_plain), nullptr, A_GIMME, 0);
    class_register(gensym("box"), c);
    return c;
}

// "talker": its assist method fills nearly the whole buffer it is given.
t_class *talker_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("talker", reinterpret_cast<t_method>(+[](t_symbol *, long, t_atom *) -> void * {
                      auto *x = static_cast<t_plain *>(object_alloc(talker_class()));
                      if (x) outlet_new(x, nullptr);
                      return x;
                  }),
                  nullptr, sizeof(t_plain), nullptr, A_GIMME, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_plain *, void *, long, long, char *s) -> void * {
                        std::memset(s, 'x', 500);
                        s[500] = 0;
                        return nullptr;
                    }),
                    "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    return c;
}

class Assist : public ::testing::Test {
protected:
    void SetUp() override {
        counter_class();
        talker_class();
        const std::string json = patcher_json(newobj_json("c", "counter") + "," + newobj_json("t", "talker"));
        p = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override { freeobject(p); }
    t_jbox *box(const char *id) { return rux::jpatcher_boxwithid(p, gensym(id)); }
    t_jpatcher *p = nullptr;
};

TEST_F(Assist, DefaultTextsNameTheBoxAndTheOutletType) {
    char text[rux::kAssistSize];
    long info = 7;
    rux::jbox_getassiststring(text, box("c"), 2, 0, &info);
    EXPECT_STREQ(text, "counter outlet 1 (int)");
    rux::jbox_getassiststring(text, box("c"), 1, 0, &info);
    EXPECT_STREQ(text, "counter inlet 1");
    EXPECT_EQ(info, 0);
    object_attr_setsym(box("c"), gensym("varname"), gensym("tally"));
    rux::jbox_getassiststring(text, box("c"), 2, 0, &info);
    EXPECT_STREQ(text, "counter (tally) outlet 1 (int)");
}

TEST_F(Assist, ALongNameAndTextStayInsideTheBuffer) {
    object_attr_setsym(box("t"), gensym("varname"), gensym(std::string(700, 'n').c_str()));
    // The caller's buffer, with a guard after it that must stay untouched.
    char text[rux::kAssistSize + 16];
    std::memset(text, '#', sizeof(text));
    rux::jbox_getassiststring(text, box("t"), 2, 0, nullptr);
    EXPECT_EQ(std::strlen(text), rux::kAssistSize - 1);
    EXPECT_EQ(std::string(text).rfind("talker (nnn", 0), 0u);
    for (size_t i = rux::kAssistSize; i < sizeof(text); ++i) EXPECT_EQ(text[i], '#');

    object_attr_setsym(box("t"), gensym("varname"), gensym("v"));
    rux::jbox_getassiststring(text, box("t"), 2, 0, nullptr);
    EXPECT_EQ(std::string(text), "talker (v): " + std::string(499, 'x'));
}

TEST_F(Assist, DefaultTextsWithALongNameAreCutAtTheBuffer) {
    const std::string name(700, 'n');
    object_attr_setsym(box("c"), gensym("varname"), gensym(name.c_str()));
    for (long kind : {1L, 2L}) {
        char text[rux::kAssistSize + 16];
        std::memset(text, '#', sizeof(text));
        rux::jbox_getassiststring(text, box("c"), kind, 0, nullptr);
        EXPECT_EQ(std::strlen(text), rux::kAssistSize - 1) << "kind " << kind;
        EXPECT_EQ(std::string(text), ("counter (" + name).substr(0, rux::kAssistSize - 1)) << "kind " << kind;
        for (size_t i = rux::kAssistSize; i < sizeof(text); ++i) EXPECT_EQ(text[i], '#') << "kind " << kind;
    }
}

}  // namespace
