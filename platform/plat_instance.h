// One running instance per user: the first start of the program listens on a Unix socket named
// after the application; a later start hands its message (the file it was asked to open) to
// that socket and ends. Only peers of the same user are heard, and messages are bounded.
#pragma once

#include <string>

namespace plat {

// The longest message a start hands over (a path name).
constexpr size_t kInstanceMessageMax = 8192;

// The folder of the socket: $XDG_RUNTIME_DIR when it names a folder of ours, else a private
// folder (mode 0700) in /tmp made for this user. Empty when neither can be had.
std::string instance_folder();

enum class InstanceClaim {
    Claimed,      // this start is the instance; `listen_fd` listens (non-blocking)
    HandedOver,   // another instance runs and received the message
    Unavailable,  // no socket could be had (or the message is too long): run alone
};

// Claims the instance named `name` in `folder`: under a lock file, a live socket of another
// instance gets `message`; a stale socket (no one listening) is removed and taken over.
InstanceClaim instance_claim(const std::string &folder, const std::string &name, const std::string &message,
                             int *listen_fd);

// Accepts the next waiting connection of a peer of this user: its descriptor (non-blocking), or
// -1 when none waits. Connections of other users are closed at once.
int instance_accept(int listen_fd);

// Collects one message from an accepted connection, a read at a time.
class InstanceReader {
public:
    enum class State { More, Done, Failed };
    // Reads what is there; Done at the end of the message (the peer closed its side), Failed
    // on an error or a message longer than kInstanceMessageMax.
    State read(int fd);
    const std::string &message() const { return text_; }

private:
    std::string text_;
};

// Stops listening: closes the socket and removes its name when it is still ours.
void instance_release(int listen_fd, const std::string &folder, const std::string &name);

// The socket's full name for `name` in `folder`.
std::string instance_socketname(const std::string &folder, const std::string &name);

// An instance also owns the settings folder it writes: a lock file in that folder, held for the
// instance's life, names the socket of its holder. Two starts that share a settings folder are
// one instance even when their runtime folders differ.
enum class SettingsClaim {
    Held,         // this process holds the settings; `lock_fd` stays open until it ends
    Busy,         // another instance holds them; `holder` is its socket (may be empty)
    Unavailable,  // no lock could be had (the folder cannot be written)
};
SettingsClaim settings_claim(const std::string &folder, const std::string &name, const std::string &socket,
                             std::string *holder, int *lock_fd);

// Hands `message` to the instance listening on `socket`; false when none listens there.
bool instance_handover(const std::string &socket, const std::string &message);

}  // namespace plat
