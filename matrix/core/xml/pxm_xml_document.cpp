// Documents: the nodes they make, their file name and encoding, and the tree posted to the
// console.
#include <cstring>
#include <string>

#include "pxm_atom.h"
#include "matrix/core/xml/pxm_xml_internal.h"

namespace pxm {

namespace {

// Makes nodes that point back to their document, keeps the document's file name and encoding as
// symbols, and posts its tree to the console as indented tags. Elements and attributes get name
// and owner through one template; character nodes get theirs from xml_charnode_make. A new node is
// not yet in the tree: the caller links it, for example with pxm_xml_node_appendchild.
constexpr size_t kPrintLineBytes = 1024;

std::string print_line(t_pxm_xml_node *n, long depth) {
    // Four spaces per level: depth 0 starts at the margin, depth 2 after eight spaces.
    std::string line(static_cast<size_t>(depth) * 4, ' ');
    line += '<';
    line += n->nodename->name;
    if (t_pxm_linklist *attrs = n->attributes) {
        for (long i = 0, count = pxm_linklist_getsize(attrs); i < count; ++i) {
            auto *a = static_cast<t_pxm_xml_node *>(pxm_linklist_getindex(attrs, i));
            if (!a) continue;
            char value[kPrintLineBytes];
            char *buffer = value;
            long size = sizeof value;
            pxm_xml_node_getnodevalasstring(a, &size, &buffer);
            line += ' ';
            line += a->nodename->name;
            line += "=\"";
            line += value;
            line += '"';
        }
    }
    return line;
}

// The new node with its name, owned by the document.
template <typename T> T *named(T *x, t_pxm_xml_document *owner, t_symbol *name) {
    if (!x) return nullptr;
    // A null name becomes the empty symbol, because print_line reads nodename->name without a
    // check.
    x->node.nodename = name ? name : xml_syms().empty;
    x->node.ownerdocument = owner ? &owner->node : nullptr;
    return x;
}

void post_line(t_pxm_xml_node *n, std::string line) {
    // Leaves room for a terminating zero within 1024 bytes: a line of 1500 bytes keeps its first
    // 1023 and loses its closing bracket.
    if (line.size() > kPrintLineBytes - 1) line.resize(kPrintLineBytes - 1);
    // Posted through "%s" so that a percent sign in a name or value is not taken as a format
    // directive.
    pxm_object_post(n, "%s", line.c_str());
}

}  // namespace

}  // namespace pxm

using namespace pxm;

extern "C" {

PXM_API t_pxm_xml_element *pxm_xml_document_createelement(t_pxm_xml_document *x, t_symbol *tag) {
    return named(pxm_xml_element_new(), x, tag);
}

PXM_API t_pxm_xml_attribute *pxm_xml_document_createattribute(t_pxm_xml_document *x, t_symbol *name) {
    return named(pxm_xml_attribute_new(), x, name);
}

PXM_API t_pxm_xml_text *pxm_xml_document_createtextnode(t_pxm_xml_document *x, const char *text) {
    return xml_charnode_make(xml_class(xml_syms().text), x, text, text ? std::strlen(text) : 0);
}

PXM_API t_pxm_xml_comment *pxm_xml_document_createcomment(t_pxm_xml_document *x, const char *text) {
    return xml_charnode_make(xml_class(xml_syms().comment), x, text, text ? std::strlen(text) : 0);
}

PXM_API t_pxm_xml_cdata *pxm_xml_document_createcdatasection(t_pxm_xml_document *x, const char *text) {
    return xml_charnode_make(xml_class(xml_syms().cdata), x, text, text ? std::strlen(text) : 0);
}

PXM_API t_pxm_result pxm_xml_document_filename(t_pxm_xml_document *x, void *, long ac, t_atom *av) {
    if (!x) return PXM_ERR_GENERIC;
    // A missing first atom, or one that is not a symbol, resets the name to empty and still counts
    // as success.
    const bool named = ac > 0 && av && av[0].a_type == A_SYM && av[0].a_w.w_sym;
    x->filename = named ? av[0].a_w.w_sym : xml_syms().empty;
    return PXM_ERR_NONE;
}

// The names are compared as written: "UTF-8" is not one of them.
PXM_API t_pxm_result pxm_xml_document_setencoding(t_pxm_xml_document *x, t_symbol *encoding) {
    if (!x) return PXM_ERR_GENERIC;
    const XmlSyms &s = xml_syms();
    const bool known = encoding && (encoding == s.utf8 || encoding == s.utf16 || encoding == s.latin1 ||
                                    encoding == s.ascii);
    // An unknown or null encoding falls back to utf8 with native 0, whereas asking for utf8 itself
    // stores the same symbol with native 1.
    x->native = known ? 1 : 0;
    x->encoding = known ? encoding : s.utf8;
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_xml_document_print(t_pxm_xml_document *x) {
    if (!x) return PXM_ERR_GENERIC;
    // xml_walk stops at its root without visiting the root's siblings, so the top nodes are
    // stepped through here, each starting at depth 0.
    for (t_pxm_xml_node *top = x->node.firstchild; top; top = top->nextsibling) {
        xml_walk(
            top,
            [](t_pxm_xml_node *n, long depth) {
                std::string line = print_line(n, depth);
                // A childless node closes itself here and the leave step posts nothing for it: a
                // holding b gives <a>, then an indented <b />, then </a>.
                post_line(n, line + (n->firstchild ? ">" : " />"));
                return true;
            },
            [](t_pxm_xml_node *n, long depth) {
                if (n->firstchild)
                    post_line(n, std::string(static_cast<size_t>(depth) * 4, ' ') + "</" + n->nodename->name + ">");
            });
    }
    return PXM_ERR_NONE;
}

}  // extern "C"
