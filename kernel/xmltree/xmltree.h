// Internals of the XML tree shared by its classes, its parser and its writer.
#pragma once

#include <string>

#include "rux_xmltree.h"

namespace rux {

struct XmlSyms {
    t_symbol *document, *element, *attribute, *text, *comment, *cdata, *empty, *utf8;
};
const XmlSyms &xml_syms();

// Start-up's registration: the six classes are made when one is first used or looked up.
void xmltree_defer();
t_class *xmltree_document_class();
t_class *xmltree_element_class();
t_class *xmltree_attribute_class();
t_class *xmltree_text_class();
t_class *xmltree_comment_class();
t_class *xmltree_cdata_class();

// A character node of the class with the node's owner document and a copy of the text.
t_xmltree_charnode *xmltree_charnode_make(t_class *c, t_xmltree_document *owner, const char *text, size_t len);
bool xmltree_is_charnode(const t_xmltree_node *x);
// Appends `len` bytes of text to the node's data.
t_rux_err xmltree_charnode_append(t_xmltree_charnode *x, const char *text, size_t len);

// A new list for a node's children or attribute nodes. It locks with the global region, which
// every change of the tree's links takes anyway: a tree of many nodes makes no lock per list.
t_linklist *xmltree_list_new();

// Appends an attribute node whose name the element does not hold yet (a parser refuses a tag
// that repeats a name), without looking for one: false when it cannot be linked.
bool xmltree_element_appendattribute(t_xmltree_element *x, t_xmltree_attribute *attr);

// Frees the node's value and the objects its atoms hold, except those among `keep`.
void xmltree_value_free(t_xmltree_node *x, const t_atom *keep = nullptr, long nkeep = 0);
// The node's value as text, whole (the writer's form of getnodevalasstring).
std::string xmltree_value_text(t_xmltree_node *x);
// The tree below the document as the writer writes it, in UTF-8.
std::string xmltree_document_text(t_xmltree_document *x);
// Escapes the markup characters: '"', '&', '<' and '>'.
void xmltree_escape(std::string &out, const char *text, size_t len);

// Parses the text into the document: 0, -1 after a parse error (posted), -4 without a parser.
t_rux_err xmltree_document_parse(t_xmltree_document *x, const char *text, long length, const char *pathname);
// "readbuffer" and "createprocessinginstruction".
t_rux_err xmltree_document_readbuffer(t_xmltree_document *x, const char *text, long length);
t_rux_err xmltree_document_createprocessinginstruction(t_xmltree_document *x, t_symbol *target, t_symbol *data);

// A new block with "&quot;", "&amp;", "&lt;" and "&gt;" replaced by their characters and its
// length in *length, or null when the text holds none of them.
char *xmltree_unescape(const char *text, long *length);

}  // namespace rux
