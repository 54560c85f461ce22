// The text editor's window on a display: it opens with its title and the keyboard focus in the
// text, marks itself unsaved when typed into, and closing a scratch editor asks nothing.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux.h"
#include "app/startup/ruxapplication.h"
#include "common/toolkit_environment.h"
#include "tools/jed/jed.h"
#include "tools/jed/jed_internal.h"
#include "view/windows/jwind.h"
#include "view/windows/rux_toplevel_window.h"

namespace {

void settle(int ms = 80) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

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

}  // namespace
