// Resource calls of an older platform, kept so that old plug-ins still link and run.
#include "rux_resource.h"
#include "system/info/post.h"

namespace {

constexpr int32_t kStringListType = 0x53545223;  // 'STR#'

struct FourChars {
    char text[5];
};

FourChars fourchars(int32_t code) {
    auto u = static_cast<uint32_t>(code);
    FourChars f;
    for (int i = 0; i < 4; ++i) {
        char c = static_cast<char>((u >> (24 - 8 * i)) & 0xFF);
        f.text[i] = c ? c : ' ';
    }
    f.text[4] = 0;
    return f;
}

}  // namespace

extern "C" {

RUX_API long rescopy(int32_t restype, short resid) {
    if (restype != kStringListType)
        post_bug("rescopy is no longer supported (called with %s %d)", fourchars(restype).text, resid);
    return 0;
}

RUX_API long resnamecopy(int32_t restype, const char *name) {
    post_bug("resnamecopy is no longer supported (called with %s %s)", fourchars(restype).text, name ? name : "");
    return 0;
}

RUX_API long stringlist_getitem(short id, short index, char *text) {
    // No string list is ever registered, so every lookup fails.
    if (text) text[0] = 0;
    return -1;
}

}  // extern "C"
