#include "plat_signalpipe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

namespace {

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_pending = 0;

void on_signal(int sig) {
    const int saved = errno;
    g_pending = 1;
    const unsigned char byte = static_cast<unsigned char>(sig);
    // A full pipe already holds a request of the same kind; nothing is lost that matters.
    ssize_t ignored = ::write(g_pipe[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

}  // namespace

int signalpipe_install() {
    if (g_pipe[0] >= 0) return g_pipe[0];
    if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return -1;
    }
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    return g_pipe[0];
}

int signalpipe_next(int fd) {
    unsigned char byte = 0;
    for (;;) {
        ssize_t n = ::read(fd, &byte, 1);
        if (n == 1) return byte;
        if (n < 0 && errno == EINTR) continue;
        // Read empty: what arrived has been handed on. A signal arriving from here on writes
        // the pipe again and sets the flag again.
        g_pending = 0;
        return 0;
    }
}

bool signalpipe_pending() { return g_pending != 0; }

}  // namespace plat
