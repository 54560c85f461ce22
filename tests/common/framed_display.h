// Window tests that need a window manager's frame round their windows: the test display has
// none, so such a test starts a display of its own with the least framing one
// (tests/common/frame_wm.cpp) and runs the fixture's DISABLED_ tests in a second run of this
// program on that display. Only that run asks for them, so a plain run of the program skips them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "common/program_run.h"

namespace ruxtest {

struct FramedRun {
    int status = -1;     // the second run's exit status (-1: it could not start)
    std::string output;  // what it printed, its errors included
    std::string error;   // why it could not start, else empty
};

// Runs the tests of `suite` (its DISABLED_ ones) on a framed display of its own, with the
// environment given added; the window manager gets the arguments given (see frame_wm.cpp).
inline FramedRun run_on_framed_display(const std::string &suite,
                                       const std::vector<std::pair<std::string, std::string>> &env = {},
                                       const std::vector<std::string> &wm_args = {}) {
    FramedRun run;
    TempFolder config, runtime;
    // A display number well away from the ones programs take when they are given none (the
    // server takes the first free one from there on).
    const std::string from = ":" + std::to_string(600 + getpid() % 1000);
    Program server("/usr/bin/Xvfb", config.path(), runtime.path(),
                   {from, "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (!server.wait_for("\n", 20)) {
        run.error = "Xvfb did not start";
        return run;
    }
    const std::string display = ":" + server.output().substr(0, server.output().find('\n'));
    ProgramOptions on_display;
    on_display.env = {{"DISPLAY", display}};
    on_display.with_stderr = true;
    Program wm(FRAME_WM_PATH, config.path(), runtime.path(), wm_args, on_display);
    if (!wm.wait_for("ready", 20)) {
        run.error = "the window manager did not start: " + wm.output();
        return run;
    }
    char self[4096] = "";
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) {
        run.error = "this program's own file is unknown";
        return run;
    }
    self[n] = 0;
    ProgramOptions options = on_display;
    options.env.insert(options.env.end(), env.begin(), env.end());
    // The second run is one test program of its own, not a shard of this one.
    options.env.emplace_back("GTEST_TOTAL_SHARDS", "1");
    options.env.emplace_back("GTEST_SHARD_INDEX", "0");
    Program tests(self, config.path(), runtime.path(),
                  {"--gtest_also_run_disabled_tests", "--gtest_filter=" + suite + ".*"}, options);
    run.status = tests.finish();
    run.output = tests.output();
    return run;
}

}  // namespace ruxtest
