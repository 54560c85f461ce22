// The program opens examples/hello.ruxpat in one window named after the patcher, at the file's
// rectangle, showing every box and every cord; SIGTERM ends it with status 0, quietly.
//
// The test display has no window manager, so the window has neither frame nor title bar: the
// part of the screen compared is the window's own area as xwininfo reports it below the window's
// menu bar, which is the patcher's area of the view from (0, 0).
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>

#include "common/program_run.h"
#include "common/toolkit_environment.h"
#include "view/windows/rux_toplevel_window.h"
#include "window/window_fixture.h"

namespace {

using namespace windowtest;

struct Listed {
    int count = 0;  // windows named "hello"
    Rect rect;
};

Listed list_windows() {
    Listed out;
    FILE *pipe = popen("xwininfo -root -tree 2>/dev/null", "r");
    if (!pipe) return out;
    // 0x400004 "hello": ("ruxrt" "ruxrt")  400x300+100+100  +100+100
    const std::regex line(R"re("hello": \([^)]*\)\s+(\d+)x(\d+)[+-]\d+[+-]\d+\s+\+(-?\d+)\+(-?\d+))re");
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::cmatch m;
        if (!std::regex_search(buffer, m, line)) continue;
        ++out.count;
        out.rect = {std::stod(m[3]), std::stod(m[4]), std::stod(m[1]), std::stod(m[2])};
    }
    pclose(pipe);
    return out;
}

// The window's area of the whole screen, as a PNG file.
bool take_window(const Rect &r, const std::string &file) {
    const std::string root = file + ".root.png";
    char geometry[64];
    std::snprintf(geometry, sizeof geometry, "%dx%d+%d+%d", static_cast<int>(r.width), static_cast<int>(r.height),
                  static_cast<int>(r.x), static_cast<int>(r.y));
    const bool ok = std::system(("import -window root '" + root + "'").c_str()) == 0 &&
                    std::system(("convert '" + root + "' -crop " + geometry + " +repage '" + file + "'").c_str()) == 0;
    unlink(root.c_str());
    return ok;
}

// The part of the window between its menu bar and its toolbar: the patcher.
Rect below_bar(Rect r) {
    r.y += RuxTopLevelWindow::kMenuBarHeight;
    r.height -= RuxTopLevelWindow::kMenuBarHeight + kToolbarHeight;
    return r;
}

// The top of a picture, as wide and high as the rectangle.
bool crop_top(const std::string &from, const Rect &r, const std::string &to) {
    char geometry[64];
    std::snprintf(geometry, sizeof geometry, "%dx%d+0+0", static_cast<int>(r.width), static_cast<int>(r.height));
    return std::system(("convert '" + from + "' -crop " + geometry + " +repage '" + to + "'").c_str()) == 0;
}

TEST(WindowMilestone, TheProgramShowsThePatcherInItsWindowAndEndsOnSigterm) {
    const PatchFile file = read_patch(hello_file());
    ASSERT_EQ(file.boxes.size(), 4u);
    ASSERT_EQ(file.cords.size(), 3u);
    ruxtest::TempFolder config, runtime, work;
    ASSERT_FALSE(g_font_folder.empty());
    const char *display = getenv("DISPLAY");
    ASSERT_TRUE(display && *display);
    ruxtest::ProgramOptions options;
    options.with_stderr = true;
    options.env = {{"DISPLAY", display}, {"JUCE_FONT_PATH", g_font_folder}};
    ruxtest::Program program(RUXRT_PATH, config.path(), runtime.path(), {hello_file()}, options);

    // Listed within 30 s (the program starts under the sanitizers, maybe on a loaded machine).
    Listed listed;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((listed = list_windows()).count == 0 && std::chrono::steady_clock::now() < deadline) program.read_some(100);
    ASSERT_EQ(listed.count, 1) << program.output();
    EXPECT_EQ(listed.rect.x, file.rect.x);
    EXPECT_EQ(listed.rect.y, file.rect.y);
    EXPECT_EQ(listed.rect.width, file.rect.width);
    // The window holds the patcher's area and, under it, the toolbar.
    EXPECT_EQ(listed.rect.height, file.rect.height + kToolbarHeight);

    // The first pictures may come before the canvas has painted: take it again until it matches
    // or a few seconds have gone by.
    const std::string shot = work.path() + "/window.png";
    const bool update = getenv("RUX_UPDATE_WINDOW_REFERENCE") != nullptr;
    // The window's own menu bar takes its top row: the patcher shows from there down, so the
    // reference is compared without as many rows at its bottom.
    const std::string reference = work.path() + "/reference.png";
    ASSERT_TRUE(crop_top(reference_file(), below_bar(listed.rect), reference));
    long differing = -1;
    std::string message;
    EXPECT_TRUE(program.wait_for("print: 8", 20)) << program.output();
    const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        program.read_some(300);
        ASSERT_TRUE(take_window(below_bar(listed.rect), shot));
        // A new reference is the first picture that shows every box painted.
        if (update) {
            if (boxes_painted(read_png(shot), file)) break;
            continue;
        }
        differing = differing_pixels(shot, reference, &message);
    } while ((differing < 0 || differing > kPixelBudget) && std::chrono::steady_clock::now() < settle);
    if (update) {
        ASSERT_EQ(std::system(("cp '" + shot + "' '" + reference_file() + "'").c_str()), 0);
    } else {
        EXPECT_GE(differing, 0) << message;
        EXPECT_LE(differing, kPixelBudget) << message << " (the window taken is kept as hello_window.seen.png)";
        if (differing != 0) std::system(("cp '" + shot + "' hello_window.seen.png").c_str());
    }
    expect_boxes_and_cords(read_png(shot), file);

    EXPECT_EQ(program.stop(SIGTERM), 0) << program.output();
    EXPECT_EQ(list_windows().count, 0);
    EXPECT_EQ(program.output().find("ERROR: X returned"), std::string::npos) << program.output();
    EXPECT_EQ(program.output().find("Leaked objects"), std::string::npos) << program.output();
}

}  // namespace
