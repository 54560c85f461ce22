// The "key" and "keyup" objects: their boxes, assistance and class, and key events reaching
// objects in several patchers.
#include "objects_test_util.h"

#include "rux_newobject.h"
#include "objects/classic/patchers/keys.h"
#include "patcher/patcher_test_util.h"

namespace objtest {
namespace {

// These tests cover the two keyboard objects both as boxes in real patchers and as bare objects.
// The patcher tests create a box from attributes and then look at the object inside it. The event
// test feeds key presses in through rux_unicodekeydown and listens on the outlets of objects in
// two patchers, then frees the patchers one after the other to see who still hears. The class
// itself is examined through its "(keyboard)" method.
class Keys : public ObjectsTest {};

TEST_F(Keys, AKeyBoxHasNoInletAndFourOutlets) {
    for (const char *name : {"key", "keyup"}) {
        rux::t_jpatcher *p = patchertest::new_patcher();
        ASSERT_NE(p, nullptr);
        auto *b = reinterpret_cast<t_jbox *>(newobject_sprintf(
            reinterpret_cast<t_object *>(p), "@ruxclass newobj @patching_rect 5 5 60 20 @text %s", name));
        ASSERT_NE(b, nullptr) << name;
        // The box and the object in it are separate: attributes such as the inlet count are read
        // from the box, the class name from b->object.
        ASSERT_NE(b->object, nullptr) << name;
        EXPECT_EQ(object_classname(b->object), gensym(name));
        EXPECT_EQ(object_attr_getlong(b, gensym("numinlets")), 0) << name;
        EXPECT_EQ(object_attr_getlong(b, gensym("numoutlets")), 4) << name;
        EXPECT_EQ(b->drawfirstin, 0) << name;
        EXPECT_EQ(inlet_count(b->object), 0) << name;
        freeobject(p);
    }
}

TEST_F(Keys, AssistanceNamesTheFourOutlets) {
    const struct {
        const char *name;
        const char *texts[4];
    } cases[] = {
        {"key",
         {"ASCII Code of Key Pressed", "Platform-Specific Keyboard Code of Key Pressed", "Modifier Keys of Key Pressed",
          "Platform-Independent Keyboard Code of Key Pressed"}},
        {"keyup",
         {"ASCII Code of Key Released", "Platform-Specific Keyboard Code of Key Released",
          "Modifier Keys of Key Released", "Platform-Independent Keyboard Code of Key Released"}},
    };
    for (const auto &c : cases) {
        t_object *x = make(c.name);
        ASSERT_NE(x, nullptr) << c.name;
        for (long i = 0; i < 4; ++i) EXPECT_EQ(assist_text(x, 2, i), c.texts[i]) << c.name << " " << i;
        // Index 4 is one past the last outlet, and there is no inlet to describe, so both requests
        // give an empty text.
        EXPECT_EQ(assist_text(x, 2, 4), "");
        EXPECT_EQ(assist_text(x, 1, 0), "");
    }
}

TEST_F(Keys, TheClassesAreMadeAtStartUpAndReportTheKeyboard) {
    for (const char *name : {"key", "keyup"}) {
        // The lookup comes before make(), so on the first pass for a name this test has not yet
        // created such an object itself.
        t_class *c = class_findbyname(gensym("box"), gensym(name));
        ASSERT_NE(c, nullptr) << "made before any object: " << name;
        t_messlist *m = class_mess(c, gensym("(keyboard)"));
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(static_cast<unsigned char>(m->types[0]), A_CANT) << "not callable by message";
        t_object *x = make(name);
        ASSERT_NE(x, nullptr);
        // The method's result comes back as a pointer, so the number 1 has to be compared as one.
        EXPECT_EQ(object_method(x, gensym("(keyboard)")), reinterpret_cast<void *>(1));
        t_object *method = class_getmethod_object(c, gensym("(keyboard)"));
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(object_attr_getlong(method, gensym("documentable")), 1) << name;
        // No argument makes it fail, none is taken.
        EXPECT_NE(make(name, {num(3)}), nullptr);
    }
}

TEST_F(Keys, KeyObjectsInTwoPatchersEachHearRightToLeft) {
    rux::t_jpatcher *p1 = patchertest::new_patcher();
    rux::t_jpatcher *p2 = patchertest::new_patcher();
    ASSERT_TRUE(p1 && p2);
    auto *b1 = reinterpret_cast<t_jbox *>(newobject_sprintf(reinterpret_cast<t_object *>(p1), "@ruxclass newobj @text key"));
    auto *b2 = reinterpret_cast<t_jbox *>(newobject_sprintf(reinterpret_cast<t_object *>(p2), "@ruxclass newobj @text key"));
    ASSERT_TRUE(b1 && b2 && b1->object && b2->object);
    for (long n = 0; n < 4; ++n) {
        probe(b1->object, n, "a" + std::to_string(n));
        probe(b2->object, n, "b" + std::to_string(n));
    }
    // The result tells whether a key object took the event: 1 while at least one of the two is
    // alive, 0 once both patchers are gone.
    EXPECT_EQ(rux_unicodekeydown(120, 88, 0, 120), 1);
    Heard a, b;
    // The order between the two patchers is left open. Events are sorted by the first letter of
    // their label, which is then cut off, so "a3:int 120" becomes "3:int 120" and each object's
    // own right-to-left order is compared.
    for (const std::string &h : heard()) (h[0] == 'a' ? a : b).push_back(h.substr(1));
    const Heard expected{"3:int 120", "2:int 0", "1:int 88", "0:int 120"};
    EXPECT_EQ(a, expected);
    EXPECT_EQ(b, expected);
    // Freeing one patcher silences its object; the listener outlets stay.
    freeobject(p1);
    heard().clear();
    EXPECT_EQ(rux_unicodekeydown(120, 88, 0, 120), 1);
    // Four events are one object's worth; the loop below then confirms that they all come from the
    // second patcher.
    ASSERT_EQ(heard().size(), 4u);
    for (const std::string &h : heard()) EXPECT_EQ(h[0], 'b');
    for (t_outlet *fan : {rux::key_fans(false)[0], rux::key_fans(false)[3]}) EXPECT_NE(fan, nullptr);
    freeobject(p2);
    EXPECT_EQ(rux_unicodekeydown(120, 88, 0, 120), 0);
}

}  // namespace
}  // namespace objtest
