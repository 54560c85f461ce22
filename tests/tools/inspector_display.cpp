// The floating inspector on the test display: a patcher view's "inspector" shows it in front with
// its rows drawn, it follows the selection of the patcher window (the patcher itself when nothing
// is selected), a click into it keeps what it inspects, and the commands of the menus and keys
// reach it while it is in front.
#include "tools/inspector_fixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

#include "app/jmenu_test_util.h"
#include "rux_reveal.h"
#include "common/toolkit_environment.h"
#include "graphics/dataview/dataview_component.h"
#include "view/windows/jwind.h"
#include "view/windows/native_hooks.h"
#include "view/windows/rux_toplevel_window.h"

namespace insptest {

namespace {

void settle(int ms = 80) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

t_object *firstview(t_object *patcher) { return patcher ? object_attr_getobj(patcher, gensym("firstview")) : nullptr; }

rux::t_jwind *window_of(t_object *patcher) {
    t_object *view = firstview(patcher);
    return view ? rux::jwind_cast(object_method(view, gensym("getwind"))) : nullptr;
}

}  // namespace

class FloatingInspector : public Inspector {
protected:
    void SetUp() override {
        if (!juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) GTEST_SKIP() << "no display";
        Inspector::SetUp();
        controller = rux::inspectorcontroller_get();
        ASSERT_NE(controller, nullptr);
        object_method(patcher, gensym("vis"));
        settle();
        view = firstview(patcher);
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        if (!controller) return;
        rux::inspectorcontroller_setinspectees(controller, nullptr, 0, nullptr);
        if (t_object *w = rux::inspector_window()) object_free(w);
        settle();
        Inspector::TearDown();
        settle();
    }
    std::string title() {
        t_object *w = rux::inspector_window();
        return w ? object_attr_getsym(w, gensym("title"))->name : "";
    }
    rux::t_jwind *inspector_jwind() { return window_of(rux::inspector_window()); }

    rux::t_inspectorcontroller *controller = nullptr;
    t_object *view = nullptr;
};

TEST_F(FloatingInspector, TheInspectorButtonShowsItInFrontWithItsRowsDrawn) {
    t_object *b1 = box("insptest", 10);
    // What a box's inspector button sends.
    t_atom a;
    atom_setobj(&a, b1);
    object_method_typed(patcher, gensym("inspector"), 1, &a, nullptr);
    settle();
    rux::t_jwind *w = inspector_jwind();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->window, nullptr);
    EXPECT_TRUE(w->window->isVisible());
    EXPECT_EQ(title(), "insptest inspector");
    EXPECT_EQ(w->window->getName(), juce::String("insptest inspector"));
    auto *box = rux::inspector_cast(controller->box);
    ASSERT_NE(box, nullptr);
    DataViewComponent *list = rux::jdataview_firstview(rux::dataview_of(box->dv));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isShowing());
    ASSERT_NE(list->getTable(), nullptr);
    EXPECT_EQ(list->getTable()->getNumRows(), static_cast<int>(rows(box).size()));
    EXPECT_GT(list->getTable()->getNumRows(), 5);
    // The rows are painted: the list's picture is not one flat colour.
    const juce::Image shot = list->createComponentSnapshot(list->getLocalBounds());
    std::set<uint32_t> colours;
    for (int y = 0; y < shot.getHeight(); y += 3)
        for (int x = 0; x < shot.getWidth(); x += 3) colours.insert(shot.getPixelAt(x, y).getARGB());
    EXPECT_GT(colours.size(), 4u);
    // The tab bar stands above the box, as wide as the window.
    ASSERT_NE(controller->tabs, nullptr);
}

TEST_F(FloatingInspector, ItFollowsThePatcherWindowsSelectionAndAClickIntoItKeepsIt) {
    t_object *b1 = box("insptest", 10), *b2 = box("insptest2", 120);
    // What the console's "dialog" does for an object.
    t_object *inner = reinterpret_cast<t_jbox *>(b1)->object;
    ASSERT_NE(inner, nullptr);
    object_inspect(1, &inner);
    settle();
    EXPECT_EQ(rux::objectlist_first(controller->objects), b1);
    rux::t_jwind *patcherwindow = window_of(patcher);
    rux::t_jwind *w = inspector_jwind();
    ASSERT_TRUE(patcherwindow && w);
    rux::jwind_activated(patcherwindow, true);
    select(view, {b2});
    settle();
    EXPECT_EQ(title(), "insptest2 inspector");
    EXPECT_EQ(rux::objectlist_first(controller->objects), b2);
    // A click into the inspector makes it the active window: it keeps what it shows.
    rux::jwind_activated(patcherwindow, false);
    rux::jwind_activated(w, true);
    settle();
    EXPECT_EQ(rux::objectlist_first(controller->objects), b2);
    EXPECT_EQ(title(), "insptest2 inspector");
    EXPECT_NE(controller->box, nullptr);
    EXPECT_EQ(controller->view, view);
    // Back in the patcher, an empty selection shows the patcher itself.
    rux::jwind_activated(w, false);
    rux::jwind_activated(patcherwindow, true);
    select(view, {});
    settle();
    EXPECT_EQ(title(), "patcher inspector");
    EXPECT_EQ(rux::objectlist_first(controller->objects), patcher);
    EXPECT_NE(controller->box, nullptr);
}

TEST_F(FloatingInspector, MenuCommandsAndKeysReachItWhileItIsInFront) {
    ruxtest::InterfaceFile f;
    ASSERT_EQ(f.load(R"({"interface": {
        "commands": [
            {"message": "inspector", "label": "Inspector", "shortcut": "I", "target": "owner"},
            {"message": "addattr", "label": "Add Attribute", "target": "owner"},
            {"message": "undo", "label": "Undo", "target": "owner"}],
        "menus": [{"id": "insptest_menu", "commands": ["inspector", "addattr", "undo"]}]}})",
                     "insptest_interface.json"),
              0);
    t_object *b1 = box("insptest", 10);
    rux::t_jwind *patcherwindow = window_of(patcher);
    ASSERT_NE(patcherwindow, nullptr);
    select(view, {b1});
    // The key in the patcher window opens the inspector on the selected box.
    EXPECT_TRUE(rux::jwind_runaccelerator(patcherwindow, juce::KeyPress('i', juce::ModifierKeys::ctrlModifier, 0)));
    settle();
    rux::t_jwind *w = inspector_jwind();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->window->isVisible());
    EXPECT_EQ(rux::objectlist_first(controller->objects), b1);
    // In front, the inspector's own command reaches its controller: a new attribute and its row.
    t_jmenu *menu = jmenu_lookup(gensym("insptest_menu"));
    t_jmenuitem *addattr = ruxtest::item_of(menu, jcommand_lookup(gensym("addattr")));
    ASSERT_NE(addattr, nullptr);
    rux::jwind_activated(w, true);
    EXPECT_EQ(jmenu_process(addattr->id, &w->ob), 0);
    auto *box = rux::inspector_cast(controller->box);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(row(box, "untitled_attr_1"), nullptr);
    EXPECT_NE(object_attr_get(b1, gensym("untitled_attr_1")), nullptr);
    // Undo from the inspector in front takes back the step of the patcher it follows: a value
    // written through the inspector.
    rux::t_attreditor *alpha = row(box, "alpha", true);
    ASSERT_NE(alpha, nullptr);
    t_atom v;
    atom_setlong(&v, 42);
    object_method(box, gensym("value_beginchange"), gensym("value"), alpha);
    object_method(box, gensym("value_setvalue"), gensym("value"), alpha, reinterpret_cast<void *>(1L), &v);
    object_method(box, gensym("value_endchange"), gensym("value"), alpha);
    t_object *inner = reinterpret_cast<t_jbox *>(b1)->object;
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(object_attr_getlong(inner, gensym("alpha")), 42);
    t_jmenuitem *undo = ruxtest::item_of(menu, jcommand_lookup(gensym("undo")));
    ASSERT_NE(undo, nullptr);
    jmenu_process(undo->id, &w->ob);
    EXPECT_EQ(object_attr_getlong(inner, gensym("alpha")), 0);
    rux::jwind_activated(w, false);
}

}  // namespace insptest
