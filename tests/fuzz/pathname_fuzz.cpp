// Fuzz target: the name functions of the path layer on arbitrary names, long ones included. They
// work on text only here (no name is looked up), and every result must fit its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_util.h"
#include "rux.h"
#include "rux_path.h"

namespace {

// A buffer with guard bytes after it: a result must end inside the buffer and leave the guard.
struct Guarded {
    static constexpr size_t kGuard = 64;
    char bytes[MAX_PATH_CHARS + kGuard];
    Guarded() { std::memset(bytes, 0x5a, sizeof bytes); }
    void check() const {
        if (!std::memchr(bytes, 0, MAX_PATH_CHARS)) std::abort();
        for (size_t i = MAX_PATH_CHARS; i < sizeof bytes; ++i)
            if (bytes[i] != 0x5a) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 3 * MAX_PATH_CHARS) return 0;
    ruxfuzz::Exact exact(data, size, true);
    const std::string name(exact.data(), exact.size());
    for (long style = 0; style <= 5; ++style)
        for (long type = 0; type <= 5; ++type) {
            Guarded out;
            out.bytes[0] = 0;
            path_nameconform(exact.data(), out.bytes, style, type);
            out.check();
        }
    {
        Guarded folder, file;
        folder.bytes[0] = file.bytes[0] = 0;
        path_splitnames(exact.data(), folder.bytes, file.bytes);
        folder.check();
        file.check();
    }
    short kind = 0;
    path_nameisrelative(exact.data(), &kind);
    path_getseparator(exact.data());
    {
        Guarded url;
        url.bytes[0] = 0;
        path_tofileurl(url.bytes, exact.data());
        url.check();
    }
    if (name.size() < MAX_PATH_CHARS - 1) {
        Guarded slashed;
        std::memcpy(slashed.bytes, name.c_str(), name.size() + 1);
        path_nameaddslash(slashed.bytes);
        slashed.check();
    }
    rux::console_pending_clear();
    return 0;
}
