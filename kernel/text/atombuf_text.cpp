// Atom buffers to and from text.
#include <cstring>
#include <string>
#include <vector>

#include "rux_atombuf.h"
#include "rux_binbuf.h"
#include "rux_sysmem.h"
#include "atombuf_internal.h"
#include "binbuf.h"
#include "binbuf_textwriter.h"
#include "system/info/post.h"

namespace rux {

namespace {

// The exported reader keeps at most this many atoms, as plug-ins expect of it.
constexpr long kTextAtoms = 4096;
constexpr long kTokenSize = 32768;
// How often a long text's reading asks whether to stop.
constexpr long kStopEvery = 65536;

// The tokenizer over a text it only reads (it moves its pointer, never writes the text).
class Tokens {
public:
    Tokens(const char *text, long size) : p_(const_cast<char *>(text)), size_(text ? size : 0) {}
    bool next(t_atom &a) { return size_ > 0 && readatom(token().data(), &p_, &pos_, size_, &a); }

private:
    static std::vector<char> &token() {
        thread_local std::vector<char> t(kTokenSize);
        return t;
    }
    char *p_;
    long size_;
    long pos_ = 0;
};

}  // namespace

t_rux_err atombuf_readtext(t_atombuf **x, const char *text, long size, bool (*stop)()) {
    if (!x) return RUX_ERR_INVALID_PTR;
    if (!text || size < 0) size = 0;
    // The atoms go straight into a block large enough for all of them: a text of millions of
    // words is not held twice.
    const long most = readatom_atmost(text, size);
    t_atombuf *fresh = atombuf_alloc(most);
    if (!fresh) return RUX_ERR_OUT_OF_MEMORY;
    Tokens tokens(text, size);
    long n = 0;
    t_atom a;
    while (n < most && tokens.next(a)) {
        fresh->a_argv[n++] = a;
        if (stop && n % kStopEvery == 0 && stop()) {
            atombuf_free(fresh);
            return RUX_ERR_GENERIC;
        }
    }
    fresh->a_argc = static_cast<int32_t>(n);
    // A block much larger than its atoms (quoted words with spaces count as several) is cut down.
    if (most - n > 256 && most - n > n / 8) {
        t_atombuf *exact = atombuf_new(n, fresh->a_argv);
        atombuf_free(fresh);
        if (!exact) return RUX_ERR_OUT_OF_MEMORY;
        fresh = exact;
    }
    atombuf_free(*x);
    *x = fresh;
    return RUX_ERR_NONE;
}

bool atombuf_textgives(const char *text, long size, const t_atom *av, long ac,
                       bool (*same)(const t_atom &, const t_atom &)) {
    Tokens tokens(text, size);
    t_atom a;
    long i = 0;
    for (; tokens.next(a); ++i)
        if (i >= ac || !same(a, av[i])) return false;
    return i == ac;
}

}  // namespace rux

extern "C" {

RUX_API t_rux_err atombuf_text(t_atombuf **x, char **text, long size) {
    if (!x) return RUX_ERR_INVALID_PTR;
    std::vector<t_atom> atoms;
    atoms.reserve(16);
    rux::Tokens tokens(text ? *text : nullptr, size);
    t_atom a;
    while (tokens.next(a)) {
        if (static_cast<long>(atoms.size()) == rux::kTextAtoms) {
            // Beyond the limit of this function: the first 4,096 atoms are kept.
            post_bug("atombuf_text");
            break;
        }
        atoms.push_back(a);
    }
    t_atombuf *fresh = atombuf_new(static_cast<long>(atoms.size()), atoms.data());
    if (!fresh) return RUX_ERR_OUT_OF_MEMORY;
    atombuf_free(*x);
    *x = fresh;
    return RUX_ERR_NONE;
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
