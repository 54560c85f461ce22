// File dialogs on a real display: the toolkit's chooser opens, can be cancelled, and a name
// chosen in it comes back as a file name, a path id and a type, its folder remembered.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#undef KeyPress

#include "tests/system/paths/path_test_util.h"
#include "tests/system/modal_steps_util.h"
#include "rux.h"
#include "rux_dialog.h"
#include "system/dialogs/dialog.h"

namespace {

using Steps = ruxtest::ModalSteps;

juce::FileChooserDialogBox *open_chooser() {
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto *box = dynamic_cast<juce::FileChooserDialogBox *>(desktop.getComponent(i))) return box;
    return nullptr;
}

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

}  // namespace
