// Fuzz target: patchers built from arbitrary JSON text, as a document or a pasted buffer would
// give them, and freed again. Nothing may crash and no patcher may outlive its free.
#include <cstddef>
#include <cstdint>

#include "fuzz_util.h"
#include "rux.h"
#include "rux_loader.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16) return 0;
    ruxfuzz::Exact text(data, size);
    const long before = rux::jpatcher_count();
    ruxfuzz::free_loaded(lowload_jpatcher_frombuffer(text.data(), static_cast<long>(text.size())), before);
    return 0;
}
