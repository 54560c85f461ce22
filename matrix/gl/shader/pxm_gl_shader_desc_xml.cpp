// Reading the elements and attributes of a parsed shader description.
#include <cstring>

#include "matrix/gl/shader/pxm_gl_shader_desc.h"
#include "pxm_library.h"
#include "pxm_memory.h"
#include "rux_atom.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Turns a parsed XML tree into plain records. An iterative walk follows the child, sibling and
// parent links, and elements are picked by comparing interned symbols. The record builders then
// take one such element and read its attributes through the small typed readers, turning empty
// symbols into null or a default where the record asks for it. Attribute lists are copied into
// vectors, but a program's inline text stays a pointer into the tree, so that record must not
// outlive the document.
struct NodeKinds {
    t_symbol *element, *cdata, *comment;
};
const NodeKinds &kinds() {
    // Looked up once, on first use. gensym gives the same pointer for the same text, so node kinds
    // can be compared by pointer.
    static const NodeKinds k = {gensym("element"), gensym("cdata"), gensym("comment")};
    return k;
}

// Visits the nodes below `root` (not root itself) in document order until `visit` answers true.
template <typename F> void walk_below(t_pxm_xml_node *root, F visit) {
    t_pxm_xml_node *n = root ? root->firstchild : nullptr;
    while (n) {
        if (visit(n)) return;
        // Children come before siblings: with A (holding A1) and B below the root, the order is A,
        // A1, B.
        if (n->firstchild) {
            n = n->firstchild;
            continue;
        }
        while (n && n != root && !n->nextsibling) n = n->parentnode;
        // Stopping at the root keeps the walk inside its subtree; going on to the root's own
        // sibling would, for example, mix one language element's binds with the next one's.
        if (!n || n == root) return;
        n = n->nextsibling;
    }
}

t_symbol *empty_as_null(t_symbol *s) { return s && s->name && s->name[0] ? s : nullptr; }

}  // namespace

std::vector<t_pxm_xml_element *> desc_elements(t_pxm_xml_node *node, const char *tag) {
    std::vector<t_pxm_xml_element *> out;
    if (!node) return out;
    t_symbol *name = gensym(tag);
    // The answer is false even on a match, so the walk covers the whole subtree and also finds
    // matches nested in other matches.
    const auto take = [&](t_pxm_xml_node *n) {
        if (n->nodetype == kinds().element && n->nodename == name) out.push_back(reinterpret_cast<t_pxm_xml_element *>(n));
        return false;
    };
    // walk_below skips its root, so the starting node is tested here.
    take(node);
    walk_below(node, take);
    return out;
}

t_symbol *desc_sym(t_pxm_xml_element *e, const char *name) { return pxm_xml_element_getattribute_sym(e, gensym(name)); }

long desc_long(t_pxm_xml_element *e, const char *name) {
    return static_cast<long>(pxm_xml_element_getattribute_long(e, gensym(name)));
}

// Asks for the attribute node, not its value, which tells a missing number from one written as 0;
// desc_long reads both as 0.
bool desc_has(t_pxm_xml_element *e, const char *name) {
    return pxm_xml_element_getattributenode(e, gensym(name)) != nullptr;
}

std::vector<t_atom> desc_atoms(t_pxm_xml_element *e, const char *name) {
    long ac = 0;
    t_atom *av = nullptr;
    std::vector<t_atom> out;
    if (pxm_xml_element_getattribute(e, gensym(name), &ac, &av) != 0 || !av) return out;
    if (ac > 0) out.assign(av, av + ac);
    // The array belongs to the caller, so it is freed once copied, also when it came back with no
    // atoms.
    pxm_freebytes(av, static_cast<long>(ac * static_cast<long>(sizeof(t_atom))));
    return out;
}

DescProgram desc_program(t_pxm_xml_element *e) {
    const ShaderSyms &s = shader_syms();
    DescProgram p{};
    p.type = desc_sym(e, "type");
    p.name = desc_sym(e, "name");
    p.profile = desc_sym(e, "profile");
    p.entry = desc_sym(e, "entry");
    p.input_type = p.output_type = _pxm_sym_nothing;
    if (p.type == s.geometry || p.type == s.gp) {
        p.vertices_out = desc_long(e, "vertices_out");
        p.input_type = desc_sym(e, "input_type");
        p.output_type = desc_sym(e, "output_type");
    }
    p.file = _pxm_sym_nothing;
    // A source attribute wins over an object attribute, and either one returns before the text
    // search, leaving text null even if the element has inline text.
    if (t_symbol *source = desc_sym(e, "source"); empty_as_null(source)) {
        p.file = source;
        return p;
    }
    if (t_symbol *object = desc_sym(e, "object"); empty_as_null(object)) {
        p.file = object;
        p.isobject = 1;
        return p;
    }
    // The first CDATA section; a comment only when the element has no CDATA section at all.
    t_pxm_xml_charnode *cdata = nullptr, *comment = nullptr;
    // A comment met on the way is only remembered, since a CDATA section may still follow; the
    // first CDATA section ends the walk.
    walk_below(&e->node, [&](t_pxm_xml_node *n) {
        if (n->nodetype == kinds().cdata) cdata = reinterpret_cast<t_pxm_xml_charnode *>(n);
        else if (!comment && n->nodetype == kinds().comment) comment = reinterpret_cast<t_pxm_xml_charnode *>(n);
        return cdata != nullptr;
    });
    t_pxm_xml_charnode *text = cdata ? cdata : comment;
    if (text && text->data && text->length > 0) {
        p.text = text->data;
        p.length = text->length;
    }
    return p;
}

DescParam desc_param(t_pxm_xml_element *e) {
    DescParam p;
    p.name = desc_sym(e, "name");
    p.type = empty_as_null(desc_sym(e, "type"));
    if (!p.type) p.type = shader_syms().float_;
    p.transform = empty_as_null(desc_sym(e, "transform"));
    p.state = empty_as_null(desc_sym(e, "state"));
    p.count = desc_long(e, "count");
    // A missing count reads as 0 and becomes 1, as does a negative one; 2 and above stay.
    if (p.count < 2) p.count = 1;
    p.defaults = desc_atoms(e, "default");
    return p;
}

DescBind desc_bind(t_pxm_xml_element *e) {
    return DescBind{desc_sym(e, "param"), desc_sym(e, "program"), desc_sym(e, "target")};
}

}  // namespace pxm::gl
