// An attribute's value as text ("gettext"), and the message template of dollar arguments that
// sets it ("getformat").
#include <cstring>

#include "rux_atom.h"
#include "rux_charset.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "attr.h"
#include "attr_defaults.h"

namespace rux {

namespace {

// Object and Pointer elements, like an unknown type, have no text form; attr_gettext_method then
// returns with the caller's text and size untouched.
bool produces_text(ElemType t) {
    switch (t) {
    case ElemType::Long:
    case ElemType::Char:
    case ElemType::Symbol:
    case ElemType::Float32:
    case ElemType::Float64:
    case ElemType::Atom: return true;
    default: return false;
    }
}

// Appends `tail` to the terminated text in a buffer of `size` bytes, as far as it fits.
void append_bounded(char *dst, size_t size, const char *tail) {
    size_t used = std::strlen(dst);
    if (used + 1 >= size) return;
    // One byte stays reserved for the terminator: with size 10 and 7 characters in place, room is
    // 2 and " ..." is cut to " .".
    size_t room = size - used - 1;
    size_t n = std::strlen(tail);
    if (n > room) n = room;
    std::memcpy(dst + used, tail, n);
    dst[used + n] = 0;
}

}  // namespace

// Fetches the value as atoms, renders them into a work buffer, applies the limits and copies the
// result out. Null is returned both with and without a text, so a caller learns the outcome from
// the text and size it passed in; only missing arguments return an error code.
void *attr_gettext_method(t_attr *x, void *owner, long *textsize, char **text, long atomlimit, long charlimit,
                          long flags) {
    if (!x || !textsize || !text) return reinterpret_cast<void *>(RUX_ERR_GENERIC);
    long ac = 0;
    t_atom *av = nullptr;
    attr_get_path(x, owner, &ac, &av);
    ElemType t = attr_elemtype(x->type);
    if (!produces_text(t) || ac <= 0 || !av) {
        sysmem_freeptr(av);
        return nullptr;
    }
    bool truncated = false;
    long n = ac;
    // The atom limit applies to numeric elements only; symbols and atoms are held by charlimit
    // alone. Ten floats with atomlimit 4 render the first four and count as truncated.
    bool numeric = t != ElemType::Symbol && t != ElemType::Atom;
    if (numeric && atomlimit > 0 && atomlimit < ac) {
        n = atomlimit;
        truncated = true;
    }
    long worksize = 0;
    char *work = nullptr;
    if (atom_gettext(n, av, &worksize, &work, flags) != RUX_ERR_NONE || !work) {
        sysmem_freeptr(av);
        return nullptr;
    }
    size_t len = std::strlen(work);
    // The limit counts UTF-8 characters while the cut is a byte offset, so no character is split:
    // two-byte letters with charlimit 2 are cut at byte 4.
    if (charlimit > 0 && charset_utf8_count(work, nullptr) > charlimit) {
        long cut = 0;
        charset_utf8_offset(work, charlimit, &cut);
        len = static_cast<size_t>(cut);
        work[len] = 0;
        truncated = true;
    }
    if (!*text || *textsize == 0) {
        // The 4 extra bytes hold the " ..." mark. A truncated text of 20 bytes gets a block of 25,
        // and that block size, terminator included, is what the caller receives.
        size_t size = len + 1 + (truncated ? 4 : 0);
        *text = sysmem_newptr(static_cast<t_ptr_size>(size));
        if (!*text) {
            *textsize = 0;
            sysmem_freeptr(work);
            sysmem_freeptr(av);
            return nullptr;
        }
        *textsize = static_cast<long>(size);
    }
    size_t size = static_cast<size_t>(*textsize);
    // A caller's buffer of 8 bytes takes at most 7 bytes of text.
    size_t copy = len < size - 1 ? len : size - 1;
    std::memcpy(*text, work, copy);
    (*text)[copy] = 0;
    if (truncated) append_bounded(*text, size, " ...");
    sysmem_freeptr(work);
    sysmem_freeptr(av);
    return nullptr;
}

// Fills the list with dollar atoms numbered from 1 and also returns their count as the pointer
// value.
void *attr_getformat_method(t_attr *x, void *owner, long *ac, t_atom **av) {
    if (!x || !ac || !av) return nullptr;
    long n = as_long(object_method(x, attr_syms().getsize));
    // A size above 4 may be mere capacity, so a readable attribute is asked how many atoms it
    // holds now: room for 16 with 3 in use gives three arguments.
    if (n > 4 && !(x->flags & ATTRFLAG_NOGET)) {
        long vc = 0;
        t_atom *vv = nullptr;
        attr_get_path(x, owner, &vc, &vv);
        n = vc;
        sysmem_freeptr(vv);
    }
    // The count stays within 1 to 9, so even an empty value yields one argument and each index is
    // a single digit.
    if (n < 1) n = 1;
    if (n > 9) n = 9;
    if (!(*ac && *av)) {
        *av = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(n) * sizeof(t_atom)));
        if (!*av) {
            *ac = 0;
            return nullptr;
        }
        *ac = n;
    } else if (*ac < n) {
        n = *ac;  // the caller's room decides
    } else {
        *ac = n;
    }
    for (long i = 0; i < n; ++i) {
        (*av)[i].a_type = A_DOLLAR;
        (*av)[i].a_w.w_long = static_cast<t_atom_long>(i + 1);
    }
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}

}  // namespace rux
