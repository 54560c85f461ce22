// The standard messages of every box that wraps a library object: the replies that list its
// attributes and their values, the attribute files, "dumpout", the attribute access through
// which the runtime sees the box's and its library object's attributes as one set, and
// "attrindex", which sets one element of an array attribute.
#include <algorithm>
#include <cstring>

#include "pxm_memory.h"
#include "pxm_wrapper.h"
#include "matrix/core/boxwrap/pxm_standard_wrap_internal.h"
#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/core/attributes/pxm_attr_xml.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_mess.h"
#include "rux_obex.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace pxm {

namespace {

// An array attribute takes indexes below its largest size, any other below this.
constexpr long kMostIndexes = 256;

// Reads a number that an attribute object packs into the pointer-sized return value of
// object_method; the step through intptr_t keeps a negative answer negative.
long answer_long(t_object *attr, t_symbol *s) {
    return static_cast<long>(reinterpret_cast<intptr_t>(object_method(attr, s)));
}

t_symbol *name_of(t_object *attr) { return static_cast<t_symbol *>(object_method(attr, wrapper_syms().getname)); }

// The two user flags are asked once, here, so a BoxAttr is a snapshot; it borrows the attribute
// object and must not be kept beyond it.
BoxAttr describe(t_symbol *name, t_object *attr, bool wrapper) {
    const WrapperSyms &w = wrapper_syms();
    return BoxAttr{name, attr, wrapper, answer_long(attr, w.usercanget) != 0, answer_long(attr, w.usercanset) != 0};
}

// The library object's attribute names, as it lists them (freed with the holder).
struct Names {
    long count = 0;
    t_symbol **names = nullptr;
    explicit Names(void *ob) {
        // A failed listing counts as an empty one. The pointer is left as it is, so that the
        // destructor still frees an array that came back with an error.
        if (ob && object_attr_getnames(ob, &count, &names) != RUX_ERR_NONE) count = 0;
        if (!names) count = 0;
    }
    ~Names() {
        if (names) sysmem_freeptr(names);
    }
    // A copy would free the same array a second time.
    Names(const Names &) = delete;
    Names &operator=(const Names &) = delete;
};

// Sends one "attributes" message whose arguments are the names. Attributes that users can neither
// read nor set are left out; when none remain, the message still goes out, with no arguments.
t_pxm_result object_attr_dump(void *box) {
    if (!box) return PXM_ERR_INVALID_PTR;
    std::vector<t_atom> names;
    for (const BoxAttr &a : box_attributes(box)) {
        if (!a.canget && !a.canset) continue;
        names.emplace_back();
        atom_setsym(&names.back(), a.name);
    }
    static t_symbol *const attributes = gensym("attributes");
    rux_pxm_obex_dumpout(box, attributes, static_cast<long>(names.size()), names.data());
    return PXM_ERR_NONE;
}

void getattributes_real(void *box, t_symbol *, long, t_atom *) { object_attr_dump(box); }

// Sends one message per readable attribute, with the attribute's name as selector and its values
// as arguments. An attribute whose getter fails is passed over and the rest still follow.
void getstate_real(void *box, t_symbol *, long, t_atom *) {
    for (const BoxAttr &a : box_attributes(box)) {
        if (!a.canget) continue;
        AtomList values;
        if (box_attr_values(box, a, values) != PXM_ERR_NONE) continue;
        rux_pxm_obex_dumpout(box, a.name, values.ac, values.av);
    }
}

void importattrs_real(void *box, t_symbol *s, long ac, t_atom *av) { pxm_importattrs(box, s, ac, av); }
void exportattrs_real(void *box, t_symbol *s, long ac, t_atom *av) { pxm_exportattrs(box, s, ac, av); }
void exportsummary_real(void *box, t_symbol *, long, t_atom *) { pxm_object_exportsummary(box); }

// The result code travels in the returned pointer, so null means success. The array comes from
// sysmem_newptr and belongs to the caller, who frees it with sysmem_freeptr, as Names does. The
// names keep the order of the library object's own listing, unsorted.
void *attr_getnames(void *box, long *count, t_symbol ***names) {
    if (!count || !names) return reinterpret_cast<void *>(static_cast<intptr_t>(PXM_ERR_INVALID_PTR));
    std::vector<t_symbol *> all;
    for (const BoxAttr &a : box_attributes(box, false)) all.push_back(a.name);
    *count = static_cast<long>(all.size());
    *names = nullptr;
    // No attributes is a success: count 0 and a null array, with nothing to free.
    if (all.empty()) return nullptr;
    *names = reinterpret_cast<t_symbol **>(sysmem_newptr(static_cast<t_ptr_size>(all.size() * sizeof(t_symbol *))));
    if (!*names) {
        *count = 0;
        return reinterpret_cast<void *>(static_cast<intptr_t>(PXM_ERR_OUT_OF_MEM));
    }
    std::memcpy(*names, all.data(), all.size() * sizeof(t_symbol *));
    return nullptr;
}

// The wrapper's attributes are searched first, so one of them hides a library object's attribute
// of the same name. attr_gettarget and attrindex keep to the same order.
void *attr_get(void *box, t_symbol *name) {
    if (t_object *a = wrapper_attr_find(box, name)) return a;
    void *ob = rux_pxm_obex_pxmob_get(box);
    return ob && name ? object_attr_get(ob, name) : nullptr;
}

// The box for its wrapper's attributes (and when no name is known), the library object for its
// own.
void *attr_gettarget(void *box, t_symbol *name) {
    if (!name || wrapper_attr_find(box, name)) return box;
    void *ob = rux_pxm_obex_pxmob_get(box);
    // Null tells the caller that neither the box nor its library object knows the name.
    return ob && object_attr_get(ob, name) ? ob : nullptr;
}

// Takes a name, an index and a value, reads the attribute's present values, replaces one and sets
// the whole list again. With values 10 20, index 3 and value 5, the list grows to four atoms and
// becomes 10 20 0 5. A missing index or value counts as 0.
void attrindex(void *box, t_symbol *, long ac, t_atom *av) {
    t_symbol *name = ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : wrapper_syms().empty;
    const long index = ac > 1 && av ? static_cast<long>(atom_getlong(av + 1)) : 0;
    t_atom value;
    // The atom is copied whole, so a float or a symbol keeps its type.
    if (ac > 2 && av) value = av[2];
    else atom_setlong(&value, 0);
    auto *attr = static_cast<t_object *>(attr_get(box, name));
    if (!attr) {
        pxm_object_error(box, "attrindex: no attribute %s", name->name);
        return;
    }
    // attr_is_array writes the size only for an array attribute, so for others the general limit
    // stands. An array of size 4 takes indexes 0 to 3.
    long most = kMostIndexes;
    attr_is_array(attr, &most);
    if (index < 0 || index >= most) {
        pxm_object_error(box, "attrindex: index %ld of attribute %s outside 0 to %ld", index, name->name, most - 1);
        return;
    }
    // The wrapper flag chooses the getter in box_attr_values, so it must come from the same lookup
    // that attr_get tried first.
    const BoxAttr a = describe(name, attr, wrapper_attr_find(box, name) != nullptr);
    AtomList current;
    box_attr_values(box, a, current);
    std::vector<t_atom> list(static_cast<size_t>(std::max(current.ac, index + 1)));
    // Zeros go in before the present values, so that the places between the old end and the new
    // index are defined.
    for (t_atom &x : list) atom_setlong(&x, 0);
    for (long i = 0; i < current.ac && current.av; ++i) list[static_cast<size_t>(i)] = current.av[i];
    list[static_cast<size_t>(index)] = value;
    // The new list goes to the box as an ordinary message named after the attribute, not straight
    // to the setter.
    typedmess(static_cast<t_object *>(box), name, static_cast<long>(list.size()), list.data());
}

}  // namespace

// The two groups are joined without merging: a name found in both appears twice, the wrapper's
// entry first, and the wrapper flag tells them apart.
std::vector<BoxAttr> box_attributes(void *box, bool sorted) {
    std::vector<BoxAttr> out;
    if (t_pxm_linklist *list = rux_pxm_obex_attrlist_get(box)) {
        for (long i = 0, n = pxm_linklist_getsize(list); i < n; ++i)
            if (auto *attr = static_cast<t_object *>(pxm_linklist_getindex(list, i)))
                out.push_back(describe(name_of(attr), attr, true));
    }
    void *ob = rux_pxm_obex_pxmob_get(box);
    // Without a library object the holder stays empty, so the loop below never runs with a null
    // object.
    Names names(ob);
    if (sorted && names.count > 0) symbolarray_sort(names.count, names.names);
    for (long i = 0; i < names.count; ++i)
        if (t_object *attr = object_attr_get(ob, names.names[i])) out.push_back(describe(names.names[i], attr, false));
    return out;
}

// A wrapper attribute's error code passes through unchanged; for the library object, a missing
// object and a failed getter both become PXM_ERR_GENERIC.
t_pxm_result box_attr_values(void *box, const BoxAttr &a, AtomList &values) {
    if (a.wrapper) return rux_pxm_obex_attr_get(box, a.name, &values.ac, &values.av);
    void *ob = rux_pxm_obex_pxmob_get(box);
    if (!ob || object_attr_getvalueof(ob, a.name, &values.ac, &values.av) != RUX_ERR_NONE) return PXM_ERR_GENERIC;
    return PXM_ERR_NONE;
}

t_symbol *attr_type(t_object *attr) {
    static t_symbol *const chr = gensym("char"), *const lng = gensym("long"), *const f32 = gensym("float32"),
                           *const f64 = gensym("float64"), *const word_int = gensym("int"),
                           *const word_float = gensym("float");
    auto *type = static_cast<t_symbol *>(object_method(attr, attr_syms().gettype));
    if (type == chr || type == lng) return word_int;
    if (type == f32 || type == f64) return word_float;
    return type ? type : wrapper_syms().empty;
}

// When the answer is false, size is left untouched; attrindex relies on that to keep its preset
// limit.
bool attr_is_array(t_object *attr, long *size) {
    static t_symbol *const array = gensym("pxm_attr_offset_array");
    if (object_classname(attr) != array) return false;
    *size = answer_long(attr, attr_syms().getsize);
    return true;
}

}  // namespace pxm

using namespace pxm;

extern "C" {

PXM_API t_pxm_result rux_pxm_object_attr_dump(void *box) { return object_attr_dump(box); }

// Adds the standard messages to the class being set up. The library class may be null, and then
// only the box's messages are added.
PXM_API t_pxm_result rux_pxm_classex_standard_wrap(t_rux_pxm_classex *, t_class *pxmclass, long) {
    if (pxmclass) rux_pxm_class_addmethods(pxmclass);
    const struct {
        const char *name;
        t_method real;
    } deferred[] = {
        {"getattributes", as_method(getattributes_real)}, {"getstate", as_method(getstate_real)},
        {"summary", as_method(box_summary)},              {"importattrs", as_method(importattrs_real)},
        {"exportattrs", as_method(exportattrs_real)},     {"exportsummary", as_method(exportsummary_real)},
    };
    // These six bodies run later from the low-priority queue, so they cannot hand a result back to
    // the sender.
    for (const auto &d : deferred) rux_addmethod_defer_low(d.real, d.name);
    const struct {
        const char *name;
        t_method fun;
    } code[] = {
        {"dumpout", as_method(rux_pxm_obex_dumpout)}, {"quickref", as_method(box_quickref)},
        {"attr_getnames", as_method(attr_getnames)},  {"attr_get", as_method(attr_get)},
        {"attr_gettarget", as_method(attr_gettarget)}, {"attrindex", as_method(attrindex)},
    };
    // These are called directly, since most answer through a return value or the caller's
    // pointers. A_CANT is also what makes each_message leave them out of the summary and the quick
    // reference.
    for (const auto &c : code) addmess(c.fun, c.name, A_CANT, 0);
    return PXM_ERR_NONE;
}

}  // extern "C"
