// Names that no earlier call in this test process answered, for tests that leave something
// behind under a name (a registered class or clock source, a remembered load failure, a folder)
// and must meet it new whenever they run: again in the same process, or after another test used
// it. The process id keeps names apart between test processes running at once (the shards of
// one program share the temporary folder).
#pragma once

#include <unistd.h>

#include <atomic>
#include <string>

namespace ruxtest {

inline std::string unique_name(const std::string &stem) {
    static std::atomic<int> next{0};
    return stem + std::to_string(static_cast<long>(getpid())) + "_" + std::to_string(++next);
}

}  // namespace ruxtest
