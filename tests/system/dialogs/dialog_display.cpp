// File dialogs on a real display: the toolkit's chooser opens, can be cancelled, and a name
// chosen in it comes back as a file name, a path id and a type, its folder remembered. A save
// dialog takes a typed name at once, and asks before it overwrites a file, also under a window
// manager's frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef KeyPress

#include "common/fake_input.h"
#include "common/framed_display.h"
#include "common/when_shown.h"
#include "tests/system/paths/path_test_util.h"
#include "tests/system/modal_steps_util.h"
#include "rux.h"
#include "rux_dialog.h"
#include "system/dialogs/dialog.h"
#include "view/toolkit/queued_events.h"
#include "view/toolkit/repaint_pump.h"

namespace {

using Steps = ruxtest::ModalSteps;

juce::FileChooserDialogBox *open_chooser() {
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto *box = dynamic_cast<juce::FileChooserDialogBox *>(desktop.getComponent(i))) return box;
    return nullptr;
}

juce::FileChooserDialogBox *shown_chooser() {
    juce::FileChooserDialogBox *box = open_chooser();
    return box && box->isShowing() ? box : nullptr;
}

// The alert the toolkit's chooser asks its questions with, while it shows.
juce::AlertWindow *shown_question() {
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto *w = dynamic_cast<juce::AlertWindow *>(desktop.getComponent(i)))
            if (w->isShowing()) return w;
    return nullptr;
}

unsigned long native(juce::Component *c) { return reinterpret_cast<unsigned long>(c->getWindowHandle()); }

template <typename T>
T *find_child(juce::Component *c) {
    if (!c) return nullptr;
    if (auto *t = dynamic_cast<T *>(c)) return t;
    for (auto *child : c->getChildren())
        if (T *t = find_child<T>(child)) return t;
    return nullptr;
}

class DialogDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        gui_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        rux::dialogpaths_clear();
    }
    void TearDown() override {
        rux::dialogpaths_clear();
        gui_.reset();
    }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui_;
};

TEST_F(DialogDisplay, OpenDialogShowsAndCancels) {
    bool shown = false;
    std::string title;
    Steps steps({[&] {
        if (auto *box = open_chooser()) {
            shown = true;
            title = box->getName().toStdString();
            box->exitModalState(0);
        }
    }});
    open_promptset("Pick a patcher");
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    t_fourcc type = 0;
    const t_fourcc types[] = {FOURCC('T', 'E', 'X', 'T')};
    EXPECT_EQ(open_dialog(name, &path, &type, const_cast<t_fourcc *>(types), 1), 1);
    open_promptset(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_EQ(title, "Pick a patcher");
}

TEST_F(DialogDisplay, SaveDialogNameComesBackWithTheTypeAndItsFolderIsRemembered) {
    ruxtest::TempTree tree;
    dialog_setkey(FOURCC('t', 'e', 's', 't'));
    saveasdialog_pathset(tree.id(), 1);
    bool shown = false;
    Steps steps({[&] {
        auto *box = open_chooser();
        auto *browser = find_child<juce::FileBrowserComponent>(box);
        if (!box || !browser) return;
        shown = true;
        browser->setFileName("song");
        box->exitModalState(1);
    }});
    char name[MAX_FILENAME_CHARS] = "untitled.txt";
    short path = 0;
    t_fourcc type = 0;
    EXPECT_EQ(saveasdialog_extended(name, &path, &type, nullptr, 0), 0);
    ASSERT_TRUE(shown);
    EXPECT_STREQ(name, "song.txt") << "the selected type's extension is added to a bare name";
    EXPECT_EQ(path, tree.id());
    EXPECT_EQ(type, FOURCC('T', 'E', 'X', 'T'));
    short remembered = 0;
    ASSERT_EQ(rux::dialogpaths_lookup(&remembered), 0);
    EXPECT_EQ(remembered, tree.id());
    dialog_setkey(0);
}

// The name typed into a save dialog as it opens, and its Return, come through the server.
TEST_F(DialogDisplay, ASaveDialogTakesTheNameTypedAsItOpens) {
    if (!ruxtest::FakeInput::get().usable()) GTEST_SKIP() << "no test extension";
    ruxtest::TempTree tree;
    saveasdialog_pathset(tree.id(), 1);
    struct Case {
        const char *what;
        KeySym key;
        short cancelled;
        const char *name;
    };
    const Case cases[] = {
        {"a name and Return", XK_Return, 0, "typed.txt"},
        {"a name and Escape", XK_Escape, 1, nullptr},
    };
    for (const Case &c : cases) {
        ruxtest::WhenEach steps({{[] { return shown_chooser() != nullptr; },
                                  [&] {
                                      EXPECT_TRUE(ruxtest::fake_type(native(shown_chooser()), "typed"));
                                      EXPECT_TRUE(ruxtest::fake_key(0, c.key));
                                  }}});
        char name[MAX_FILENAME_CHARS] = "untitled.txt";
        short path = 0;
        t_fourcc type = 0;
        EXPECT_EQ(saveasdialog_extended(name, &path, &type, nullptr, 0), c.cancelled) << c.what;
        EXPECT_TRUE(steps.done()) << c.what;
        if (c.name) {
            EXPECT_STREQ(name, c.name) << c.what;
            EXPECT_EQ(path, tree.id()) << c.what;
        }
    }
}

// What is typed into an open dialog as it opens goes into its name field, and Return opens the
// file named there: a name in the dialog's folder, or a file's whole path wherever it is.
TEST_F(DialogDisplay, AnOpenDialogTakesWhatIsTypedAsItOpensAndReturnOpensTheFileNamed) {
    if (!ruxtest::FakeInput::get().usable()) GTEST_SKIP() << "no test extension";
    ruxtest::TempTree tree;
    tree.folder("start");
    tree.folder("elsewhere");
    tree.file("start/here.txt", "here");
    tree.file("elsewhere/there.txt", "there");
    const t_fourcc key = FOURCC('o', 'p', 'e', 'n');
    dialog_setkey(key);
    const short start = tree.id("start");
    struct Case {
        const char *what;
        std::string typed;
        KeySym key;
        short cancelled;
        const char *name;
        const char *folder;
    };
    const Case cases[] = {
        {"a name and Return", "here.txt", XK_Return, 0, "here.txt", "start"},
        {"a file's whole path and Return", tree.at("elsewhere/there.txt"), XK_Return, 0, "there.txt", "elsewhere"},
        {"a name and Escape", "here.txt", XK_Escape, 1, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        rux::dialogpaths_remember(start, key);
        ruxtest::WhenEach steps({{[] { return shown_chooser() != nullptr; },
                                  [&] {
                                      EXPECT_TRUE(ruxtest::fake_type(native(shown_chooser()), c.typed));
                                      EXPECT_TRUE(ruxtest::fake_key(0, c.key));
                                  }}});
        char name[MAX_FILENAME_CHARS] = "";
        short path = 0;
        t_fourcc type = 0;
        EXPECT_EQ(open_dialog(name, &path, &type, nullptr, 0), c.cancelled) << c.what;
        EXPECT_TRUE(steps.done()) << c.what;
        if (c.name) {
            EXPECT_STREQ(name, c.name) << c.what;
            EXPECT_EQ(path, tree.id(c.folder)) << c.what;
        }
    }
    dialog_setkey(0);
}

// The share of the window's pixels on the screen that are as it paints itself (its border of
// four pixels left out). Where the window is comes from the display server: under a window
// manager the toolkit may not know yet where the frame put it.
double drawn_share(juce::Component *w) {
    const juce::Image own = w->createComponentSnapshot(w->getLocalBounds().reduced(4));
    Display *d = XOpenDisplay(nullptr);
    if (!d) return 0;
    int x0 = 0, y0 = 0;
    ::Window child = 0;
    XTranslateCoordinates(d, static_cast<::Window>(native(w)), DefaultRootWindow(d), 4, 4, &x0, &y0, &child);
    XImage *shot = XGetImage(d, DefaultRootWindow(d), x0, y0, static_cast<unsigned>(own.getWidth()),
                             static_cast<unsigned>(own.getHeight()), AllPlanes, ZPixmap);
    long same = 0, all = 0;
    if (shot) {
        for (int y = 0; y < own.getHeight(); ++y)
            for (int x = 0; x < own.getWidth(); ++x) {
                const unsigned long p = XGetPixel(shot, x, y);
                const juce::Colour mine = own.getPixelAt(x, y);
                const int dr = static_cast<int>((p >> 16) & 0xff) - mine.getRed();
                const int dg = static_cast<int>((p >> 8) & 0xff) - mine.getGreen();
                const int db = static_cast<int>(p & 0xff) - mine.getBlue();
                ++all;
                if (std::abs(dr) <= 16 && std::abs(dg) <= 16 && std::abs(db) <= 16) ++same;
            }
        XDestroyImage(shot);
    }
    XCloseDisplay(d);
    return all ? static_cast<double>(same) / static_cast<double>(all) : 0;
}

// Under a window manager's frames (the second run below): a name typed as the dialog opens goes
// into its field; the question before overwriting a file shows and is drawn; Escape answers it
// Cancel and leaves the dialog, which Escape then cancels. The display is followed as the
// program follows it (its repaints, and the events left in the display library's queue).
TEST(SaveDialogUnderFrame, DISABLED_TheOverwriteQuestionIsDrawnAndEscapeStepsBack) {
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    juce::ScopedJuceInitialiser_GUI gui;
    ASSERT_TRUE(ruxtest::FakeInput::get().usable());
    rux::toolkit::repaintpump_start();
    rux::toolkit::queuedevents_start();
    ruxtest::TempTree tree;
    tree.file("taken.txt", "kept");
    saveasdialog_pathset(tree.id(), 1);
    std::string field;
    double drawn = 0;
    ruxtest::WhenEach steps({
        {[] { return shown_chooser() != nullptr; },
         [] {
             EXPECT_TRUE(ruxtest::fake_type(native(shown_chooser()), "taken.txt"));
             EXPECT_TRUE(ruxtest::fake_key(0, XK_Return));
         }},
        {[&] { return shown_question() && (drawn = drawn_share(shown_question())) > 0.9; },
         [] { EXPECT_TRUE(ruxtest::fake_key(native(shown_question()), XK_Escape)); }},
        {[] { return !shown_question() && shown_chooser(); },
         [&] {
             if (auto *browser = find_child<juce::FileBrowserComponent>(shown_chooser()))
                 field = browser->getSelectedFile(0).getFileName().toStdString();
             EXPECT_TRUE(ruxtest::fake_key(native(shown_chooser()), XK_Escape));
         }},
    });
    char name[MAX_FILENAME_CHARS] = "untitled.txt";
    short path = 0;
    t_fourcc type = 0;
    EXPECT_EQ(saveasdialog_extended(name, &path, &type, nullptr, 0), 1) << "cancelled at last";
    EXPECT_TRUE(steps.done()) << "the question was drawn on " << drawn * 100 << " % of its place";
    EXPECT_EQ(field, "taken.txt");
    rux::toolkit::repaintpump_stop();
    std::ifstream kept(tree.at("taken.txt"));
    std::string contents;
    kept >> contents;
    EXPECT_EQ(contents, "kept");
}

TEST(SaveDialogFramed, TheOverwriteQuestionIsDrawnUnderAWindowManager) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    const ruxtest::FramedRun run = ruxtest::run_on_framed_display("SaveDialogUnderFrame");
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

}  // namespace
