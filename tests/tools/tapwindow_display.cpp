// The Watchpoints window on a display: its title and list, the number discs in the action colours,
// and the column widths kept across closing and reopening.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux.h"
#include "app/startup/ruxapplication.h"
#include "common/toolkit_environment.h"
#include "graphics/dataview/dataview_component.h"
#include "graphics/dataview/jdataview.h"
#include "kernel/messages/msgstack.h"
#include "system/preferences/preferences.h"
#include "tools/watchpoints/tapwindow.h"
#include "view/windows/jwind.h"
#include "view/windows/rux_toplevel_window.h"

namespace {

void settle(int ms = 80) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

rux::t_jwind *container() {
    rux::t_tapcontroller *c = rux::tapcontroller_get();
    t_object *view = c && c->patcher ? object_attr_getobj(c->patcher, gensym("firstview")) : nullptr;
    return view ? rux::jwind_cast(object_method(view, gensym("getwind"))) : nullptr;
}

DataViewComponent *list() {
    rux::t_tapviewer *v = rux::tapviewer_get();
    return v ? rux::jdataview_firstview(rux::dataview_of(v->dataview)) : nullptr;
}

bool near(juce::Colour c, double r, double g, double b) {
    auto close = [](int v, double want) { return std::abs(v - want * 255) <= 4; };
    return close(c.getRed(), r) && close(c.getGreen(), g) && close(c.getBlue(), b);
}

TEST(TapWindowDisplay, TheNumberDiscsShowTheActionsAndWidthsSurviveReopening) {
    if (!juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) GTEST_SKIP() << "no display";
    short folder = 0;
    ASSERT_EQ(rux::preferences_getpath("", true, &folder), 0);
    path_deletefile("tapwindow.ruxpref", folder);
    rux::wiretap_initclass();
    rux::t_wiretap *both = rux::wiretap_new(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 3);
    rux::t_wiretap *none = rux::wiretap_new(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(both, nullptr);
    ASSERT_NE(none, nullptr);
    rux::tapcontroller_show();
    settle(200);
    rux::t_jwind *jwind = container();
    ASSERT_NE(jwind, nullptr);
    ASSERT_NE(jwind->window, nullptr);
    EXPECT_TRUE(jwind->window->isVisible());
    EXPECT_EQ(jwind->window->getName(), juce::String("Watchpoints"));
    DataViewComponent *view = list();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->getTable(), nullptr);
    EXPECT_EQ(view->getTable()->getNumRows(), 2);

    // The number cell of each row: the disc in the watch colour with the break colour inside,
    // dimmer while tracing is off; a disc in the idle colour for no action.
    DataViewTable *table = view->getTable();
    const int columnId = jcolumn_getid(jdataview_getnamedcolumn(rux::tapviewer_get()->dataview, gensym("number")));
    auto centre = [&](int row) {
        return table->getCellPosition(columnId, row, true).getCentre();
    };
    for (bool tracing : {false, true}) {
        SCOPED_TRACE(tracing);
        rux::msgstack_enabled = tracing ? 1 : 0;
        table->repaint();
        settle();
        const juce::Image image = table->createComponentSnapshot(table->getLocalBounds());
        const juce::Point<int> c = centre(0);
        EXPECT_TRUE(near(image.getPixelAt(c.x + 4, c.y), 0.9216, 0.6314, 0.3451)) << "watch colour";
        const double a = tracing ? 1.0 : 0.68;
        // Inside the small disc, beside the number.
        juce::Colour inner = image.getPixelAt(c.x + 2, c.y + 2);
        EXPECT_TRUE(near(inner, 0.8667 * a + 0.9216 * (1 - a), 0.2745 * a + 0.6314 * (1 - a),
                         0.3216 * a + 0.3451 * (1 - a)))
            << inner.toDisplayString(true);
        const juce::Point<int> d = centre(1);
        EXPECT_TRUE(near(image.getPixelAt(d.x + 4, d.y), 0.8, 0.8588, 0.8)) << "idle colour";
    }
    rux::msgstack_enabled = 0;

    // A column made wider stays so after the window closes and opens again.
    juce::TableHeaderComponent &header = table->getHeader();
    const int valueId = jcolumn_getid(jdataview_getnamedcolumn(rux::tapviewer_get()->dataview, gensym("value")));
    header.setColumnWidth(valueId, 140);
    settle();
    object_method(jwind, gensym("close"));
    settle(200);
    EXPECT_EQ(rux::tapcontroller_get(), nullptr) << "closing frees the window";
    // The last window shown was closed, which asks the program to end: the tests go on.
    rux::ruxapplication_resetquit();
    object_attr_setlong(gensym("rux")->thing, gensym("quitting"), 0);
    rux::tapcontroller_show();
    settle(200);
    ASSERT_NE(list(), nullptr);
    ASSERT_NE(list()->getTable(), nullptr);
    const int again = jcolumn_getid(jdataview_getnamedcolumn(rux::tapviewer_get()->dataview, gensym("value")));
    EXPECT_EQ(list()->getTable()->getHeader().getColumnWidth(again), 140);
    if (rux::t_tapcontroller *c = rux::tapcontroller_get()) object_free(c);
    object_free(both);
    object_free(none);
    path_deletefile("tapwindow.ruxpref", folder);
    settle();
}

}  // namespace
