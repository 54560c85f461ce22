// Result codes: the mapping from the runtime's results and the message of each code.
#include "matrix/core/pxm_result.h"

#include <cstdio>

namespace pxm {

// Unlisted runtime errors fall to the default, so a failure added to the runtime later still
// arrives as an error and never as PXM_ERR_NONE.
t_pxm_result map_result(t_rux_err err) {
    switch (err) {
    case RUX_ERR_NONE: return PXM_ERR_NONE;
    case RUX_ERR_OUT_OF_MEMORY: return PXM_ERR_OUT_OF_MEM;
    case RUX_ERR_DUPLICATE: return PXM_ERR_DUPLICATE;
    case RUX_ERR_INVALID_PTR: return PXM_ERR_INVALID_PTR;
    default: return PXM_ERR_GENERIC;
    }
}

std::string result_message(t_pxm_result code, const char *classname) {
    struct Text {
        t_pxm_result code;
        const char *text;
    };
    static const Text kTexts[] = {
        {PXM_ERR_DUPLICATE, "duplicate"},
        {PXM_ERR_DATA_UNAVAILABLE, "data unavailable for request"},
        {PXM_ERR_GENERIC, "error type unspecified"},
        {PXM_ERR_HW_UNAVAILABLE, "hardware unavailable for request"},
        {PXM_ERR_INVALID_OBJ, "invalid object"},
        {PXM_ERR_INVALID_INPUT, "invalid input"},
        {PXM_ERR_INVALID_OUTPUT, "invalid output"},
        {PXM_ERR_INVALID_PTR, "invalid pointer"},
        {PXM_ERR_MISMATCH_DIM, "mismatch dim"},
        {PXM_ERR_MISMATCH_PLANE, "mismatch plane"},
        {PXM_ERR_MISMATCH_TYPE, "mismatch type"},
        {PXM_ERR_MATRIX_UNKNOWN, "matrix unknown"},
        {PXM_ERR_OUT_OF_BOUNDS, "out of bounds"},
        {PXM_ERR_OBJECT_BUSY, "object busy"},
        {PXM_ERR_OUT_OF_MEM, "out of memory"},
    };
    if (code == PXM_ERR_NONE || code == PXM_ERR_SUPPRESS) return {};
    // Passing null to "%s" is undefined, so a missing class name becomes empty and the text starts
    // with the colon, as in ": duplicate".
    if (!classname) classname = "";
    char line[600];
    for (const Text &t : kTexts)
        if (t.code == code) {
            // A long class name is cut by snprintf: at most 599 characters and the terminator fit
            // in the line.
            std::snprintf(line, sizeof line, "%s: %s", classname, t.text);
            return line;
        }
    // A code outside the table is shown as its four bytes, highest first, and as a decimal number.
    // The unsigned copy keeps the shifts free of sign bits: 0x41424344 prints 'ABCD' (1094861636).
    const auto u = static_cast<uint32_t>(code);
    std::snprintf(line, sizeof line, "%s: '%c%c%c%c' (%ld)", classname, static_cast<char>(u >> 24),
                  static_cast<char>(u >> 16), static_cast<char>(u >> 8), static_cast<char>(u), static_cast<long>(code));
    return line;
}

}  // namespace pxm
