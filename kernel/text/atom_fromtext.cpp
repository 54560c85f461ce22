// Reading the atoms of a text with the binbuf tokenizer, in whichever mode is in force.
#include <memory>
#include <climits>
#include <cstring>

#include "rux_atom.h"
#include "rux_binbuf.h"
#include "atom_internal.h"

namespace rux {

namespace {
// The token buffer of each thread, on the heap so that the thread-local block stays small.
thread_local std::unique_ptr<char[]> t_token;
}

bool atoms_fromtext_bounded(const char *text, long *ac, t_atom *av, long capacity) {
    if (ac) *ac = 0;
    if (!text || !ac) return true;
    char *cursor = const_cast<char *>(text);
    long length = static_cast<long>(std::strlen(text));
    long position = 0;
    long count = 0;
    t_atom atom;
    if (!t_token) t_token.reset(new char[kAtomTextSize]);
    while (readatom(t_token.get(), &cursor, &position, length, &atom)) {
        if (count >= capacity || !av) {
            *ac = count;
            return false;
        }
        av[count++] = atom;
    }
    *ac = count;
    return true;
}

}  // namespace rux

extern "C" RUX_API void atoms_fromtext(const char *text, short *ac, t_atom *av) {
    if (!ac) return;
    // The count holds no more than SHRT_MAX atoms; the rest of a longer text is not read.
    long count = 0;
    rux::atoms_fromtext_bounded(text, &count, av, SHRT_MAX);
    *ac = static_cast<short>(count);
}
