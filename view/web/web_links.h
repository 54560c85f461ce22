// The texts of web pages the web box turns into messages and names: percent-decoding, the
// canonical form of a page's URL, and the atoms of a "rux:" or "ruxmessage:" link.
#pragma once

#include <string>
#include <vector>

#include "rux_atom.h"

namespace rux {

// Every "%" followed by two hex digits becomes that byte (any other "%" stays as it is); the
// bytes are then read as UTF-8, a malformed sequence giving U+FFFD, and the result is cut at a
// whole character to at most `maxbytes` bytes.
std::string web_percentdecode(const std::string &text, size_t maxbytes);

// The URL a loaded page is known by: the engine's URI unescaped once, at most 2048 bytes.
std::string web_canonicalurl(const std::string &uri);

// The elements of a link's text: split at each "/" except one at the very start and one right
// after a "\" (both kept, the "\" too); a final "/" adds no empty element; at most 1024
// elements (the rest is dropped). Each element is percent-decoded (at most 1023 bytes).
std::vector<std::string> web_linkelements(const std::string &text);

// The atom of one element: empty gives the empty symbol, digits with at most one "." and an
// optional leading "-" a float (with the ".") or a long, anything else a symbol.
t_atom web_linkatom(const std::string &element);

// The atoms of a link's text.
std::vector<t_atom> web_linkatoms(const std::string &text);

}  // namespace rux
