// Popup menus on a real display: dismissed, chosen from, coloured, placed by a box, and heard
// while items are highlighted.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#undef KeyPress  // the X event code, not the toolkit's class

#include "graphics/input/jpopupmenu.h"
#include "graphics/test_view.h"
#include "rux.h"
#include "rux_jpopupmenu.h"
#include "system/modal_steps_util.h"

namespace {

using gtest_graphics::obj;
using Steps = ruxtest::ModalSteps;

// The open menu window, if any.
juce::Component *menu_window() { return juce::Component::getCurrentlyModalComponent(); }

// The key goes straight to the modal component's keyPressed, so no window system event is
// involved. With no menu up, nothing happens.
void press(int key) {
    if (juce::Component *w = menu_window()) w->keyPressed(juce::KeyPress(key));
}

// SetUp builds the toolkit, a focused host window and an empty menu, in that order, since each
// relies on the one before. TearDown takes them down in reverse.
class PopupMenus : public ::testing::Test {
protected:
    void SetUp() override {
        // Xlib's default error handler ends the process. This one ignores the error, so a stray X
        // error while windows come and go does not stop the test run.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        gui_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        // Skipping returns from SetUp at once, leaving host_ and menu_ null. TearDown still runs
        // then, so it must cope with both being null.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr) GTEST_SKIP() << "no display";
        // Menus open from a window of ours that has the focus.
        host_ = std::make_unique<juce::Component>();
        host_->setBounds(0, 0, 300, 200);
        host_->addToDesktop(0);
        host_->setVisible(true);
        host_->getPeer()->grabFocus();
        menu_ = jpopupmenu_create();
    }
    void TearDown() override {
        // The window must be gone before gui_ is reset, because components may not outlive the
        // toolkit.
        jpopupmenu_destroy(menu_);
        host_.reset();
        gui_.reset();
    }
    // The ids start at 1, which leaves 0 free to mean that nothing was chosen. Only "Two" is
    // ticked.
    void add_items() {
        jpopupmenu_additem(menu_, 1, "One", nullptr, 0, 0, nullptr);
        jpopupmenu_additem(menu_, 2, "Two", nullptr, 1, 0, nullptr);
        jpopupmenu_additem(menu_, 3, "Three", nullptr, 0, 0, nullptr);
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui_;
    std::unique_ptr<juce::Component> host_;
    t_jpopupmenu *menu_ = nullptr;
};

TEST_F(PopupMenus, DismissingAnswersZero) {
    add_items();
    bool was_up = false;
    // The step has to be in place before the popup call, which does not return until the menu
    // closes. dismissAllActiveMenus answers true only if a menu was open, so was_up proves that
    // one really appeared.
    Steps steps({[&] { was_up = juce::PopupMenu::dismissAllActiveMenus(); }});
    EXPECT_EQ(jpopupmenu_popup(menu_, t_pt{100.7, 120.2}, 0), 0);
    EXPECT_TRUE(was_up);
}

struct Heard {
    std::string text;
    int id;
};

TEST_F(PopupMenus, TheHighlightCallbackHearsEachItemAndTheChoiceIsAnswered) {
    add_items();
    std::vector<Heard> heard;
    jpopupmenu_sethighlightcallback(
        [](void *arg, const char *text, int id, char, char, char) {
            // Heard holds a std::string, so the text is copied and stays valid after the callback
            // returns.
            static_cast<std::vector<Heard> *>(arg)->push_back({text, id});
        },
        &heard);
    // The first down key highlights "One", the second "Two", and return chooses "Two", hence the
    // answer 2. The closing dismissal ends the wait even if the keys did not close the menu.
    Steps steps({[] { press(juce::KeyPress::downKey); }, [] { press(juce::KeyPress::downKey); },
                 [] { press(juce::KeyPress::returnKey); }, [] { juce::PopupMenu::dismissAllActiveMenus(); }});
    const int chosen = jpopupmenu_popup(menu_, t_pt{100, 120}, 0);
    // The callback is set without naming a menu, and its argument points at a local vector, so it
    // must be cleared before this test returns.
    jpopupmenu_sethighlightcallback(nullptr, nullptr);
    EXPECT_EQ(chosen, 2);
    std::vector<std::pair<std::string, int>> items;
    // Calls with id 0 stand for no item and are left out, so the test does not depend on how many
    // of them arrive.
    for (const Heard &h : heard)
        if (h.id != 0) items.emplace_back(h.text, h.id);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], (std::pair<std::string, int>{"One", 1}));
    EXPECT_EQ(items[1], (std::pair<std::string, int>{"Two", 2}));
}

TEST_F(PopupMenus, ColoursSetBeforeTheItemsApplyToThem) {
    jpopupmenu_setcolors(menu_, t_jrgba{0, 0, 1, 1}, t_jrgba{0, 1, 0, 1}, t_jrgba{1, 1, 1, 1}, t_jrgba{1, 0, 0, 1});
    add_items();
    juce::Image snapshot;
    Steps steps({[&] {
                     // The picture must be taken while the menu is still up, so it has its own
                     // step ahead of the dismissal.
                     if (juce::Component *w = menu_window()) snapshot = w->createComponentSnapshot(w->getLocalBounds());
                 },
                 [] { juce::PopupMenu::dismissAllActiveMenus(); }});
    jpopupmenu_popup(menu_, t_pt{100, 120}, 0);
    ASSERT_TRUE(snapshot.isValid());
    // The right end of the first item, clear of its text.
    const int x = snapshot.getWidth() - 6, y = snapshot.getHeight() / 6;
    // A sixth of the height is about the middle of the first of three rows. The second colour
    // passed, green, is the background there.
    EXPECT_EQ(snapshot.getPixelAt(x, y).getARGB(), 0xff00ff00u);
    bool blue_text = false;
    for (int px = 0; px < snapshot.getWidth() && !blue_text; ++px)
        for (int py = 0; py < snapshot.getHeight() / 3 && !blue_text; ++py) {
            // Text edges blend blue into the green background: a half-covered pixel has about 128
            // of each and is passed over. Only nearly solid blue counts, looked for in the top
            // third, where the first item lies.
            const juce::Colour c = snapshot.getPixelAt(px, py);
            blue_text = c.getBlue() > 200 && c.getGreen() < 60;
        }
    EXPECT_TRUE(blue_text) << "the item text is drawn in the text colour";
}

TEST_F(PopupMenus, BesideABoxInTheLayerTheViewShows) {
    add_items();
    auto *view = gtest_graphics::testview_new(100, 100);
    auto *box = gtest_graphics::testbox_new(10, 10, 60, 20);
    const double presentation[4] = {400, 300, 60, 20};
    for (int i = 0; i < 4; ++i) box->presentation_rect[i] = presentation[i];
    // The box sits at 10, 10 in the patching layer and at 400, 300 in the presentation layer. With
    // 100 added for the view, the menu is expected near 110, 110 for mode 0 and near 500, 400 for
    // mode 1.
    for (unsigned char mode : {0, 1}) {
        view->presentation = mode;
        juce::Rectangle<int> placed;
        Steps steps({[&] {
                         if (juce::Component *w = menu_window()) placed = w->getScreenBounds();
                     },
                     [] { juce::PopupMenu::dismissAllActiveMenus(); }});
        EXPECT_EQ(jpopupmenu_popup_nearbox(menu_, obj(box), obj(view), 0), 0);
        const int expected_x = mode ? 500 : 110;
        EXPECT_NEAR(placed.getX(), expected_x, 12) << "presentation " << int(mode);
        // The vertical check is loose: the menu may open above or below the box, so its top may be
        // off by up to its own height plus 30.
        EXPECT_LT(std::abs(placed.getY() - (mode ? 400 : 110)), placed.getHeight() + 30) << int(mode);
    }
    // Under a box: in the band from its corner down to the bottom of the work area.
    view->presentation = 0;
    juce::Rectangle<int> placed;
    Steps steps({[&] {
                     if (juce::Component *w = menu_window()) placed = w->getScreenBounds();
                 },
                 [] { juce::PopupMenu::dismissAllActiveMenus(); }});
    // The argument order differs from popup_nearbox: view, menu, box here, but menu, box, view
    // there.
    EXPECT_EQ(jpopupmenu_popup_atbox(obj(view), menu_, obj(box)), 0);
    EXPECT_NEAR(placed.getX(), 110, 12);
    EXPECT_FALSE(placed.isEmpty());
    object_free(box);
    object_free(view);
}

}  // namespace
