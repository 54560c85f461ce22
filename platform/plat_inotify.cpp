// Directory-change notification over inotify. One instance and one thread for the process; the
// thread is stopped (and joined) at exit, before the state it uses goes away.
#include "platform/plat_inotify.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

const uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE |
                       IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

struct Watcher {
    int notify = -1;
    int wake = -1;
    std::atomic<bool> stop{false};
    plat::t_folderchange callback = nullptr;
    std::thread thread;
};

// Made once and never destroyed: the thread may run while static objects are torn down.
std::mutex *g_mutex = new std::mutex;
Watcher *g_watcher = nullptr;
// While held, the instance is made without its thread; changes wait in the instance's queue.
bool g_held = false;

void run(Watcher *w);

// Starts the thread of the instance (under g_mutex); false when it cannot be made.
bool start_thread(Watcher *w) {
    try {
        w->thread = std::thread(run, w);
    } catch (...) {
        return false;
    }
    return true;
}

void run(Watcher *w) {
    alignas(struct inotify_event) char buffer[4096];
    pollfd fds[2] = {{w->notify, POLLIN, 0}, {w->wake, POLLIN, 0}};
    while (!w->stop.load()) {
        int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        ssize_t len = ::read(w->notify, buffer, sizeof(buffer));
        if (len <= 0) continue;
        for (ssize_t off = 0; off < len;) {
            const auto *ev = reinterpret_cast<const inotify_event *>(buffer + off);
            off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW) w->callback(-1);
            else if (!(ev->mask & IN_IGNORED)) w->callback(ev->wd);
        }
    }
}

void stop_at_exit() {
    Watcher *w = nullptr;
    {
        std::lock_guard<std::mutex> lock(*g_mutex);
        w = g_watcher;
    }
    if (!w || !w->thread.joinable()) return;
    w->stop = true;
    uint64_t one = 1;
    ssize_t ignored = ::write(w->wake, &one, sizeof(one));
    (void)ignored;
    w->thread.join();
}

}  // namespace

namespace plat {

bool folderwatch_start(t_folderchange callback, int &err) {
    std::lock_guard<std::mutex> lock(*g_mutex);
    if (g_watcher) return true;
    auto *w = new Watcher;
    w->callback = callback;
    w->notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    w->wake = eventfd(0, EFD_CLOEXEC);
    if (w->notify < 0 || w->wake < 0) {
        err = errno;
        if (w->notify >= 0) ::close(w->notify);
        if (w->wake >= 0) ::close(w->wake);
        delete w;
        return false;
    }
    if (!g_held && !start_thread(w)) {
        err = EAGAIN;
        ::close(w->notify);
        ::close(w->wake);
        delete w;
        return false;
    }
    g_watcher = w;
    std::atexit(stop_at_exit);
    return true;
}

void folderwatch_hold(bool hold) {
    std::lock_guard<std::mutex> lock(*g_mutex);
    g_held = hold;
    // A thread that cannot be made now is made by the next release.
    if (!hold && g_watcher && !g_watcher->thread.joinable()) start_thread(g_watcher);
}

bool folderwatch_running() {
    std::lock_guard<std::mutex> lock(*g_mutex);
    return g_watcher && g_watcher->thread.joinable();
}

void folderwatch_stop_fortests() {
    stop_at_exit();
    std::lock_guard<std::mutex> lock(*g_mutex);
    if (!g_watcher) return;
    ::close(g_watcher->notify);
    ::close(g_watcher->wake);
    delete g_watcher;
    g_watcher = nullptr;
}

int folderwatch_add(const std::string &folder, int &err) {
    int notify = -1;
    {
        std::lock_guard<std::mutex> lock(*g_mutex);
        if (g_watcher) notify = g_watcher->notify;
    }
    if (notify < 0) {
        err = EBADF;
        return -1;
    }
    int wd = inotify_add_watch(notify, folder.c_str(), kMask);
    if (wd < 0) err = errno;
    return wd;
}

int folderwatch_remove(int watch) {
    int notify = -1;
    {
        std::lock_guard<std::mutex> lock(*g_mutex);
        if (g_watcher) notify = g_watcher->notify;
    }
    if (notify < 0) return EBADF;
    // A watch whose folder went away has already been removed by the kernel.
    if (inotify_rm_watch(notify, watch) != 0 && errno != EINVAL) return errno;
    return 0;
}

}  // namespace plat
