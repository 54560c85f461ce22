// Running file checks as an unprivileged user from a privileged test process.
#pragma once

#include <linux/capability.h>
#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <vector>

namespace ruxtest {

// While it lives, the file checks of this thread (and of the threads it starts meanwhile) are an
// unprivileged user's when the process runs privileged: nobody's, uid and gid 65534, in no other
// group, with no capability in effect. Files made are that user's, and a change of owner, or of
// group to one of the process's own, is refused, and so is an attribute only an administrator may
// set. Otherwise it changes nothing.
class Unprivileged {
public:
    static constexpr unsigned kNobody = 65534;

    Unprivileged() : active_(::geteuid() == 0) {
        if (!active_) return;
        // The groups of this thread alone: the C library's setgroups would change every thread's.
        const int count = ::getgroups(0, nullptr);
        groups_.resize(count > 0 ? static_cast<size_t>(count) : 0);
        const int got = groups_.empty() ? 0 : ::getgroups(count, groups_.data());
        groups_.resize(got > 0 ? static_cast<size_t>(got) : 0);
        ::syscall(SYS_setgroups, 0, nullptr);
        group_ = static_cast<gid_t>(::setfsgid(kNobody));
        user_ = static_cast<uid_t>(::setfsuid(kNobody));
        // The capabilities of this thread alone, kept in its permitted set to be taken up again.
        ::syscall(SYS_capget, &header_, caps_);
        __user_cap_data_struct none[2] = {caps_[0], caps_[1]};
        for (auto &c : none) c.effective = 0;
        ::syscall(SYS_capset, &header_, none);
    }
    ~Unprivileged() {
        if (!active_) return;
        ::syscall(SYS_capset, &header_, caps_);
        ::setfsuid(user_);
        ::setfsgid(group_);
        ::syscall(SYS_setgroups, groups_.size(), groups_.empty() ? nullptr : groups_.data());
    }
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;

private:
    bool active_;
    uid_t user_ = 0;
    gid_t group_ = 0;
    std::vector<gid_t> groups_;
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps_[2] = {};
};

}  // namespace ruxtest
