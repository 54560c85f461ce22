// A web page served over HTTP on the loopback address for the length of a test: every request
// gets the same page. At most a few dozen requests are answered, and the server stops with the
// object.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace webtest {

class LoopbackPage {
public:
    explicit LoopbackPage(std::string page) : page_(std::move(page)) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd_, 8) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &size) != 0) {
            close(fd_);
            fd_ = -1;
            return;
        }
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackPage() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    LoopbackPage(const LoopbackPage &) = delete;
    LoopbackPage &operator=(const LoopbackPage &) = delete;

    // "http://127.0.0.1:PORT/NAME", or empty when the server could not start.
    std::string url(const std::string &name) const {
        return port_ ? "http://127.0.0.1:" + std::to_string(port_) + "/" + name : std::string();
    }

private:
    static constexpr int kMostRequests = 64;

    // Waits for the socket to be readable, looking at the stop flag every tenth of a second.
    bool readable(int fd) const {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            const int n = poll(&p, 1, 100);
            if (n > 0) return true;
            if (n < 0) return false;
        }
        return false;
    }

    void serve() {
        for (int served = 0; served < kMostRequests && readable(fd_); ++served) {
            const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            // The request's head, then the page whatever it asked for.
            std::string head;
            char buffer[1024];
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384 && readable(c)) {
                const ssize_t n = read(c, buffer, sizeof buffer);
                if (n <= 0) break;
                head.append(buffer, static_cast<size_t>(n));
            }
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                      std::to_string(page_.size()) + "\r\nConnection: close\r\n\r\n" + page_;
            for (size_t done = 0; done < reply.size();) {
                const ssize_t n = write(c, reply.data() + done, reply.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            close(c);
        }
    }

    std::string page_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace webtest
