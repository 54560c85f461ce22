// Internals of the XML document model shared by its classes, its reader and its writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "pxm_xml.h"

namespace pxm {

struct XmlSyms {
    t_symbol *empty, *document, *element, *attribute, *text, *comment, *cdata, *nodevalue, *specified;
    t_symbol *utf8, *utf16, *latin1, *ascii;
};
const XmlSyms &xml_syms();

enum : char { kNoValue = 0, kAtomValue = 1, kTextValue = 2 };

t_class *xml_class(t_symbol *nodetype);

inline bool xml_is_charnode(const t_pxm_xml_node *x) {
    const XmlSyms &s = xml_syms();
    return x->nodetype == s.text || x->nodetype == s.comment || x->nodetype == s.cdata;
}

// Visits the node and everything below it in document order without recursion: enter(node,
// depth) before a node's children (answering false skips them), leave(node, depth) after them.
template <typename Enter, typename Leave> void xml_walk(t_pxm_xml_node *root, Enter enter, Leave leave) {
    t_pxm_xml_node *n = root;
    long depth = 0;
    for (;;) {
        if (enter(n, depth) && n->firstchild) {
            n = n->firstchild;
            ++depth;
            continue;
        }
        for (;;) {
            leave(n, depth);
            if (n == root) return;
            if (n->nextsibling) {
                n = n->nextsibling;
                break;
            }
            n = n->parentnode;
            --depth;
        }
    }
}

// Appends an attribute node whose name the element does not hold yet (a parser refuses a tag
// that repeats a name), without looking for one: false when it cannot be linked.
bool xml_element_appendattribute(t_pxm_xml_element *x, t_pxm_xml_attribute *attr);

// Takes the node out of its parent's child list, as a node that goes away must.
void xml_leave_parent(t_pxm_xml_node *x);

// Appends the node (when it matches) and every descendant named `tag` to *list, made at the
// first match.
void pxm_xml_node_collectbytagname(t_pxm_xml_node *x, t_symbol *tag, t_pxm_linklist **list);

// Frees the value; objects named by its atoms go with it unless `keep` names them too.
void xml_value_clear(t_pxm_xml_node *x, const t_atom *keep = nullptr, long nkeep = 0);
// The atoms as the value's text: each followed by a space, the last space dropped.
void xml_atoms_text(std::string &out, const t_atom *av, long ac);
// The node's value as text, whole.
std::string xml_value_text(const t_pxm_xml_node *x);

// A character node of the class, owned by the document, holding a copy of `len` bytes.
t_pxm_xml_charnode *xml_charnode_make(t_class *c, t_pxm_xml_document *owner, const char *text, size_t len);
// Appends `len` bytes (no zero byte among them) to the node's data.
void xml_charnode_append(t_pxm_xml_charnode *x, const char *text, size_t len);

// The function as a method: its answer in the pointer-sized word that a method returns.
template <auto F> struct XmlMethod;
template <typename R, typename... A, R (*F)(A...)> struct XmlMethod<F> {
    static void *call(A... a) {
        if constexpr (std::is_void_v<R>) {
            F(a...);
            return nullptr;
        } else if constexpr (std::is_pointer_v<R>) {
            return const_cast<void *>(static_cast<const void *>(F(a...)));
        } else {
            return reinterpret_cast<void *>(static_cast<intptr_t>(F(a...)));
        }
    }
};
template <auto F> t_method xml_method() { return reinterpret_cast<t_method>(&XmlMethod<F>::call); }

}  // namespace pxm
