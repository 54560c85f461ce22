// The runtime's additions to the toolkit that need windows: the text editor's tabs and
// notifications, exclusive and maximised windows, the Alt-click on a title bar and the tooltip
// window's choice of component.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

#include "common/toolkit_environment.h"
#include "view/toolkit/desktop_windows.h"
#include "view/toolkit/repaint_pump.h"
#include "view/toolkit/rux_text_editor.h"
#include "view/toolkit/tooltip_client.h"
#include "view/ui_startup.h"
#include "view/windows/rux_lookandfeel.h"
#include "view/windows/tracking_tooltip_window.h"

namespace {

// Runs the message loop for 50 ms so that posted work is delivered. The editor's notifications
// arrive this way, so a log is read after a call to this.
void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(50); }

// Several listeners can write into one log, each under its own name, so the log shows the order
// between listeners as well as between commands. It holds a plain pointer, so the log must outlive
// it.
struct EditorLog : RuxTextEditor::Listener {
    EditorLog(std::vector<std::string> *log, std::string name) : log(log), name(std::move(name)) {}
    void textEditorCut(juce::TextEditor &) override { log->push_back(name + " cut"); }
    void textEditorPaste(juce::TextEditor &) override { log->push_back(name + " paste"); }
    void textEditorUndo(juce::TextEditor &) override { log->push_back(name + " undo"); }
    void textEditorRedo(juce::TextEditor &) override { log->push_back(name + " redo"); }
    std::vector<std::string> *log;
    std::string name;
};

// Text enters the editor by two routes, pasting and setText, and the replacement must act on both.
TEST(RuxTextEditor, TabsBecomeFourSpacesOnlyWithReplacement) {
    for (bool replace : {false, true}) {
        RuxTextEditor editor;
        if (replace) editor.setTabReplacement();
        juce::SystemClipboard::copyTextToClipboard("a\tb");
        editor.pasteFromClipboard();
        EXPECT_EQ(editor.getText(), replace ? juce::String("a    b") : juce::String("a\tb"));
        editor.setText("\tx");
        EXPECT_EQ(editor.getText(), replace ? juce::String("    x") : juce::String("\tx"));
    }
}

TEST(RuxTextEditor, PastingTurnsCrLfIntoLf) {
    RuxTextEditor editor;
    // A single-line JUCE editor does not keep line breaks, so the line end can be checked in a
    // multi-line one alone.
    editor.setMultiLine(true);
    juce::SystemClipboard::copyTextToClipboard("one\r\ntwo");
    editor.pasteFromClipboard();
    EXPECT_EQ(editor.getText(), juce::String("one\ntwo"));
}

// Each command posts its notification, heard from the last listener to the first; deleting a
// selection by key and pasting an empty clipboard post nothing.
TEST(RuxTextEditor, CommandsPostTheirNotifications) {
    std::vector<std::string> log;
    RuxTextEditor editor;
    EditorLog first(&log, "first"), last(&log, "last");
    editor.addListener(&first);
    editor.addListener(&last);
    editor.setText("hello world", false);

    // The end of the range is exclusive: 0 to 6 covers "hello " with its space, which leaves
    // "world".
    editor.setHighlightedRegion({0, 6});
    editor.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
    settle();
    EXPECT_EQ(editor.getText(), juce::String("world"));
    EXPECT_TRUE(log.empty()) << log.front();

    juce::SystemClipboard::copyTextToClipboard("");
    editor.pasteFromClipboard();
    settle();
    EXPECT_TRUE(log.empty());

    // The range 0 to 3 takes "wor" out of "world". This puts text on the clipboard again, which
    // the paste further down needs, since an empty one would post nothing.
    editor.setHighlightedRegion({0, 3});
    editor.cutToClipboard();
    settle();
    EXPECT_EQ(editor.getText(), juce::String("ld"));
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), juce::String("wor"));
    EXPECT_EQ(log, (std::vector<std::string>{"last cut", "first cut"}));

    log.clear();
    // Three commands run before the loop does, so their notifications wait together. They must
    // come out grouped by command and in the order the commands were given.
    editor.pasteFromClipboard();
    editor.undo();
    editor.redo();
    settle();
    EXPECT_EQ(log, (std::vector<std::string>{"last paste", "first paste", "last undo", "first undo", "last redo",
                                             "first redo"}));
    editor.removeListener(&first);
    editor.removeListener(&last);
}

// The cut posts its notification but the loop does not run inside the block, so the message is
// still waiting when the editor is destroyed. The loop afterwards must drop it.
TEST(RuxTextEditor, NothingIsDeliveredAfterTheEditorIsGone) {
    std::vector<std::string> log;
    EditorLog heard(&log, "x");
    {
        RuxTextEditor editor;
        editor.addListener(&heard);
        editor.setText("abc", false);
        editor.selectAll();
        editor.cutToClipboard();
        editor.removeListener(&heard);
    }
    settle();
    EXPECT_TRUE(log.empty());
}

// A top-level window on the desktop, shown or not.
std::unique_ptr<juce::Component> window(int x, bool shown = true) {
    // The caller owns the window, and destroying the pointer takes it off the desktop.
    auto w = std::make_unique<juce::Component>();
    w->setBounds(x, 100, 120, 80);
    w->addToDesktop(0);
    w->setVisible(shown);
    return w;
}

TEST(DesktopWindows, HidingAnExclusiveWindowReleasesOnlyWhatItAloneKeptOut) {
    // a and b start hidden so that both can be marked exclusive before either is shown. The window
    // called disabled is the control: it is off before the exclusion starts and must not be
    // switched on by its end.
    auto a = window(0, false), b = window(150, false), plain = window(300), disabled = window(450);
    disabled->setEnabled(false);
    rux::toolkit::setExclusive(*a, true);
    rux::toolkit::setExclusive(*b, true);

    a->setVisible(true);
    EXPECT_FALSE(plain->isEnabled());
    EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(a->isEnabled());

    // The window shown last wins, so b now shuts out a although a is exclusive itself.
    b->setVisible(true);
    EXPECT_FALSE(a->isEnabled());
    // plain is kept out by both windows, so hiding a removes one of two reasons and it stays
    // disabled. b, which a had shut out, must be enabled. a stays disabled although it is hidden,
    // because b is still up.
    a->setVisible(false);
    EXPECT_FALSE(plain->isEnabled()) << "the second exclusive window still keeps it out";
    EXPECT_FALSE(a->isEnabled());
    EXPECT_TRUE(b->isEnabled());

    b.reset();  // deleting works like hiding
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_TRUE(a->isEnabled());
    EXPECT_FALSE(disabled->isEnabled()) << "a window disabled before stays disabled";
    // a still exists here, so its mark is taken back before the windows are destroyed.
    rux::toolkit::setExclusive(*a, false);
}

TEST(DesktopWindows, MaximisedFillsTheWorkAreaAndGivesTheBoundsBack) {
    auto w = window(40);
    // The bounds are read from the window itself before it is maximised, so the last check
    // compares with what was really in force.
    const auto before = w->getBounds();
    rux::toolkit::setMaximised(*w, true);
    EXPECT_TRUE(rux::toolkit::isMaximised(*w));
    EXPECT_EQ(w->getScreenBounds(), juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea);
    rux::toolkit::setMaximised(*w, false);
    EXPECT_FALSE(rux::toolkit::isMaximised(*w));
    EXPECT_EQ(w->getBounds(), before);
}

struct AltClicks : rux::toolkit::TitleBarWindow {
    // The title bar is 24 pixels high in a window of 150, so a press at y 10 or 12 is on it and
    // one at y 100 is below it.
    AltClicks() : TitleBarWindow("w", juce::Colours::grey, 0) {
        setTitleBarHeight(24);
        setBounds(0, 0, 200, 150);
    }
    void titleBarClicked(int x, int y) override { clicks.emplace_back(x, y); }
    std::vector<std::pair<int, int>> clicks;
};

// The component is both the event's target and its originator, so the position is in that
// component's own coordinates. The event counts as a single click that was not dragged.
juce::MouseEvent press(juce::Component &c, juce::Point<float> at, juce::ModifierKeys mods) {
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, now, at, now, 1, false);
}

TEST(DesktopWindows, OnlyAnAltClickOnTheTitleBarIsReported) {
    AltClicks w;
    const auto alt = juce::ModifierKeys(juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    const auto plain = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    // Each of the first two presses fails one condition: the first has no Alt, the second is below
    // the title bar. The third meets both, so its position is the one entry in the list.
    w.mouseDown(press(w, {30, 10}, plain));
    w.mouseDown(press(w, {30, 100}, alt));
    w.mouseDown(press(w, {40, 12}, alt));
    EXPECT_EQ(w.clicks, (std::vector<std::pair<int, int>>{{40, 12}}));
}

// The tip and the delay are plain fields, so a test can change them while a tooltip window is
// looking. An empty tip counts as having none.
struct Tipped : juce::Component, TooltipClientWithDelay {
    juce::String tip;
    int delay = 0;
    juce::String getTooltip() override { return tip; }
    int getTooltipDelay() override { return delay; }
};

// A window at (600, 300) with a tipped child that holds an untipped one.
struct TipWindow {
    TipWindow() {
        top.setBounds(600, 300, 200, 200);
        outer.setBounds(0, 0, 200, 200);
        inner.setBounds(50, 50, 100, 100);
        top.addAndMakeVisible(outer);
        outer.addAndMakeVisible(inner);
        top.addToDesktop(0);
        top.setVisible(true);
        // inner is left without a tip, so a search that starts there has to climb to its parent.
        outer.tip = "outer";
    }
    juce::Component top;
    Tipped outer;
    Tipped inner;
};

TEST(TrackingTooltipWindow, TheInnermostComponentWithATipIsChosen) {
    TipWindow w;
    TrackingTooltipWindow tips;
    // On screen inner covers 650 to 750 by 350 to 450, so (700, 400) is over it. The point (610,
    // 310) is over outer alone, and (1200, 900) is outside the window, which ends at (800, 500).
    EXPECT_EQ(tips.findTipComponent({700, 400}), &w.outer);
    EXPECT_EQ(tips.tipAt({700, 400}), juce::String("outer"));
    w.inner.tip = "inner";
    EXPECT_EQ(tips.findTipComponent({700, 400}), &w.inner);
    EXPECT_EQ(tips.findTipComponent({610, 310}), &w.outer);
    EXPECT_EQ(tips.findTipComponent({1200, 900}), nullptr);
}

// The point is over a component that has a tip, so the empty answer comes from tracking. The same
// point gives the tip again once tracking is off.
TEST(TrackingTooltipWindow, WhileTrackingNoTipComesByItself) {
    TipWindow w;
    TrackingTooltipWindow tips;
    tips.setTracking(true);
    EXPECT_FALSE(tips.mayShowTips());
    EXPECT_FALSE(tips.mayFollowTips());
    EXPECT_TRUE(tips.tipAt({700, 400}).isEmpty());
    tips.setTracking(false);
    EXPECT_EQ(tips.tipAt({700, 400}), juce::String("outer"));
}

TEST(TrackingTooltipWindow, AClientDelayOfZeroUsesTheWindowsOwn) {
    TipWindow w;
    TrackingTooltipWindow tips(nullptr, 700);
    w.outer.delay = 250;
    // The current delay is set while a tip is looked up, so tipAt has to be called before the
    // delay is read and again after it changes. The second round would still give 250 if the
    // earlier value were kept.
    tips.tipAt({700, 400});
    EXPECT_EQ(tips.getCurrentDelay(), 250);
    w.outer.delay = 0;
    tips.tipAt({700, 400});
    EXPECT_EQ(tips.getCurrentDelay(), 700);
}

// The moves reach the window through its peer, as the display's events would.
void move_to(juce::Component &w, juce::Point<float> at) {
    // The position is relative to the window and no button is held, so JUCE treats the event as a
    // plain move.
    w.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                  juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                  juce::Time::currentTimeMillis());
}

// Runs the message loop until `done` holds, for at most five seconds (a loaded machine delays
// timers); answers whether it came.
template <typename Done>
bool run_until(Done done) {
    for (int i = 0; i < 100 && !done(); ++i) juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    // The condition is asked once more because the last run of the loop may be the one that
    // fulfilled it.
    return done();
}

TEST(TrackingTooltipWindow, ItLooksAtThePointerOnlyFromAMouseEventUntilTheMouseRests) {
    TipWindow w;
    TrackingTooltipWindow tips(nullptr, 100);
    EXPECT_FALSE(tips.isPolling()) << "nothing moved yet";
    // The real pointer and the event are put on the same spot: (100, 100) in a window at (600,
    // 300) is (700, 400) on the screen. The event wakes the looking, which then reads the pointer.
    juce::Desktop::setMousePosition({700, 400});
    move_to(w.top, {100, 100});
    EXPECT_TRUE(tips.isPolling()) << "a window on the desktop is watched from the start";
    EXPECT_TRUE(run_until([&] { return tips.isVisible(); })) << "the tip comes after its delay";
    EXPECT_TRUE(run_until([&] { return !tips.isPolling(); })) << "the looking stops once the mouse rests";
    EXPECT_TRUE(tips.isVisible()) << "the tip stays while the mouse rests";
    tips.hideTip();

    // The first window goes, so that the display's own pointer events (the display is shared)
    // find no watched window.
    w.top.removeFromDesktop();
    // A window made while it looks comes under the watch by itself (leaving the first window
    // woke it).
    juce::Component later;
    later.setBounds(100, 100, 100, 100);
    later.addToDesktop(0);
    later.setVisible(true);
    // The window was added after the tooltip window was made, so this move wakes the looking just
    // if the new window is watched as well.
    move_to(later, {10, 10});
    EXPECT_TRUE(tips.isPolling());
    EXPECT_TRUE(run_until([&] { return !tips.isPolling(); }));
    // The looking has stopped by now, so a second move in the same window shows that it can be
    // woken again.
    move_to(later, {15, 10});
    EXPECT_TRUE(tips.isPolling());
}

TEST(TrackingTooltipWindow, ShowingAtOncePutsTheTipUp) {
    TipWindow w;
    TrackingTooltipWindow tips;
    // Tracking is on, so no tip would come by itself; the one seen here comes from the direct
    // call. No loop is run in between, so it must be up when the call returns.
    tips.setTracking(true);
    tips.showAtOnce(w.outer);
    EXPECT_TRUE(tips.isVisible());
    tips.hideTip();
}

}  // namespace

namespace {

// A window that notes, for each move it handles, whether the move was a synthesised one.
struct MoveWatcher : juce::Component {
    // The mark is read inside the handler because it is cleared once the move has been handled.
    void mouseMove(const juce::MouseEvent &) override { marks.push_back(rux::toolkit::isSynthesisedMove()); }
    std::vector<bool> marks;
};

TEST(DesktopWindows, TheFirstMoveAfterASynthesisedOneCarriesTheMark) {
    MoveWatcher w;
    w.setBounds(100, 100, 200, 200);
    w.addToDesktop(0);
    w.setVisible(true);
    move_to(w, {50, 50});
    EXPECT_EQ(w.marks, std::vector<bool>{false});
    // The mark is set by the call itself, before the loop has run. The next move given to the
    // window's peer therefore carries it, even though that move comes from the test.
    rux::toolkit::postSynthesisedMove();
    EXPECT_TRUE(rux::toolkit::isSynthesisedMove());
    move_to(w, {60, 50});
    EXPECT_EQ(w.marks, (std::vector<bool>{false, true}));
    EXPECT_FALSE(rux::toolkit::isSynthesisedMove()) << "cleared once the move was handled";
    // This move follows the one that used up the mark. The loop then runs whatever the post left
    // waiting, and the last move recorded must be unmarked.
    move_to(w, {70, 50});
    settle();
    EXPECT_FALSE(w.marks.back());
    // Handled or dropped (no window under the mouse), the synthesised move leaves no mark.
    rux::toolkit::postSynthesisedMove();
    settle();
    EXPECT_FALSE(rux::toolkit::isSynthesisedMove());
}

TEST(UiStartup, HidingTheTipEndsTracking) {
    TrackingTooltipWindow *tips = rux::ui_tooltipwindow();
    ASSERT_NE(tips, nullptr) << "made at start-up when there is a display";
    // The fonts are compared by height to see that the tip window and the runtime's look-and-feel
    // agree.
    EXPECT_EQ(tips->getLookAndFeel().getPopupMenuFont().getHeight(), rux::ui_lookandfeel()->getPopupMenuFont().getHeight());
    EXPECT_NE(dynamic_cast<juce::LookAndFeel_V1 *>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    // Tracking is switched on first, so that hiding has something to end.
    tips->setTracking(true);
    rux::ui_hidetooltip();
    EXPECT_FALSE(tips->isTracking());
    EXPECT_FALSE(tips->isVisible());
}

}  // namespace
