// What a program writes to its standard output while a callable of a test runs: the console of a
// program on the shared runtime echoes its lines there.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace ruxtest {

template <typename F> std::string stdout_of(F fn) {
    std::fflush(stdout);
    char name[] = "/tmp/rux-stdout-XXXXXX";
    const int fd = mkstemp(name);
    const int saved = dup(1);
    dup2(fd, 1);
    fn();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(fd);
    std::ifstream in(name);
    std::stringstream ss;
    ss << in.rdbuf();
    unlink(name);
    return ss.str();
}

}  // namespace ruxtest
