// Fuzz target: reading text files of any bytes, with every line-ending conversion, with and
// without the conversion of their encoding to UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_util.h"
#include "rux.h"
#include "rux_sysfile.h"

// Opens the input as a memory file and reads it into a new handle once for each of 40
// combinations: five line endings, four sets of extra flags and two limits. The result is checked
// where a closing zero was asked for and the read succeeded.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16) return 0;
    const long endings[] = {0, SYSFILE_TEXT_LB_NATIVE, SYSFILE_TEXT_LB_CR, SYSFILE_TEXT_LB_CRLF, SYSFILE_TEXT_LB_LF};
    const long extras[] = {0, SYSFILE_TEXT_NOCONVERT, SYSFILE_TEXT_NULLTERM, SYSFILE_TEXT_NOCONVERT | SYSFILE_TEXT_NULLTERM};
    // The added 1 keeps the second limit above zero for an empty input; 10 bytes give a limit of
    // 6.
    const t_ptr_size limits[] = {0, size / 2 + 1};
    for (long ending : endings)
        for (long extra : extras)
            for (t_ptr_size limit : limits) {
                ruxfuzz::Exact bytes(data, size);
                t_sysfile *f = nullptr;
                if (sysfile_openptrsize(bytes.data(), static_cast<t_ptr_size>(size), PATH_READ_PERM, &f) != 0 || !f)
                    std::abort();
                t_handle text = sysmem_newhandle(0);
                if (sysfile_readtextfile(f, text, limit, ending | extra) == 0 && (extra & SYSFILE_TEXT_NULLTERM)) {
                    // The handle's size counts the closing zero, so even empty text must measure
                    // at least 1.
                    t_ptr_size n = sysmem_handlesize(text);
                    if (n < 1 || (*text)[n - 1] != 0) std::abort();
                }
                sysmem_freehandle(text);
                sysfile_close(f);
            }
    rux::console_pending_clear();
    return 0;
}
