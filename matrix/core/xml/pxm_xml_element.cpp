// The attribute nodes of elements: found by name, set (one node per name), removed, and their
// values read and written through the attribute "nodevalue".
#include <algorithm>
#include <vector>

#include "pxm_atom.h"
#include "pxm_memory.h"
#include "matrix/core/objects/pxm_linklist_class.h"
#include "matrix/core/xml/pxm_xml_internal.h"
#include "rux_object.h"

namespace pxm {

namespace {

// Keeps an element's attributes as nodes in a linked list, made when first needed, and converts
// between their atom values and plain numbers or symbols. Lookups by name share one list search,
// which answers null for a missing element, list or name. The typed getters take a copy of the
// value through pxm_xml_element_getattribute and free it again. The typed setters build an atom
// array and end in pxm_xml_element_setattribute, which rewrites the node of that name or makes a
// new one and hands it to pxm_xml_element_setattributenode.
t_pxm_xml_attribute *find(t_pxm_xml_element *x, t_symbol *name) {
    if (!x || !x->node.attributes || !name) return nullptr;
    void *found = nullptr;
    pxm_linklist_findfirst(x->node.attributes, &found, reinterpret_cast<t_cmpfn>(pxm_xml_attr_symcompare), name);
    return static_cast<t_pxm_xml_attribute *>(found);
}

// Deletes (and frees) the list entry holding the attribute.
void delete_entry(t_pxm_xml_element *x, t_pxm_xml_attribute *attr) {
    // The list deletes by position, so the pointer is turned into an index first; a negative one
    // means the list does not hold it.
    const long index = pxm_linklist_objptr2index(x->node.attributes, attr);
    if (index >= 0) pxm_linklist_deleteindex(x->node.attributes, index);
}

// The value of the named attribute, freshly copied; false when there is no such attribute.
struct Value {
    // The zero and null starts matter: pxm_xml_element_getattribute returns without touching
    // either when the name is not found, and the destructor tests av.
    long ac = 0;
    t_atom *av = nullptr;
    bool found = false;
    Value(t_pxm_xml_element *x, t_symbol *name) {
        found = x && name && pxm_xml_element_getattribute(x, name, &ac, &av) == PXM_ERR_NONE;
    }
    ~Value() {
        // The byte count is worked out from ac, so ac must stay as the call reported it: three
        // atoms free three times sizeof(t_atom).
        if (av) pxm_freebytes(av, ac * static_cast<long>(sizeof(t_atom)));
    }
    // A copied holder would free the same atoms a second time.
    Value(const Value &) = delete;
    Value &operator=(const Value &) = delete;
};

// Converts the first atom before v goes out of scope and frees it. A missing attribute and one
// with no atoms both give `none`.
template <typename T, typename Get> T first_of(t_pxm_xml_element *x, t_symbol *name, T none, Get get) {
    Value v(x, name);
    return v.found && v.ac > 0 && v.av ? get(v.av) : none;
}

// Copies at most count items but returns the value's full length, so a caller can tell that its
// array was too short: five atoms read with count 2 fill vals[0] and vals[1] and return 5. Entries
// past the copied ones are left as they were.
template <typename T, typename Get>
long array_of(t_pxm_xml_element *x, t_symbol *name, long count, T *vals, Get get) {
    if (!vals) return 0;
    Value v(x, name);
    if (!v.found || !v.av) return 0;
    for (long i = 0; i < std::min(count, v.ac); ++i) vals[i] = get(v.av + i);
    return v.ac;
}

template <typename T, typename Set>
t_pxm_result set_array(t_pxm_xml_element *x, t_symbol *name, long count, const T *vals, Set set) {
    if (!x || !name || !vals) return PXM_ERR_GENERIC;
    // A negative count is treated as 0, since its conversion to size_t would ask for a huge
    // vector. The atoms live until the call below has returned.
    std::vector<t_atom> atoms(static_cast<size_t>(std::max(count, 0L)));
    for (size_t i = 0; i < atoms.size(); ++i) set(&atoms[i], vals[i]);
    return pxm_xml_element_setattribute(x, name, static_cast<long>(atoms.size()), atoms.data());
}

}  // namespace

bool xml_element_appendattribute(t_pxm_xml_element *x, t_pxm_xml_attribute *attr) {
    if (!x->node.attributes) x->node.attributes = pxm_linklist_new();
    t_pxm_linklist_node *n = x->node.attributes ? node_new(attr) : nullptr;
    // The attribute is neither linked nor freed on this path, so it stays with the caller.
    if (!n) return false;
    GlobalRegion region;
    link_before(x->node.attributes, n, nullptr);
    return true;
}

}  // namespace pxm

using namespace pxm;

extern "C" {

PXM_API long pxm_xml_element_symcompare(void *node, void *name) {
    // Compares symbol pointers, not characters. The cast from void pointer relies on the
    // t_pxm_xml_node being the first member of the node passed in.
    return node && name && static_cast<t_pxm_xml_node *>(node)->nodename == name ? 1 : 0;
}

PXM_API long pxm_xml_attr_symcompare(void *node, void *name) { return pxm_xml_element_symcompare(node, name); }

PXM_API t_pxm_xml_attribute *pxm_xml_element_getattributenode(t_pxm_xml_element *x, t_symbol *name) {
    return find(x, name);
}

// Appends the attribute, then deletes another one of the same name. With id and class in the list,
// setting a new id node leaves class, then the new id, so a replaced attribute moves to the end.
// Setting a node that is already listed does not link it twice.
PXM_API t_pxm_result pxm_xml_element_setattributenode(t_pxm_xml_element *x, t_pxm_xml_attribute *attr) {
    if (!x || !attr) return PXM_ERR_GENERIC;
    if (!x->node.attributes) x->node.attributes = pxm_linklist_new();
    t_pxm_linklist *list = x->node.attributes;
    if (!list) return PXM_ERR_GENERIC;
    t_pxm_linklist_node *same = nullptr;
    {
        // One walk finds both the node itself and another of its name.
        GlobalRegion region;
        bool present = false;
        for (t_pxm_linklist_node *n = list->head; n; n = n->next) {
            // The node itself must not count as `same`, or setting it again would delete it.
            if (n->obj == attr) present = true;
            else if (!same && pxm_xml_attr_symcompare(n->obj, attr->node.nodename)) same = n;
        }
        if (!present)
            if (t_pxm_linklist_node *n = node_new(attr)) link_before(list, n, nullptr);
    }
    // Deleted only after the walk, which still reads the next pointer of the entry it has matched.
    if (same) pxm_linklist_deleteptr(list, same);
    return PXM_ERR_NONE;
}

// Goes by the name of attr, not its address: the node that the element holds under that name is
// deleted, even if attr is a different one. Finding nothing is still success, unlike in
// pxm_xml_element_removeattribute.
PXM_API t_pxm_result pxm_xml_element_removeattributenode(t_pxm_xml_element *x, t_pxm_xml_attribute *attr) {
    if (x && attr)
        if (t_pxm_xml_attribute *found = find(x, attr->node.nodename)) delete_entry(x, found);
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_xml_element_removeattribute(t_pxm_xml_element *x, t_symbol *name) {
    t_pxm_xml_attribute *found = find(x, name);
    if (!found) return PXM_ERR_GENERIC;
    delete_entry(x, found);
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_xml_element_getattribute(t_pxm_xml_element *x, t_symbol *name, long *ac, t_atom **av) {
    t_pxm_xml_attribute *found = find(x, name);
    if (!found) return PXM_ERR_GENERIC;
    return static_cast<t_pxm_result>(object_attr_getvalueof(found, xml_syms().nodevalue, ac, av));
}

PXM_API t_pxm_result pxm_xml_element_setattribute(t_pxm_xml_element *x, t_symbol *name, long ac, t_atom *av) {
    if (!x) return PXM_ERR_GENERIC;
    if (!x->node.attributes) x->node.attributes = pxm_linklist_new();
    if (!x->node.attributes) return PXM_ERR_GENERIC;
    // An existing node keeps its address and its place in the list; only its value changes.
    if (t_pxm_xml_attribute *found = find(x, name))
        return static_cast<t_pxm_result>(object_attr_setvalueof(found, xml_syms().nodevalue, ac, av));
    t_pxm_xml_attribute *attr = pxm_xml_attribute_new();
    if (!attr) return PXM_ERR_GENERIC;
    // find answers null for a null name, so each such call makes a new node named with the empty
    // symbol, and pxm_xml_element_setattributenode then drops an earlier one.
    attr->node.nodename = name ? name : xml_syms().empty;
    // Attributes are not linked as children, so link_child does not fill in their document; it is
    // copied from the element.
    attr->node.ownerdocument = x->node.ownerdocument;
    object_attr_setvalueof(attr, xml_syms().nodevalue, ac, av);
    return pxm_xml_element_setattributenode(x, attr);
}

PXM_API t_atom_long pxm_xml_element_getattribute_long(t_pxm_xml_element *x, t_symbol *name) {
    // A result of 0 can mean a missing attribute as well as a stored zero.
    return first_of<t_atom_long>(x, name, 0, pxm_atom_getlong);
}

PXM_API t_atom_float pxm_xml_element_getattribute_float(t_pxm_xml_element *x, t_symbol *name) {
    return first_of<t_atom_float>(x, name, 0.f, pxm_atom_getfloat);
}

PXM_API t_symbol *pxm_xml_element_getattribute_sym(t_pxm_xml_element *x, t_symbol *name) {
    // The fallback is the empty symbol rather than null, so its name can be read without a check.
    return first_of<t_symbol *>(x, name, xml_syms().empty, pxm_atom_getsym);
}

PXM_API long pxm_xml_element_getattribute_long_array(t_pxm_xml_element *x, t_symbol *name, long count,
                                                     t_atom_long *vals) {
    return array_of(x, name, count, vals, pxm_atom_getlong);
}

PXM_API long pxm_xml_element_getattribute_float_array(t_pxm_xml_element *x, t_symbol *name, long count,
                                                      t_atom_float *vals) {
    return array_of(x, name, count, vals, pxm_atom_getfloat);
}

PXM_API long pxm_xml_element_getattribute_sym_array(t_pxm_xml_element *x, t_symbol *name, long count,
                                                    t_symbol **vals) {
    return array_of(x, name, count, vals, pxm_atom_getsym);
}

PXM_API t_pxm_result pxm_xml_element_setattribute_long(t_pxm_xml_element *x, t_symbol *name, t_atom_long v) {
    // The address of the parameter serves as an array of one; set_array copies it into an atom
    // before this returns.
    return pxm_xml_element_setattribute_long_array(x, name, 1, &v);
}

PXM_API t_pxm_result pxm_xml_element_setattribute_float(t_pxm_xml_element *x, t_symbol *name, t_atom_float v) {
    return pxm_xml_element_setattribute_float_array(x, name, 1, &v);
}

PXM_API t_pxm_result pxm_xml_element_setattribute_sym(t_pxm_xml_element *x, t_symbol *name, t_symbol *v) {
    return pxm_xml_element_setattribute_sym_array(x, name, 1, &v);
}

PXM_API t_pxm_result pxm_xml_element_setattribute_long_array(t_pxm_xml_element *x, t_symbol *name, long count,
                                                             const t_atom_long *vals) {
    return set_array(x, name, count, vals, [](t_atom *a, t_atom_long v) { pxm_atom_setlong(a, v); });
}

PXM_API t_pxm_result pxm_xml_element_setattribute_float_array(t_pxm_xml_element *x, t_symbol *name, long count,
                                                              const t_atom_float *vals) {
    return set_array(x, name, count, vals, [](t_atom *a, t_atom_float v) { pxm_atom_setfloat(a, v); });
}

PXM_API t_pxm_result pxm_xml_element_setattribute_sym_array(t_pxm_xml_element *x, t_symbol *name, long count,
                                                            t_symbol **vals) {
    // T is t_symbol * here, so the symbol pointers are stored in the atoms and no text is copied.
    return set_array(x, name, count, vals, [](t_atom *a, t_symbol *v) { pxm_atom_setsym(a, v); });
}

}  // extern "C"
