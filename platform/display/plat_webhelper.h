// A helper process that talks lines over a socket: started with the socket's descriptor number
// as its one argument, standard input from /dev/null. Used by the web view's engine.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace plat {

class HelperProcess {
public:
    HelperProcess() = default;
    ~HelperProcess();
    HelperProcess(const HelperProcess &) = delete;
    HelperProcess &operator=(const HelperProcess &) = delete;

    // Starts the program; false (with the reason in `error`) when it cannot be started.
    bool start(const std::string &program, std::string &error);
    bool running() const { return fd >= 0; }
    // The runtime's end of the socket, to watch for input (-1 when not running).
    int socket() const { return fd; }
    // Sends "word text" with the text escaped; false when the helper is gone.
    bool send(const char *word, const std::string &text);
    bool send(const char *word);
    // Reads what has arrived without waiting: complete lines (unescaped) are appended to
    // `lines`. False when the helper closed its end (it ended).
    bool receive(std::vector<std::string> &lines);
    // Closes the socket and ends the helper.
    void stop();

private:
    int fd = -1;
    pid_t pid = -1;
    std::string pending;
};

// The folder of the running program ("" when it cannot be found).
std::string program_folder();

}  // namespace plat
