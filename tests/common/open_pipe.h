// A named pipe for tests of readers that must refuse it. A writer keeps opening the pipe for as
// long as the object lives, so that a reader that does open it (the fault a test looks for) is
// let through and the test ends either way instead of waiting for ever.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace ruxtest {

class OpenPipe {
public:
    explicit OpenPipe(std::string name) : name_(std::move(name)) {
        ::unlink(name_.c_str());
        made_ = ::mkfifo(name_.c_str(), 0600) == 0;
        writer_ = std::thread([this] {
            while (!done_) {
                const int fd = ::open(name_.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
                ::usleep(2000);
            }
        });
    }
    ~OpenPipe() {
        done_ = true;
        writer_.join();
        ::unlink(name_.c_str());
    }
    OpenPipe(const OpenPipe &) = delete;
    OpenPipe &operator=(const OpenPipe &) = delete;

    bool made() const { return made_; }
    const std::string &name() const { return name_; }

private:
    std::string name_;
    bool made_ = false;
    std::atomic<bool> done_{false};
    std::thread writer_;
};

}  // namespace ruxtest
