// The codec tables' life: made when the movie framework starts, freed at quit.
#pragma once

#include <cstddef>
#include <string>

extern "C" {
// Interns the 91 codec symbols into their data symbols.
void pxm_qt_codec_gensymbols(void);
// Creates the ten tables, interns the symbols and fills the tables; 0.
long pxm_qt_codec_init(void);
// Frees the ten tables (not their values).
void pxm_qt_codec_cleanup(void);
}

namespace pxm {

size_t codec_symbol_count();
// A component's name as a codec symbol's text: lower case, " - " dropped, other spaces "_",
// "-", "." and ":" dropped; at most 31 characters are read.
std::string codec_normalize_name(const std::string &name);

}  // namespace pxm
