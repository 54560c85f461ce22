// The menu bar of a document window on the test display: which windows carry one, the one-row
// fit with its overflow menu ">>", the items and keys that run commands, the window manager's
// close, and the floating windows kept just above the document windows.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <X11/keysym.h>
#undef KeyPress  // the X event code, not the toolkit's class

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/jmenu_test_util.h"
#include "app/startup/ruxapplication.h"
#include "platform/display/plat_menu_render.h"
#include "platform/display/plat_x11_windows.h"
#include "rux.h"
#include "system/menus/sysmenu.h"
#include "tools/clue/jclue.h"
#include "view/windows/jwind.h"
#include "view/windows/menubar_fit.h"
#include "view/windows/native_hooks.h"
#include "view/windows/rux_toplevel_window.h"

namespace {

using ruxtest::InterfaceFile;
using ruxtest::Recorder;
using rux::t_jwind;

// Runs the message loop for the given milliseconds, so that window events and posted messages are
// handled before a test looks at the result.
void settle(int ms = 60) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

// The smallest document a window can hold. The object header comes first because the object system
// treats the instance as a t_object; the log is a pointer into the owning Doc, as no C++
// constructor runs for this memory.
struct t_bardoc {
    t_object ob;
    t_symbol *title;
    t_jwind *container;
    std::vector<std::string> *heard;
};

// Only records the request. Neither the document nor its window is freed here, so a test can go on
// using both, and the Doc disposes of them later.
void *bardoc_close(t_bardoc *x) {
    x->heard->push_back("close");
    return nullptr;
}

t_class *bardoc_class() {
    // The static local registers the class once per process, however many documents the tests
    // make.
    static t_class *c = [] {
        t_class *k = class_new("s8test_bardoc", nullptr, nullptr, sizeof(t_bardoc), nullptr, 0);
        class_addattr(k, attr_offset_new("title", gensym("symbol"), 0, nullptr, nullptr, offsetof(t_bardoc, title)));
        class_addmethod(k, reinterpret_cast<t_method>(bardoc_close), "close", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A document in a shown window of its own.
struct Doc {
    explicit Doc(const char *title) {
        doc = static_cast<t_bardoc *>(object_alloc(bardoc_class()));
        // The log and title are filled in before the window is made, so they are already valid
        // when the window gets hold of the document.
        doc->heard = &heard;
        doc->title = gensym(title);
        t_atom a;
        atom_setobj(&a, doc);
        // The new window receives its document as its single argument. The result may be null,
        // which is why the following lines, the destructor and window() check it.
        container = static_cast<t_jwind *>(object_new_typed(gensym("nobox"), gensym("jwind"), 1, &a));
        doc->container = container;
        if (container) object_method(container, gensym("vis"));
        settle();
    }
    ~Doc() {
        // The window goes before the document it was given, and the last settle handles what the
        // disposal leaves in the message queue before the next test starts.
        if (container) rux::jwind_dispose(container);
        object_free(doc);
        settle();
    }
    RuxTopLevelWindow *window() const { return container ? container->window : nullptr; }
    long attr(const char *name) const { return object_attr_getlong(container, gensym(name)); }
    void set(const char *name, long v) { object_attr_setlong(container, gensym(name), v); }
    std::vector<std::string> heard;
    t_bardoc *doc;
    t_jwind *container;
};

// The shared bar holds the six menus of a private interface while a test runs.
class WindowMenuBar : public ::testing::Test {
protected:
    // The interface is read once: a second reading would leave the items of the first, with
    // the same shortcuts, in the accelerator table.
    void SetUp() override {
        sysmenu_clearmenubar();
        // Never freed, so its menus and commands stay for all tests of the fixture. The pointer is
        // set before loading, so a failed load is not tried again by the next test.
        static InterfaceFile *file = nullptr;
        if (!file) {
            file = new InterfaceFile;
            ASSERT_EQ(file->load(R"({"interface": {
            "commands": [{"message": "wmb_new", "label": "New", "target": "wmb_target", "shortcut": "n"},
                         {"message": "wmb_off", "label": "Off", "target": "wmb_target", "shortcut": "k"}],
            "menus": [{"id": "wmb_file", "label": "File", "commands": ["wmb_new", "wmb_off"]},
                      {"id": "wmb_edit", "label": "Edit"}, {"id": "wmb_view", "label": "View Things"},
                      {"id": "wmb_object", "label": "Object"}, {"id": "wmb_options", "label": "Options Galore"},
                      {"id": "wmb_window", "label": "Window"}]}})"),
                      0);
        }
        std::vector<t_atom> ids(6);
        const char *names[] = {"wmb_file", "wmb_edit", "wmb_view", "wmb_object", "wmb_options", "wmb_window"};
        for (size_t i = 0; i < ids.size(); ++i) atom_setsym(&ids[i], gensym(names[i]));
        // A new bar is built for each test from the menus of the one interface, so a menu added by
        // a test does not reach the next one.
        bar = jmenubar_new(gensym("wmb_bar"), static_cast<long>(ids.size()), ids.data());
        // The key test disables this command, and the interface outlives that test; enabling it
        // here makes the start the same in any order of tests.
        jmenu_command_enable(gensym("wmb_off"), 1);
    }
    void TearDown() override {
        // The shared menu bar is cleared before the object behind it is freed.
        sysmenu_clearmenubar();
        if (bar) object_free(bar);
    }

    // Gives the titles as they are displayed, in menu order, for a bar as well as for an overflow
    // menu.
    static std::vector<std::string> titles(plat::MenuHandle menu) {
        std::vector<std::string> out;
        for (int i = 0; i < plat::menu_itemcount(menu); ++i) {
            plat::MenuItem item;
            plat::menu_getitem(menu, i, &item);
            out.push_back(plat::menu_displaytext(item.text).toStdString());
        }
        return out;
    }
    static plat::MenuHandle bar_of(const Doc &d) {
        return plat::window_getmenu(d.window() ? d.window()->menuBarWindow() : nullptr);
    }
    // The width the bar's titles take at their place in the window.
    static int titles_width(const Doc &d) {
        // The cast is not checked, so callers need a window that carries a bar at that moment. The
        // widths come from the window's own look and feel, and ">>" counts like any other title.
        auto *component = dynamic_cast<juce::MenuBarComponent *>(d.window()->getMenuBarComponent());
        int total = 0;
        std::vector<std::string> shown = titles(bar_of(d));
        for (size_t i = 0; i < shown.size(); ++i)
            total += d.window()->getLookAndFeel().getMenuBarItemWidth(*component, static_cast<int>(i), shown[i]);
        return total;
    }

    t_jmenubar *bar = nullptr;
    // The commands of the interface name this target, so running one leaves its message here as a
    // selector.
    Recorder target{"wmb_target"};
    const std::vector<std::string> all{"File", "Edit", "View Things", "Object", "Options Galore", "Window"};
};

TEST_F(WindowMenuBar, OnlyPlainDocumentWindowsCarryABar) {
    Doc d("bars");
    ASSERT_NE(d.window(), nullptr);
    EXPECT_EQ(d.attr("reallyhasmenu"), 1);
    EXPECT_NE(d.window()->getMenuBarComponent(), nullptr);
    EXPECT_EQ(titles(bar_of(d)), all);
    // Without a content component the value 1 stands in and the check passes.
    EXPECT_GT(d.window()->getContentComponent() ? d.window()->getContentComponent()->getY() : 1, 0)
        << "the content starts below the bar";
    // "on" is the value that takes the bar away and "off" the one that brings it back: 0 then 1
    // for hasmenu, but 1 then 0 for floating.
    struct Case {
        const char *attr;
        long on, off;
    } cases[] = {{"hasmenu", 0, 1}, {"floating", 1, 0}, {"hastitlebar", 0, 1}, {"fullscreen", 1, 0}};
    for (const Case &c : cases) {
        d.set(c.attr, c.on);
        settle();
        EXPECT_EQ(d.attr("reallyhasmenu"), 0) << c.attr;
        EXPECT_EQ(d.window()->getMenuBarComponent(), nullptr) << c.attr;
        // Each attribute is restored before the next row, so every row tests one cause alone and
        // also that the bar returns complete.
        d.set(c.attr, c.off);
        settle();
        EXPECT_EQ(d.attr("reallyhasmenu"), 1) << c.attr << " back";
        EXPECT_EQ(titles(bar_of(d)), all) << c.attr << " back";
    }
}

TEST_F(WindowMenuBar, MenusThatDoNotFitWaitInTheOverflowInBarOrder) {
    Doc d("fit");
    ASSERT_NE(d.window(), nullptr);
    d.window()->setSize(1000, 300);
    ASSERT_EQ(titles(bar_of(d)), all);
    // Narrow until two menus are gone: they are the last two, in bar order, behind ">>".
    int width = 1000;
    // The bound of 40 ends the loop if menus never move out. Small steps let the one-row rule be
    // checked at many widths, also just before and after each menu leaves.
    while (width > 40 && plat::menu_itemcount(rux::menubar_overflow(bar_of(d))) < 2) {
        width -= 5;
        d.window()->setSize(width, 300);
        EXPECT_LE(titles_width(d), width) << "one row at " << width;
    }
    EXPECT_EQ(titles(bar_of(d)), (std::vector<std::string>{"File", "Edit", "View Things", "Object", ">>"}));
    EXPECT_EQ(titles(rux::menubar_overflow(bar_of(d))), (std::vector<std::string>{"Options Galore", "Window"}));
    // Widening brings them back one by one, the first of the overflow first.
    std::vector<size_t> sizes{2};
    // The loop ends when the overflow is gone altogether, not merely empty.
    while (width < 1000 && rux::menubar_overflow(bar_of(d))) {
        width += 5;
        d.window()->setSize(width, 300);
        plat::MenuHandle overflow = rux::menubar_overflow(bar_of(d));
        size_t n = overflow ? static_cast<size_t>(plat::menu_itemcount(overflow)) : 0;
        // Only changes are recorded: counts of 2, 2, 1, 1, 0 become 2, 1, 0. Two menus returning
        // in one step would leave out the 1 and fail the comparison below.
        if (sizes.empty() || sizes.back() != n) sizes.push_back(n);
        // What waits is always the tail of the full list: with n at 1 it is "Window", with n at 2
        // "Options Galore" and "Window".
        if (overflow) EXPECT_EQ(titles(overflow), std::vector<std::string>(all.end() - n, all.end()));
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{2, 1, 0}));
    EXPECT_EQ(titles(bar_of(d)), all) << "\">>\" went with the last one";
    // Far too narrow: everything waits behind ">>", which stays alone on the bar.
    d.window()->setSize(20, 300);
    EXPECT_EQ(titles(bar_of(d)), (std::vector<std::string>{">>"}));
    EXPECT_EQ(titles(rux::menubar_overflow(bar_of(d))), all);
    d.window()->setSize(1000, 300);
    EXPECT_EQ(titles(bar_of(d)), all);
}

TEST_F(WindowMenuBar, AChangeOfTheSharedBarReachesTheWindowsBarFitted) {
    Doc d("shared");
    ASSERT_NE(d.window(), nullptr);
    d.window()->setSize(300, 300);
    // The rest of the test needs a width at which something already waits in the overflow.
    ASSERT_NE(rux::menubar_overflow(bar_of(d)), nullptr);
    // The Edit menu is now on the bar twice, in second place and at the end, so the expected list
    // has seven titles.
    jmenubar_addmenu(bar, jmenu_lookup(gensym("wmb_edit")));
    std::vector<std::string> shown = titles(bar_of(d));
    ASSERT_EQ(shown.back(), ">>");
    // Taking ">>" off and appending the overflow's titles rebuilds the order of the shared bar,
    // without fixing how many menus fit at this width.
    shown.pop_back();
    for (const std::string &t : titles(rux::menubar_overflow(bar_of(d)))) shown.push_back(t);
    std::vector<std::string> expected = all;
    expected.push_back("Edit");
    EXPECT_EQ(shown, expected) << "the bar and its overflow hold the shared bar in order";
    EXPECT_LE(titles_width(d), 300);
    d.window()->setSize(1200, 300);
    EXPECT_EQ(titles(bar_of(d)), expected);
}

TEST_F(WindowMenuBar, AMoveKeepingTheSizeDoesNotRefit) {
    Doc d("move");
    ASSERT_NE(d.window(), nullptr);
    d.window()->setSize(1000, 300);
    // Puts a menu into the overflow although there is room for it. Only a new fitting would bring
    // it back, so its staying there shows that none took place.
    ASSERT_TRUE(rux::menubar_movein(bar_of(d)));  // out of step with the width on purpose
    d.window()->setTopLeftPosition(d.window()->getX() + 30, d.window()->getY() + 20);
    settle();
    EXPECT_NE(rux::menubar_overflow(bar_of(d)), nullptr) << "a move fits nothing";
    // One pixel more is enough to count as a new size, and the fitting then returns the menu.
    d.window()->setSize(1001, 300);
    EXPECT_EQ(rux::menubar_overflow(bar_of(d)), nullptr) << "a new size does";
    EXPECT_EQ(titles(bar_of(d)), all);
}

TEST_F(WindowMenuBar, TheBarsItemsRunTheirCommandsForTheWindow) {
    Doc d("choose");
    ASSERT_NE(d.window(), nullptr);
    auto *component = dynamic_cast<juce::MenuBarComponent *>(d.window()->getMenuBarComponent());
    ASSERT_NE(component, nullptr);
    juce::MenuBarModel *model = component->getModel();
    ASSERT_NE(model, nullptr);
    juce::PopupMenu file = model->getMenuForIndex(0, "File");
    int chosen = 0;
    // The item's id is looked up by its text, since the model assigns it. It starts at 0, which
    // the toolkit keeps for "nothing chosen".
    for (juce::PopupMenu::MenuItemIterator it(file); it.next();)
        if (it.getItem().text == "New") chosen = it.getItem().itemID;
    ASSERT_GT(chosen, 0);
    // Choosing through the model takes the same path as a click, without opening a menu on the
    // screen. The second argument is the index of the File menu on the bar.
    model->menuItemSelected(chosen, 0);
    EXPECT_EQ(target.heard.size(), 1u);
    // The size check above does not stop the test, so an empty list must not be indexed here.
    EXPECT_EQ(target.heard.empty() ? "" : target.heard[0].selector, "wmb_new");
}

TEST_F(WindowMenuBar, AHighlightedItemShowsItsCommandsClueOncePerItem) {
    Doc d("clue");
    ASSERT_NE(d.window(), nullptr);
    auto *component = dynamic_cast<juce::MenuBarComponent *>(d.window()->getMenuBarComponent());
    ASSERT_NE(component, nullptr);
    juce::PopupMenu file = component->getModel()->getMenuForIndex(0, "File");
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it(file); it.next();) items.push_back(it.getItem());
    ASSERT_EQ(items.size(), 2u);
    // The clue is set off by drawing a highlighted item, so painting into an image in memory
    // replaces an open menu.
    juce::Image image(juce::Image::ARGB, 200, 20, true);
    juce::Graphics g(image);
    auto draw = [&](const juce::PopupMenu::Item &item, bool highlighted) {
        component->getLookAndFeel().drawPopupMenuItemWithOptions(g, {0, 0, 200, 20}, highlighted, item, {});
    };
    // The count of shown clues runs on through the whole program, so the test compares
    // differences.
    const long before = rux::jclue_lastshown().shows;
    draw(items[0], true);
    draw(items[1], false);
    // The same item is drawn highlighted again, as a repaint would do, with a plain item between.
    // The count must not rise a second time; only highlighting the other item adds one.
    draw(items[0], true);
    EXPECT_EQ(rux::jclue_lastshown().shows, before + 1) << "one clue for one highlighted item";
    draw(items[1], true);
    EXPECT_EQ(rux::jclue_lastshown().shows, before + 2);
}

// Presses Control and the key on the server's keyboard (the test extension of the server, read
// at run time so the program needs no link to it), with the focus on the window.
void press_control_key(unsigned long window, KeySym sym) {
    using FakeKey = int (*)(Display *, unsigned int, int, unsigned long);
    // Loaded on the first call and kept open for later ones.
    static void *xtst = dlopen("libXtst.so.6", RTLD_NOW);
    ASSERT_NE(xtst, nullptr) << "the server's test extension library";
    auto fake = reinterpret_cast<FakeKey>(dlsym(xtst, "XTestFakeKeyEvent"));
    ASSERT_NE(fake, nullptr);
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // Key events go to the window with the focus. The sync makes the server carry out the change,
    // and the settle lets the toolkit notice it before the keys arrive.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    settle(100);
    // Key codes depend on the server's keyboard layout, so they are looked up from the symbols.
    const unsigned int control = XKeysymToKeycode(display, XK_Control_L), key = XKeysymToKeycode(display, sym);
    // Control goes down first and up last, so the key arrives with the modifier held, and nothing
    // stays pressed for the next call.
    fake(display, control, True, 0);
    fake(display, key, True, 0);
    fake(display, key, False, 0);
    fake(display, control, False, 0);
    // The server has to process the key events before this private connection closes.
    XSync(display, False);
    XCloseDisplay(display);
}

TEST_F(WindowMenuBar, AKeyRunsItsCommandOnceAndNotWhileDisabled) {
    Doc d("keys");
    ASSERT_NE(d.window(), nullptr);
    settle(200);
    press_control_key(d.window()->nativeId(), XK_n);
    settle(300);
    // Only this command's selector is counted, so any other message to the target does not disturb
    // the result.
    EXPECT_EQ(std::count_if(target.heard.begin(), target.heard.end(),
                            [](const ruxtest::Heard &h) { return h.selector == "wmb_new"; }),
              1)
        << "the key's command, once";
    // A greyed command's key does nothing.
    target.heard.clear();
    // Disabling the command must grey its menu item as well; that is checked first, so the silent
    // key is tested in the disabled state.
    jmenu_command_enable(gensym("wmb_off"), 0);
    t_jmenuitem *off = ruxtest::item_of(jmenu_lookup(gensym("wmb_file")), jcommand_lookup(gensym("wmb_off")));
    ASSERT_NE(off, nullptr);
    EXPECT_FALSE(off->enabled);
    press_control_key(d.window()->nativeId(), XK_k);
    settle(300);
    for (const ruxtest::Heard &h : target.heard) EXPECT_NE(h.selector, "wmb_off");
}

TEST_F(WindowMenuBar, WithoutACloseButtonTheWindowManagersCloseDoesNothing) {
    // Clears a quit state that earlier tests may have left, because the last check reads it.
    rux::ruxapplication_resetquit();
    // The second window stays shown throughout, so closing the tested one does not close the last
    // window, which could start quitting.
    Doc other("other"), d("close");
    ASSERT_NE(d.window(), nullptr);
    d.set("hasclose", 0);
    settle();
    // Calls the toolkit's handler for a close request directly, so the test does not depend on a
    // window manager running.
    d.window()->userTriedToCloseWindow();
    settle();
    EXPECT_EQ(std::count(d.heard.begin(), d.heard.end(), "close"), 0);
    d.set("hasclose", 1);
    settle();
    d.window()->userTriedToCloseWindow();
    settle();
    EXPECT_EQ(std::count(d.heard.begin(), d.heard.end(), "close"), 1);
    EXPECT_FALSE(rux::ruxapplication_quitting()) << "another window is still shown";
}

// The position of the window in the stack, counted from the top.
long from_top(unsigned long window) {
    // The stack is listed from bottom to top and searched backwards: in a stack A, B, C the result
    // is 0 for C and 2 for A. A window not in the list gives -1.
    std::vector<unsigned long> stack = plat::x11_stacking();
    auto it = std::find(stack.rbegin(), stack.rend(), window);
    return it == stack.rend() ? -1 : static_cast<long>(it - stack.rbegin());
}

TEST_F(WindowMenuBar, FloatingWindowsStandJustAboveTheUppermostDocumentWindowWithABar) {
    Doc lower("lower"), upper("upper"), tool1("tool1"), tool2("tool2"), bare("bare");
    tool1.set("floating", 1);
    tool2.set("floating", 1);
    bare.set("hasmenu", 0);
    settle();
    for (Doc *d : {&lower, &upper, &tool1, &tool2, &bare}) ASSERT_NE(d->window(), nullptr);
    // The bare window on top, the tools below the document windows.
    plat::x11_restackbelow(tool2.window()->nativeId(), lower.window()->nativeId());
    // Together the four calls give this order from the bottom: tool1, tool2, lower, upper, bare.
    plat::x11_restackbelow(tool1.window()->nativeId(), tool2.window()->nativeId());
    plat::x11_restackabove(upper.window()->nativeId(), lower.window()->nativeId());
    plat::x11_restackabove(bare.window()->nativeId(), upper.window()->nativeId());
    settle();
    // Deactivating first makes the next call a real change to active, and that change is what
    // lifts the floating windows.
    rux::jwind_applicationactivated(false);
    rux::jwind_applicationactivated(true);
    settle();
    // Positions are compared with that of the upper window, as other windows may lie on top. The
    // expected order from the bottom is lower, upper, tool1, tool2, bare: if upper is at 3, then
    // tool1 is at 2, tool2 at 1 and bare at 0.
    long u = from_top(upper.window()->nativeId());
    EXPECT_EQ(from_top(tool2.window()->nativeId()), u - 2) << "the tools keep their order";
    EXPECT_EQ(from_top(tool1.window()->nativeId()), u - 1);
    EXPECT_LT(from_top(bare.window()->nativeId()), u - 2) << "a window without a bar is no anchor";
    EXPECT_TRUE(tool1.window()->isAlwaysOnTop());
    // Floating windows stay on top only while the application is active; otherwise they would
    // cover the windows of other programs.
    rux::jwind_applicationactivated(false);
    EXPECT_FALSE(tool1.window()->isAlwaysOnTop());
    EXPECT_FALSE(tool2.window()->isAlwaysOnTop());
}

}  // namespace
