/*
 * Checks an address against three schemes, then hands it to the installed launcher or, when none
 * is set, to xdg-open. A detached thread waits for that opener. The caller therefore gets only the
 * result of starting it, and a later failure arrives on the waiting thread.
 */
#include "platform/plat_shell.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

extern char **environ;

namespace plat {

namespace {

std::mutex g_mutex;
ShellLauncher g_launcher;

int spawn_opener(const char *url, void (*failed)(int status)) {
    std::string program = "xdg-open";
    std::string text(url);
    char *argv[] = {program.data(), text.data(), nullptr};
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (err != 0) return err;
    std::thread([pid, failed] {
        int status = 0;
        // An interrupted wait is repeated; leaving early would read the initial 0 as success.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // An opener killed by a signal has no exit status and reports -1.
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (code != 0 && failed) failed(code);
    }).detach();
    return 0;
}

}  // namespace

bool shell_isopenableurl(const char *url) {
    if (!url) return false;
    bool scheme = false;
    for (const char *s : {"http://", "https://", "file://"})
        scheme |= strncasecmp(url, s, std::strlen(s)) == 0;
    if (!scheme) return false;
    for (const char *p = url; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f) return false;
    return true;
}

int shell_open_url(const char *url, void (*failed)(int status)) {
    if (!shell_isopenableurl(url)) return EINVAL;
    ShellLauncher launcher;
    {
        // Copied under the lock but called outside it, so a launcher may itself call
        // shell_setlauncher without deadlock.
        std::lock_guard<std::mutex> lock(g_mutex);
        launcher = g_launcher;
    }
    return launcher ? launcher(url, failed) : spawn_opener(url, failed);
}

void shell_setlauncher(ShellLauncher launcher) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_launcher = std::move(launcher);
}

}  // namespace plat
