// Key events handed to the "key" and "keyup" objects: who answers, what comes out and in which
// order, the modifier layout, the suppressing bit and the older plug-in entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"

namespace {

using Lines = std::vector<std::string>;

// Key events go in through rux_unicodekeydown, rux_unicodekeyup and plug_dokey, and what the "key"
// and "keyup" objects send is read back as lines of text. Probe objects on the outlets append a
// label and a number to this one log, so its order is the order of sending across outlets and
// objects. The fixture makes the listeners with their probes, clears the log before each test and
// frees the objects afterwards. A test that sends several events clears the log between them.
Lines &heard() {
    static Lines h;
    return h;
}

// The object header comes first, so the same address serves as the t_object the fixture stores and
// frees.
struct t_keyprobe {
    t_object ob;
    // Not owned: it points at the name of a symbol, which outlives the probe.
    const char *label;
};

void *keyprobe_int(t_keyprobe *x, long v) {
    heard().push_back(std::string(x->label) + " " + std::to_string(v));
    return nullptr;
}

// The class is made and registered on the first call; later calls return the same one.
t_class *keyprobe_class() {
    static t_class *c = [] {
        t_class *k = class_new("keyrouting_test_probe", nullptr, nullptr, sizeof(t_keyprobe), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(keyprobe_int), "int", A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Objects made by the test, freed (with their probes) when it ends.
class KeyRouting : public ::testing::Test {
protected:
    void SetUp() override { heard().clear(); }
    // Walks backwards because listeners are appended and probes put in front. After listeners a
    // and b the vector holds b's probes, a's probes, a, b, so both listeners go before any probe
    // they send to.
    void TearDown() override {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) freeobject(*it);
        made_.clear();
    }
    // A key object of the kind with probes "<prefix>0" to "<prefix>3" on its outlets.
    t_object *listener(const char *kind, const char *prefix) {
        auto *x = static_cast<t_object *>(newinstance(gensym(kind), 0, nullptr));
        EXPECT_NE(x, nullptr) << kind;
        if (!x) return nullptr;
        made_.push_back(x);
        EXPECT_EQ(outlet_count(x), 4);
        static const char *const digits[] = {"0", "1", "2", "3"};
        // The second bound keeps n inside the digits table, as the failed count check above
        // doesn't stop the function.
        for (long n = 0; n < outlet_count(x) && n < 4; ++n) {
            auto *p = static_cast<t_keyprobe *>(object_alloc(keyprobe_class()));
            labels_.push_back(std::string(prefix) + digits[n]);
            // Taken from the symbol rather than from labels_, whose strings may move when the
            // vector grows.
            p->label = gensym(labels_.back().c_str())->name;
            made_.insert(made_.begin(), &p->ob);  // freed after the object it listens to
            EXPECT_EQ(outlet_add(outlet_nth(x, n), p), 0);
        }
        return x;
    }
    // The object leaves made_ before it is freed, or TearDown would free it again. Its probes stay
    // until then.
    void drop(t_object *x) {
        for (auto it = made_.begin(); it != made_.end(); ++it)
            if (*it == x) {
                made_.erase(it);
                break;
            }
        freeobject(x);
    }

private:
    std::vector<t_object *> made_;
    std::vector<std::string> labels_;
};

TEST_F(KeyRouting, WithoutKeyObjectsNobodyAnswers) {
    EXPECT_EQ(rux_unicodekeydown(97, 65, 0, 97), 0);
    EXPECT_EQ(rux_unicodekeyup(97, 65, 0, 97), 0);
    EXPECT_EQ(plug_dokey('a', 0, 0), 0);
    t_object *x = listener("key", "k");
    drop(x);
    // The listener outlets stay for the run, but nobody listens any more.
    EXPECT_EQ(rux_unicodekeydown(97, 65, 0, 97), 0);
    EXPECT_EQ(plug_dokey('a', 0, 0), 0);
    EXPECT_TRUE(heard().empty());
}

TEST_F(KeyRouting, AKeyPressComesOutRightToLeft) {
    listener("key", "k");
    // The fourth argument leaves by outlet 3, the modifiers by 2, the second argument by 1 and the
    // first by 0. The result 1 says that a listener answered.
    EXPECT_EQ(rux_unicodekeydown(97, 65, 0x1 | 0x4, 97), 1);
    EXPECT_EQ(heard(), (Lines{"k3 97", "k2 4352", "k1 65", "k0 97"}));  // 4352 is 0x1100
}

// Each row pairs a caller's bit with the bit expected on outlet 2; 0x10 to 0x80 are dropped. The
// last row joins the five mapped bits: 0x100 + 0x200 + 0x400 + 0x800 + 0x1000 = 0x1f00.
TEST_F(KeyRouting, ModifierBitsAreRearranged) {
    listener("key", "k");
    const struct {
        long caller, outlet;
    } cases[] = {{0x1, 0x100}, {0x2, 0x200},  {0x100, 0x400}, {0x8, 0x800}, {0x4, 0x1000},
                 {0, 0},       {0x10, 0},     {0x20, 0},      {0x40, 0},    {0x80, 0},
                 {0x10f, 0x1f00}};
    for (const auto &c : cases) {
        heard().clear();
        // Character 0 and code -1 silence outlets 0 and 1, leaving two lines to compare.
        rux_unicodekeydown(0, -1, c.caller, 5);
        EXPECT_EQ(heard(), (Lines{"k3 5", "k2 " + std::to_string(c.outlet)})) << c.caller;
    }
}

TEST_F(KeyRouting, MissingCharacterOrPlatformCodeStaysSilent) {
    listener("key", "k");
    rux_unicodekeydown(0, 38, 0, -3);  // an arrow key has no character
    EXPECT_EQ(heard(), (Lines{"k3 -3", "k2 0", "k1 38"}));
    heard().clear();
    rux_unicodekeydown(98, -1, 0, 98);
    EXPECT_EQ(heard(), (Lines{"k3 98", "k2 0", "k0 98"}));
}

// Both kinds are present, so a result of 1 with an empty log shows that the bit stops the output
// and not the answer.
TEST_F(KeyRouting, TheIgnoreBitReachesNobodyButIsStillAnswered) {
    listener("key", "k");
    listener("keyup", "u");
    EXPECT_EQ(rux_unicodekeydown(97, 65, 0x200 | 0x1, 97), 1);
    EXPECT_EQ(rux_unicodekeyup(97, 65, 0x200, 97), 1);
    EXPECT_TRUE(heard().empty());
}

TEST_F(KeyRouting, KeyDownsAndKeyUpsReachTheirOwnKind) {
    listener("key", "k");
    listener("keyup", "u");
    rux_unicodekeyup(97, 65, 0, 97);
    EXPECT_EQ(heard(), (Lines{"u3 97", "u2 0", "u1 65", "u0 97"}));
    heard().clear();
    rux_unicodekeydown(97, 65, 0, 97);
    EXPECT_EQ(heard(), (Lines{"k3 97", "k2 0", "k1 65", "k0 97"}));
}

TEST_F(KeyRouting, OnlyKeyUpObjectsAnswerKeyUps) {
    listener("keyup", "u");
    // A result of 0 here means that keyup objects don't count as listeners for key presses, by
    // either entry.
    EXPECT_EQ(rux_unicodekeydown(97, 65, 0, 97), 0);
    EXPECT_EQ(plug_dokey('a', 0, 0), 0);
    EXPECT_EQ(rux_unicodekeyup(97, 65, 0, 97), 1);
}

TEST_F(KeyRouting, PluginKeysSendModifiersTheHighByteAndTheCharacter) {
    listener("key", "k");
    listener("keyup", "u");
    // Modifiers pass through unchanged here: 0x0102 comes out as 258, where the rearranging would
    // give 0x600. Outlet 3 stays silent, and outlet 1 gives 255 both for 1234 and for 0 below.
    EXPECT_EQ(plug_dokey('a', 1234, 0x0102), 1);
    EXPECT_EQ(heard(), (Lines{"k2 258", "k1 255", "k0 97"}));
    heard().clear();
    // 0x1e9 keeps 0xe9, which is 233.
    plug_dokey(0x1e9, 0, 0);  // only the low byte of the character
    EXPECT_EQ(heard(), (Lines{"k2 0", "k1 255", "k0 233"}));
}

TEST_F(KeyRouting, EveryKeyObjectHearsEachEventRightToLeft) {
    listener("key", "a");
    listener("key", "b");
    rux_unicodekeydown(99, 67, 0x2, 99);
    // Each listener outlet reaches all objects before the next one sends.
    ASSERT_EQ(heard().size(), 8u);
    // Lines come in pairs, one from each object. Which object is first isn't fixed, so the prefix
    // is cut off before comparing and just has to differ within the pair.
    for (size_t i = 0; i < heard().size(); i += 2) {
        EXPECT_EQ(heard()[i].substr(1), heard()[i + 1].substr(1));
        EXPECT_NE(heard()[i][0], heard()[i + 1][0]);
    }
    EXPECT_EQ(heard()[0].substr(1), "3 99");
    EXPECT_EQ(heard()[2].substr(1), "2 512");
    EXPECT_EQ(heard()[4].substr(1), "1 67");
    EXPECT_EQ(heard()[6].substr(1), "0 99");
}

TEST_F(KeyRouting, AFreedObjectFallsSilentWhileOthersGoOn) {
    t_object *a = listener("key", "a");
    listener("key", "b");
    // The probes of a are still alive here, so the missing "a" lines come from the freed listener.
    drop(a);
    EXPECT_EQ(rux_unicodekeydown(97, 65, 0, 97), 1);
    EXPECT_EQ(heard(), (Lines{"b3 97", "b2 0", "b1 65", "b0 97"}));
}

}  // namespace
