/*
 * Turns an attribute's current value into display text, and builds the list of dollar arguments
 * that stands for a value of the same length. Both read the value into a guard that frees the
 * atoms on every way out. The text passes through a work buffer, where it is cut by number of
 * values and then by number of characters, before it is copied to the caller's buffer or a new
 * one.
 */
#include "pxm_attr_text.h"

#include <algorithm>
#include <cstring>

#include "pxm_memory.h"
#include "matrix/core/pxm_result.h"
#include "pxm_wrapper.h"
#include "rux_atom.h"
#include "rux_charset.h"
#include "rux_sysmem.h"

namespace pxm {

namespace {

// Pointers, objects and unknown types have no text; attr_gettext then leaves the caller's buffer
// and size untouched.
bool has_text(Elem e) {
    switch (e) {
    case Elem::Long:
    case Elem::Char:
    case Elem::Symbol:
    case Elem::Float32:
    case Elem::Float64:
    case Elem::Atom: return true;
    default: return false;
    }
}

// The atoms a read gave, returned to library memory however the read ends.
struct ReadAtoms {
    // Starting empty asks the read to allocate. The count has to stay as the read left it, because
    // the destructor works out the block's size from it.
    long ac = 0;
    t_atom *av = nullptr;
    ~ReadAtoms() {
        if (av) pxm_freebytes(av, ac * static_cast<long>(sizeof(t_atom)));
    }
};

}  // namespace

void *attr_getformat(t_pxm_attr *x, void *owner, long *ac, t_atom **av) {
    if (!x || !ac || !av) return nullptr;
    long n = word_long(pxm_object_method(x, attr_syms().getsize));
    // Up to 4 the reported size is used without reading the value. Above that the real length
    // counts: a size of 16 with 6 values held gives $1 to $6, and with 12 values the limit below
    // gives $1 to $9. An empty read keeps the reported size.
    if (n > 4) {
        ReadAtoms value;
        attr_read(x, owner, &value.ac, &value.av);
        if (value.ac) n = value.ac;
    }
    n = std::min(std::max(n, 1L), 9L);
    if (atom_alloc_array(n, ac, av, nullptr) != RUX_ERR_NONE) return nullptr;
    for (long i = 0; i < *ac; ++i) {
        (*av)[i].a_type = A_DOLLAR;
        (*av)[i].a_w.w_long = static_cast<t_atom_long>(i + 1);
    }
    return as_word(*ac);
}

void *attr_gettext(t_pxm_attr *x, void *owner, long *textsize, char **text, long maxvalues, long maxchars,
                   long flags) {
    if (!x || !owner || !textsize || !text) return result_word(PXM_ERR_GENERIC);
    // A box that wraps a library object shows that object's value when it has this attribute.
    if (void *inner = rux_pxm_obex_pxmob_get(owner))
        if (pxm_object_attr_get(inner, x->name) == reinterpret_cast<t_object *>(x)) owner = inner;
    ReadAtoms value;
    object_attr_getvalueof(owner, x->name, &value.ac, &value.av);
    const Elem e = elem_of(x->type);
    if (!value.av || value.ac <= 0 || !has_text(e)) return nullptr;
    bool cut = false;
    long n = value.ac;
    // Symbol and atom lists aren't cut by number of values, just by characters.
    if (e != Elem::Symbol && e != Elem::Atom && maxvalues > 0 && maxvalues < n) {
        n = maxvalues;
        cut = true;
    }
    long worksize = 0;
    char *work = nullptr;
    if (atom_gettext(n, value.av, &worksize, &work, flags) != RUX_ERR_NONE || !work) return nullptr;
    size_t len = std::strlen(work);
    // The limit counts UTF-8 characters, and the offset turns it into bytes, so the cut doesn't
    // split a multibyte character.
    if (maxchars > 0 && charset_utf8_count(work, nullptr) > maxchars) {
        long offset = 0;
        charset_utf8_offset(work, maxchars, &offset);
        len = static_cast<size_t>(offset);
        cut = true;
    }
    if (!*text || *textsize <= 0) {
        // Room for the text, the terminator and, after a cut, the 4 characters of the suffix: 10
        // bytes of cut text need 15.
        const long size = static_cast<long>(len) + 1 + (cut ? 4 : 0);
        *text = sysmem_newptr(static_cast<t_ptr_size>(size));
        if (!*text) {
            *textsize = 0;
            sysmem_freeptr(work);
            return result_word(PXM_ERR_OUT_OF_MEM);
        }
        *textsize = size;
    }
    const size_t size = static_cast<size_t>(*textsize);
    // A given size is at least 1 here, so size - 1 can't wrap. In a buffer of 8 with 5 bytes of
    // cut text, 2 bytes are left before the terminator and the suffix shrinks to a space and one
    // dot.
    const size_t copied = std::min(len, size - 1);
    std::memcpy(*text, work, copied);
    (*text)[copied] = 0;
    if (cut) {
        const char suffix[] = " ...";
        const size_t room = size - 1 - copied;
        const size_t tail = std::min(room, sizeof suffix - 1);
        std::memcpy(*text + copied, suffix, tail);
        (*text)[copied + tail] = 0;
    }
    sysmem_freeptr(work);
    return nullptr;
}

}  // namespace pxm
