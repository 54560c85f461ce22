// Atom buffers to and from text.
#include <cstring>
#include <string>
#include <vector>

#include "rux_atombuf.h"
#include "rux_binbuf.h"
#include "rux_sysmem.h"
#include "atombuf_internal.h"
#include "binbuf_textwriter.h"
#include "system/info/post.h"

namespace {

constexpr long kTextAtoms = 4096;
constexpr long kTokenSize = 32768;

}  // namespace

t_rux_err rux::atombuf_readtext(t_atombuf **x, const char *text, long size) {
    if (!x) return RUX_ERR_INVALID_PTR;
    // Most texts are a few words: the list grows as they come instead of starting at the limit.
    std::vector<t_atom> atoms;
    atoms.reserve(16);
    thread_local std::vector<char> token(kTokenSize);
    long n = 0;
    if (text && size > 0) {
        // The tokenizer reads through a pointer it may move but never writes the text.
        char *p = const_cast<char *>(text);
        long pos = 0;
        t_atom a;
        while (readatom(token.data(), &p, &pos, size, &a)) {
            if (n == kTextAtoms) {
                // Beyond the limit of this function: the first 4,096 atoms are kept.
                post_bug("atombuf_text");
                break;
            }
            atoms.push_back(a);
            ++n;
        }
    }
    t_atombuf *fresh = atombuf_new(n, atoms.data());
    if (!fresh) return RUX_ERR_OUT_OF_MEMORY;
    atombuf_free(*x);
    *x = fresh;
    return RUX_ERR_NONE;
}

extern "C" {

RUX_API t_rux_err atombuf_text(t_atombuf **x, char **text, long size) {
    return rux::atombuf_readtext(x, text ? *text : nullptr, size);
}

RUX_API t_rux_err atombuf_totext(t_atombuf *x, t_handle text, long *size) {
    if (size) *size = 0;
    if (!text) return 1;
    std::string out;
    if (x) rux::binbuf_atomstext(out, x->a_argc, x->a_argv);
    long was_locked = sysmem_lockhandle(text, 0);
    // The handle's room starts at 4 bytes an atom and doubles until the text fits.
    size_t room = x ? static_cast<size_t>(x->a_argc) * 4 : 0;
    if (room < 1) room = 1;
    while (room < out.size()) room *= 2;
    if (sysmem_resizehandle(text, room) != RUX_ERR_NONE || sysmem_resizehandle(text, out.size()) != RUX_ERR_NONE) {
        sysmem_resizehandle(text, 1);
        if (was_locked) sysmem_lockhandle(text, 1);
        return 1;
    }
    if (!out.empty()) std::memcpy(*text, out.data(), out.size());
    if (size) *size = static_cast<long>(out.size());
    if (was_locked) sysmem_lockhandle(text, 1);
    return RUX_ERR_NONE;
}

}  // extern "C"
