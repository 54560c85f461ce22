// The text editor's window on a display: it opens with its title and the keyboard focus in the
// text, marks itself unsaved when typed into, and closing a scratch editor asks nothing.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "rux.h"
#include "app/startup/ruxapplication.h"
#include "common/toolkit_environment.h"
#include "tools/jed/jed.h"
#include "tools/jed/jed_internal.h"
#include "view/windows/jwind.h"
#include "view/windows/rux_toplevel_window.h"

namespace {

void settle(int ms = 80) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

// Runs the message loop until the condition holds (or five seconds have passed).
bool settle_until(const std::function<bool()> &done) {
    for (int i = 0; i < 500 && !done(); ++i) settle(10);
    return done();
}

TEST(JedDisplay, TheWindowShowsTheTextAndClosesTheEditor) {
    if (!juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) GTEST_SKIP() << "no display";
    rux::ruxapplication_resetquit();
    t_object *control = static_cast<t_object *>(gensym("rux")->thing);
    object_method_typed(control, gensym("newtext"), 0, nullptr, nullptr);
    t_object *ed = rux::jed_newest();
    ASSERT_NE(ed, nullptr);
    auto *x = reinterpret_cast<rux::t_jed *>(ed);
    rux::t_jwind *wind = rux::jwind_cast(x->wind);
    ASSERT_NE(wind, nullptr);
    ASSERT_NE(wind->window, nullptr);
    settle();
    EXPECT_TRUE(wind->window->isVisible());
    const juce::String title = wind->window->getName();
    EXPECT_TRUE(title.startsWith("Untitled")) << title;
    EXPECT_EQ(wind->window->getContentComponent(), x->frame);
    EXPECT_GT(x->editor->getWidth(), 300) << "the text fills the window";
    object_method(ed, gensym("settext"), const_cast<char *>("first line\nsecond line"), nullptr);
    x->editor->setCaretPosition(0);
    x->editor->keyPressed(juce::KeyPress('a', 0, 'a'));
    settle();
    EXPECT_EQ(object_attr_getlong(ed, gensym("dirty")), 1);
    EXPECT_EQ(wind->window->getName(), title + "*") << "the title shows the unsaved text";
    // A scratch editor closes without asking; the editor goes with its window.
    object_attr_setchar(ed, gensym("scratch"), 1);
    object_method(ed, gensym("wclose"));
    settle();
    EXPECT_NE(rux::jed_newest(), ed);
    rux::ruxapplication_resetquit();
    object_attr_setlong(control, gensym("quitting"), 0);
    settle();
}

// Return in the find field finds the next match each time, as a key from the display reaches the
// focused field; the text is never changed by finding.
TEST(JedDisplay, ReturnInTheFindFieldFindsTheNextMatch) {
    if (!juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) GTEST_SKIP() << "no display";
    t_object *ed = jed_new(nullptr, 1);
    ASSERT_NE(ed, nullptr);
    auto *x = reinterpret_cast<rux::t_jed *>(ed);
    object_method(ed, gensym("settext"), const_cast<char *>("xAbyab ab"), nullptr);
    object_method(ed, gensym("vis"));
    rux::t_jwind *wind = rux::jwind_cast(x->wind);
    ASSERT_TRUE(wind && wind->window);
    ASSERT_TRUE(settle_until([&] { return wind->window->isShowing(); }));
    t_atom rv;
    object_method_typed(ed, gensym("find"), 0, nullptr, &rv);
    juce::TextEditor &field = x->frame->findbar().getSearchField();
    ASSERT_TRUE(settle_until([&] { return field.hasKeyboardFocus(false); })) << "the find field has the keys";
    x->frame->findbar().setText("ab");
    x->editor->setCaretPosition(0);
    for (int start : {1, 4, 7, 1}) {
        wind->window->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
        EXPECT_TRUE(settle_until([&] { return x->editor->getHighlightedRegion() == juce::Range<int>(start, start + 2); }))
            << "the match at " << start << "; selected " << x->editor->getHighlightedRegion().getStart();
        EXPECT_EQ(rux::jed_text(ed), "xAbyab ab");
        EXPECT_TRUE(field.hasKeyboardFocus(false)) << "the field keeps the keys";
    }
    EXPECT_EQ(object_attr_getlong(ed, gensym("dirty")), 0);
    object_free(ed);
    rux::ruxapplication_resetquit();
    object_attr_setlong(static_cast<t_object *>(gensym("rux")->thing), gensym("quitting"), 0);
    settle();
}

}  // namespace
