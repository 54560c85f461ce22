// Runs the program in a child process with its own settings and runtime folders (runs in
// parallel never meet as instances) and reads its output as it comes. Without a display name
// among the extra environment the child runs with no display at all.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ruxtest {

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
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

struct ProgramOptions {
    std::string cwd;
    std::vector<std::pair<std::string, std::string>> env;  // set in the child
    bool with_stderr = false;                              // else the child's errors are dropped
};

class Program {
public:
    Program(const char *program, const std::string &config, const std::string &runtime,
            const std::vector<std::string> &args, const ProgramOptions &options = {}) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        // Everything the child needs is made here: it is started by posix_spawn, which copies
        // nothing of this (threaded) process and runs no code of ours before its program.
        std::map<std::string, std::string> set{{"XDG_CONFIG_HOME", config}, {"XDG_RUNTIME_DIR", runtime}};
        for (const auto &kv : options.env) set[kv.first] = kv.second;  // a later setting wins
        std::vector<std::string> env_text;
        for (char **e = environ; *e; ++e) {
            const std::string entry(*e);
            const std::string key = entry.substr(0, entry.find('='));
            if (key != "DISPLAY" && !set.count(key)) env_text.push_back(entry);
        }
        for (const auto &kv : set) env_text.push_back(kv.first + "=" + kv.second);
        std::vector<char *> envp;
        for (std::string &entry : env_text) envp.push_back(&entry[0]);
        envp.push_back(nullptr);
        std::vector<char *> argv{const_cast<char *>(program)};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (options.with_stderr)
            posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        fd_ = out[0];  // at its end at once when nothing was started
        if (failed) {
            // As a child that could not start its program: ended, with status 127.
            done_ = true;
            status_ = 127 << 8;
            return;
        }
        pid_ = pid;
    }
    ~Program() {
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Reads output until it holds `text` or the time runs out (start-up under the sanitizers
    // takes seconds).
    bool wait_for(const std::string &text, int seconds = 60) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (out_.find(text) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            if (!read_some(static_cast<int>(left.count()))) return out_.find(text) != std::string::npos;
        }
        return true;
    }
    // Reads what output there is for up to `ms` milliseconds; false at the end of the output.
    bool read_some(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return true;
        char buffer[1024];
        ssize_t n = read(fd_, buffer, sizeof(buffer));
        if (n <= 0) return false;
        out_.append(buffer, static_cast<size_t>(n));
        return true;
    }
    // Whether this program is still running; other tests' children are never reaped here.
    bool running() {
        if (done_) return false;
        if (waitpid(pid_, &status_, WNOHANG) == 0) return true;
        done_ = true;
        return false;
    }
    // Whether the program ends within `seconds`. Its output can end a while before the process
    // does (a sanitized process takes time to give back its memory), so the end of the output is
    // no end of the wait.
    bool wait_exit(int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        bool output_open = true;
        while (running()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            if (output_open) output_open = read_some(100);
            else usleep(20 * 1000);
        }
        return true;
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
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    bool done_ = false;
    int status_ = 0;
    std::string out_;
};

}  // namespace ruxtest
