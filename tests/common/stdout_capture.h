// What a program writes to its standard output (or error) while a callable of a test runs: the
// console of a program on the shared runtime echoes its lines there, and mirrored posts go to
// the standard error.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace ruxtest {

// What the callable writes to the file descriptor (1 standard output, 2 standard error).
template <typename F> std::string output_of(int target, F fn) {
    std::fflush(nullptr);
    char name[] = "/tmp/rux-output-XXXXXX";
    const int fd = mkstemp(name);
    const int saved = dup(target);
    dup2(fd, target);
    fn();
    std::fflush(nullptr);
    dup2(saved, target);
    close(saved);
    close(fd);
    std::ifstream in(name);
    std::stringstream ss;
    ss << in.rdbuf();
    unlink(name);
    return ss.str();
}

template <typename F> std::string stdout_of(F fn) { return output_of(1, fn); }
// Posts mirrored to the console go to the standard error.
template <typename F> std::string stderr_of(F fn) { return output_of(2, fn); }

}  // namespace ruxtest
