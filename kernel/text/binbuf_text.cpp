// Reading text into a binbuf: text that is not UTF-8 is taken as Mac Roman, then the tokenizer
// reads the atoms in batches that are appended to the binbuf.
#include <cstring>

#include "rux_binbuf.h"
#include "rux_charset.h"
#include "rux_sysmem.h"
#include "rux_symbol.h"
#include "binbuf.h"
#include "charset.h"

namespace rux {

namespace {

// Atoms read before they are appended.
constexpr long kBatch = 4096;
// The tokenizer's token buffer.
constexpr size_t kTokenBuffer = 32768;

// Converted text of an older document: Mac Roman to UTF-8, with the curly single quotes that
// stood for double quotes made double quotes again.
struct Converted {
    char *text = nullptr;
    long size = 0;
    ~Converted() {
        if (text) sysmem_freeptr(text);
    }
};

bool convert_macroman(const char *src, long size, Converted &out) {
    char *converted = nullptr;
    long outlen = 0;
    if (charset_macromantoutf8(src, size, &converted, &outlen) != 0 || !converted) return false;
    // The converter counts the terminator it adds.
    long n = outlen;
    if (n > 0 && converted[n - 1] == 0) --n;
    long k = 0;
    for (long i = 0; i < n; ++i) {
        if (i + 2 < n && static_cast<unsigned char>(converted[i]) == 0xE2 &&
            static_cast<unsigned char>(converted[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(converted[i + 2]) == 0x98 || static_cast<unsigned char>(converted[i + 2]) == 0x99)) {
            converted[k++] = '"';
            i += 2;
        } else {
            converted[k++] = converted[i];
        }
    }
    // No terminator: the tokenizer reads by length, and the block may hold no byte for it.
    out.text = converted;
    out.size = k;
    return true;
}

short read_text(t_binbuf *x, char **text, long size, bool separators_as_symbols, bool (*stop)() = nullptr,
                bool *stopped = nullptr) {
    if (!binbuf_valid(x)) return 1;
    binbuf_error = false;
    if (!text || !*text || size <= 0) return 0;
    Converted converted;
    char *src = *text;
    if (!charset_isvalidutf8(src, size, nullptr) && convert_macroman(src, size, converted)) {
        src = converted.text;
        size = converted.size;
    }
    binbuf_reserve(x, readatom_atmost(src, size));
    char *token = sysmem_newptr(kTokenBuffer);
    t_atom *batch = reinterpret_cast<t_atom *>(sysmem_newptr(kBatch * sizeof(t_atom)));
    bool failed = !token || !batch;
    long pos = 0, n = 0;
    t_symbol *semi = gensym(";"), *comma = gensym(",");
    while (!failed) {
        bool more = readatom(token, &src, &pos, size, batch + n) != 0;
        if (more) {
            t_atom &a = batch[n];
            if (separators_as_symbols && (a.a_type == A_SEMI || a.a_type == A_COMMA)) {
                a.a_w.w_sym = a.a_type == A_SEMI ? semi : comma;
                a.a_type = A_SYM;
            }
            ++n;
        }
        if (n == kBatch || (!more && n > 0)) {
            if (binbuf_addatoms(x, n, batch, true, true) != RUX_ERR_NONE || binbuf_error) failed = true;
            n = 0;
            if (more && stop && stop()) {
                *stopped = failed = true;
                break;
            }
        }
        if (!more) break;
    }
    if (token) sysmem_freeptr(token);
    if (batch) sysmem_freeptr(batch);
    if (failed) {
        binbuf_clear(x);
        return 1;
    }
    return 0;
}

}  // namespace

short binbuf_textuntil(t_binbuf *x, char **text, long size, bool (*stop)(), bool *stopped) {
    *stopped = false;
    if (!binbuf_valid(x)) return 1;
    binbuf_clear(x);
    return read_text(x, text, size, false, stop, stopped);
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API short binbuf_text(t_binbuf *x, char **text, long size) {
    bool stopped = false;
    return binbuf_textuntil(x, text, size, nullptr, &stopped);
}

RUX_API short binbuf_addtext(t_binbuf *x, char **text, long size) { return read_text(x, text, size, true); }

}  // extern "C"
