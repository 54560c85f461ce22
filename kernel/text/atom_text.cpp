// The plain text forms of atoms: one atom for messages and displays, a list for display, and a
// packed value for the evaluator's messages. No form quotes or escapes a symbol.
#include <memory>
#include <cstdio>
#include <cstring>

#include "rux_atom.h"
#include "atom_internal.h"

namespace rux {

namespace {

// Each thread formats into its own buffers, so a result is only overwritten by the same
// thread's next call.
// Per-thread result buffers, on the heap so that the library's thread-local block stays small.
char *thread_buffer(std::unique_ptr<char[]> &buffer) {
    if (!buffer) buffer.reset(new char[kAtomTextSize]);
    return buffer.get();
}

thread_local std::unique_ptr<char[]> t_string_text;
thread_local std::unique_ptr<char[]> t_value_text;

const char *symname(const t_symbol *s) { return s && s->name ? s->name : ""; }

// Appends `chunk` (of `len` characters) to `text`, whose current length is `at`; false when it
// had to be cut.
bool append(char *text, size_t size, size_t &at, const char *chunk, size_t len) {
    if (at + 1 >= size) return len == 0;
    size_t room = size - 1 - at;
    bool whole = len <= room;
    if (!whole) len = room;
    std::memcpy(text + at, chunk, len);
    at += len;
    text[at] = 0;
    return whole;
}

}  // namespace

const char *atom_valuetext(short type, const void *value) {
    char *out = thread_buffer(t_value_text);
    const size_t size = kAtomTextSize;
    int32_t number = 0;
    const t_symbol *sym = nullptr;
    const void *ptr = nullptr;
    switch (type) {
    case A_LONG:
    case A_DOLLAR: std::memcpy(&number, value, sizeof(number)); break;
    case A_SYM:
    case A_DOLLSYM: std::memcpy(&sym, value, sizeof(sym)); break;
    case A_OBJ: std::memcpy(&ptr, value, sizeof(ptr)); break;
    default: break;
    }
    switch (type) {
    case A_NOTHING: std::snprintf(out, size, "(end)"); break;
    case A_LONG: std::snprintf(out, size, "%ld", static_cast<long>(number)); break;
    case A_SYM: std::snprintf(out, size, "%s", symname(sym)); break;
    case A_OBJ: std::snprintf(out, size, "%s", atom_objectname(ptr)); break;
    case A_SEMI: std::snprintf(out, size, ";"); break;
    case A_COMMA: std::snprintf(out, size, ","); break;
    case A_DOLLAR: std::snprintf(out, size, "$%ld", static_cast<long>(number)); break;
    case A_DOLLSYM: std::snprintf(out, size, "$%s", symname(sym)); break;
    default: std::snprintf(out, size, "?"); break;
    }
    return out;
}

void atom_sprint(char *buf, size_t size, const t_atom *a) {
    if (!buf || !size || !a) return;
    switch (a->a_type) {
    case A_NOTHING: std::snprintf(buf, size, "None"); break;
    case A_LONG: std::snprintf(buf, size, "%ld", static_cast<long>(a->a_w.w_long)); break;
    case A_FLOAT: std::snprintf(buf, size, "%f", static_cast<double>(a->a_w.w_float)); break;
    case A_SYM: std::snprintf(buf, size, "%s", symname(a->a_w.w_sym)); break;
    default: break;
    }
}

namespace {

// Appends the list form of one atom at `at`. Each atom's text is limited to what one text
// buffer holds, its space included.
bool append_atom(char *text, size_t size, size_t &at, const t_atom *a) {
    char number[64];  // "%f" of the largest float takes 46 characters
    const char *chunk = number;
    const char *prefix = "";
    switch (a->a_type) {
    case A_LONG: std::snprintf(number, sizeof(number), "%ld", static_cast<long>(a->a_w.w_long)); break;
    case A_FLOAT: std::snprintf(number, sizeof(number), "%f", static_cast<double>(a->a_w.w_float)); break;
    case A_SYM: chunk = symname(a->a_w.w_sym); break;
    case A_OBJ: chunk = a->a_w.w_obj ? atom_objectname(a->a_w.w_obj) : "NULL"; break;
    case A_DOLLAR: std::snprintf(number, sizeof(number), "$%ld", static_cast<long>(a->a_w.w_long)); break;
    case A_DOLLSYM:
        prefix = "$";
        chunk = symname(a->a_w.w_sym);
        break;
    default: return true;  // nothing, separators and unknown codes vanish from this form
    }
    const size_t budget = kAtomTextSize - 1;
    size_t plen = std::strlen(prefix);
    size_t len = std::strlen(chunk);
    if (plen + len > budget) len = budget - plen;
    bool whole = append(text, size, at, prefix, plen);
    whole = append(text, size, at, chunk, len) && whole;
    if (plen + len < budget) whole = append(text, size, at, " ", 1) && whole;
    return whole;
}

}  // namespace

bool atom_appendtext(char *text, size_t size, const t_atom *a) {
    if (!text || !size || !a) return false;
    size_t at = strnlen(text, size - 1);
    return append_atom(text, size, at, a);
}

bool atoms_totext_bounded(char *text, size_t size, long ac, const t_atom *av) {
    if (!text || !size) return ac <= 0;
    text[0] = 0;
    size_t at = 0;
    bool whole = true;
    for (long i = 0; i < ac && av; ++i) whole = append_atom(text, size, at, av + i) && whole;
    if (at && text[at - 1] == ' ') text[--at] = 0;
    return whole;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API char *atom_string(const t_atom *a) {
    char *out = thread_buffer(t_string_text);
    const size_t size = kAtomTextSize;
    if (!a) {
        std::snprintf(out, size, "(end)");
        return out;
    }
    switch (a->a_type) {
    case A_NOTHING: std::snprintf(out, size, "(end)"); break;
    case A_LONG: std::snprintf(out, size, "%ld", static_cast<long>(a->a_w.w_long)); break;
    case A_FLOAT: std::snprintf(out, size, "%.2f", static_cast<double>(a->a_w.w_float)); break;
    case A_SYM: std::snprintf(out, size, "%s", symname(a->a_w.w_sym)); break;
    case A_OBJ: std::snprintf(out, size, "%s", a->a_w.w_obj ? atom_objectname(a->a_w.w_obj) : "NULL"); break;
    case A_SEMI: std::snprintf(out, size, ";"); break;
    case A_COMMA: std::snprintf(out, size, ","); break;
    case A_DOLLAR: std::snprintf(out, size, "$%ld", static_cast<long>(a->a_w.w_long)); break;
    case A_DOLLSYM: std::snprintf(out, size, "$%s", symname(a->a_w.w_sym)); break;
    default: std::snprintf(out, size, "?"); break;
    }
    return out;
}

RUX_API void atoms_totext(char *text, short ac, const t_atom *av) {
    // The caller vouches for the room; the bound only keeps the arithmetic defined.
    atoms_totext_bounded(text, SIZE_MAX / 2, ac, av);
}

}  // extern "C"
