// Attribute files: "exportattrs" writes the attributes a user may read and set, in the order of
// their names, as text (the document never holds the object's own atoms, nor the objects they
// name); "importattrs" reads such a file whole and sets again those the user may set, under
// whatever root element they stand.
#include "pxm_attr_xml.h"

#include <string>

#include "pxm_xml.h"
#include "matrix/core/objects/pxm_linklist_class.h"
#include "matrix/core/pxm_result.h"
#include "matrix/core/objects/pxm_wrapper_internal.h"
#include "matrix/core/xml/pxm_xml_internal.h"
#include "rux_obex.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace pxm {

namespace {

struct AttrFileSyms {
    t_symbol *root, *attribute, *name, *value, *cls, *usercanset, *usercanget, *getname;
};

// The symbols are looked up on the first call and shared by export and import, so both use the
// same element and attribute names.
const AttrFileSyms &syms() {
    static const AttrFileSyms s{gensym("kq4object"), gensym("attribute"),  gensym("name"),
                                gensym("value"),     gensym("class"),      gensym("usercanset"),
                                gensym("usercanget"), gensym("getname")};
    return s;
}

// Both rights are needed for export, while apply asks for the right to set alone. A null attribute
// counts as no.
bool user_may_get_and_set(t_object *attr) {
    return attr && object_method(attr, syms().usercanset) && object_method(attr, syms().usercanget);
}

// The element of one attribute: its name, and its value as text when it has one.
t_pxm_xml_element *attribute_element(t_pxm_xml_document *doc, void *x, t_symbol *name, t_object *attr) {
    t_pxm_xml_element *el = pxm_xml_document_createelement(doc, syms().attribute);
    if (!el) return nullptr;
    pxm_xml_element_setattribute_sym(el, syms().name, static_cast<t_symbol *>(object_method(attr, syms().getname)));
    AtomList value;
    object_attr_getvalueof(x, name, &value.ac, &value.av);
    // An empty value leaves the element with its name and no value node; on import apply then
    // passes on a count of 0.
    if (value.ac > 0 && value.av) {
        std::string text;
        xml_atoms_text(text, value.av, value.ac);
        if (t_pxm_xml_attribute *a = pxm_xml_document_createattribute(doc, syms().value)) {
            pxm_xml_node_setnodevalasstring(&a->node, text.c_str());
            pxm_xml_element_setattributenode(el, a);
        }
    }
    return el;
}

// Builds the document under one root element. Each failure just ends or skips its part, so
// pxm_exportattrs still writes whatever was built by then.
void fill(t_pxm_xml_document *doc, void *x) {
    t_pxm_xml_element *root = pxm_xml_document_createelement(doc, syms().root);
    if (!root) return;
    pxm_xml_node_appendchild(&doc->node, &root->node);
    t_symbol *classname = object_classname(x);
    if (classname && classname->name[0]) {
        std::string dotted = classname->name;
        // The class name is written with dots for underscores: my_obj becomes my.obj. Import
        // doesn't read it back.
        for (char &c : dotted)
            if (c == '_') c = '.';
        pxm_xml_element_setattribute_sym(root, syms().cls, gensym(dotted.c_str()));
    }
    long count = 0;
    t_symbol **names = nullptr;
    if (object_attr_getnames(x, &count, &names) != RUX_ERR_NONE || !names) return;
    // Sorting makes the file's order independent of the order in which the object lists its
    // attributes.
    symbolarray_sort(count, names);
    for (long i = 0; i < count; ++i) {
        t_object *attr = object_attr_get(x, names[i]);
        if (!user_may_get_and_set(attr)) continue;
        if (t_pxm_xml_element *el = attribute_element(doc, x, names[i], attr))
            pxm_xml_node_appendchild(&root->node, &el->node);
    }
    // Frees the array of names; the symbols in it belong to the symbol table.
    sysmem_freeptr(names);
}

// Sets one attribute from its element. A missing value node leaves the list empty, and the setter
// is still called with a count of 0.
void apply(void *x, t_pxm_xml_element *el) {
    t_symbol *name = pxm_xml_element_getattribute_sym(el, syms().name);
    AtomList value;
    if (t_pxm_xml_attribute *v = pxm_xml_element_getattributenode(el, syms().value))
        object_attr_getvalueof(v, xml_syms().nodevalue, &value.ac, &value.av);
    // The message is for an attribute that exists but may not be set. A name the object has no
    // attribute for doesn't stop here and goes on to object_attr_setvalueof.
    if (object_attr_get(x, name) && !object_attr_usercanset(x, name)) {
        pxm_object_error(x, "pxm_object_importattrs: attribute %s can not be set", name->name);
        return;
    }
    object_attr_setvalueof(x, name, value.ac, value.av);
}

}  // namespace

// Fills a temporary document from the object and writes it with the caller's file arguments. The
// result is kept in r so that the document can be freed on success and failure alike.
void *pxm_exportattrs(void *x, t_symbol *, long ac, t_atom *av) {
    if (!x) return result_word(PXM_ERR_INVALID_PTR);
    t_pxm_xml_document *doc = pxm_xml_document_new();
    if (!doc) return nullptr;
    fill(doc, x);
    const t_pxm_result r = pxm_xml_document_write(doc, nullptr, ac, av);
    object_free(doc);
    return result_word(r);
}

// Works in two steps: the whole file is read into a document, then each element found is applied
// to the object. A read error returns before the first attribute is set, so the object keeps its
// state.
void *pxm_importattrs(void *x, t_symbol *s, long ac, t_atom *av) {
    if (!x) return result_word(PXM_ERR_INVALID_PTR);
    t_pxm_xml_document *doc = pxm_xml_document_new();
    if (!doc) return nullptr;
    if (pxm_xml_document_read(doc, s, ac, av) != PXM_ERR_NONE) {
        // Nothing of a damaged file is applied.
        pxm_object_error(x, "pxm_object_importattrs: error reading import file");
        object_free(doc);
        return result_word(PXM_ERR_GENERIC);
    }
    t_pxm_linklist *found = nullptr;
    pxm_xml_node_collectbytagname(&doc->node, syms().attribute, &found);
    if (found) {
        // An attribute that apply refuses doesn't stop the loop or change the result; the ones
        // after it are still set.
        for (t_pxm_linklist_node *n = found->head; n; n = n->next)
            if (n->obj) apply(x, static_cast<t_pxm_xml_element *>(n->obj));
        pxm_linklist_chuck(found);
    }
    // The elements in the list belong to the document, so it is freed after the loop and after the
    // list.
    object_free(doc);
    return nullptr;
}

}  // namespace pxm
