// The floating inspector beside a patcher window on the test display, driven with the window's
// keys and the mouse: with nothing selected it shows the patcher itself, titled as the inspector
// opened on the patcher is (after a click on the empty canvas, and on Ctrl+I with nothing
// selected, the first time too); and a double click on a Font Size value opens its text field
// alone, whose Return applies the size typed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "common/fake_input.h"
#include "common/when_shown.h"
#include "editing/editing_fixture.h"
#include "editing/inspector_cells.h"
#include "graphics/dataview/cell_controls.h"
#include "graphics/dataview/dataview_component.h"
#include "graphics/dataview/jdataview.h"
#include "tools/inspector/inspector.h"
#include "tools/inspector/inspector_internal.h"

namespace {

using namespace editingtest;

juce::KeyPress ctrl(int key) { return juce::KeyPress(key, juce::ModifierKeys::ctrlModifier, 0); }

rux::t_inspectorcontroller *controller() { return rux::inspectorcontroller_get(); }

std::string window_title() {
    t_object *w = rux::inspector_window();
    t_symbol *t = w ? object_attr_getsym(w, gensym("title")) : nullptr;
    return t ? t->name : "<no window>";
}

// The title the inspector opened on the patcher gives it.
std::string patcher_title(rux::t_jpatcher *p) {
    t_symbol *t = nullptr;
    object_method(p, gensym("inspector_title"), &t);
    return t ? t->name : "";
}

t_object *inspected() { return rux::objectlist_first(controller()->objects); }

bool inspector_showing() {
    t_object *w = rux::inspector_window();
    t_object *view = w ? object_attr_getobj(w, gensym("firstview")) : nullptr;
    rux::t_jwind *jw = view ? rux::jwind_cast(object_method(view, gensym("getwind"))) : nullptr;
    return jw && jw->window && jw->window->isShowing();
}

// Puts the floating inspector beside the patcher window, not over it, where a user would.
void move_inspector_aside() {
    const double rect[4] = {700, 100, 400, 500};
    if (t_object *w = rux::inspector_window()) object_attr_setdouble_array(w, gensym("rect"), 4, rect);
    ruxtest::display_catch_up();
    settle();
}

// Closes the floating inspector: the next one is made afresh, as the first of a session is.
void close_inspector() {
    if (t_object *w = rux::inspector_window()) object_free(w);
    settle();
}

class InspectorBesidePatcher : public ::testing::Test {
protected:
    void SetUp() override {
        load_interface();
        boxcomponent_install(nullptr);
        rux::inspector_initclass();
        close_inspector();
        doc = std::make_unique<Document>(folder.write("hello.ruxpat", read_file(RUX_EXAMPLES_DIR "/hello.ruxpat")));
        ASSERT_TRUE(doc->ready());
        print = box_of("print");
        ASSERT_NE(print, nullptr);
    }
    void TearDown() override {
        close_inspector();
        doc.reset();
    }

    t_jbox *box_of(const char *text) {
        for (long i = 0; i < doc->boxes(); ++i) {
            t_jbox *b = doc->box(i);
            if (b->textatoms && b->textatoms->a_argc > 0 && atom_getsym(b->textatoms->a_argv) == gensym(text)) return b;
        }
        return nullptr;
    }
    // Unlocks the patcher and selects the box with a click on it.
    void select_by_click(t_jbox *b) {
        if (doc->attr("locked")) doc->press(ctrl('e'));
        ASSERT_EQ(doc->attr("locked"), 0);
        doc->click(b->patching_rect.x + 10, b->patching_rect.y + b->patching_rect.height / 2);
        ASSERT_EQ(doc->selected(), 1);
    }
    // What the inspector shows is the patcher, titled as when it is opened on the patcher, with
    // its rows.
    void expect_patcher(const char *when) {
        EXPECT_EQ(inspected(), reinterpret_cast<t_object *>(doc->p)) << when;
        EXPECT_EQ(window_title(), patcher_title(doc->p)) << when;
        EXPECT_TRUE(inspector_showing()) << when;
        auto *box = rux::inspector_cast(controller()->box);
        ASSERT_NE(box, nullptr) << when;
        DataViewComponent *list = rux::jdataview_firstview(rux::dataview_of(box->dv));
        ASSERT_NE(list, nullptr) << when;
        EXPECT_TRUE(list->isShowing()) << when;
        ASSERT_NE(list->getTable(), nullptr) << when;
        EXPECT_GT(list->getTable()->getNumRows(), 5) << when;
    }

    Folder folder;
    std::unique_ptr<Document> doc;
    t_jbox *print = nullptr;
};

TEST_F(InspectorBesidePatcher, AClickOnTheEmptyCanvasShowsThePatcher) {
    select_by_click(print);
    doc->press(ctrl('i'));
    ASSERT_TRUE(inspector_showing());
    move_inspector_aside();
    EXPECT_EQ(inspected(), reinterpret_cast<t_object *>(print));
    EXPECT_EQ(window_title(), "print inspector");
    // The empty canvas, far from every box: the selection is cleared.
    doc->click(250, 100);
    ASSERT_EQ(doc->selected(), 0);
    expect_patcher("after a click on the empty canvas");
    // Selecting the box again shows it again.
    doc->click(print->patching_rect.x + 10, print->patching_rect.y + print->patching_rect.height / 2);
    EXPECT_EQ(inspected(), reinterpret_cast<t_object *>(print));
    EXPECT_EQ(window_title(), "print inspector");
}

TEST_F(InspectorBesidePatcher, CtrlIWithNothingSelectedShowsThePatcherTheFirstTimeToo) {
    for (const char *when : {"the first time", "after the window was closed", "in an unlocked patcher"}) {
        close_inspector();
        if (std::string(when) == "in an unlocked patcher") doc->press(ctrl('e'));
        ASSERT_EQ(doc->selected(), 0) << when;
        doc->press(ctrl('i'));
        expect_patcher(when);
        // Whatever the display says afterwards about the windows (the inspector's coming to the
        // front, the patcher window's losing it) changes nothing.
        ruxtest::display_catch_up();
        settle(200);
        expect_patcher(when);
    }
}

TEST_F(InspectorBesidePatcher, ADoubleClickOnFontSizeOpensItsTextFieldAloneAndReturnAppliesIt) {
    select_by_click(print);
    doc->press(ctrl('i'));
    ASSERT_TRUE(inspector_showing());
    auto *box = rux::inspector_cast(controller()->box);
    ASSERT_NE(box, nullptr);
    rux::t_attreditor *row = rux::inspector_findrow(box, gensym("fontsize"), false);
    ASSERT_NE(row, nullptr);
    juce::Component::SafePointer<LabelCustomComponent> cell = value_cell(box, row);
    ASSERT_NE(cell.getComponent(), nullptr);
    ASSERT_TRUE(cell->getLabel().isShowing());
    ASSERT_TRUE(ruxtest::display_until([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));

    auto modal = [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); };
    auto editing = [&cell] { return cell && cell->getLabel().isBeingEdited(); };
    // The modal windows beside the text field, which holds the label modal while it edits: the
    // size list when it is open.
    auto lists = [&cell] {
        auto &manager = *juce::ModalComponentManager::getInstance();
        int n = 0;
        for (int i = 0; i < manager.getNumModalComponents(); ++i)
            if (juce::Component *c = manager.getModalComponent(i); c && c->isShowing() && (!cell || c != &cell->getLabel()))
                ++n;
        return n;
    };
    int listsWhileEditing = -1, listsAfterReturn = -1;
    bool returned = false;
    // The steps run from the toolkit's loop, inside whatever menu a click opened.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    ruxtest::WhenEach steps({
        {[&] { return editing() || std::chrono::steady_clock::now() > giveUp; },
         [&] {
             listsWhileEditing = lists();
             if (!editing()) return;
             const auto window = reinterpret_cast<unsigned long>(cell->getPeer()->getNativeHandle());
             ruxtest::fake_type(window, "20");
             ruxtest::fake_key(0, XK_Return);
         }},
        {[&] { return !editing() || std::chrono::steady_clock::now() > giveUp; },
         [&] {
             returned = !editing();
             listsAfterReturn = lists();
             // A list left open would keep the test in its loop.
             juce::PopupMenu::dismissAllActiveMenus();
         }},
    });
    const juce::Point<int> at = cell->getLabel().getScreenBounds().getCentre();
    ASSERT_TRUE(ruxtest::fake_click(at.x, at.y, 2));
    EXPECT_TRUE(ruxtest::display_until([&] { return steps.done() && modal() == 0; }));
    EXPECT_EQ(listsWhileEditing, 0) << "the size list is open beside the text field";
    EXPECT_TRUE(returned) << "Return closes the text field";
    EXPECT_EQ(listsAfterReturn, 0) << "the size list stays open after Return";
    EXPECT_DOUBLE_EQ(object_attr_getfloat(print, gensym("fontsize")), 20.0);
}

}  // namespace
