// The character-set converter: the class "pxm_charset_converter" and the conversion it runs,
// which the XML writer also uses directly for its pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pxm_object.h"

namespace pxm {

// The code page of a character-set name ("utf-8", "utf-16", "utf-16be", "utf-16le",
// "iso-8859-1", "us-ascii", "macroman", "ms-ansi"); 0 for any other name or null.
int32_t charset_codepage(t_symbol *name);

// A conversion from one code page to another by way of UTF-16, for one thread at a time; it
// keeps its platform descriptors for repeated use. Characters the target set cannot show become
// '?'; input that is not valid in the source set fails.
class Transcoder {
public:
    Transcoder(int32_t from, int32_t to);
    ~Transcoder();
    Transcoder(const Transcoder &) = delete;
    Transcoder &operator=(const Transcoder &) = delete;

    // Appends the conversion of `len` bytes (len > 0) to `out`: 0, or the result code after the
    // failing step's message was posted.
    t_pxm_result convert(const char *in, size_t len, std::string &out);

private:
    struct Impl;
    Impl *impl_;
};

// Makes the class "pxm_charset_converter" and interns the set names (once).
void charset_initclass();

}  // namespace pxm
