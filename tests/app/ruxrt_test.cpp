// The program: it starts without a display, runs until SIGTERM or Ctrl-C and then exits 0 having
// written the user's settings; a file named on its command line is opened after start-up, and
// a second start hands its file to the running one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A private folder, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder() {
        char name[] = "/tmp/ruxrt_test_XXXXXX";
        if (mkdtemp(name)) path_ = name;
    }
    ~TempFolder() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// One run of the program with its own settings and runtime folders (runs in parallel never
// meet as instances), its output read as it comes.
class Program {
public:
    Program(const std::string &config, const std::string &runtime, const std::vector<std::string> &args,
            const std::string &cwd = "") {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            close(out[0]);
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            unsetenv("DISPLAY");
            if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
            std::vector<char *> argv{const_cast<char *>(RUXRT_PATH)};
            for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(RUXRT_PATH, argv.data());
            _exit(127);
        }
        close(out[1]);
        fd_ = out[0];
    }
    ~Program() {
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }

    // Reads output until it holds `text` or the time runs out (start-up under the sanitizers
    // takes seconds).
    bool wait_for(const std::string &text, int seconds = 60) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (out_.find(text) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[1024];
            ssize_t n = read(fd_, buffer, sizeof(buffer));
            if (n <= 0) return out_.find(text) != std::string::npos;
            out_.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }
    // Whether this program is still running; other tests' children are never reaped here.
    bool running() {
        if (done_) return false;
        if (waitpid(pid_, &status_, WNOHANG) == 0) return true;
        done_ = true;
        return false;
    }
    // Sends the signal and waits for the end: the exit status, or -1 when it did not exit.
    int stop(int sig) {
        if (done_) return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
        kill(pid_, sig);
        return finish();
    }
    int finish() {
        int status = status_;
        if (!done_) waitpid(pid_, &status, 0);
        done_ = true;
        char buffer[1024];
        for (ssize_t n; (n = read(fd_, buffer, sizeof(buffer))) > 0;) out_.append(buffer, static_cast<size_t>(n));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string &output() const { return out_; }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    bool done_ = false;
    int status_ = 0;
    std::string out_;
};

const char kReady[] = "Rux Runtime 5.0.8";

std::string read_file(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Ruxrt : public ::testing::Test {
protected:
    TempFolder config, runtime;
    std::string prefs() const { return config.path() + "/Orvane/Rux 5 Preferences Files/ruxpreferences.ruxpref"; }
};

TEST_F(Ruxrt, RunsUntilSignalledThenWritesThePreferencesAndExitsZero) {
    for (int sig : {SIGTERM, SIGINT}) {
        TempFolder own_config;
        Program p(own_config.path(), runtime.path(), {});
        ASSERT_TRUE(p.wait_for(kReady)) << p.output();
        // Still running a little later: it no longer ends by itself.
        usleep(300 * 1000);
        ASSERT_TRUE(p.running()) << p.output();
        EXPECT_EQ(p.stop(sig), 0) << "signal " << sig << "\n" << p.output();
        const std::string text =
            read_file(own_config.path() + "/Orvane/Rux 5 Preferences Files/ruxpreferences.ruxpref");
        EXPECT_EQ(text.rfind("{\r\n\t\"preferences\" : ", 0), 0u) << text;
        EXPECT_NE(text.find("\"default_fontname\" : \"Arial\""), std::string::npos) << text;
        EXPECT_EQ(text.find("setsleep"), std::string::npos) << "a preference without \"save\"";
    }
}

TEST_F(Ruxrt, OpensTheFileNamedOnItsCommandLineMadeAbsolute) {
    TempFolder work;
    ASSERT_EQ(system(("mkdir -p '" + work.path() + "/my patches' && echo '{}' > '" + work.path() +
                      "/my patches/a.ruxpat'").c_str()),
              0);
    Program p(config.path(), runtime.path(), {"my patches/a.ruxpat"}, work.path());
    // The loader reached the file: it read it and found no patcher in it.
    EXPECT_TRUE(p.wait_for("patcher file a.ruxpat missing patcher!")) << p.output();
    EXPECT_TRUE(p.wait_for(kReady)) << p.output();
    EXPECT_EQ(p.stop(SIGTERM), 0);
}

TEST_F(Ruxrt, OpensTheSamplePatcherAndRunsUntilSignalled) {
    Program p(config.path(), runtime.path(), {RUX_EXAMPLES_DIR "/hello.ruxpat"});
    ASSERT_TRUE(p.wait_for(kReady)) << p.output();
    // loadbang -> int 5 -> + 3 -> print, once the load has ended.
    EXPECT_TRUE(p.wait_for("print: 8")) << p.output();
    EXPECT_EQ(p.output().find("No such object"), std::string::npos) << p.output();
    usleep(300 * 1000);
    ASSERT_TRUE(p.running()) << p.output();
    EXPECT_EQ(p.stop(SIGTERM), 0);
}

TEST_F(Ruxrt, AFileThatCannotBeFoundIsNamedOnTheConsole) {
    Program p(config.path(), runtime.path(), {"/no/such/folder/b.ruxpat"});
    EXPECT_TRUE(p.wait_for("/no/such/folder/b.ruxpat: no such file")) << p.output();
    EXPECT_EQ(p.stop(SIGTERM), 0);
}

TEST_F(Ruxrt, NoArgumentOpensNothing) {
    Program p(config.path(), runtime.path(), {});
    ASSERT_TRUE(p.wait_for(kReady)) << p.output();
    EXPECT_EQ(p.stop(SIGTERM), 0);
    EXPECT_EQ(p.output().find("no such file"), std::string::npos) << p.output();
    EXPECT_EQ(p.output().find("cannot be read"), std::string::npos) << p.output();
}

TEST_F(Ruxrt, ASecondStartHandsItsFileToTheRunningInstance) {
    TempFolder work;
    ASSERT_EQ(system(("echo '{}' > '" + work.path() + "/c.ruxpat'").c_str()), 0);
    Program first(config.path(), runtime.path(), {});
    ASSERT_TRUE(first.wait_for(kReady)) << first.output();
    Program second(config.path(), runtime.path(), {"c.ruxpat"}, work.path());
    EXPECT_EQ(second.finish(), 0);
    EXPECT_EQ(second.output().find(kReady), std::string::npos) << "the second start ran: " << second.output();
    EXPECT_TRUE(first.wait_for("patcher file c.ruxpat missing patcher!")) << first.output();
    EXPECT_EQ(first.stop(SIGTERM), 0);
}

// Plug-ins that carry no run path of their own find the libraries of "support" beside the
// program through the program's run path, which is therefore the older kind that serves them
// too; pxmlib is there.
TEST(RuxrtRunPath, ItsRunPathLeadsPlugInsToItsSupportFolder) {
    FILE *pipe = popen(("readelf -d '" + std::string(RUXRT_PATH) + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string dynamic;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) dynamic += line;
    pclose(pipe);
    EXPECT_NE(dynamic.find("(RPATH)"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("(RUNPATH)"), std::string::npos) << dynamic;
    EXPECT_NE(dynamic.find("$ORIGIN/support"), std::string::npos) << dynamic;
    const std::string program(RUXRT_PATH);
    const std::string support = program.substr(0, program.find_last_of('/')) + "/support/libpxmlib.so";
    EXPECT_TRUE(std::ifstream(support).good()) << support;
}

}  // namespace
