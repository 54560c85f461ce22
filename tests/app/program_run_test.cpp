// The test programs' way of running a program: its environment (the test's settings and runtime
// folders, no display unless asked for, extra settings of which a later one wins), its working
// folder, and a program that cannot be started.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/program_run.h"

namespace {

using ruxtest::Program;
using ruxtest::ProgramOptions;
using ruxtest::TempFolder;

std::string run_shell(const std::string &script, const ProgramOptions &options, const std::string &config = "/c",
                      const std::string &runtime = "/r") {
    Program p("/bin/sh", config, runtime, {"-c", script}, options);
    EXPECT_EQ(p.finish(), 0) << p.output();
    return p.output();
}

// Sets a variable of this process for the length of a scope, then puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value) : name_(name) {
        const char *old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

TEST(ProgramRun, TheChildGetsTheTestsFoldersAndNoDisplayUnlessAskedFor) {
    ScopedEnv display("DISPLAY", ":99");
    ScopedEnv kept("RUX_PROGRAM_RUN_KEPT", "kept");
    struct Case {
        ProgramOptions options;
        const char *expected;
    } cases[] = {
        {{}, "/c|/r||kept|\n"},
        {{"", {{"DISPLAY", ":57"}}, false}, "/c|/r|:57|kept|\n"},
        {{"", {{"EXTRA", "1"}, {"EXTRA", "2"}, {"XDG_CONFIG_HOME", "/mine"}}, false}, "/mine|/r||kept|2\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run_shell("echo \"$XDG_CONFIG_HOME|$XDG_RUNTIME_DIR|$DISPLAY|$RUX_PROGRAM_RUN_KEPT|$EXTRA\"",
                            c.options),
                  c.expected);
}

TEST(ProgramRun, WorkingFolderAndErrorsAsAsked) {
    TempFolder work;
    EXPECT_EQ(run_shell("pwd", ProgramOptions{work.path(), {}, false}), work.path() + "\n");
    EXPECT_EQ(run_shell("echo out; echo err >&2", ProgramOptions{}), "out\n") << "errors are dropped";
    EXPECT_EQ(run_shell("echo out; echo err >&2", ProgramOptions{"", {}, true}), "out\nerr\n");
}

TEST(ProgramRun, AProgramThatCannotStartHasEndedWithStatus127) {
    for (const ProgramOptions &options : {ProgramOptions{}, ProgramOptions{"/no/such/folder", {}, false}}) {
        Program p(options.cwd.empty() ? "/no/such/program" : "/bin/sh", "/c", "/r", {}, options);
        EXPECT_FALSE(p.running());
        EXPECT_FALSE(p.wait_for("anything", 5)) << "the output ends at once";
        EXPECT_EQ(p.stop(SIGTERM), 127);
    }
}

TEST(ProgramRun, WaitingForTheExitOutlastsTheEndOfTheOutput) {
    struct Case {
        const char *script;
        int seconds;
        bool ends;
    } cases[] = {
        {"exit 0", 10, true},
        // Its output ends a second before the process does, as a sanitized program's can.
        {"exec >&- 2>&-; sleep 1; exit 0", 10, true},
        {"echo started; sleep 30", 1, false},
    };
    for (const Case &c : cases) {
        Program p("/bin/sh", "/c", "/r", {"-c", c.script}, ProgramOptions{"", {}, true});
        EXPECT_EQ(p.wait_exit(c.seconds), c.ends) << c.script;
        EXPECT_EQ(p.running(), !c.ends) << c.script;
    }
}

}  // namespace
