// The console's window on a display: it opens where it was, shows the posted rows, and closing it
// only hides it.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

#include "rux.h"
#include "app/startup/main_idletick.h"
#include "app/startup/ruxapplication.h"
#include "common/patcher_probe.h"
#include "common/toolkit_environment.h"
#include "rux_loader.h"
#include "graphics/dataview/dataview_component.h"
#include "graphics/dataview/jdataview.h"
#include "tools/console.h"
#include "tools/console/jruxwindow.h"
#include "tools/console/ruxviewer.h"
#include "view/windows/jwind.h"
#include "view/windows/rux_toplevel_window.h"

namespace {

void settle(int ms = 80) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

rux::t_jwind *container() {
    t_object *patcher = rux::jruxwindow_patcher();
    t_object *view = patcher ? object_attr_getobj(patcher, gensym("firstview")) : nullptr;
    return view ? rux::jwind_cast(object_method(view, gensym("getwind"))) : nullptr;
}

TEST(ConsoleDisplay, TheWindowShowsTheRowsAndClosingItOnlyHidesIt) {
    if (!juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) GTEST_SKIP() << "no display";
    rux::jruxwindow_release();
    rux::console_pending_clear();
    rux::ruxapplication_resetquit();
    jruxwindow_show();
    main_idletick();  // the main tick the program runs: the window is kept when it closes
    settle();
    rux::t_jwind *jwind = container();
    ASSERT_NE(jwind, nullptr);
    ASSERT_NE(jwind->window, nullptr);
    EXPECT_TRUE(jwind->window->isVisible());
    EXPECT_EQ(jwind->window->getName(), juce::String("Rux Runtime"));
    for (int i = 0; i < 40; ++i) post("line %d", i);
    error("%s", "trouble");
    rux::jruxwindow_drain();
    settle();
    rux::t_ruxviewer *viewer = rux::ruxviewer_get();
    ASSERT_NE(viewer, nullptr);
    DataViewComponent *list = rux::jdataview_firstview(rux::dataview_of(viewer->dataview));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isShowing());
    EXPECT_GT(list->getWidth(), 100) << "the list fills the window";
    ASSERT_NE(list->getTable(), nullptr);
    EXPECT_EQ(list->getTable()->getNumRows(), 41);
    // The newest row is shown whole, inside the list's visible rows.
    {
        DataViewTable *table = list->getTable();
        const juce::Rectangle<int> last = table->getRowPosition(40, true);
        EXPECT_GE(last.getY(), table->getViewport()->getY());
        EXPECT_LE(last.getBottom(), table->getViewport()->getBottom());
    }
    // Closing hides the window; the console keeps its rows and opens closed at the next start.
    preferences_setchar("ruxatstartup", 1);
    object_method(jwind, gensym("close"));
    settle();
    EXPECT_FALSE(jwind->window->isVisible());
    EXPECT_NE(rux::jruxwindow_patcher(), nullptr);
    EXPECT_EQ(preferences_getchar("ruxatstartup"), 0);
    jruxwindow_show();
    settle();
    ASSERT_EQ(container(), jwind);
    EXPECT_TRUE(jwind->window->isVisible());
    EXPECT_EQ(rux::ruxviewer_rowcount(viewer), 41);
    rux::jruxwindow_release();
    rux::ruxapplication_resetquit();
    object_attr_setlong(static_cast<t_object *>(gensym("rux")->thing), gensym("quitting"), 0);
    settle();
}

// Start-up opens the console only when no document window carries the menu bar: a document
// named on the command line has its window, with its bar, and the console stays closed.
TEST(ConsoleDisplay, OpensAtStartOnlyWhenNoDocumentWindowCarriesTheMenuBar) {
    if (!juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) GTEST_SKIP() << "no display";
    rux::jruxwindow_release();
    const std::string json = ruxtest::patcher_json(ruxtest::newobj_json("a", "int 5"));
    t_object *doc = static_cast<t_object *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
    ASSERT_NE(doc, nullptr);
    object_method(doc, gensym("vis"));
    settle();
    t_object *view = object_attr_getobj(doc, gensym("firstview"));
    ASSERT_NE(view, nullptr);
    t_object *window = static_cast<t_object *>(object_method(view, gensym("getwind")));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(object_attr_getlong(window, gensym("reallyhasmenu"))) << "the document's window has its bar";
    rux::ruxapplication_checkmenuwindow();
    settle();
    EXPECT_EQ(rux::jruxwindow_get(), nullptr) << "the console did not open";
    freeobject(doc);
    settle();
    rux::ruxapplication_checkmenuwindow();
    settle();
    EXPECT_NE(rux::jruxwindow_get(), nullptr) << "without a document window the console opens";
    rux::t_jwind *console = container();
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(console->window->isVisible());
    rux::jruxwindow_release();
    settle();
}

}  // namespace
