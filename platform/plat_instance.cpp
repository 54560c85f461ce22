/*
 * Settles which process of a user is the running instance, using a Unix socket for messages and
 * flock on files for ownership. A claim either connects to a live socket and sends its message, or
 * binds the name itself; the winner then takes connections with instance_accept and feeds each
 * descriptor to an InstanceReader until it stops answering More. A settings claim that finds the
 * folder busy yields the holder's socket name, which instance_handover can send to. The inode
 * noted by a successful claim is what instance_release later checks before it removes the name.
 */
#include "platform/plat_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace plat {

namespace {

// A folder that only this user can enter: a real folder (no link), ours, closed to others.
bool folder_is_private(const std::string &folder) {
    struct stat st;
    // lstat does not follow a link, so a link to a directory fails the S_ISDIR test below.
    if (::lstat(folder.c_str(), &st) != 0) return false;
    // The mask covers all group and other bits: mode 0750 leaves 050 and is refused, 0700 leaves
    // 0.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool make_address(const std::string &path, sockaddr_un &addr) {
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    // The path must fit with its closing NUL: sun_path has 108 bytes on Linux, so 107 characters
    // pass and 108 are refused rather than cut to a different name.
    if (path.size() >= sizeof(addr.sun_path)) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The kernel supplies the peer's credentials, so nothing the peer sends can alter them. A failed
// query counts as a stranger.
bool peer_is_us(int fd) {
    struct ucred cred;
    socklen_t len = sizeof(cred);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

bool write_all(int fd, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        // Without MSG_NOSIGNAL, a peer that closes early would end this process with SIGPIPE; this
        // way it is an ordinary error. A short send is continued from `done`.
        ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The lock file serialises starts: a start that finds no live socket takes it over while no
// other start can look.
class FileLock {
public:
    explicit FileLock(const std::string &name) {
        fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return;
        // Waits as long as another start holds the lock; only a signal's interruption is retried.
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                // Makes held() answer false and keeps the destructor from closing the descriptor a
                // second time.
                fd_ = -1;
                return;
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The socket this process bound, so that release removes only its own name.
ino_t g_bound_inode = 0;

// Whether the file holds exactly `text`.
bool file_holds(int fd, const std::string &text) {
    // One byte more than `text` is asked for, so that a longer file shows: for a text of 20 bytes,
    // a file of 25 fills all 21 and `done` differs from 20.
    std::string held(text.size() + 1, '\0');
    size_t done = 0;
    while (done < held.size()) {
        ssize_t n = ::pread(fd, &held[done], held.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done == text.size() && held.compare(0, done, text) == 0;
}

}  // namespace

std::string instance_folder() {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && folder_is_private(runtime)) return runtime;
    std::string folder = "/tmp/ruxrt-" + std::to_string(::geteuid());
    // An existing folder is accepted here because an earlier start may have made it; since others
    // can create names in /tmp too, the check below decides.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    return folder_is_private(folder) ? folder : std::string();
}

std::string instance_socketname(const std::string &folder, const std::string &name) {
    return folder + "/" + name + ".sock";
}

InstanceClaim instance_claim(const std::string &folder, const std::string &name, const std::string &message,
                             int *listen_fd) {
    if (listen_fd) *listen_fd = -1;
    if (folder.empty() || name.empty() || message.size() > kInstanceMessageMax) return InstanceClaim::Unavailable;
    const std::string path = instance_socketname(folder, name);
    sockaddr_un addr;
    if (!make_address(path, addr)) return InstanceClaim::Unavailable;
    // Held until return, so probing, unlinking, binding and listening form one step towards other
    // starts.
    FileLock lock(folder + "/" + name + ".lock");
    if (!lock.held()) return InstanceClaim::Unavailable;

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return InstanceClaim::Unavailable;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0) {
        bool sent = peer_is_us(fd) && write_all(fd, message);
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
        return sent ? InstanceClaim::HandedOver : InstanceClaim::Unavailable;
    }
    // Only these two errors show that nobody listens: a socket file without a listener, or no file
    // at all. After any other error an instance may still live, so its name is not touched.
    if (errno != ECONNREFUSED && errno != ENOENT) {
        ::close(fd);
        return InstanceClaim::Unavailable;
    }
    // Nobody listens: a socket left by an instance that died is taken over; anything else of
    // that name is left alone.
    struct stat st;
    // bind refuses a name that exists, so the stale socket must go first. With ENOENT there is
    // usually nothing to remove.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || ::unlink(path.c_str()) != 0) {
            ::close(fd);
            return InstanceClaim::Unavailable;
        }
    }
    // The mode is narrowed before listen, while connections are still refused. Non-blocking mode
    // lets instance_accept return when no peer waits.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 || ::chmod(path.c_str(), 0600) != 0 ||
        ::listen(fd, 16) != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        ::close(fd);
        return InstanceClaim::Unavailable;
    }
    if (::lstat(path.c_str(), &st) == 0) g_bound_inode = st.st_ino;
    if (listen_fd) *listen_fd = fd;
    return InstanceClaim::Claimed;
}

int instance_accept(int listen_fd) {
    if (listen_fd < 0) return -1;
    for (;;) {
        int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // A stranger's connection is dropped and the loop goes on, so it cannot hide a peer of
        // ours queued behind it.
        if (peer_is_us(fd)) return fd;
        ::close(fd);
    }
}

InstanceReader::State InstanceReader::read(int fd) {
    char buffer[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n > 0) {
            // Checked before appending: with 8000 bytes held, 300 more would make 8300, over 8192,
            // and the text stays at 8000.
            if (text_.size() + static_cast<size_t>(n) > kInstanceMessageMax) return State::Failed;
            text_.append(buffer, static_cast<size_t>(n));
            continue;
        }
        // Zero means that the sender shut down its side; a peer that sends nothing thus gives Done
        // with an empty message.
        if (n == 0) return State::Done;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? State::More : State::Failed;
    }
}

bool instance_handover(const std::string &socket, const std::string &message) {
    sockaddr_un addr;
    if (socket.empty() || message.size() > kInstanceMessageMax || !make_address(socket, addr)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool sent = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 && peer_is_us(fd) &&
                write_all(fd, message);
    if (sent) ::shutdown(fd, SHUT_WR);
    ::close(fd);
    return sent;
}

SettingsClaim settings_claim(const std::string &folder, const std::string &name, const std::string &socket,
                             std::string *holder, int *lock_fd) {
    if (lock_fd) *lock_fd = -1;
    if (holder) holder->clear();
    if (folder.empty() || name.empty()) return SettingsClaim::Unavailable;
    const std::string lockname = folder + "/" + name + ".instance";
    int fd = ::open(lockname.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return SettingsClaim::Unavailable;
    struct stat st;
    // Checks the opened file itself through its descriptor, so a swap of the name in between
    // cannot matter.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return SettingsClaim::Unavailable;
    }
    int locked;
    // LOCK_NB answers at once when another process has the lock. The kernel drops a lock with its
    // last descriptor, so a holder that crashed does not block later starts.
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked == 0) {
        // Ours: the file names our socket for later starts. It names it already when the last
        // instance of these settings ran from the same folders, as a rule: then nothing is
        // written (truncating and rewriting it cost a disk update at every start).
        if (file_holds(fd, socket)) {
            if (lock_fd) *lock_fd = fd;
            else ::close(fd);
            return SettingsClaim::Held;
        }
        // Emptied first, or a shorter name would keep the tail of a longer one: 14 bytes written
        // over 20 would leave 6 old ones.
        bool written = ::ftruncate(fd, 0) == 0;
        size_t done = 0;
        while (written && done < socket.size()) {
            ssize_t n = ::pwrite(fd, socket.data() + done, socket.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) written = false;
            else done += static_cast<size_t>(n);
        }
        if (lock_fd) *lock_fd = fd;
        else ::close(fd);
        return SettingsClaim::Held;
    }
    if (errno != EWOULDBLOCK) {
        ::close(fd);
        return SettingsClaim::Unavailable;
    }
    // Held by another: it writes its socket's name right after taking the lock; a start that
    // comes in between waits a little for it.
    std::string text;
    // At most 100 tries 20 ms apart, about two seconds; after that the holder's name is reported
    // empty.
    for (int attempt = 0; attempt < 100 && text.empty(); ++attempt) {
        char buffer[4096];
        ssize_t n = ::pread(fd, buffer, sizeof(buffer), 0);
        if (n > 0) text.assign(buffer, static_cast<size_t>(n));
        else ::usleep(20 * 1000);
    }
    ::close(fd);
    if (holder) *holder = text;
    return SettingsClaim::Busy;
}

void instance_release(int listen_fd, const std::string &folder, const std::string &name) {
    if (listen_fd < 0) return;
    ::close(listen_fd);
    const std::string path = instance_socketname(folder, name);
    struct stat st;
    // Once the socket is closed, another start may have replaced it under the same name; its inode
    // then normally differs and the name stays.
    if (g_bound_inode && ::lstat(path.c_str(), &st) == 0 && st.st_ino == g_bound_inode) ::unlink(path.c_str());
    g_bound_inode = 0;
}

}  // namespace plat
