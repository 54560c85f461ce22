// The binbuf text forms as the atom buffers use them: thin names over the binbuf text writer,
// so that both write the same text.
#include "binbuf_textwriter.h"

#include "binbuf.h"

namespace rux {

std::string binbuf_escapedname(const char *name) { return name ? binbuf_escapename(name) : std::string(); }

bool binbuf_needsescape(const char *name) { return name && binbuf_escapename(name) != name; }

}  // namespace rux
