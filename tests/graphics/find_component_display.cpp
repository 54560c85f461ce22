// The find bar in a window on a real display: its field takes the keyboard focus with the whole
// text selected, keys typed through the window reach the owner as text changes, Escape as
// "finddoneclicked", and a press on the second label reports the label's lower-left corner on
// the screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#undef KeyPress  // the X event code, not the toolkit's class

#include "rux_class.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "graphics/findbar/find_component.h"

namespace {

// The runtime's object header comes first, so the pointer from object_alloc can serve as an Owner
// and `&owner->ob` as the same object.
struct Owner {
    t_object ob;
};
// The handlers below capture nothing, so they write to this shared list; SetUp empties it, and a
// test clears it again between phases.
std::vector<std::string> g_heard;

// The class is built on the first call and kept in a static, so each later test reuses it and the
// name is registered once per process.
t_class *owner_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("findbardisplay_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
    // The unary plus turns the captureless lambda into a plain function pointer, which the cast to
    // t_method needs.
    class_addmethod(c, reinterpret_cast<t_method>(+[](Owner *) -> void * {
                        g_heard.push_back("findtextchanged");
                        return nullptr;
                    }),
                    "findtextchanged", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](Owner *) -> void * {
                        g_heard.push_back("finddoneclicked");
                        return nullptr;
                    }),
                    "finddoneclicked", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](Owner *, double x, double y) -> void * {
                        g_heard.push_back("findresults2clicked " + std::to_string(static_cast<int>(x)) + " " +
                                          std::to_string(static_cast<int>(y)));
                        return nullptr;
                    }),
                    "findresults2clicked", A_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

class FindBarWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Xlib's default handler ends the process on a protocol error; this one swallows the error
        // so the test can go on.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        gui_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        // A skip returns from SetUp here with `owner_` still null and no window or bar, yet
        // TearDown still runs, hence its check of `owner_`.
        if (!juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) GTEST_SKIP() << "no display";
        g_heard.clear();
        owner_ = static_cast<Owner *>(object_alloc(owner_class()));
        window_ = std::make_unique<juce::Component>();
        window_->setBounds(120, 140, 640, 80);
        bar_ = std::make_unique<FindComponent>(true);
        bar_->setOwner(&owner_->ob);
        // The window only refers to the bar and does not own it, so the fixture keeps both and
        // destroys the bar first.
        window_->addAndMakeVisible(*bar_);
        bar_->setBounds(0, 20, 640, FindComponent::kHeight);
        // This creates the native peer; before it getPeer() gives null and neither test could send
        // input.
        window_->addToDesktop(0);
        window_->setVisible(true);
        window_->toFront(true);
        // Showing and focusing a window takes events from the X server, so the message loop has to
        // run before a test relies on them.
        settle(100);
    }
    // Taken down from the inside out: bar, window, owner, and the toolkit last, since components
    // need it while they are destroyed.
    void TearDown() override {
        bar_.reset();
        window_.reset();
        if (owner_) object_free(&owner_->ob);
        gui_.reset();
    }
    static void settle(int ms = 40) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui_;
    std::unique_ptr<juce::Component> window_;
    std::unique_ptr<FindComponent> bar_;
    Owner *owner_ = nullptr;
};

TEST_F(FindBarWindow, TheFocusedFieldTakesKeysFromTheWindowAndEscapeIsDone) {
    bar_->setText("old");
    bar_->focusSearchField();
    settle();
    juce::TextEditor &field = bar_->getSearchField();
    ASSERT_TRUE(field.hasKeyboardFocus(true));
    EXPECT_EQ(field.getHighlightedRegion(), juce::Range<int>(0, 3)) << "the whole text is selected";
    juce::ComponentPeer *peer = window_->getPeer();
    ASSERT_NE(peer, nullptr);
    for (juce::juce_wchar ch : {'o', 's', 'c'}) peer->handleKeyPress(juce::KeyPress(ch, 0, ch));
    settle();
    EXPECT_EQ(bar_->getText(), "osc") << "typing replaced the selection";
    // Three keys give three entries, which also proves that setText and taking the focus added
    // none.
    EXPECT_EQ(g_heard.size(), 3u);
    g_heard.clear();
    peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    settle();
    EXPECT_EQ(g_heard, std::vector<std::string>{"finddoneclicked"});
}

TEST_F(FindBarWindow, APressOnTheSecondLabelGivesItsLowerLeftCornerOnScreen) {
    bar_->setResultText(1, "3 matches");
    bar_->setResultText(2, "(2 subpatchers have matches)");
    settle();
    FindComponentLabel &second = bar_->getResultLabel(2);
    // Taken before the press, so the expected corner does not depend on anything the press may
    // change.
    const juce::Rectangle<int> onScreen = second.getScreenBounds();
    juce::ComponentPeer *peer = window_->getPeer();
    ASSERT_NE(peer, nullptr);
    // Peer events are relative to the window, so the point (4, 4) inside the label is converted
    // first.
    const juce::Point<float> at = window_->getLocalPoint(&second, juce::Point<int>(4, 4)).toFloat();
    const auto now = juce::Time::currentTimeMillis();
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::leftButtonModifier,
                           juce::MouseInputSource::defaultPressure, 0.0f, now);
    // Empty modifiers mean the button is up; the release ends the press, and the count of one
    // below shows that it sends no second message.
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                           juce::MouseInputSource::defaultPressure, 0.0f, now + 10);
    settle();
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0], "findresults2clicked " + std::to_string(onScreen.getX()) + " " +
                              std::to_string(onScreen.getBottom()));
}

}  // namespace
