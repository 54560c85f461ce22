// Dictionaries from attribute text: "@key values ..." groups parsed into entries.
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kernel/dictionary.h"
#include "rux_binbuf.h"

namespace rux {

namespace {

constexpr size_t kFormatSize = 4096;
constexpr size_t kTokenSize = 32768;

// The atoms of a text, read with the binbuf tokenizer.
std::vector<t_atom> parse(const char *text) {
    std::vector<t_atom> atoms;
    if (!text) return atoms;
    std::vector<char> token(kTokenSize);
    char *cursor = const_cast<char *>(text);
    long length = static_cast<long>(std::strlen(text));
    long position = 0;
    t_atom a;
    while (readatom(token.data(), &cursor, &position, length, &a)) atoms.push_back(a);
    return atoms;
}

}  // namespace

}  // namespace rux

extern "C" {

t_dictionary *dictionary_fromstring(const char *text) {
    t_dictionary *d = dictionary_new();
    if (!d) return nullptr;
    std::vector<t_atom> atoms = rux::parse(text);
    // Attribute arguments are counted in 16 bits.
    auto n = static_cast<short>(atoms.size() > SHRT_MAX ? SHRT_MAX : atoms.size());
    if (n > 0) attr_args_dictionary(d, n, atoms.data());
    return d;
}

RUX_API t_dictionary *dictionary_sprintf(const char *fmt, ...) {
    char text[rux::kFormatSize];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt ? fmt : "", ap);  // a longer text keeps its first 4,095 characters
    va_end(ap);
    return dictionary_fromstring(text);
}

}  // extern "C"
