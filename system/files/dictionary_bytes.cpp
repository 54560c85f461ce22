// Blocks of bytes in dictionaries as six-bit text: the encoder that stores a block under a key
// and the decoder that turns the stored array back into bytes.
#include <array>
#include <climits>
#include <cstdint>

#include "kernel/containers/dictionary.h"
#include "rux_atom.h"
#include "rux_binarydata.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace rux {

namespace {

constexpr char kAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
constexpr uint8_t kInvalid = 255;

const std::array<uint8_t, 256> &decoding_table() {
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t;
        t.fill(kInvalid);
        for (uint8_t v = 0; v < 64; ++v) t[static_cast<unsigned char>(kAlphabet[v])] = v;
        return t;
    }();
    return table;
}

// Characters for a block of n bytes: every six bits, the last one padded with zero bits.
uint64_t text_length(uint64_t n) { return (8 * n + 5) / 6; }

// The six bits of the block starting at bit `bit` (the first of them the least significant);
// bits beyond the block read as 0.
unsigned six_bits(const unsigned char *data, uint64_t count, uint64_t bit) {
    uint64_t byte = bit / 8;
    unsigned shift = static_cast<unsigned>(bit % 8);
    unsigned v = data[byte] >> shift;
    if (shift > 2 && byte + 1 < count) v |= static_cast<unsigned>(data[byte + 1]) << (8 - shift);
    return v & 63;
}

// Writes six bits at bit `bit` of the block, dropping those beyond it.
void put_six_bits(unsigned char *data, uint64_t count, uint64_t bit, unsigned v) {
    uint64_t byte = bit / 8;
    if (byte >= count) return;
    unsigned shift = static_cast<unsigned>(bit % 8);
    data[byte] = static_cast<unsigned char>(data[byte] | (v << shift));
    if (shift > 2 && byte + 1 < count) data[byte + 1] = static_cast<unsigned char>(data[byte + 1] | (v >> (8 - shift)));
}

t_rux_err fail(char **data, long *count, t_symbol **type) {
    if (data) *data = nullptr;
    if (count) *count = 0;
    if (type) *type = nullptr;
    return RUX_ERR_GENERIC;
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_rux_err binarydata_appendtodictionary(t_dictionary *d, t_symbol *key, const void *data, long count,
                                                t_symbol *type) {
    if (!d || !key || count < 0 || count > INT32_MAX || (count > 0 && !data)) return RUX_ERR_GENERIC;
    auto n = static_cast<uint64_t>(count);
    uint64_t chars = text_length(n);
    // Room for every character written and the terminating zero.
    auto *text = static_cast<char *>(sysmem_newptr(static_cast<t_ptr_size>(chars + 1)));
    if (!text) return RUX_ERR_GENERIC;
    const auto *bytes = static_cast<const unsigned char *>(data);
    for (uint64_t i = 0; i < chars; ++i) text[i] = kAlphabet[six_bits(bytes, n, 6 * i)];
    text[chars] = '\0';

    static t_symbol *const setptr = gensym("setptr");
    t_object *s = string_make(nullptr);
    if (!s) {
        sysmem_freeptr(text);
        return RUX_ERR_GENERIC;
    }
    object_method(s, setptr, text);  // the string owns the text from here on
    t_atom av[3];
    atom_setlong(av, static_cast<t_atom_long>(count));
    atom_setsym(av + 1, type);
    atom_setobj(av + 2, s);
    t_atomarray *array = atomarray_new(3, av);
    if (!array) {
        object_free(s);
        return RUX_ERR_GENERIC;
    }
    t_rux_err err = dictionary_appendatomarray(d, key, reinterpret_cast<t_object *>(array));
    if (err != RUX_ERR_NONE) {
        object_free(s);
        object_free(array);
    }
    return err;
}

RUX_API t_rux_err atomarray_decodebinarydata(t_atomarray *array, char **data, long *count, t_symbol **type) {
    if (!array || !data || !count || !type) return fail(data, count, type);
    long ac = 0;
    t_atom *av = nullptr;
    if (atomarray_atoms(reinterpret_cast<t_object *>(array), &ac, &av) != RUX_ERR_NONE || ac < 3 || !av) return fail(data, count, type);
    t_atom_long n = atom_getlong(av);
    if (n <= 0) return fail(data, count, type);
    // The text is a string object; a string already turned into a symbol by a fetch reads the same.
    const char *text = nullptr;
    if (atomisstring(av + 2))
        text = string_text(av[2].a_w.w_obj);
    else if (av[2].a_type == A_SYM && av[2].a_w.w_sym)
        text = av[2].a_w.w_sym->name;
    else
        return fail(data, count, type);

    auto *block = reinterpret_cast<unsigned char *>(sysmem_newptrclear(static_cast<t_ptr_size>(n)));
    if (!block) return fail(data, count, type);
    const auto &table = decoding_table();
    auto size = static_cast<uint64_t>(n);
    for (uint64_t i = 0; text && text[i]; ++i) {
        uint8_t v = table[static_cast<unsigned char>(text[i])];
        if (v == kInvalid) {
            sysmem_freeptr(block);
            return fail(data, count, type);
        }
        put_six_bits(block, size, 6 * i, v);
    }
    *data = reinterpret_cast<char *>(block);
    *count = n;
    *type = atom_getsym(av + 1);
    return RUX_ERR_NONE;
}

}  // extern "C"
