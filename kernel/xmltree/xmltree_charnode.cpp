// Character nodes (text, comments, CDATA sections): their data and the operations on it. Every
// change builds a new block and frees the old one.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "rux_class.h"
#include "rux_attr.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "xmltree.h"

namespace rux {

namespace {

// Copies the data by its stored length, not up to a terminator. Null data or a negative length
// gives an empty string. Being a copy, it stays valid when replace_data frees the node's block.
std::string data_of(const t_xmltree_charnode *x) {
    return x->data ? std::string(x->data, static_cast<size_t>(std::max(x->length, 0))) : std::string();
}

// The data becomes `head` followed by `tail`, in a new block.
t_rux_err replace_data(t_xmltree_charnode *x, const char *head, size_t head_len, const char *tail = nullptr,
                       size_t tail_len = 0) {
    // One byte more than the text, for the terminator that `length` does not count. Allocating
    // before anything is changed means a failure leaves the node with its old data.
    char *block = sysmem_newptr(head_len + tail_len + 1);
    if (!block) return RUX_ERR_OUT_OF_MEMORY;
    if (head_len) std::memcpy(block, head, head_len);
    if (tail_len) std::memcpy(block + head_len, tail, tail_len);
    block[head_len + tail_len] = 0;
    // The old block may go only after both copies, since `head` can be that very block:
    // xmltree_charnode_append passes x->data.
    if (x->data) sysmem_freeptr(x->data);
    x->data = block;
    x->length = static_cast<int32_t>(head_len + tail_len);
    return RUX_ERR_NONE;
}

t_rux_err replace_data(t_xmltree_charnode *x, const std::string &s) { return replace_data(x, s.data(), s.size()); }

template <class F>
t_method m(F f) {
    return reinterpret_cast<t_method>(f);
}

}  // namespace

t_xmltree_charnode *xmltree_charnode_make(t_class *c, t_xmltree_document *owner, const char *text, size_t len) {
    auto *x = static_cast<t_xmltree_charnode *>(object_alloc(c));
    if (!x) return nullptr;
    // The node type follows from the class; a class that is neither comment nor CDATA gives a text
    // node.
    t_symbol *type = c == xmltree_comment_class() ? xml_syms().comment
                     : c == xmltree_cdata_class() ? xml_syms().cdata
                                                  : xml_syms().text;
    xmltree_charnode_new(x, type);
    x->node.ownerdocument = &owner->node;
    // Null text leaves the data null with length 0, while an empty text still gets a block holding
    // just the terminator.
    if (text) replace_data(x, text, len);
    return x;
}

t_rux_err xmltree_charnode_append(t_xmltree_charnode *x, const char *text, size_t len) {
    // Appending "cde" to "ab" copies 2 and then 3 bytes into a block of 6 and sets the length to
    // 5. Without data the head length is 0, so the null pointer is not read.
    return replace_data(x, x->data, x->data ? static_cast<size_t>(std::max(x->length, 0)) : 0, text, len);
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void xmltree_charnode_new(t_xmltree_charnode *x, t_symbol *nodetype) {
    if (!x) return;
    xmltree_node_new(&x->node, nodetype);
    // Must follow xmltree_node_new, which sets the name to the empty symbol.
    x->node.name = x->node.nodetype;
    x->length = 0;
    x->data = nullptr;
}

RUX_API void xmltree_charnode_free(t_xmltree_charnode *x) {
    if (!x) return;
    if (x->data) sysmem_freeptr(x->data);
    x->data = nullptr;
    x->length = 0;
    xmltree_node_free(&x->node);
}

RUX_API void xmltree_text_free(t_xmltree_charnode *x) { xmltree_charnode_free(x); }
RUX_API void xmltree_comment_free(t_xmltree_charnode *x) { xmltree_charnode_free(x); }
RUX_API void xmltree_cdata_free(t_xmltree_charnode *x) { xmltree_charnode_free(x); }

RUX_API void xmltree_charnode_addinterface(t_class *c) {
    if (!c) return;
    class_addattr(c, attr_offset_new("length", gensym("long"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_xmltree_charnode, length))));
    class_addmethod(c, m(xmltree_charnode_substringdata), "substringdata", A_CANT, 0);
    class_addmethod(c, m(xmltree_charnode_appenddata), "appenddata", A_CANT, 0);
    class_addmethod(c, m(xmltree_charnode_insertdata), "insertdata", A_CANT, 0);
    class_addmethod(c, m(xmltree_charnode_deletedata), "deletedata", A_CANT, 0);
    class_addmethod(c, m(xmltree_charnode_replacedata), "replacedata", A_CANT, 0);
}

// Returns a new terminated block that the node keeps no pointer to, so the caller has to free it.
// Out-of-range arguments are clamped, not refused: with length 5, offset 9 and count 3 become 4
// and 1, the last byte.
RUX_API char *xmltree_charnode_substringdata(t_xmltree_charnode *x, long offset, long count) {
    // Rejecting length 0 here also keeps the clamp below valid, as its upper bound is length - 1.
    if (!x || !x->data || x->length <= 0) return nullptr;
    const long length = x->length;
    offset = std::clamp(offset, 0L, length - 1);
    count = std::clamp(count, 0L, length - offset);
    char *out = sysmem_newptr(static_cast<size_t>(count) + 1);
    if (!out) return nullptr;
    std::memcpy(out, x->data + offset, static_cast<size_t>(count));
    out[count] = 0;
    return out;
}

RUX_API t_rux_err xmltree_charnode_appenddata(t_xmltree_charnode *x, const char *text) {
    if (!x) return RUX_ERR_GENERIC;
    return xmltree_charnode_append(x, text, text ? std::strlen(text) : 0);
}

RUX_API t_rux_err xmltree_charnode_insertdata(t_xmltree_charnode *x, long offset, const char *text) {
    // An offset equal to the length is allowed and inserts at the end. Anything larger must be
    // refused here, because std::string::insert throws beyond the end.
    if (!x || offset < 0 || offset > x->length) return RUX_ERR_GENERIC;
    std::string s = data_of(x);
    s.insert(static_cast<size_t>(offset), text ? text : "");
    return replace_data(x, s);
}

RUX_API t_rux_err xmltree_charnode_deletedata(t_xmltree_charnode *x, long offset, long count) {
    if (!x || offset < 0 || offset > x->length) return RUX_ERR_GENERIC;
    if (count <= 0) return RUX_ERR_NONE;
    std::string s = data_of(x);
    // erase stops at the end of the string, so count may reach past it: offset 3 and count 10 turn
    // "abcde" into "abc".
    s.erase(static_cast<size_t>(offset), static_cast<size_t>(count));
    return replace_data(x, s);
}

RUX_API t_rux_err xmltree_charnode_replacedata(t_xmltree_charnode *x, long offset, long count, const char *text) {
    if (!x || offset < 0 || offset > x->length) return RUX_ERR_GENERIC;
    std::string s = data_of(x);
    // Erasing first lets the insertion use the same offset: "abcde" with offset 1, count 2 and
    // "XYZ" becomes "ade" and then "aXYZde". A count of 0 or less makes this a plain insertion.
    if (count > 0) s.erase(static_cast<size_t>(offset), static_cast<size_t>(count));
    s.insert(static_cast<size_t>(offset), text ? text : "");
    return replace_data(x, s);
}

}  // extern "C"
