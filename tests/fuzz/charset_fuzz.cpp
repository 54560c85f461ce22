// Fuzz target: the character-set layer on arbitrary bytes. Well-formed UTF-8 must survive the
// trip through UTF-16 and through every other encoding that can hold it; anything else must be
// refused or converted without reading or writing outside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_util.h"
#include "rux.h"
#include "rux_charset.h"

namespace {

// Converts and back; the text that came back, or false when either way was refused.
bool there_and_back(const std::string &text, const char *encoding, std::string &back) {
    char *out = nullptr;
    long outlen = 0;
    ruxfuzz::Exact exact(text);
    if (charset_convert(gensym("utf-8"), exact.data(), static_cast<long>(exact.size()), gensym(encoding), &out, &outlen) != 0)
        return false;
    // The result ends with one zero byte, or a zero unit of two bytes in UTF-16.
    const long width = std::strncmp(encoding, "utf-16", 6) == 0 ? 2 : 1;
    if (!out || outlen < width || outlen % width) std::abort();
    for (long i = 1; i <= width; ++i)
        if (out[outlen - i] != 0) std::abort();
    char *again = nullptr;
    long againlen = 0;
    t_rux_err err = charset_convert(gensym(encoding), out, outlen - width, gensym("utf-8"), &again, &againlen);
    sysmem_freeptr(out);
    if (err != 0) return false;
    back.assign(again, static_cast<size_t>(againlen > 0 ? againlen - 1 : 0));
    sysmem_freeptr(again);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 14) return 0;
    // The zero-terminated text up to the first zero byte, in a block of exactly its size.
    ruxfuzz::Exact terminated(data, size, true);
    char *block = terminated.data();
    const std::string text(block, terminated.size());

    long ascii = 0;
    const bool valid = charset_isvalidutf8(block, 0, &ascii) == 1;
    long bytes = 0;
    long count = charset_utf8_count(block, &bytes);
    if (count < 0 || bytes < 0 || static_cast<size_t>(bytes) > text.size()) std::abort();
    long offset = 0;
    char *end = charset_utf8_offset(block, count, &offset);
    if (end < block || end > block + text.size()) std::abort();
    // Stepping back has no start to stop at: it retraces the steps only over well-formed text.
    if (valid && charset_utf8_offset(end, -count, &offset) != block) std::abort();

    long units = 0;
    unsigned short *wide = charset_utf8tounicode(block, &units);
    if (wide) {
        long converted = 0;
        char *narrow = charset_unicodetoutf8(wide, units, &converted);
        if (valid && (!narrow || text != narrow)) std::abort();
        sysmem_freeptr(narrow);
        sysmem_freeptr(wide);
    } else if (valid) {
        std::abort();
    }

    static const char *const encodings[] = {"utf-16", "utf-16be", "utf-16le", "iso-8859-1", "us-ascii",
                                            "ms-ansi", "macroman", "shift_jis"};
    for (const char *encoding : encodings) {
        std::string back;
        bool ok = there_and_back(text, encoding, back);
        // Every Unicode encoding holds every well-formed text, and every encoding holds ASCII
        // (an empty text is refused: there is nothing to convert).
        bool must_hold = !text.empty() && valid && (std::strncmp(encoding, "utf-16", 6) == 0 || ascii);
        if (must_hold && (!ok || back != text)) std::abort();
    }
    rux::console_pending_clear();
    return 0;
}
