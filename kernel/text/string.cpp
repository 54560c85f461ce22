// String objects: one owned, zero-terminated text, converted to and from atoms.
#include <cstring>

#include "rux_atom.h"
#include "rux_class.h"
#include "rux_obex.h"
#include "rux_string.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "rux_typedcall.h"
#include "atom_internal.h"

// Keeps a text either inside the object or in an owned heap block, and `text` tells which. Changes
// go through set_text, which releases the old block and takes over the new one; set_copy sits on
// top of it for texts that stay the caller's. The value methods turn the text into atoms or a
// character buffer and back. The class is built on first need and registered separately by
// string_initclass.
struct t_string {
    t_object ob;
    char *text;      // `small`, or a block from sysmem_newptr, owned; or null
    char small[24];  // a short text lives in the object itself
};

namespace rux {

namespace {

t_class *g_class = nullptr;
bool g_registered = false;

char *copy_text(const char *text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text);
    char *copy = sysmem_newptr(static_cast<t_ptr_size>(n + 1));
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
}

void set_text(t_string *x, char *text);

// Takes a copy of the text (which may be the string's own).
void set_copy(t_string *x, const char *text) {
    const size_t n = text ? std::strlen(text) : 0;
    // With the terminator, 23 characters still fit in `small`; 24 need a block of 25 bytes.
    // copy_text runs before set_text frees the old text, so copying the string's own text works.
    if (!text || n >= sizeof x->small) {
        set_text(x, copy_text(text));
        return;
    }
    // The text may be in `small` or in the block that set_text is about to free, so it is held on
    // the stack in between.
    char held[sizeof x->small];
    std::memcpy(held, text, n + 1);
    set_text(x, nullptr);
    std::memcpy(x->small, held, n + 1);
    x->text = x->small;
}

void set_text(t_string *x, char *text) {
    // `small` is part of the object and must never reach sysmem_freeptr.
    if (x->text != x->small) sysmem_freeptr(x->text);
    x->text = text;
}

void *string_free(t_string *x) {
    set_text(x, nullptr);
    return nullptr;
}

// Takes ownership without copying, so the text must be a sysmem block or null, and the caller must
// not free it.
void *string_setptr(t_string *x, char *text) {
    set_text(x, text);
    return nullptr;
}

void *string_getvalueof(t_string *x, long *ac, t_atom **av) {
    return reinterpret_cast<void *>(atom_setparse(ac, av, x->text));
}

void *string_setvalueof(t_string *x, long ac, t_atom *av) {
    long size = 0;
    char *text = nullptr;
    if (atom_gettext(ac, av, &size, &text, 0) != RUX_ERR_NONE) text = nullptr;
    // The string takes over the block from atom_gettext; after a failure it has no text at all.
    set_text(x, text);
    return nullptr;
}

void *string_getvaluetext(t_string *x, long *size, char **text) {
    if (!size || !text) return reinterpret_cast<void *>(RUX_ERR_INVALID_PTR);
    const char *own = x->text ? x->text : "";
    size_t n = std::strlen(own);
    // With a size and a buffer given, the text is cut to fit: "hello" into 4 bytes gives "hel" and
    // a zero. Otherwise a new block is made for the caller, and *size becomes its length with the
    // terminator.
    if (!*size || !*text) {
        *text = sysmem_newptr(static_cast<t_ptr_size>(n + 1));
        if (!*text) {
            *size = 0;
            return reinterpret_cast<void *>(RUX_ERR_OUT_OF_MEMORY);
        }
        *size = static_cast<long>(n + 1);
    }
    size_t copy = n < static_cast<size_t>(*size - 1) ? n : static_cast<size_t>(*size - 1);
    std::memcpy(*text, own, copy);
    (*text)[copy] = 0;
    return nullptr;
}

void *string_setvaluetext(t_string *x, const char *text) {
    set_copy(x, text);
    return nullptr;
}

void *string_clone(t_string *x) {
    auto *copy = reinterpret_cast<t_string *>(object_clone_generic(reinterpret_cast<t_object *>(x)));
    if (!copy) return nullptr;
    // Left in place, the pointer would make set_text free the original's text, as it differs from
    // the copy's own `small`.
    copy->text = nullptr;  // the copied pointer is the original's
    set_copy(copy, x->text);
    return copy;
}

template <typename F> t_method m(F f) { return reinterpret_cast<t_method>(f); }

void make_class() {
    if (g_class) return;
    t_class *c = class_new("string", m(string_new), m(string_free), sizeof(t_string), nullptr, A_CANT, 0);
    if (!c) return;
    class_addmethod(c, m(string_getptr), "getptr", A_CANT, 0);
    class_addmethod(c, m(string_setptr), "setptr", A_CANT, 0);
    class_addmethod(c, m(string_getvalueof), "getvalueof", A_CANT, 0);
    class_addmethod(c, m(string_setvalueof), "setvalueof", A_CANT, 0);
    class_addmethod(c, m(string_getvaluetext), "getvaluetext", A_CANT, 0);
    class_addmethod(c, m(string_setvaluetext), "setvaluetext", A_CANT, 0);
    class_addmethod(c, m(string_clone), "object_clone", A_CANT, 0);
    g_class = c;
}

}  // namespace

void string_adopt(t_string *x, char *text) {
    if (x) set_text(x, text);
}

void string_initclass() {
    make_class();
    // string_new may have built the class earlier, so registration has its own flag and happens
    // once.
    if (g_class && !g_registered) {
        g_registered = true;
        class_register(gensym("nobox"), g_class);
    }
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_string *string_new(const char *text) {
    make_class();
    auto *x = g_class ? static_cast<t_string *>(object_alloc(g_class)) : nullptr;
    if (!x) return nullptr;
    // set_text inspects the old pointer, so it must be null before the first copy. A null argument
    // leaves it null, while "" is stored as an empty text.
    x->text = nullptr;
    set_copy(x, text);
    return x;
}

// The pointer is good only until the text is next changed or the string is freed.
RUX_API const char *string_getptr(t_string *x) { return x ? x->text : nullptr; }

}  // extern "C"
