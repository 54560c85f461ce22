// The font panel's chooser window on a display: it opens without a selection where the targets
// differ, its choices reach every target, and Enter moves on instead of closing it.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "rux.h"
#include "common/toolkit_environment.h"
#include "platform/fonts/plat_fontchooser.h"
#include "tools/fontpanel/fontpanel.h"

namespace {

// Posted messages, such as the one that opens the chooser, are handled only while this loop runs.
void settle(int ms = 60) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

// Runs the message loop until `done` holds, for at most two seconds; answers whether it held.
template <typename F>
bool settle_until(F done) {
    // The condition is tested before each 20 ms turn, so one that already holds costs no waiting,
    // and once more after the last turn.
    for (int i = 0; i < 100 && !done(); ++i) settle(20);
    return done();
}

t_object *control() { return static_cast<t_object *>(gensym("rux")->thing); }

// Each test starts with an open chooser and two targets that agree in size but not in font name.
// Both boxes belong to the patcher and are freed with it.
struct Chooser : ::testing::Test {
    void SetUp() override {
        // Skipping leaves SetUp at once, but TearDown still runs; the patcher is then null, which
        // is why TearDown checks it.
        if (!plat::fontchooser_canopen()) GTEST_SKIP() << "no display";
        // Drops a panel left by an earlier test, so no old targets remain.
        rux::fontpanel_release();
        t_atom rect[4];
        for (int i = 0; i < 4; ++i) atom_setlong(rect + i, i < 2 ? 50 : 300);
        patcher = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 4, rect));
        a = newobject_sprintf(patcher, "@ruxclass newobj @patching_rect 10 10 60 20 @text t @fontname Arial @fontsize 12");
        b = newobject_sprintf(patcher, "@ruxclass newobj @patching_rect 10 50 60 20 @text t @fontname Tahoma @fontsize 12");
        object_attr_setsym(control(), gensym("fontpanelfontname"), gensym("Arial"));
        object_attr_setfloat(control(), gensym("fontpanelfontsize"), 12);
        t_atom targets[2];
        atom_setobj(targets, a);
        atom_setobj(targets + 1, b);
        t_object *panel = fontpanel_get();
        // The method takes the count as a pointer-sized value, then the atoms, then the object to
        // attach, here none.
        object_method(panel, gensym("set"), reinterpret_cast<void *>(2), targets, nullptr);
        object_method(panel, gensym("show"));
        EXPECT_FALSE(plat::fontchooser_isopen()) << "it opens from the message thread's own turn";
        // Gives the message thread its turn, in which the window opens.
        settle();
        ASSERT_TRUE(plat::fontchooser_isopen());
    }
    void TearDown() override {
        rux::fontpanel_release();
        // No settling comes before this check: releasing the panel must close the window within
        // the call.
        EXPECT_FALSE(plat::fontchooser_isopen());
        if (patcher) object_free(patcher);
    }
    // Answers the name of the latest undo step, or "(none)" when there is none.
    std::string undoname() {
        t_object *controller = object_attr_getobj(patcher, gensym("controller"));
        auto *s = static_cast<const char *>(object_method(controller, gensym("topundoname")));
        return s ? s : "(none)";
    }
    t_object *patcher = nullptr, *a = nullptr, *b = nullptr;
};

TEST_F(Chooser, TwoBoxesOfDifferentFontsOpenItWithNoNameAndAChosenNameChangesBoth) {
    juce::Component *window = plat::fontchooser_window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isShowing());
    EXPECT_TRUE(window->isAlwaysOnTop());
    // Field 0 and list 0 are the font name's and field 2 is the size's. Differing names leave the
    // field empty and no row selected.
    EXPECT_EQ(plat::fontchooser_field(0)->getText(), juce::String());
    EXPECT_EQ(plat::fontchooser_list(0)->getSelectedRow(), -1);
    EXPECT_EQ(plat::fontchooser_field(2)->getText(), juce::String("12")) << "the sizes agree";
    const juce::StringArray names = juce::Font::findAllTypefaceNames();
    ASSERT_FALSE(names.isEmpty());
    juce::StringArray sorted = names;
    // Sorting without regard to case repeats the order of the chooser's list, so an index here is
    // also a row there.
    sorted.sort(true);
    // If the font is not installed, the index is -1 and the first name is taken instead.
    const int row = juce::jmax(0, sorted.indexOf("DejaVu Sans"));
    // Selecting the row is itself the choice; no button has to confirm it.
    plat::fontchooser_list(0)->selectRow(row);
    const std::string chosen = sorted[row].toStdString();
    EXPECT_STREQ(object_attr_getsym(a, gensym("fontname"))->name, chosen.c_str());
    EXPECT_STREQ(object_attr_getsym(b, gensym("fontname"))->name, chosen.c_str());
    EXPECT_EQ(undoname(), "changefont");
    // The chooser now shows the one name both boxes have.
    EXPECT_EQ(plat::fontchooser_field(0)->getText().toStdString(), chosen);
}

TEST_F(Chooser, EnterMovesTheFocusAndATypedSizeCountsOnlyWhenItDiffers) {
    // The display gives the window the keyboard a little after it opens.
    juce::Component *window = plat::fontchooser_window();
    // Without the window's own focus, a text field in it could not take the keyboard.
    ASSERT_TRUE(settle_until([window] { return window->getPeer() && window->getPeer()->isFocused(); }));
    juce::TextEditor *size = plat::fontchooser_field(2);
    size->grabKeyboardFocus();
    ASSERT_TRUE(settle_until([size] { return size->hasKeyboardFocus(false); }));
    // False keeps the field from announcing the new text, so the Return key alone hands it over.
    size->setText("12.03", false);
    size->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    settle();
    EXPECT_TRUE(plat::fontchooser_isopen()) << "Enter does not close the chooser";
    // True also accepts focus on a child component inside the field.
    EXPECT_TRUE(plat::fontchooser_field(0)->hasKeyboardFocus(true)) << "the focus moved on";
    EXPECT_NEAR(object_attr_getfloat(a, gensym("fontsize")), 12, 1e-6) << "12.03 is 12";
    size->grabKeyboardFocus();
    // 12.5 differs from 12 by 0.5, enough to count, where 0.03 was not. The new size must reach
    // both boxes.
    size->setText("12.5", false);
    size->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    settle();
    EXPECT_NEAR(object_attr_getfloat(a, gensym("fontsize")), 12.5, 1e-6);
    EXPECT_NEAR(object_attr_getfloat(b, gensym("fontsize")), 12.5, 1e-6);
    // Escape closes it.
    plat::fontchooser_field(0)->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    settle();
    EXPECT_FALSE(plat::fontchooser_isopen());
}

TEST_F(Chooser, HideClosesTheWindowAndShowOpensItAgain) {
    // Hiding keeps the panel object, so the same pointer can show the window again, and settling
    // is needed after either message.
    t_object *panel = fontpanel_get();
    object_method(panel, gensym("hide"));
    settle();
    EXPECT_FALSE(plat::fontchooser_isopen());
    object_method(panel, gensym("show"));
    settle();
    EXPECT_TRUE(plat::fontchooser_isopen());
}

}  // namespace
