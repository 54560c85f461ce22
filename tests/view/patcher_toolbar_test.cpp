// The toolbar of a patcher window without a display: the items its definition makes, when its
// buttons are enabled, the icons they draw, their caption bubbles and clicks that close the
// window under them.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <memory>
#include <string>

#include "app/jmenu_test_util.h"
#include "common/toolkit_environment.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jmenu.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "view/canvas/toolbar_caption.h"
#include "view/windows/patcher_toolbar.h"
#include "view/windows/patcher_toolbar_items.h"

namespace {

// A view that keeps "toolbarid".
struct BarView {
    // The header must stay the first member: object_alloc() hands back a block that is cast to
    // BarView, and the toolbar is given &view->ob as a plain object.
    t_object ob;
    t_symbol *toolbarid;
};

// The class is built inside the initialiser of a static, so it is registered once per process
// however many tests make a view.
t_class *bar_view_class() {
    static t_class *c = [] {
        t_class *k = class_new("toolbartest_view", nullptr, nullptr, sizeof(BarView), nullptr, 0);
        // The attribute is tied to the field by its offset, so make() can write toolbarid directly
        // and a reader that asks for "toolbarid" by name gets that value.
        class_addattr(k, attr_offset_new("toolbarid", gensym("symbol"), 0, nullptr, nullptr,
                                         static_cast<long>(offsetof(BarView, toolbarid))));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The target of the commands: "updatecommand" answers `enable` for "toolbartest_off" and 1 for
// the others; any command run is counted, and "toolbartest_close" deletes the toolbar.
struct t_target {
    t_object ob;
    // Counts runs since the last SetUp(), which zeroes it because the target is shared between
    // tests.
    long runs;
};
// Made by the first SetUp() and kept for the rest of the process, since the symbol that names the
// target points at it.
t_target *g_target = nullptr;
// Points at the fixture's own unique_ptr rather than at the toolbar, so that the test sees null
// after the command has deleted it. It is null except during the closing click, which keeps other
// runs of the command harmless.
std::unique_ptr<PatcherToolbarComponent> *g_closing = nullptr;

t_class *target_class() {
    static t_class *c = [] {
        t_class *k = class_new("toolbartest_target", nullptr, nullptr, sizeof(t_target), nullptr, 0);
        // The answer travels as the returned pointer: 0 reads as disabled, 1 as enabled. Only
        // "toolbartest_off" gets 0, so the difference between buttons of an active toolbar comes
        // from here.
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_target *, t_symbol *command, long *) -> void * {
                            return reinterpret_cast<void *>(command == gensym("toolbartest_off") ? 0L : 1L);
                        }),
                        "updatecommand", A_CANT, 0);
        // Catches any message without a method of its own, so the three commands need no methods
        // here. The run is counted before the toolbar is deleted, so the closing click counts too.
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_target *x, t_symbol *s, long, t_atom *) -> void * {
                            ++x->runs;
                            if (s == gensym("toolbartest_close") && g_closing) g_closing->reset();
                            return nullptr;
                        }),
                        "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Writes a 20 by 20 icon of one colour.
std::string icon(const ruxtest::InterfaceFile &f, const char *name, juce::Colour colour) {
    juce::Image image(juce::Image::ARGB, 20, 20, true);
    image.clear(image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    // The size is passed explicitly because PNG data holds zero bytes, at which a string built
    // from the bare pointer would end.
    return f.tree().file(name, std::string(static_cast<const char *>(out.getData()), out.getDataSize()));
}

// The interface of these tests, read once per process.
void load_interface() {
    // Static like the flag below, so the file object lives until the process ends instead of going
    // away with the first test.
    static ruxtest::InterfaceFile file;
    static bool loaded = [] {
        ruxtest::InterfaceFile *f = &file;
        // The icons are named by their full names.
        const std::string red = icon(*f, "red.png", juce::Colours::red);
        const std::string blue = icon(*f, "blue.png", juce::Colours::blue);
        // Only the first command has a down icon and a down caption, the second names an icon that
        // does not exist and the third closes the toolbar. The list "toolbartest_items" mixes
        // commands, a menu and repeated separators and spacers; its order decides the item numbers
        // checked below.
        const std::string json = std::string(R"({"interface": {"commands": [
            {"message": "toolbartest_on", "label": "On", "target": "toolbartest_target", "flags": 1,
             "icon": ")") + red + R"(", "downicon": ")" + blue + R"(", "downcaption": "Off again"},
            {"message": "toolbartest_off", "label": "Off", "target": "toolbartest_target", "icon": "no_such_icon.png"},
            {"message": "toolbartest_close", "label": "Close", "target": "toolbartest_target", "icon": ")" + red + R"("}],
            "menus": [{"id": "toolbartest_menu", "label": "Menu", "commands": ["toolbartest_on"]}],
            "toolbars": [
              {"id": "toolbartest_items", "commands": ["toolbartest_on", "-", "toolbartest_off", " ", "-", "--", "toolbartest_menu", " "]},
              {"id": "toolbartest_buttons", "commands": ["toolbartest_on", "toolbartest_off", "toolbartest_close"]}]}})";
        EXPECT_EQ(f->load(json), 0);
        return true;
    }();
    (void)loaded;
}

class Toolbar : public ::testing::Test {
protected:
    void SetUp() override {
        load_interface();
        if (!g_target) {
            g_target = static_cast<t_target *>(object_alloc(target_class()));
            // The commands name their target by this symbol, so it has to lead to the object
            // before any button asks for its state or runs a command.
            gensym("toolbartest_target")->thing = g_target;
        }
        g_target->runs = 0;
    }
    // The id is set before the toolbar is constructed, because the constructor gets only the view
    // and has to learn from it which definition to use.
    void make(const char *id) {
        view = static_cast<BarView *>(object_alloc(bar_view_class()));
        view->toolbarid = gensym(id);
        toolbar = std::make_unique<PatcherToolbarComponent>(&view->ob);
        toolbar->setBounds(0, 0, 300, 26);
    }
    // The toolbar goes first because it was built on the view. The view pointer is not cleared, so
    // a test that calls this itself must call make() again before it ends, or the same object
    // would be freed twice. Resetting a toolbar that a command already deleted does nothing.
    void TearDown() override {
        toolbar.reset();
        if (view) object_free(&view->ob);
    }
    // Gives null for an item that is not a PatcherToolbarButton or an index out of range; the
    // callers use it only with the three commands of "toolbartest_buttons".
    PatcherToolbarButton *button(int index) const {
        return dynamic_cast<PatcherToolbarButton *>(toolbar->getItemComponent(index));
    }
    BarView *view = nullptr;
    std::unique_ptr<PatcherToolbarComponent> toolbar;
};

TEST_F(Toolbar, SeparatorsAndSpacersAreAvailableOnceButPlacedAsOftenAsDefined) {
    make("toolbartest_items");
    PatcherToolbarItemFactory *factory = toolbar->getFactory();
    ASSERT_NE(factory, nullptr);
    juce::Array<int> all, defaults;
    factory->getAllToolbarItemIds(all);
    factory->getDefaultItemSet(defaults);
    // Ids of commands and menus are their places in the definition counted from 1:
    // "toolbartest_on" is 1, "toolbartest_off" is 3 and the menu is 7. The negative ids are JUCE's
    // own for separator bar, spacer and flexible spacer, written "-", " " and "--", and each is
    // listed once although "-" and " " occur twice.
    EXPECT_EQ(all, juce::Array<int>({1, 3, 7, -1, -2, -3}));
    // The default set follows the definition entry by entry, so the repeated "-" and " " give -1
    // and -2 twice and eight entries give eight items.
    EXPECT_EQ(defaults, juce::Array<int>({1, -1, 3, -2, -1, -3, 7, -2}));
    EXPECT_EQ(toolbar->getNumItems(), 8);
    // The valid places are 1 to 8, so 0 and 9 are the nearest numbers outside on either side.
    EXPECT_EQ(factory->createItem(0), nullptr);
    EXPECT_EQ(factory->createItem(9), nullptr);
    // A toolbar without a definition has no items.
    TearDown();
    make("toolbartest_not_defined");
    EXPECT_EQ(toolbar->getNumItems(), 0);
}

TEST_F(Toolbar, ButtonsAreDisabledInAnInactiveWindowUntilTheMouseComesOver) {
    make("toolbartest_buttons");
    ASSERT_EQ(toolbar->getNumItems(), 3);
    // Neither setActive() nor setMouseOver() has been called yet, so even the commands whose
    // target answers 1 are disabled.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(button(i)->isEnabled()) << i;
    toolbar->setMouseOver(true);
    EXPECT_TRUE(button(0)->isEnabled());
    EXPECT_FALSE(button(1)->isEnabled()) << "its target answers 0";
    EXPECT_TRUE(button(2)->isEnabled());
    toolbar->setMouseOver(false);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(button(i)->isEnabled()) << i;
    // Being active is enough without the mouse: either condition enables a button, as long as its
    // target agrees.
    toolbar->setActive(true);
    EXPECT_TRUE(button(0)->isEnabled());
    toolbar->setActive(false);
}

TEST_F(Toolbar, ACheckedCommandDrawsItsDownIconAndAMissingIconShowsItsFileName) {
    make("toolbartest_buttons");
    t_jcommand *on = jcommand_lookup(gensym("toolbartest_on"));
    ASSERT_NE(on, nullptr);
    toolbar->setActive(true);
    // Draws the button into an image and takes the middle pixel. The icons are of one colour, so
    // that pixel tells which of them was drawn.
    auto centre = [&] {
        juce::Image image = button(0)->createComponentSnapshot(button(0)->getLocalBounds());
        return image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2);
    };
    // The last 0 checks that the normal icon comes back, and also leaves the command unchecked,
    // since the command outlives this test.
    for (int checked : {0, 1, 0}) {
        on->checked = static_cast<int16_t>(checked);
        // The field is written behind the toolbar's back, so the buttons must be told to read it
        // again.
        toolbar->refreshButtons();
        EXPECT_EQ(button(0)->getToggleState(), checked != 0);
        EXPECT_EQ(centre(), checked ? juce::Colours::blue : juce::Colours::red) << checked;
    }
    // The fallback is a drawable text in place of the icon. The command names no down icon, so
    // there is no down image either.
    auto *text = dynamic_cast<juce::DrawableText *>(button(1)->getNormalImage());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getText(), "no_such_icon.png");
    EXPECT_EQ(button(1)->getDownImage(), nullptr);
    // A disabled button draws its icon faded.
    toolbar->setActive(false);
    // Nothing opaque lies behind the icon in the snapshot, so the fading shows directly as a low
    // alpha.
    EXPECT_LT(centre().getFloatAlpha(), 0.5f);
}

// Whether a display answered (the toolkit tries the first one even without DISPLAY): the bubble
// then opens a window of its own, which the display tests look at.
bool display_answers() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr; }

TEST_F(Toolbar, TheCaptionSitsTwoPixelsUnderItsButtonCentredAndFollowsTheToggleState) {
    if (display_answers()) GTEST_SKIP() << "a display answered: the display tests place the bubble";
    make("toolbartest_buttons");
    t_jcommand *on = jcommand_lookup(gensym("toolbartest_on"));
    // The command is shared with the other tests, so its state is set here rather than assumed; it
    // decides between "On" and "Off again".
    on->checked = 0;
    toolbar->setActive(true);
    PatcherToolbarButton *b = button(0);
    b->showCaption();
    ToolbarCaptionComponent *caption = b->getCaption();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text, "On");
    // The caption is placed in screen coordinates, so it is compared with the button's screen
    // bounds and not with its place in the toolbar.
    const juce::Rectangle<int> under = b->getScreenBounds();
    EXPECT_EQ(caption->getY(), under.getBottom() + 2);
    // The centre may be off by up to three pixels, which leaves room for rounding of the two
    // widths.
    EXPECT_NEAR(caption->getBounds().getCentreX(), under.getCentreX(), 3);
    EXPECT_FALSE(caption->isOnDesktop()) << "without a display it is only placed";
    on->checked = 1;
    toolbar->refreshButtons();
    // The caption is fetched again after the refresh because the earlier pointer need not outlive
    // a change of text.
    ASSERT_NE(b->getCaption(), nullptr);
    EXPECT_EQ(b->getCaption()->text, "Off again");
    EXPECT_EQ(b->getCaptionState(), 1);
    on->checked = 0;
    b->hideCaption();
    EXPECT_EQ(b->getCaption(), nullptr);
    toolbar->setActive(false);
}

TEST_F(Toolbar, AClickRunsTheCommandAndACommandThatTakesTheToolbarAwayLeavesNothingBehind) {
    make("toolbartest_buttons");
    toolbar->setActive(true);
    button(0)->triggerClick();
    // triggerClick() only posts a message, so the command runs once the message loop does.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(g_target->runs, 1);
    // The third command deletes the toolbar while its button is being clicked, its caption shown.
    if (!display_answers()) button(2)->showCaption();
    g_closing = &toolbar;
    button(2)->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    g_closing = nullptr;
    // One run from the first button and one from the closing command, which was counted before it
    // took the toolbar away.
    EXPECT_EQ(g_target->runs, 2);
    EXPECT_EQ(toolbar, nullptr);
}

}  // namespace
