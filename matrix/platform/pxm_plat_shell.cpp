/*
 * Checks a URL's scheme, then starts the opener program with the URL as its single argument. A
 * detached thread waits for the child, so the caller returns at once and learns of a later failure
 * only through the callback.
 */
#include "matrix/platform/pxm_plat_shell.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

extern char **environ;

namespace pxm::plat {

namespace {

std::mutex g_mutex;
std::string g_opener = "xdg-open";

bool is_openable_url(const char *url) {
    for (const char *scheme : {"http://", "https://", "file://"})
        if (strncasecmp(url, scheme, std::strlen(scheme)) == 0) return true;
    return false;
}

}  // namespace

int shell_open_url(const char *url, void (*failed)(int status)) {
    if (!url || !is_openable_url(url)) return EINVAL;
    std::string opener;
    {
        // Copied under the lock, so a change of opener can't disturb the start that follows.
        std::lock_guard<std::mutex> lock(g_mutex);
        opener = g_opener;
    }
    std::string text(url);
    char *argv[] = {opener.data(), text.data(), nullptr};
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ);
    if (err != 0) return err;
    std::thread([pid, failed] {
        int status = 0;
        // Collects the child, which would otherwise remain a zombie; an interrupted wait is tried
        // again.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // An opener ended by a signal has no exit status and is reported as -1.
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (code != 0 && failed) failed(code);
    }).detach();
    return 0;
}

void shell_set_opener(const char *program) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_opener = program && *program ? program : "xdg-open";
}

}  // namespace pxm::plat
