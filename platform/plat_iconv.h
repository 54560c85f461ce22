// Code-page conversion between numbered character sets and UTF-16, in the two-step shape the
// callers expect (ask for the size, then convert), done with iconv.
#pragma once

#include <cstdint>

namespace plat {

// Code page numbers that have a character set here.
enum : uint32_t {
    kCodePageMacRoman = 2,
    kCodePageShiftJIS = 932,
    kCodePageWindowsLatin1 = 1252,
    kCodePageUTF16LE = 1200,
    kCodePageUTF16BE = 1201,
    kCodePageASCII = 20127,
    kCodePageLatin1 = 28591,
    kCodePageUTF8 = 65001
};

// The iconv name of a code page, or null when the code page has no character set here.
const char *codepage_charset(uint32_t codepage);

// Converts `srclen` bytes in the code page to UTF-16 units (host byte order). With a null
// `dst` answers the number of units the conversion needs; otherwise writes at most `dstcap`
// units and answers the number written. 0 means failure: an unknown code page, an empty or
// negative length, input that is not valid in the code page, or too little room.
int multibyte_to_wide(uint32_t codepage, const char *src, int srclen, uint16_t *dst, int dstcap);

// Converts `srclen` UTF-16 units to the code page; characters the code page cannot show become
// '?'. Sizes and the answer count bytes, as above. Unpaired surrogates are invalid input (0).
int wide_to_multibyte(uint32_t codepage, const uint16_t *src, int srclen, char *dst, int dstcap);

}  // namespace plat
