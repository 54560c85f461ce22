// Save As answered with a file in a folder that does not exist (a chooser may move into such a
// folder): the console names the folder and says it is not there, nothing is written, and the
// window stays unsaved. The keys go through the display server to a copy of the sample
// patcher's window.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef KeyPress

#include <cstdint>
#include <string>

#include "common/display_wait.h"
#include "common/fake_input.h"
#include "editing/editing_fixture.h"
#include "kernel/kernel_test_util.h"

namespace {

using namespace editingtest;

TEST(SaveAs, IntoAFolderThatIsNotThereNamesItAndKeepsTheWindowUnsaved) {
    load_interface();
    boxcomponent_install(nullptr);  // the program's box views (tests of others put stand-ins in)
    if (!ruxtest::FakeInput::get().usable()) GTEST_SKIP() << "no test extension";
    QuitUndone undone;
    Folder folder;
    const std::string original = read_file(RUX_EXAMPLES_DIR "/hello.ruxpat");
    const std::string file = folder.write("hello.ruxpat", original);
    const std::string missing = folder.path + "/missing";
    Choosers choosers(missing + "/copy.ruxpat");
    Document d(file);
    ASSERT_TRUE(d.ready());
    const auto window = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(d.window->getWindowHandle()));

    // Unlocked, a new box: the window has something unsaved.
    ASSERT_TRUE(ruxtest::fake_key(window, XK_e, {XK_Control_L}));
    ASSERT_TRUE(ruxtest::display_until([&] { return d.attr("locked") == 0; }));
    ASSERT_TRUE(ruxtest::fake_key(window, XK_1, {XK_Control_L}));
    ASSERT_TRUE(ruxtest::display_until([&] { return d.boxes() == 5; }));
    ASSERT_TRUE(ruxtest::display_until([&] { return d.dirty(); }));

    ruxtest::ConsoleCapture console;
    ASSERT_TRUE(ruxtest::fake_key(window, XK_s, {XK_Control_L, XK_Shift_L}));
    ASSERT_TRUE(ruxtest::display_until([&] { return !choosers.asked.empty() && !console.lines().empty(); }));
    settle();
    EXPECT_TRUE(console.has_line_starting(missing + ": no such folder")) << ::testing::PrintToString(console.lines());
    EXPECT_FALSE(console.has_line_starting("Error in save dialog!")) << ::testing::PrintToString(console.lines());
    EXPECT_TRUE(d.dirty());
    EXPECT_TRUE(d.window->getName().endsWithChar('*')) << d.window->getName();
    EXPECT_FALSE(plat::file_stat(missing).exists) << "no folder is made";
    EXPECT_EQ(read_file(file), original) << "the document's own file is as it was";
}

}  // namespace
