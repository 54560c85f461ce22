// The texture's attributes. Most of them shape the GL texture, so a changed value marks it for a
// rebuild (and the cache matrix for re-making at the new size) at the next bind; validated words
// leave the stored value alone and answer EROR when the lookup refuses them.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/core/attributes/pxm_attr_defaults.h"
#include "matrix/gl/capture/pxm_gl_texture_grab.h"
#include "matrix/gl/pxm_gl_texture_attrs.h"
#include "matrix/gl/pxm_gl_texture_format.h"
#include "matrix/gl/pxm_gl_texture_internal.h"
#include "matrix/gl/pxm_gl_texture_upload.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_atom.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Turns the values sent to a texture's attributes into fields of its struct.
// pxm_gl_texture_add_attributes ties each name to a field offset and a setter, and the setters
// work on that offset, so a handful of them serve many attributes. Most compare the new value with
// the stored one and call mark_rebuild on a difference; pxm_gl_texture_bind acts on that flag
// later. The offset carries no type, so the setter's value type has to match the field it is
// paired with.
constexpr long kSettable = 0x8040000;
// Goes with a null setter, for values that the texture works out itself.
constexpr long kReadOnly = 0x300;

void *word(long r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }

t_pxm_gl_texture *tex(void *owner) { return static_cast<t_pxm_gl_texture *>(owner); }

// Nothing checks T against the field. A wrong pairing of setter and offset compiles and then
// overwrites neighbouring bytes.
template <typename T>
T *field(void *owner, int32_t offset) {
    return reinterpret_cast<T *>(static_cast<char *>(owner) + offset);
}

// Just raises flags, so several changes before a bind lead to one rebuild instead of one each.
void mark_rebuild(void *owner) {
    tex(owner)->rebuild = 1;
    tex(owner)->recache = 1;
}

bool has_word(const t_atom *a) {
    // Numbers are refused as well as empty words. A setter that asks this first leaves the stored
    // word in place when it is sent an empty one.
    if (atom_gettype(a) != A_SYM) return false;
    t_symbol *s = atom_getsym(a);
    return s && s->name && s->name[0];
}

// Stores a long at the attribute's field; true when it changed.
bool store_long(void *owner, int32_t offset, int32_t v) {
    int32_t *f = field<int32_t>(owner, offset);
    // Sending the value already held reports no change, which spares the texture a rebuild.
    if (*f == v) return false;
    *f = v;
    return true;
}

void *long_rebuild_set(void *owner, t_pxm_attr_offset *a, long ac, t_atom *av) {
    if (!owner || ac < 1 || !av) return nullptr;
    if (store_long(owner, a->offset, static_cast<int32_t>(atom_getlong(av)))) mark_rebuild(owner);
    return nullptr;
}

// Stored as 0 or 1: any value above 0 is on.
void *switch_rebuild_set(void *owner, t_pxm_attr_offset *a, long ac, t_atom *av) {
    if (!owner || ac < 1 || !av) return nullptr;
    // Read as a float so that a fraction counts: 0.5 is stored as 1, while 0 and -3 are stored as
    // 0.
    if (store_long(owner, a->offset, atom_getfloat(av) > 0 ? 1 : 0)) mark_rebuild(owner);
    return nullptr;
}

// Serves "flip", which needs no rebuild: pxm_gl_texture_enable_transform reads it afresh at each
// bind and puts it into the texture matrix.
void *switch_set(void *owner, t_pxm_attr_offset *a, long ac, t_atom *av) {
    if (!owner || ac < 1 || !av) return nullptr;
    store_long(owner, a->offset, atom_getfloat(av) > 0 ? 1 : 0);
    return nullptr;
}

void *symbol_rebuild_set(void *owner, t_pxm_attr_offset *a, long ac, t_atom *av) {
    if (!owner || ac < 1 || !av || !has_word(av)) return nullptr;
    t_symbol **f = field<t_symbol *>(owner, a->offset);
    // Comparing pointers is enough, because gensym gives equal words the same symbol.
    if (*f != atom_getsym(av)) {
        *f = atom_getsym(av);
        mark_rebuild(owner);
    }
    return nullptr;
}

// Stores without marking a rebuild; capture_buffer_set uses it and does its own follow-up.
void *symbol_set(void *owner, t_pxm_attr_offset *a, long ac, t_atom *av) {
    if (!owner || ac < 1 || !av || !has_word(av)) return nullptr;
    *field<t_symbol *>(owner, a->offset) = atom_getsym(av);
    return nullptr;
}

// A word checked by one of the symbol tables before it is stored.
template <long (*Lookup)(t_symbol *, int32_t *)>
void *checked_symbol_set(void *owner, t_pxm_attr_offset *a, long ac, t_atom *av) {
    if (!owner || ac < 1 || !av || !has_word(av)) return nullptr;
    int32_t value = 0;
    // A lookup answers 0 for a word it knows. The GL value it finds is dropped, as the field keeps
    // the word itself. A refused word answers an error, while a number or an empty word is passed
    // over without one.
    if (Lookup(atom_getsym(av), &value)) return word(PXM_ERR_GENERIC);
    return symbol_rebuild_set(owner, a, ac, av);
}

// Whole-array setters: each given value (at most the array's size) goes through `keep`.
template <typename Keep>
void *array_words(void *owner, t_pxm_attr_offset_array *a, long ac, t_atom *av, Keep keep) {
    if (!owner || ac < 1 || !av) return nullptr;
    t_symbol **f = field<t_symbol *>(owner, a->offset);
    bool changed = false;
    long result = 0;
    // Bounded by both the list and the array: extra words are ignored, and a short list leaves the
    // later entries as they were.
    for (long i = 0; i < ac && i < a->size; ++i) {
        // A skipped entry still takes up its position. Of "a 5 b", a goes to index 0, b to index
        // 2, and index 1 keeps its word.
        if (!has_word(av + i)) continue;
        t_symbol *s = atom_getsym(av + i);
        // The first refused word ends the loop. If the second of three is refused, the first stays
        // stored, the third is not looked at and an error is answered.
        if (!keep(s)) {
            result = PXM_ERR_GENERIC;
            break;
        }
        // Gathers changes over the whole list, so one changed entry is enough. Because the mark
        // comes after the loop, words stored before a refusal also lead to a rebuild.
        changed |= f[i] != s;
        f[i] = s;
    }
    if (changed) mark_rebuild(owner);
    return word(result);
}

template <long (*Lookup)(t_symbol *, int32_t *)>
void *checked_array_set(void *owner, t_pxm_attr_offset_array *a, long ac, t_atom *av) {
    // Turns the table's "0 means found" into the yes that array_words expects from keep.
    return array_words(owner, a, ac, av, [](t_symbol *s) {
        int32_t v = 0;
        return Lookup(s, &v) == 0;
    });
}

// Words that depend on what the current context offers.
template <long (*Lookup)(const t_pxm_gl_support *, t_symbol *, int32_t *)>
void *hardware_array_set(void *owner, t_pxm_attr_offset_array *a, long ac, t_atom *av) {
    if (!owner) return nullptr;
    // Fetched here because an attribute may be set before the first bind, when x->support has not
    // been filled in by one.
    const t_pxm_gl_support *support = pxm_gl_texture_refresh_support(tex(owner));
    return array_words(owner, a, ac, av, [support](t_symbol *s) {
        int32_t v = 0;
        return Lookup(support, s, &v) == 0;
    });
}

// One word sets all three axes.
void *wrap_set(void *owner, t_pxm_attr_offset_array *a, long ac, t_atom *av) {
    if (ac == 1 && av) {
        // Copies the single word into three atoms, so the general setter fills s, t and r alike.
        // Two words go the other way and change just the first two axes.
        t_atom three[3] = {*av, *av, *av};
        return hardware_array_set<pxm_gl_texture_get_wrap_from_symbol>(owner, a, 3, three);
    }
    return hardware_array_set<pxm_gl_texture_get_wrap_from_symbol>(owner, a, ac, av);
}

// Number arrays: each given value (at most the array's size) that `keep` accepts is stored.
template <typename T, typename Keep>
void *array_numbers(void *owner, t_pxm_attr_offset_array *a, long ac, t_atom *av, Keep keep) {
    if (!owner || ac < 1 || !av) return nullptr;
    T *f = field<T>(owner, a->offset);
    bool changed = false;
    for (long i = 0; i < ac && i < a->size; ++i) {
        // The element type chooses how the atom is read: as a long for int32_t arrays, as a float
        // for float arrays.
        const T v = std::is_integral<T>::value ? static_cast<T>(atom_getlong(av + i))
                                               : static_cast<T>(atom_getfloat(av + i));
        // A refused number is skipped and the loop goes on, unlike in array_words. For "weight",
        // the list "3 2" leaves the first scale alone and sets the second to 2, with no error.
        if (!keep(v)) continue;
        changed |= f[i] != v;
        f[i] = v;
    }
    if (changed) mark_rebuild(owner);
    return nullptr;
}

void *long_array_set(void *owner, t_pxm_attr_offset_array *a, long ac, t_atom *av) {
    return array_numbers<int32_t>(owner, a, ac, av, [](int32_t) { return true; });
}

// Combine scales are 1, 2 or 4; other values are passed over.
void *weight_set(void *owner, t_pxm_attr_offset_array *a, long ac, t_atom *av) {
    return array_numbers<int32_t>(owner, a, ac, av, [](int32_t v) { return v == 1 || v == 2 || v == 4; });
}

void *float_array_set(void *owner, t_pxm_attr_offset_array *a, long ac, t_atom *av) {
    return array_numbers<float>(owner, a, ac, av, [](float) { return true; });
}

void *anisotropy_set(void *owner, t_pxm_attr_offset *, long ac, t_atom *av) {
    if (!owner || ac < 1 || !av) return nullptr;
    t_pxm_gl_texture *x = tex(owner);
    const double v = atom_getfloat(av);
    if (v != static_cast<double>(x->anisotropy)) {
        // Fractions are cut toward zero, so 4.7 is stored as 4.
        x->anisotropy = static_cast<int32_t>(std::trunc(v));
        mark_rebuild(owner);
    }
    return nullptr;
}

// Whole priorities only: the value is truncated before it is stored.
void *priority_set(void *owner, t_pxm_attr_offset *, long ac, t_atom *av) {
    if (!owner || ac < 1 || !av) return nullptr;
    t_pxm_gl_texture *x = tex(owner);
    // Cut before the comparison, so 0.6 against a stored 0 counts as no change and causes no
    // rebuild.
    const auto v = static_cast<float>(std::trunc(atom_getfloat(av)));
    if (v != x->priority) {
        x->priority = v;
        mark_rebuild(owner);
    }
    return nullptr;
}

// A different name is read as by "read".
void *file_set(void *owner, t_pxm_attr_offset *, long ac, t_atom *av) {
    // The name already held does nothing here, so reading a changed file of the same name takes
    // the "read" message. The field is not written by this setter.
    if (!owner || ac < 1 || !av || !has_word(av) || atom_getsym(av) == tex(owner)->file) return nullptr;
    return word(pxm_gl_texture_read(tex(owner), 1, av));
}

// The format of what the texture grabs follows the buffer named.
void *capture_buffer_set(void *owner, t_pxm_attr_offset *a, long ac, t_atom *av) {
    // The word is stored first, because pxm_gl_texture_capture_format is handed just the texture
    // and has to find the new buffer there.
    symbol_set(owner, a, ac, av);
    return owner && ac > 0 && av && has_word(av) ? word(pxm_gl_texture_capture_format(tex(owner))) : nullptr;
}

void *capture_source_set(void *owner, t_pxm_attr_offset *, long ac, t_atom *av) {
    // Tests the type alone, so an empty word gets through. That is how a source is let go:
    // pxm_gl_texture_free passes the empty symbol to the same function.
    if (!owner || ac < 1 || !av || atom_gettype(av) != A_SYM) return nullptr;
    pxm_gl_texture_capture_source_set(tex(owner), atom_getsym(av));
    return nullptr;
}

// Two converters instead of a bare cast, so the compiler checks the signature before the type is
// lost. A setter for arrays passed to m, or one for single values passed to ma, does not compile.
t_method m(void *(*f)(void *, t_pxm_attr_offset *, long, t_atom *)) { return reinterpret_cast<t_method>(f); }
t_method ma(void *(*f)(void *, t_pxm_attr_offset_array *, long, t_atom *)) { return reinterpret_cast<t_method>(f); }

// Adds a single-value attribute with the library's offset_get as its getter. The flags default to
// settable, and the read-only group at the end passes its own.
void scalar(t_class *c, const char *name, t_symbol *type, size_t offset, t_method set, long flags = kSettable) {
    pxm_class_addattr(c, static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset"), name, type, flags,
                                                                reinterpret_cast<t_method>(offset_get), set,
                                                                static_cast<long>(offset))));
}

// The size given here is the a->size that bounds the loops in array_words and array_numbers. It
// must not exceed the field's real length, or a long list would be written past its end.
void array(t_class *c, const char *name, t_symbol *type, long size, size_t offset, t_method set) {
    pxm_class_addattr(c, static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset_array"), name, type, size,
                                                                kSettable, reinterpret_cast<t_method>(offset_array_get),
                                                                set, 0L, static_cast<long>(offset))));
}

}  // namespace

// An attribute's setter decides when a change shows: those that call mark_rebuild take effect
// through a rebuild at the next bind, the others when their field is next read.
void pxm_gl_texture_add_attributes(t_class *c) {
    t_symbol *lng = _pxm_sym_long, *sym = _pxm_sym_symbol, *flt = _pxm_sym_float32;
    using T = t_pxm_gl_texture;
    array(c, "dim", lng, 3, offsetof(T, dim), ma(long_array_set));
    scalar(c, "adapt", lng, offsetof(T, adapt), m(long_rebuild_set));
    scalar(c, "type", sym, offsetof(T, type), m(symbol_rebuild_set));
    scalar(c, "colormode", sym, offsetof(T, colormode), m(symbol_rebuild_set));
    scalar(c, "file", sym, offsetof(T, file), m(file_set));
    scalar(c, "compress", sym, offsetof(T, compress), m(symbol_rebuild_set));
    scalar(c, "mode", sym, offsetof(T, mode), m(symbol_rebuild_set));
    scalar(c, "apply", sym, offsetof(T, apply), m(symbol_rebuild_set));
    // A switch, unlike "adapt" above: any number above 0 is stored as 1, where long_rebuild_set
    // keeps the number itself.
    scalar(c, "rectangle", lng, offsetof(T, rectangle), m(switch_rebuild_set));
    scalar(c, "correction", sym, offsetof(T, correction),
           m(checked_symbol_set<pxm_gl_texture_get_correction_from_symbol>));
    scalar(c, "filter", sym, offsetof(T, filter), m(checked_symbol_set<pxm_gl_texture_get_filter_from_symbol>));
    scalar(c, "mipmap", sym, offsetof(T, mipmap), m(checked_symbol_set<pxm_gl_texture_get_mipmap_from_symbol>));
    scalar(c, "texgen", sym, offsetof(T, texgen), m(symbol_rebuild_set));
    // Words for "wrap" and "function" are checked against the current context, so the same word
    // can be accepted in one context and refused in another.
    array(c, "wrap", sym, 3, offsetof(T, wrap), ma(wrap_set));
    array(c, "function", sym, 2, offsetof(T, function),
          ma(hardware_array_set<pxm_gl_texture_get_function_from_symbol>));
    array(c, "weight", lng, 2, offsetof(T, weight), ma(weight_set));
    array(c, "offset", lng, 3, offsetof(T, offset), ma(long_array_set));
    // The six entries of "source" and "operand" are the three colour and alpha pairs that
    // pxm_gl_texture_new fills in, so the second pair is set through entries 2 and 3.
    array(c, "source", sym, 6, offsetof(T, source), ma(checked_array_set<pxm_gl_texture_get_source_from_symbol>));
    array(c, "operand", sym, 6, offsetof(T, operand), ma(checked_array_set<pxm_gl_texture_get_operand_from_symbol>));
    array(c, "bordercolor", flt, 4, offsetof(T, bordercolor), ma(float_array_set));
    array(c, "blendcolor", flt, 4, offsetof(T, blendcolor), ma(float_array_set));
    scalar(c, "anisotropy", lng, offsetof(T, anisotropy), m(anisotropy_set));
    scalar(c, "priority", flt, offsetof(T, priority), m(priority_set));
    scalar(c, "flip", lng, offsetof(T, flip), m(switch_set));
    // This and the following offset_set entries go past the setters above, so mark_rebuild is not
    // called for them. The texture reads "debug" at each debug draw and "autoscale" at each bind.
    scalar(c, "debug", lng, offsetof(T, debug), reinterpret_cast<t_method>(offset_set));
    scalar(c, "autoscale", lng, offsetof(T, autoscale), reinterpret_cast<t_method>(offset_set));
    scalar(c, "share", lng, offsetof(T, share), reinterpret_cast<t_method>(offset_set));
    scalar(c, "defaultimage", sym, offsetof(T, defaultimage), reinterpret_cast<t_method>(offset_set));
    scalar(c, "capture_depthbits", lng, offsetof(T, capture_depthbits), reinterpret_cast<t_method>(offset_set));
    scalar(c, "capture_buffer", sym, offsetof(T, capture_buffer), m(capture_buffer_set));
    scalar(c, "capture_source", sym, offsetof(T, capture_source), m(capture_source_set));
    // Needs no rebuild mark of its own, as pxm_gl_texture_bind calls
    // pxm_gl_texture_enable_compare_mode each time it succeeds.
    scalar(c, "compare_mode", sym, offsetof(T, compare_mode), reinterpret_cast<t_method>(offset_set));
    scalar(c, "compare_func", sym, offsetof(T, compare_func), reinterpret_cast<t_method>(offset_set));
    scalar(c, "texture_mode", sym, offsetof(T, texture_mode), reinterpret_cast<t_method>(offset_set));
    // The four corner arrays use the library's array setter and so do not mark a rebuild either.
    array(c, "srcdimstart", lng, 3, offsetof(T, srcdimstart), reinterpret_cast<t_method>(offset_array_set));
    array(c, "srcdimend", lng, 3, offsetof(T, srcdimend), reinterpret_cast<t_method>(offset_array_set));
    array(c, "dstdimstart", lng, 3, offsetof(T, dstdimstart), reinterpret_cast<t_method>(offset_array_set));
    array(c, "dstdimend", lng, 3, offsetof(T, dstdimend), reinterpret_cast<t_method>(offset_array_set));
    scalar(c, "usesrcdim", lng, offsetof(T, usesrcdim), reinterpret_cast<t_method>(offset_set));
    scalar(c, "usedstdim", lng, offsetof(T, usedstdim), reinterpret_cast<t_method>(offset_set));
    // Values the texture reports, such as "glid", which pxm_gl_texture_bind_target writes. The
    // first entry spells out the pair type because the compiler takes the list's type from it; the
    // bare braces after it could not supply one.
    for (const auto &[name, offset] : {std::pair<const char *, size_t>{"width", offsetof(T, width)},
                                       {"height", offsetof(T, height)},
                                       {"depth", offsetof(T, depth)},
                                       {"gltarget", offsetof(T, gltarget)},
                                       {"gldatatype", offsetof(T, gldatatype)},
                                       {"gldatasize", offsetof(T, gldatasize)},
                                       {"glformat", offsetof(T, glformat)},
                                       {"glinternal", offsetof(T, glinternal)},
                                       {"glid", offsetof(T, glid)},
                                       {"capturing", offsetof(T, capturing)},
                                       {"cubemap_face", offsetof(T, cubemap_face)}})
        scalar(c, name, lng, offset, nullptr, kReadOnly);
}

}  // namespace pxm::gl
