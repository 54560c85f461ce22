// The list of names that completes what is typed into an object box: how many rows it shows,
// which names extend the text, and when it closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/toolkit_environment.h"
#include "rux_class.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "view/canvas/boxes/textfield_component.h"

namespace {

// What the completion source answers: names, in a block the list frees.
std::vector<const char *> &offered() {
    // The query method below captures nothing and so reads its answer from this shared list. A
    // test fills it before it calls query(), and the names stay until the next assignment.
    static std::vector<const char *> names;
    return names;
}

struct t_source {
    t_object ob;
};

t_object *new_source() {
    // The class is registered on the first call only; later calls just allocate another object of
    // it.
    static t_class *c = nullptr;
    if (!c) {
        c = class_new("boxviewcompletions", nullptr, nullptr, sizeof(t_source), nullptr, 0);
        // The plus turns the lambda into a plain function pointer, which the cast to t_method
        // needs.
        class_addmethod(c, reinterpret_cast<t_method>(+[](t_source *, char *text, long *count, t_symbol ***names) -> void * {
                            std::vector<t_symbol *> found;
                            // Every offered name is returned whatever was typed, so the filtering
                            // that the tests see is done by the list itself.
                            for (const char *n : offered()) found.push_back(gensym(n));
                            *count = static_cast<long>(found.size());
                            *names = nullptr;
                            // An empty answer is a count of 0 with a null pointer, and nothing is
                            // allocated.
                            if (found.empty()) return nullptr;
                            *names = reinterpret_cast<t_symbol **>(sysmem_newptr(static_cast<long>(sizeof(t_symbol *) * found.size())));
                            std::copy(found.begin(), found.end(), *names);
                            (void)text;
                            return nullptr;
                        }),
                        "autocompletion_query", A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    return static_cast<t_object *>(object_alloc(c));
}

TEST(BoxCompletion, AtMostSevenRowsAndTheFirstNameCompletes) {
    t_object *source = new_source();
    juce::TextEditor editor;
    AutoCompletionComponent list(&editor, source);
    offered() = {"mess", "message", "metro", "meter", "mean", "menu", "merge", "meta", "method", "mezzo"};
    editor.setText("me", false);
    editor.moveCaretToEnd();
    list.query();
    EXPECT_TRUE(list.isVisible());
    EXPECT_EQ(list.getNumRows(), 10);
    // All ten names count as rows, but the height stops at kMaxRows of them plus 2 pixels.
    EXPECT_EQ(list.getHeight(), AutoCompletionComponent::kMaxRows * list.getRowHeight() + 2);
    EXPECT_EQ(list.getWidth(), 200);
    EXPECT_EQ(editor.getText(), "mess");
    // The two typed letters stay unselected and the added ss, from 2 to 4, is selected, so further
    // typing would replace it.
    EXPECT_EQ(editor.getHighlightedRegion(), juce::Range<int>(2, 4));
    // Down moves to the next name, which replaces the completed part.
    list.handleKey(juce::KeyPress(juce::KeyPress::downKey));
    // The typed me is kept, and ssage takes the place of the selected ss.
    EXPECT_EQ(editor.getText(), "message");
    freeobject(source);
}

TEST(BoxCompletion, ASoleNameEqualToTheTextClosesTheList) {
    t_object *source = new_source();
    juce::TextEditor editor;
    AutoCompletionComponent list(&editor, source);
    offered() = {"metro"};
    editor.setText("metro", false);
    list.query();
    EXPECT_FALSE(list.isVisible());
    EXPECT_EQ(editor.getText(), "metro");
    // Two names, one equal to the text: the list stays.
    offered() = {"metro", "metronome"};
    // The editor still holds metro; the longer metronome gives the list something left to offer.
    list.query();
    EXPECT_TRUE(list.isVisible());
    freeobject(source);
}

// Names that do not begin with what was typed, or are shorter, change nothing.
TEST(BoxCompletion, NamesThatDoNotExtendTheTextAreIgnored) {
    t_object *source = new_source();
    juce::TextEditor editor;
    AutoCompletionComponent list(&editor, source);
    // The first is shorter than metr, the second starts differently, and the third is both.
    offered() = {"m", "xyz", "mz"};
    editor.setText("metr", false);
    list.query();
    EXPECT_EQ(editor.getText(), "metr");
    // Called directly with a name that does begin with metr, complete() adds the missing onome.
    list.complete("metronome");
    EXPECT_EQ(editor.getText(), "metronome");
    freeobject(source);
}

TEST(BoxCompletion, BackspaceClosesAndPoliteCompletionWaits) {
    t_object *source = new_source();
    // The preference is global, so its old value is written back at the end.
    const char before = preferences_getchar("politeautocompletion");
    preferences_setchar("politeautocompletion", 1);
    juce::TextEditor editor;
    AutoCompletionComponent list(&editor, source);
    offered() = {"metro", "meter"};
    editor.setText("me", false);
    // A direct query opens the list even with polite completion on; the setting shows its effect
    // at the key press below.
    list.query();
    ASSERT_TRUE(list.isVisible());
    list.handleKey(juce::KeyPress(juce::KeyPress::backspaceKey));
    EXPECT_FALSE(list.isVisible());
    // Checked right after the key: with polite completion on, typing a letter does not reopen the
    // list at once.
    list.handleKey(juce::KeyPress('t', {}, 't'));
    EXPECT_FALSE(list.isVisible());
    preferences_setchar("politeautocompletion", before);
    freeobject(source);
}

}  // namespace
