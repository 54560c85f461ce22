// The program starts, posts to its console and ends cleanly.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct RunResult {
    int status;
    std::string out;
};

RunResult run_ruxrt(const std::string &args) {
    std::string command = std::string(RUXRT_PATH) + " " + args + " 2>/dev/null";
    RunResult r{-1, ""};
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe)) r.out += buffer;
    int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(Ruxrt, StartsPostsAndExits) {
    RunResult r = run_ruxrt("");
    EXPECT_EQ(r.status, 0);
    // Start-up may post before it: a program without MIDI drivers beside it says so.
    EXPECT_TRUE(r.out.rfind("Rux Runtime ", 0) == 0 || r.out.find("\nRux Runtime ") != std::string::npos) << r.out;
}

TEST(Ruxrt, NamesTheFileItWasGiven) {
    RunResult r = run_ruxrt("some-patcher.ruxpat");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("some-patcher.ruxpat"), std::string::npos) << r.out;
}

}  // namespace
