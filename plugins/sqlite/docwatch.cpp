/*
 * Keeps one inotify descriptor with a watch on the documentation folder and on each real folder
 * below it. A successful start() clears changed_; unchanged() drains the queued events, and one
 * event sets the flag until the next start(). A failed start leaves the watch stopped, which
 * answers as changed.
 */
#include "docwatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace docdb {

namespace {

// Whatever can make a page newer, or come or go.
constexpr uint32_t kEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE |
                             IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

FolderWatch::~FolderWatch() { stop(); }

void FolderWatch::stop() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    changed_ = true;
    docs_.clear();
}

bool FolderWatch::start(const std::string &docs) {
    stop();
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    // Each folder is watched before its entries are listed, so one added during the walk still
    // leaves an event.
    bool ok = inotify_add_watch(fd_, docs.c_str(), kEvents) >= 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(docs, fs::directory_options::skip_permission_denied, ec), end;
         ok && !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec)) ok = inotify_add_watch(fd_, it->path().c_str(), kEvents) >= 0;
    if (!ok || ec) {
        stop();
        return false;
    }
    docs_ = docs;
    changed_ = false;
    return true;
}

bool FolderWatch::unchanged(const std::string &docs) {
    if (fd_ < 0 || docs != docs_) return false;
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof(buffer));
        if (n > 0) {
            changed_ = true;  // any event, an overflow among them
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN means the queue is empty; another error counts as a change, since events may have
        // been missed.
        if (n < 0 && errno != EAGAIN) changed_ = true;
        break;
    }
    return !changed_;
}

}  // namespace docdb
