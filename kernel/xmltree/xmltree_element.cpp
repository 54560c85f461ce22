// The attributes of elements: attribute nodes kept in the element's attribute list, one per
// name, read and set by name.
#include <algorithm>
#include <vector>

#include "rux_atom.h"
#include "rux_linklist.h"
#include "rux_symbol.h"
#include "xmltree.h"

namespace rux {

namespace {

// Upper bound for the array setters. A count of 5000 stores the first 2048 values and drops the
// rest without an error.
constexpr long kMaxAtoms = 2048;

// The list is made on first use, so an element without attributes has a null list and readers must
// allow for that. False means the list could not be made.
bool make_list(t_xmltree_element *x) {
    if (!x->node.attributes) x->node.attributes = xmltree_list_new();
    return x->node.attributes != nullptr;
}

// The cast holds only while the node is the first member of the attribute struct;
// xmltree_element_symcompare relies on the same layout.
t_xmltree_node *attr_node(t_xmltree_element *x, t_symbol *name) {
    return reinterpret_cast<t_xmltree_node *>(xmltree_element_getattributenode(x, name));
}

// Shared body of the array setters: `set` packs each value into an atom, and the whole run becomes
// the value of one attribute. Null `vals` is refused even when the count is 0.
template <class T, class Set>
t_rux_err set_array(t_xmltree_element *x, t_symbol *name, long count, T *vals, Set set) {
    if (!x || !name || !vals) return RUX_ERR_GENERIC;
    // A negative count becomes 0, which keeps the vector size below from wrapping to a huge
    // number.
    count = std::clamp(count, 0L, kMaxAtoms);
    std::vector<t_atom> atoms(static_cast<size_t>(count));
    for (long i = 0; i < count; ++i) set(&atoms[i], vals[i]);
    return xmltree_element_setattribute(x, name, count, atoms.data());
}

t_rux_err set_one(t_xmltree_element *x, t_symbol *name, const t_atom &a) {
    if (!x || !name) return RUX_ERR_GENERIC;
    // The setter takes a pointer to a non-const atom, so it gets a local copy.
    t_atom copy = a;
    return xmltree_element_setattribute(x, name, 1, &copy);
}

}  // namespace

// Appends without looking for an attribute of the same name, so the caller must know that the name
// is new to this element. On false the list has not taken the attribute, and the caller still has
// to free it.
bool xmltree_element_appendattribute(t_xmltree_element *x, t_xmltree_attribute *attr) {
    return make_list(x) && linklist_append(x->node.attributes, attr) > 0;
}

}  // namespace rux

using namespace rux;

extern "C" {

// Match function for linklist_findfirst: 1 for a match, 0 otherwise. Names are compared as symbol
// pointers, which works because gensym gives one symbol per spelling; "Id" and "id" are therefore
// different names.
RUX_API long xmltree_element_symcompare(void *attr, void *name) {
    return name && attr && static_cast<t_xmltree_node *>(attr)->name == static_cast<t_symbol *>(name) ? 1 : 0;
}

RUX_API long xmltree_attr_symcompare(void *attr, void *name) { return xmltree_element_symcompare(attr, name); }

// Returns the node held in the element's list, not a copy, so the pointer is good only until that
// attribute is removed or replaced.
RUX_API t_xmltree_attribute *xmltree_element_getattributenode(t_xmltree_element *x, t_symbol *name) {
    if (!x || !name || !x->node.attributes) return nullptr;
    // Stays null when nothing matches, which is how callers learn that the attribute is missing.
    void *found = nullptr;
    linklist_findfirst(x->node.attributes, &found, xmltree_element_symcompare, name);
    return static_cast<t_xmltree_attribute *>(found);
}

// On success the element's list holds the node and the caller must not free it. A node that
// replaces another goes to the end of the list, not to the old one's place.
RUX_API t_rux_err xmltree_element_setattributenode(t_xmltree_element *x, t_xmltree_attribute *attr) {
    if (!x || !attr) return RUX_ERR_GENERIC;
    if (!make_list(x)) return RUX_ERR_OUT_OF_MEMORY;
    t_xmltree_attribute *existing = xmltree_element_getattributenode(x, attr->node.name);
    // Setting a node that is already in place must stop here; otherwise the code below would free
    // it and then append the freed pointer.
    if (existing == attr) return RUX_ERR_NONE;
    if (existing) {
        // Taken out of the list first, so that the list never holds a pointer to a freed node.
        linklist_chuckobject(x->node.attributes, existing);
        object_free(existing);
    }
    linklist_append(x->node.attributes, attr);
    return RUX_ERR_NONE;
}

// Frees the attribute, so node pointers fetched earlier for this name become invalid. A null
// element or an unknown name gives an error.
RUX_API t_rux_err xmltree_element_removeattribute(t_xmltree_element *x, t_symbol *name) {
    t_xmltree_attribute *attr = xmltree_element_getattributenode(x, name);
    if (!attr) return RUX_ERR_GENERIC;
    linklist_chuckobject(x->node.attributes, attr);
    object_free(attr);
    return RUX_ERR_NONE;
}

// Reports no error even when nothing was removed, unlike removal by name.
RUX_API t_rux_err xmltree_element_removeattributenode(t_xmltree_element *x, t_xmltree_attribute *attr) {
    if (attr) xmltree_element_removeattribute(x, attr->node.name);
    return RUX_ERR_NONE;
}

// Reads the value through the node's "nodevalue" object attribute. When the attribute is missing,
// `ac` and `av` are left untouched, so check the result before using them.
RUX_API t_rux_err xmltree_element_getattribute(t_xmltree_element *x, t_symbol *name, long *ac, t_atom **av) {
    t_xmltree_attribute *attr = xmltree_element_getattributenode(x, name);
    if (!attr) return RUX_ERR_GENERIC;
    return object_attr_getvalueof(attr, gensym("nodevalue"), ac, av);
}

RUX_API t_rux_err xmltree_element_setattribute(t_xmltree_element *x, t_symbol *name, long ac, t_atom *av) {
    if (!x || !name) return RUX_ERR_GENERIC;
    if (!make_list(x)) return RUX_ERR_OUT_OF_MEMORY;
    // An existing attribute keeps its node and its place in the list; only the value changes, so
    // pointers to the node stay valid.
    if (t_xmltree_attribute *existing = xmltree_element_getattributenode(x, name))
        return object_attr_setvalueof(existing, gensym("nodevalue"), ac, av);
    t_xmltree_attribute *attr = xmltree_attribute_new();
    if (!attr) return RUX_ERR_OUT_OF_MEMORY;
    attr->node.name = name;
    attr->node.ownerdocument = x->node.ownerdocument;
    // The value is filled in before the node is linked, so the list never shows a new attribute
    // without its value.
    xmltree_node_nodevalue(&attr->node, nullptr, ac, av);
    // The list exists and holds no node of this name, so this call goes straight to its append.
    return xmltree_element_setattributenode(x, attr);
}

// A missing attribute gives the empty symbol, not null, so the result can be used without a null
// check.
RUX_API t_symbol *xmltree_element_getattribute_sym(t_xmltree_element *x, t_symbol *name) {
    t_xmltree_node *a = attr_node(x, name);
    return a ? xmltree_node_getnodevalue_sym(a) : gensym("");
}

// Zero also stands for a missing attribute; use xmltree_element_getattributenode where the
// difference matters.
RUX_API t_atom_long xmltree_element_getattribute_long(t_xmltree_element *x, t_symbol *name) {
    t_xmltree_node *a = attr_node(x, name);
    return a ? xmltree_node_getnodevalue_long(a) : 0;
}

RUX_API t_atom_float xmltree_element_getattribute_float(t_xmltree_element *x, t_symbol *name) {
    t_xmltree_node *a = attr_node(x, name);
    return a ? xmltree_node_getnodevalue_float(a) : 0.0f;
}

RUX_API t_rux_err xmltree_element_setattribute_sym(t_xmltree_element *x, t_symbol *name, t_symbol *value) {
    t_atom a;
    atom_setsym(&a, value);
    return set_one(x, name, a);
}

RUX_API t_rux_err xmltree_element_setattribute_long(t_xmltree_element *x, t_symbol *name, t_atom_long value) {
    t_atom a;
    atom_setlong(&a, value);
    return set_one(x, name, a);
}

RUX_API t_rux_err xmltree_element_setattribute_float(t_xmltree_element *x, t_symbol *name, t_atom_float value) {
    t_atom a;
    atom_setfloat(&a, value);
    return set_one(x, name, a);
}

// Returns 0 and leaves `vals` untouched when the attribute is missing.
RUX_API long xmltree_element_getattribute_sym_array(t_xmltree_element *x, t_symbol *name, long max, t_symbol **vals) {
    t_xmltree_node *a = attr_node(x, name);
    return a ? xmltree_node_getnodevalue_sym_array(a, max, vals) : 0;
}

RUX_API long xmltree_element_getattribute_long_array(t_xmltree_element *x, t_symbol *name, long max,
                                                     t_atom_long *vals) {
    t_xmltree_node *a = attr_node(x, name);
    return a ? xmltree_node_getnodevalue_long_array(a, max, vals) : 0;
}

RUX_API long xmltree_element_getattribute_float_array(t_xmltree_element *x, t_symbol *name, long max,
                                                      t_atom_float *vals) {
    t_xmltree_node *a = attr_node(x, name);
    return a ? xmltree_node_getnodevalue_float_array(a, max, vals) : 0;
}

RUX_API t_rux_err xmltree_element_setattribute_sym_array(t_xmltree_element *x, t_symbol *name, long count,
                                                         t_symbol **vals) {
    return set_array(x, name, count, vals, [](t_atom *a, t_symbol *v) { atom_setsym(a, v); });
}

RUX_API t_rux_err xmltree_element_setattribute_long_array(t_xmltree_element *x, t_symbol *name, long count,
                                                          t_atom_long *vals) {
    return set_array(x, name, count, vals, [](t_atom *a, t_atom_long v) { atom_setlong(a, v); });
}

RUX_API t_rux_err xmltree_element_setattribute_float_array(t_xmltree_element *x, t_symbol *name, long count,
                                                           t_atom_float *vals) {
    return set_array(x, name, count, vals, [](t_atom *a, t_atom_float v) { atom_setfloat(a, v); });
}

}  // extern "C"
