// Internals of the character-set converter: start-up, the encoding guess of text files and the
// Mac Roman conversions of the older patcher readers.
#pragma once

#include <cstdint>

#include "rux_charset.h"

extern "C" {

// Registers the class "charset_converter" and interns the encoding names (start-up).
void charset_init(void);

// The encoding a text file most likely has: "utf-8", "utf-16le", "utf-16be" or "macroman".
t_symbol *charset_guessencoding(const char *text, long len);

// Converts a whole buffer from Mac Roman to UTF-8 (len <= 0: the zero-terminated text, its
// terminator included). *out is a new block (sysmem_freeptr) of *outlen bytes. Answers 0 or an
// error code.
t_rux_err charset_macromantoutf8(const char *text, long len, char **out, long *outlen);

// The symbol itself when its name is valid UTF-8, else its name read as Mac Roman.
t_symbol *charset_macromansymtoutf8(t_symbol *s);
}

namespace rux {

// The code page of an encoding name, or 0 when the name is not known.
uint32_t charset_codepage(t_symbol *name);
// The bytes of a terminating zero in the encoding: 2 for the UTF-16 encodings, else 1.
long charset_terminatorwidth(t_symbol *name);

}  // namespace rux
