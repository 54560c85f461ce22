// What the runtime adds to the toolkit and can be checked without a display: the listeners of
// popup menus, the translation of our window styles and the text editor's clipboard.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "graphics/input/jpopupmenu.h"
#include "platform/display/plat_clipboard.h"
#include "view/toolkit/rux_text_editor.h"
#include "view/toolkit/desktop_windows.h"
#include "view/toolkit/popupmenu_listeners.h"

namespace {

// Writes every call into a log it shares with other listeners, so one comparison checks both what
// was heard and in which order across them. The log is only borrowed and must outlive the
// listener; the answer given at construction is what each poll returns.
struct Heard : PopupMenuListener {
    Heard(std::vector<std::string> *log, std::string name, bool answer = false)
        : log(log), name(std::move(name)), answer(answer) {}
    // The entry is name, text and id joined by colons, so an empty text with id 0 reads "high::0".
    // The three flags are left out of the log.
    void itemHighlighted(const void *, const juce::String &text, int id, bool, bool, bool) override {
        log->push_back(name + ":" + text.toStdString() + ":" + std::to_string(id));
    }
    bool poll(const void *) override {
        log->push_back(name + ":poll");
        return answer;
    }
    std::vector<std::string> *log;
    std::string name;
    bool answer;
};

TEST(PopupMenuListeners, AListenerAddedTwiceIsHeldOnce) {
    std::vector<std::string> log;
    Heard a(&log, "a");
    PopupMenuListeners listeners;
    listeners.add(&a);
    listeners.add(&a);
    // A null listener is ignored: the size stays at 1.
    listeners.add(nullptr);
    EXPECT_EQ(listeners.size(), 1);
    listeners.notifyItemHighlighted(nullptr, "Copy", 3, true, false, false);
    EXPECT_EQ(log, std::vector<std::string>{"a:Copy:3"});
}

// The array is sorted by address: the last listener told first is the one at the highest
// address, and the poll answer is that of the lowest.
TEST(PopupMenuListeners, ToldFromTheLastToTheFirstAndTheFirstAnswersThePoll) {
    std::vector<std::string> log;
    // Array elements lie at rising addresses, so "low" sorts before "high". They are added in the
    // opposite order, which shows that the address and not the order of adding decides.
    Heard pair[2] = {Heard(&log, "low", true), Heard(&log, "high", false)};
    PopupMenuListeners listeners;
    listeners.add(&pair[1]);
    listeners.add(&pair[0]);
    listeners.notifyItemHighlighted(nullptr, "", 0, false, false, false);
    // Both are asked, "high" first with false and "low" last with true. The result is true, so a
    // later answer replaces an earlier one and no listener stops the round.
    EXPECT_TRUE(listeners.pollListeners(nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"high::0", "low::0", "high:poll", "low:poll"}));
    EXPECT_FALSE(PopupMenuListeners().pollListeners(nullptr)) << "no listener answers false";
}

TEST(PopupMenuListeners, RemovingShrinksTheStorageWhenLessThanHalfIsUsed) {
    std::vector<std::string> log;
    // The vector gets its full size at once because the list holds pointers to its elements;
    // growing it later would move them.
    std::vector<Heard> many(8, Heard(&log, "x"));
    PopupMenuListeners listeners;
    for (auto &h : many) listeners.add(&h);
    const int full = listeners.capacity();
    // Five of the eight go and three stay, which is less than half of any capacity that held
    // eight.
    for (int i = 0; i < 5; ++i) listeners.remove(&many[static_cast<size_t>(i)]);
    EXPECT_EQ(listeners.size(), 3);
    EXPECT_LT(listeners.capacity(), full);
    EXPECT_FALSE(listeners.contains(&many[0]));
    EXPECT_TRUE(listeners.contains(&many[7]));
    listeners.remove(&many[0]);
    EXPECT_EQ(listeners.size(), 3) << "removing one not there changes nothing";
}

TEST(PopupMenuListeners, EveryMenuOfTheInterfaceHoldsTheSharedListenerOnce) {
    t_jpopupmenu *one = jpopupmenu_create();
    t_jpopupmenu *two = jpopupmenu_create();
    // The expected size is still 1 after this call, and the second menu has 1 without such a call:
    // creating a menu already registers the shared listener.
    jpopupmenu_addlistener(one);
    EXPECT_EQ(one->listeners.size(), 1);
    EXPECT_EQ(two->listeners.size(), 1);
    // One removal is enough even after the extra add, since registrations are not counted.
    jpopupmenu_removelistener(one);
    EXPECT_EQ(one->listeners.size(), 0);
    jpopupmenu_destroy(one);
    jpopupmenu_destroy(two);
}

TEST(DesktopWindows, OurStylesNeverReachTheToolkitAsItsOwnBits) {
    using juce::ComponentPeer;
    using rux::toolkit::kStyleFloating;
    using rux::toolkit::kStyleNoTitleBar;
    const int titled = ComponentPeer::windowHasTitleBar | ComponentPeer::windowHasCloseButton |
                       ComponentPeer::windowHasMinimiseButton | ComponentPeer::windowAppearsOnTaskbar;
    struct Case {
        const char *what;
        int ours;
        int toolkit;
    };
    // Floating costs a window its taskbar entry. No title bar also takes the close and minimise
    // buttons, so only the taskbar bit is left of the four. An unrelated bit such as the drop
    // shadow passes through in the last case.
    for (const Case &c : {Case{"plain", titled, titled},
                          Case{"floating", titled | kStyleFloating, titled & ~ComponentPeer::windowAppearsOnTaskbar},
                          Case{"no title bar", titled | kStyleNoTitleBar, ComponentPeer::windowAppearsOnTaskbar},
                          Case{"both", kStyleFloating | kStyleNoTitleBar | ComponentPeer::windowHasDropShadow,
                               ComponentPeer::windowHasDropShadow}}) {
        const int flags = rux::toolkit::toolkitStyleFlags(c.ours);
        EXPECT_EQ(flags, c.toolkit) << c.what;
        // Checked apart from the full comparison so that a failure names a leaked style bit of
        // ours directly.
        EXPECT_EQ(flags & (kStyleFloating | kStyleNoTitleBar), 0) << c.what;
    }
}

}  // namespace

namespace {

// The text editor copies, cuts and pastes through the platform's clipboard: a test backend sees
// every text, and a read-only editor's cut still copies.
TEST(RuxTextEditor, CopiesCutsAndPastesThroughThePlatformClipboard) {
    plat::MemoryClipboard clipboard;
    // The backend is shared by the whole process, so the previous one is kept and put back at the
    // end. The inner block destroys the editor while the test clipboard is still installed.
    plat::ClipboardBackend *saved = plat::clipboard_setbackend(&clipboard);
    {
        RuxTextEditor editor;
        editor.setText("hello world", false);
        editor.setHighlightedRegion({0, 5});
        EXPECT_TRUE(editor.keyPressed(juce::KeyPress('c', juce::ModifierKeys::commandModifier, 0)));
        std::string text;
        EXPECT_TRUE(clipboard.getText(&text));
        EXPECT_EQ(text, "hello");
        // The region is half open: characters 5 to 10 are " world" with its leading space, and
        // "hello" remains.
        editor.setHighlightedRegion({5, 11});
        editor.cutToClipboard();
        EXPECT_EQ(editor.getText(), juce::String("hello"));
        clipboard.getText(&text);
        EXPECT_EQ(text, " world");
        clipboard.setText("\xc3\xa9t\xc3\xa9\r\nhiver");
        // The pasted text has a line break, which a single-line editor would not keep. The paste
        // replaces the five selected characters, so nothing of "hello" is left and "\r\n" arrives
        // as "\n".
        editor.setMultiLine(true);
        editor.setHighlightedRegion({0, 5});
        editor.pasteFromClipboard();
        EXPECT_EQ(editor.getText().toStdString(), "\xc3\xa9t\xc3\xa9\nhiver");
        editor.setReadOnly(true);
        editor.setHighlightedRegion({0, 2});
        // Counting the writes proves that the cut reached the clipboard, whatever text it held
        // before.
        const long before = clipboard.setCount();
        EXPECT_TRUE(editor.keyPressed(juce::KeyPress('x', juce::ModifierKeys::commandModifier, 0)));
        EXPECT_EQ(clipboard.setCount(), before + 1);
        EXPECT_EQ(editor.getText().toStdString(), "\xc3\xa9t\xc3\xa9\nhiver") << "read-only: nothing is cut";
    }
    plat::clipboard_setbackend(saved);
}

}  // namespace
