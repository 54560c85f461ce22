// Assistance texts of inlets and outlets: the default texts and the object's own text joined to
// the box's prefix within the caller's 512 bytes.
#include "patcher_test_util.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>
#include <string>

#include "rux_loader.h"
#include "rux_outlet.h"
#include "common/patcher_probe.h"
#include "app/nametab.h"
#include "patcher/boxes/jbox_assist.h"

namespace {

using ruxtest::newobj_json;
using ruxtest::patcher_json;
using rux::t_jpatcher;

// The instance layout shared by all the classes made below. It holds only the object header,
// because the tests read texts built from class names, methods and outlets, not from instance
// state.
struct t_plain {
    t_object ob;
};

// "counter": one inlet, an int outlet, no assist method.
t_class *counter_class() {
    // The class is built on the first call and then handed back from the static, so each test's
    // SetUp may call this again without registering it twice. The constructor relies on this too:
    // it calls counter_class() to get the finished class for object_alloc.
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("counter", reinterpret_cast<t_method>(+[](t_symbol *, long, t_atom *) -> void * {
                      auto *x = static_cast<t_plain *>(object_alloc(counter_class()));
                      // The type given here is what the tests expect in parentheses, as in "outlet
                      // 1 (int)".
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
    // The method writes 501 bytes, 500 of 'x' and a terminator, without being told how much room
    // there is. Its caller therefore has to give it a buffer of at least that size, separate from
    // the space already taken by the box's prefix.
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_plain *, void *, long, long, char *s) -> void * {
                        std::memset(s, 'x', 500);
                        s[500] = 0;
                        return nullptr;
                    }),
                    "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    return c;
}

// Loads a fresh patcher for each test with one box of each class: "c" is the counter and "t" the
// talker. A varname set in one test is gone in the next.
class Assist : public ::testing::Test {
protected:
    void SetUp() override {
        // Both classes must be registered before the patcher is loaded, since loading creates the
        // boxes by class name.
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
    // Starts at a nonzero value so that the later check for 0 proves it was written.
    long info = 7;
    // The third argument picks the side, 1 for inlets and 2 for outlets. The index counts from 0
    // while the text counts from 1, so index 0 reads "outlet 1".
    rux::jbox_getassiststring(text, box("c"), 2, 0, &info);
    EXPECT_STREQ(text, "counter outlet 1 (int)");
    rux::jbox_getassiststring(text, box("c"), 1, 0, &info);
    // Every box class takes "sendbox".
    EXPECT_STREQ(text, "counter inlet 1 (sendbox)");
    EXPECT_EQ(info, 0);
    object_attr_setsym(box("c"), gensym("varname"), gensym("tally"));
    rux::jbox_getassiststring(text, box("c"), 2, 0, &info);
    EXPECT_STREQ(text, "counter (tally) outlet 1 (int)");
}

TEST_F(Assist, ALongNameAndTextStayInsideTheBuffer) {
    // At 700 characters the varname alone is longer than the whole buffer, so the prefix has to be
    // cut before the object's own text gets any room.
    object_attr_setsym(box("t"), gensym("varname"), gensym(std::string(700, 'n').c_str()));
    // The caller's buffer, with a guard after it that must stay untouched.
    char text[rux::kAssistSize + 16];
    std::memset(text, '#', sizeof(text));
    rux::jbox_getassiststring(text, box("t"), 2, 0, nullptr);
    // A full buffer holds kAssistSize - 1 characters, the last byte being the terminator.
    EXPECT_EQ(std::strlen(text), rux::kAssistSize - 1);
    EXPECT_EQ(std::string(text).rfind("talker (nnn", 0), 0u);
    for (size_t i = rux::kAssistSize; i < sizeof(text); ++i) EXPECT_EQ(text[i], '#');

    // With a short name the prefix fits and the object's text is cut instead. "talker (v): " takes
    // 12 characters, which leaves 511 - 12 = 499 of the 500 'x' characters.
    object_attr_setsym(box("t"), gensym("varname"), gensym("v"));
    rux::jbox_getassiststring(text, box("t"), 2, 0, nullptr);
    EXPECT_EQ(std::string(text), "talker (v): " + std::string(499, 'x'));
}

TEST_F(Assist, DefaultTextsWithALongNameAreCutAtTheBuffer) {
    const std::string name(700, 'n');
    object_attr_setsym(box("c"), gensym("varname"), gensym(name.c_str()));
    // Inlet and outlet defaults are both tried, as their endings differ. Here neither ending
    // survives: "counter (" takes 9 characters, so 502 of the 700 'n' fill the rest and both kinds
    // give the same text.
    for (long kind : {1L, 2L}) {
        char text[rux::kAssistSize + 16];
        std::memset(text, '#', sizeof(text));
        rux::jbox_getassiststring(text, box("c"), kind, 0, nullptr);
        EXPECT_EQ(std::strlen(text), rux::kAssistSize - 1) << "kind " << kind;
        EXPECT_EQ(std::string(text), ("counter (" + name).substr(0, rux::kAssistSize - 1)) << "kind " << kind;
        for (size_t i = rux::kAssistSize; i < sizeof(text); ++i) EXPECT_EQ(text[i], '#') << "kind " << kind;
    }
}

// A class named `name` in "box" with the given methods (each callable by message unless its
// type is A_CANT), an optional "helpname" answer, and aliases.
t_class *method_class(const char *name, const std::vector<std::pair<const char *, long>> &methods,
                      const char *helpname = nullptr, const std::vector<const char *> &aliases = {}) {
    // Classes are kept by name, so a second call with a known name returns the first class and
    // ignores the other arguments. Both maps are static so that the captureless lambdas, which
    // must convert to plain function pointers, can use them.
    static std::map<std::string, t_class *> made;
    static std::map<std::string, std::string> helpnames;
    if (made.count(name)) return made[name];
    t_class *c = class_new(name, reinterpret_cast<t_method>(+[](t_symbol *s, long, t_atom *) -> void * {
                               // The symbol passed in selects the class, which lets one
                               // constructor serve every class made here.
                               return object_alloc(class_findbyname(gensym("box"), s));
                           }),
                           nullptr, sizeof(t_plain), nullptr, A_GIMME, 0);
    // One empty body stands in for every method, since only the names, types and order of the
    // methods matter to the texts.
    auto nothing = reinterpret_cast<t_method>(+[](t_plain *) -> void * { return nullptr; });
    // Methods are added in the order of the list, and the expected inlet texts follow that order.
    for (const auto &m : methods) class_addmethod(c, nothing, m.first, m.second, 0);
    if (helpname) {
        helpnames[name] = helpname;
        class_addmethod(c, reinterpret_cast<t_method>(+[](t_object *x, char *buffer) -> void * {
                            // The method receives only the object, so it finds its answer through
                            // the class name, the same key used when the name was stored.
                            std::strcpy(buffer, helpnames[object_classname(x)->name].c_str());
                            return nullptr;
                        }),
                        "helpname", A_CANT, 0);
    }
    class_register(gensym("box"), c);
    for (const char *alias : aliases) class_registeralias(c, gensym(alias));
    made[name] = c;
    return c;
}

std::string inlet0(t_jbox *b) {
    char text[rux::kAssistSize];
    rux::jbox_getassiststring(text, b, 1, 0, nullptr);
    return text;
}

TEST(AssistDefaults, InletZeroListsTheFirstFourMessagesItTakes) {
    // Of these, "paint" is left out as A_CANT, and "in1", "preset" and "ft2" are left out although
    // they are callable. That leaves bang, int, float and set as the first four, and "clear" after
    // them brings the "...".
    method_class("lister", {{"bang", A_NOTHING}, {"paint", A_CANT}, {"int", A_LONG}, {"in1", A_LONG},
                            {"preset", A_NOTHING}, {"ft2", A_FLOAT}, {"float", A_FLOAT}, {"set", A_GIMME},
                            {"clear", A_NOTHING}});
    // Without "in3" there are three names including "sendbox", so the list ends with no dots.
    method_class("pair", {{"bang", A_NOTHING}, {"in3", A_LONG}, {"stop", A_NOTHING}});
    // All three of its own methods are left out, leaving just "sendbox".
    method_class("quiet", {{"in1", A_LONG}, {"preset", A_NOTHING}, {"mousedown", A_CANT}});
    const std::string sub = "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"s\",\"text\":\"p s\","
                            "\"patching_rect\":[10,10,60,20],\"patcher\":" + patcher_json("") + "}}";
    const std::string json = patcher_json(newobj_json("l", "lister") + "," + newobj_json("p", "pair") + "," +
                                          newobj_json("q", "quiet") + "," + sub);
    auto *p = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
    ASSERT_NE(p, nullptr);
    struct {
        const char *id;
        std::string text;
    } cases[] = {
        {"l", "lister inlet 1 (bang,int,float,set...)"},
        {"p", "pair inlet 1 (bang,stop,sendbox)"},  // the kernel gives every box class "sendbox"
        {"q", "quiet inlet 1 (sendbox)"},
    };
    for (const auto &c : cases) EXPECT_EQ(inlet0(rux::jpatcher_boxwithid(p, gensym(c.id))), c.text) << c.id;
    // A subpatcher takes many messages, none of which are listed.
    const std::string patcher_text = inlet0(rux::jpatcher_boxwithid(p, gensym("s")));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(patcher_text.rfind("patcher - ", 0), 0u) << patcher_text;
    EXPECT_EQ(patcher_text.find('('), std::string::npos) << patcher_text;
    freeobject(p);
}

// Covers where a box's description comes from: the help name, the class name, the creating word,
// or a patcher's file or own name.
TEST(AssistDefaults, DescriptionNames) {
    method_class("helped", {}, "helped.other");
    method_class("unhelped", {}, "unhelped.other");
    method_class("worded", {}, nullptr, {"worded.x"});
    // The name table lists object names for the files "helped" and "worded", not "unhelped".
    rux::nametab_add(gensym("helped.other"), gensym("helped"), nullptr);
    rux::nametab_add(gensym("worded.x"), gensym("worded"), nullptr);
    // Builds a box holding an embedded patcher, with the id doubling as the argument of "p".
    const auto sub = [](const char *id, const std::string &inner) {
        return "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"" + std::string(id) + "\",\"text\":\"p " + id +
               "\",\"patching_rect\":[10,10,60,20],\"patcher\":" + inner + "}}";
    };
    const std::string json = patcher_json(
        newobj_json("h", "helped") + "," + newobj_json("u", "unhelped") + "," + newobj_json("w", "worded.x 3") + "," +
        newobj_json("b", "nosuchclass 1 2") + "," + sub("f", patcher_json("")) + "," + sub("n", patcher_json("")));
    auto *p = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
    ASSERT_NE(p, nullptr);
    auto box = [&](const char *id) { return rux::jpatcher_boxwithid(p, gensym(id)); };
    auto inner = [&](const char *id) { return reinterpret_cast<t_object *>(box(id)->object); };
    // Confirms that the box really holds a patcher before patcher messages are sent to it.
    ASSERT_EQ(object_classname(inner("f")), gensym("jpatcher"));
    // Gives this patcher a file name, while "n" below gets only a name, so each source is seen
    // alone.
    object_method(inner("f"), gensym("filename"), "synth.ruxpat", reinterpret_cast<void *>(0L), nullptr);
    object_attr_setsym(inner("n"), gensym("name"), gensym("inner"));
    struct {
        const char *id;
        const char *description;
    } cases[] = {
        {"h", "helped.other"},   // the help name of a class the name table knows
        {"u", "unhelped"},       // the class name: the table knows no file of that name
        {"w", "worded.x"},       // the word the box was made from
        {"b", "nosuchclass"},    // a placeholder's help name
        {"f", "patcher - synth.ruxpat"},
        {"n", "patcher - inner"},
    };
    for (const auto &c : cases) {
        ASSERT_NE(box(c.id), nullptr) << c.id;
        EXPECT_STREQ(rux::jbox_description(box(c.id))->name, c.description) << c.id;
        // The attribute must agree with the direct call. Symbols are unique per string, so
        // comparing pointers compares the text.
        EXPECT_EQ(object_attr_getsym(box(c.id), gensym("description")), gensym(c.description)) << c.id;
    }
    freeobject(p);
}

}  // namespace
