/*
 * Starts a helper program on one end of a socket pair and exchanges newline-ended lines with it.
 * Text going out is escaped so that it cannot contain a raw line end, and incoming bytes gather in
 * a buffer until a line is complete, then are unescaped. The descriptor tells whether a helper is
 * running, and stopping resets both it and the process id, so an object can be started again.
 */
#include "plat_webhelper.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

extern char **environ;

namespace plat {

namespace {

std::string escape(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

// Undoes escape. Any other character after a backslash stands for itself, which also covers the
// doubled backslash; a lone backslash at the end is kept.
std::string unescape(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

HelperProcess::~HelperProcess() { stop(); }

bool HelperProcess::start(const std::string &program, std::string &error) {
    // Ends a former helper first, so its socket and process id are not overwritten.
    stop();
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // The helper's end is number 3 in the helper, without close-on-exec there.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The duplicate does not inherit close-on-exec, so this one end survives into the helper while
    // the pair itself closes there.
    posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
    const std::string fdtext = "3";
    char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>(fdtext.c_str()), nullptr};
    pid_t child = -1;
    const int err = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pair[1]);
    // posix_spawn returns its error code directly, so errno is not consulted here.
    if (err != 0) {
        ::close(pair[0]);
        error = std::strerror(err);
        return false;
    }
    ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK);
    fd = pair[0];
    pid = child;
    // Drops an unfinished line of the former helper, which would otherwise be joined to the first
    // line of this one.
    pending.clear();
    return true;
}

bool HelperProcess::send(const char *word, const std::string &text) {
    if (fd < 0) return false;
    std::string line = word;
    line += ' ';
    line += escape(text);
    line += '\n';
    size_t done = 0;
    while (done < line.size()) {
        // Without MSG_NOSIGNAL, writing to a helper that has ended would raise SIGPIPE. A short
        // write goes on from `done`.
        const ssize_t n = ::send(fd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The helper reads its commands at once; a full socket means it hangs.
            return false;
        }
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool HelperProcess::send(const char *word) {
    if (fd < 0) return false;
    std::string line = std::string(word) + "\n";
    return ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
}

bool HelperProcess::receive(std::vector<std::string> &lines) {
    if (fd < 0) return false;
    char buf[4096];
    // Reads until the socket is empty or closed and only then splits. With "a\nb\nc" gathered, "a"
    // and "b" are handed out and "c" waits for its line end.
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            pending.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Lines that came before the close are still delivered below, so callers should use them
        // even when the answer is false.
        const bool closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        size_t start = 0, end;
        while ((end = pending.find('\n', start)) != std::string::npos) {
            // Unescaping comes after the split; done earlier, an escaped line end would cut a line
            // in two.
            lines.push_back(unescape(pending.substr(start, end - start)));
            start = end + 1;
        }
        pending.erase(0, start);
        return !closed;
    }
}

void HelperProcess::stop() {
    if (fd >= 0) {
        send("quit");
        ::close(fd);
        fd = -1;
    }
    if (pid > 0) {
        // The helper ends when its socket closes; the signal ends one that hangs. It is reaped
        // beside the main thread, which does not wait for it.
        ::kill(pid, SIGTERM);
        // The thread gets its own copy, since the member is reset at once and the object may be
        // gone before the helper is reaped.
        const pid_t child = pid;
        std::thread([child] { ::waitpid(child, nullptr, 0); }).detach();
        pid = -1;
    }
}

std::string program_folder() {
    char buf[PATH_MAX];
    // readlink writes no terminating null, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace plat
