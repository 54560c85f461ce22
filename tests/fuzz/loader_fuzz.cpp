// Fuzz target: a document opened as a user opens one, through fileload with its file on disk,
// headless. Text that starts like JSON is a ".ruxpat" document; anything else goes to the older
// formats (".pat": patcher text or the binary form, told apart by their first bytes). Nothing
// may crash, and whatever the load made is freed again with no patcher left behind.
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
    size_t first = 0;
    while (first < size && (data[first] == ' ' || data[first] == '\t' || data[first] == '\r' || data[first] == '\n'))
        ++first;
    const bool json = first < size && (data[first] == '{' || data[first] == '[');
    const char *leaf = json ? "document.ruxpat" : "document.pat";
    if (!ruxfuzz::write_file(leaf, data, size)) return 0;
    const long before = rux::jpatcher_count();
    ruxfuzz::free_loaded(fileload(leaf, ruxfuzz::folder().path), before);
    return 0;
}
