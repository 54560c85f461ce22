/* XML documents as trees of library objects: a document owns element, text, comment and CDATA
 * nodes, and every element owns a list of attribute nodes. Each node kind is a library class
 * ("pxm_xml_document", "pxm_xml_element", "pxm_xml_attribute", "pxm_xml_text",
 * "pxm_xml_comment", "pxm_xml_cdata") whose links and value are attributes ("nodename",
 * "nodevalue", "nodetype", "parentnode", "childnodes", "firstchild", "lastchild",
 * "previoussibling", "nextsibling", "attributes", "ownerdocument"); the operations below are
 * also the classes' messages.
 *
 * A node owns its children, its attribute nodes and its value: removing or replacing a child
 * frees it, freeing a node frees everything below it, and an atom value owns the objects its
 * object atoms name. A node is in at most one child list: inserting a node that has a parent
 * takes it out of that parent's list first, and a node is never inserted below itself.
 *
 * Text in the tree is UTF-8. Reading keeps the text as the parser hands it over (in UTF-8,
 * whatever the file declares); writing converts it to the document's encoding. Files are
 * written to a temporary file beside the target, which replaces the target only when the whole
 * document was written. */
#ifndef PXM_XML_H
#define PXM_XML_H

#include <stdint.h>

#include "pxm_export.h"
#include "pxm_linklist.h"
#include "pxm_object.h"
#include "rux_object.h"
#include "rux_sysfile.h"
#include "rux_types.h"

PXM_BEGIN_DECLS

/* The fields every node starts with. */
typedef struct t_pxm_xml_node {
    t_object ob;
    t_symbol *nodename;       /* tag or attribute name; the type name for character nodes */
    t_atom *value;            /* the atoms of an atom value */
    int32_t valuecount;
    char *valuestring;        /* the text of a text value */
    t_symbol *nodetype;       /* "document", "element", "attribute", "text", "comment", "cdata" */
    struct t_pxm_xml_node *parentnode;
    t_pxm_linklist *childnodes; /* made at the first insertion */
    struct t_pxm_xml_node *firstchild;
    struct t_pxm_xml_node *lastchild;
    struct t_pxm_xml_node *previoussibling;
    struct t_pxm_xml_node *nextsibling;
    t_pxm_linklist *attributes; /* attribute nodes of an element, made at first use */
    struct t_pxm_xml_node *ownerdocument; /* null for a document */
    char valuekind;           /* 0 no value, 1 atoms, 2 text */
} t_pxm_xml_node;

typedef struct t_pxm_xml_document {
    t_pxm_xml_node node;
    t_symbol *filename;       /* of the last file read or written */
    short path;
    t_pxm_xml_node *current;  /* while reading */
    int32_t depth;            /* while reading */
    char native;              /* 1: the encoding is written in a header */
    t_symbol *encoding;
} t_pxm_xml_document;

typedef struct t_pxm_xml_element {
    t_pxm_xml_node node;
} t_pxm_xml_element;

typedef struct t_pxm_xml_attribute {
    t_pxm_xml_node node;
    int32_t specified; /* 1 when read from a file */
} t_pxm_xml_attribute;

/* Text, comments and CDATA sections: `length` bytes of data, zero-terminated, no zero byte
 * inside; data is null while empty. */
typedef struct t_pxm_xml_charnode {
    t_pxm_xml_node node;
    int32_t length;
    char *data;
} t_pxm_xml_charnode;

typedef t_pxm_xml_charnode t_pxm_xml_text;
typedef t_pxm_xml_charnode t_pxm_xml_comment;
typedef t_pxm_xml_charnode t_pxm_xml_cdata;

/* ---- Classes, making and freeing ---- */

/* Interns the node symbols and registers the six classes (once). 0. */
PXM_API t_pxm_result pxm_xml_init(void);
PXM_API t_pxm_result pxm_xml_node_addinterface(t_class *c);
PXM_API t_pxm_result pxm_xml_charnode_addinterface(t_class *c);

/* Constructors: a new node of the class; a document has encoding "utf-8" and no header. */
PXM_API t_pxm_xml_document *pxm_xml_document_new(void);
PXM_API t_pxm_xml_element *pxm_xml_element_new(void);
PXM_API t_pxm_xml_attribute *pxm_xml_attribute_new(void);
PXM_API t_pxm_xml_text *pxm_xml_text_new(void);
PXM_API t_pxm_xml_comment *pxm_xml_comment_new(void);
PXM_API t_pxm_xml_cdata *pxm_xml_cdata_new(void);
/* Fill the common fields of a node being made (no links, no value). 0. */
PXM_API t_pxm_result pxm_xml_node_new(t_pxm_xml_node *x, t_symbol *nodetype);
PXM_API t_pxm_result pxm_xml_charnode_new(t_pxm_xml_charnode *x, t_symbol *nodetype);
/* Destructors: free the children, the attribute nodes, the value (and data) and reset the
 * fields. 0. */
PXM_API t_pxm_result pxm_xml_node_free(t_pxm_xml_node *x);
PXM_API t_pxm_result pxm_xml_document_free(t_pxm_xml_document *x);
PXM_API t_pxm_result pxm_xml_element_free(t_pxm_xml_element *x);
PXM_API t_pxm_result pxm_xml_attribute_free(t_pxm_xml_attribute *x);
PXM_API t_pxm_result pxm_xml_charnode_free(t_pxm_xml_charnode *x);
PXM_API t_pxm_result pxm_xml_text_free(t_pxm_xml_text *x);
PXM_API t_pxm_result pxm_xml_comment_free(t_pxm_xml_comment *x);
PXM_API t_pxm_result pxm_xml_cdata_free(t_pxm_xml_cdata *x);

/* New nodes owned by the document but not yet in its tree; text may be null (empty). */
PXM_API t_pxm_xml_element *pxm_xml_document_createelement(t_pxm_xml_document *x, t_symbol *tag);
PXM_API t_pxm_xml_attribute *pxm_xml_document_createattribute(t_pxm_xml_document *x, t_symbol *name);
PXM_API t_pxm_xml_text *pxm_xml_document_createtextnode(t_pxm_xml_document *x, const char *text);
PXM_API t_pxm_xml_comment *pxm_xml_document_createcomment(t_pxm_xml_document *x, const char *text);
PXM_API t_pxm_xml_cdata *pxm_xml_document_createcdatasection(t_pxm_xml_document *x, const char *text);

/* ---- The tree ---- */

/* 0; PXM_ERR_GENERIC for a null child, a child that is the node or one of its ancestors, or
 * when the child list cannot be made. A null or foreign reference child puts the new child
 * first. */
PXM_API t_pxm_result pxm_xml_node_appendchild(t_pxm_xml_node *x, t_pxm_xml_node *child);
PXM_API t_pxm_result pxm_xml_node_insertbefore(t_pxm_xml_node *x, t_pxm_xml_node *newchild, t_pxm_xml_node *refchild);
/* Both free the child they take out; 0 also when the old child is not a child of the node. */
PXM_API t_pxm_result pxm_xml_node_replacechild(t_pxm_xml_node *x, t_pxm_xml_node *newchild, t_pxm_xml_node *oldchild);
PXM_API t_pxm_result pxm_xml_node_removechild(t_pxm_xml_node *x, t_pxm_xml_node *child);
PXM_API t_pxm_result pxm_xml_node_removeallchildren(t_pxm_xml_node *x);
PXM_API long pxm_xml_node_haschildnodes(t_pxm_xml_node *x);
/* Not offered: null and 0, without effect. */
PXM_API t_pxm_xml_node *pxm_xml_node_clonenode(t_pxm_xml_node *x, long deep);
PXM_API long pxm_xml_text_splittext(t_pxm_xml_text *x, long offset);
PXM_API long pxm_xml_cdata_splittext(t_pxm_xml_cdata *x, long offset);
/* A new list of the node (when it matches) and its descendants named `tag`, in document order,
 * or null when none matches. The list holds the nodes themselves: release it with
 * pxm_linklist_chuck. */
PXM_API t_pxm_linklist *pxm_xml_document_getelementsbytagname(t_pxm_xml_document *x, t_symbol *tag);
PXM_API t_pxm_linklist *pxm_xml_element_getelementsbytagname(t_pxm_xml_element *x, t_symbol *tag);

/* ---- Values ---- */

/* The setter and getter of "nodevalue" (the attribute argument is ignored). Setting copies the
 * atoms and takes over the objects they name. Getting fills the caller's list when both the
 * count and the list are given (at most the caller's count), else a new block of exactly the
 * atoms (pxm_freebytes, count * sizeof(t_atom)); a text value is read as atoms; without a value
 * nothing is written. */
PXM_API t_pxm_result pxm_xml_node_nodevalue(t_pxm_xml_node *x, void *attr, long ac, t_atom *av);
PXM_API t_pxm_result pxm_xml_node_getnodevalue(t_pxm_xml_node *x, void *attr, long *ac, t_atom **av);
PXM_API t_pxm_result pxm_xml_node_setnodevalasstring(t_pxm_xml_node *x, const char *text);
/* The value as text (atoms written one after the other, separated by spaces). With a size and a
 * buffer the text is cut to fit and the size becomes the text's length + 1 when that is
 * smaller; otherwise a new block (pxm_freebytes, *size bytes) is made. */
PXM_API t_pxm_result pxm_xml_node_getnodevalasstring(t_pxm_xml_node *x, long *size, char **text);
PXM_API t_pxm_result pxm_xml_node_nodevalue_long(t_pxm_xml_node *x, t_atom_long v);
PXM_API t_pxm_result pxm_xml_node_nodevalue_float(t_pxm_xml_node *x, t_atom_float v);
PXM_API t_pxm_result pxm_xml_node_nodevalue_sym(t_pxm_xml_node *x, t_symbol *v);
PXM_API t_pxm_result pxm_xml_node_nodevalue_long_array(t_pxm_xml_node *x, long count, const t_atom_long *vals);
PXM_API t_pxm_result pxm_xml_node_nodevalue_float_array(t_pxm_xml_node *x, long count, const t_atom_float *vals);
PXM_API t_pxm_result pxm_xml_node_nodevalue_sym_array(t_pxm_xml_node *x, long count, t_symbol **vals);
/* The first atom of the value; 0, 0.0 or the empty symbol without one. */
PXM_API t_atom_long pxm_xml_node_getnodevalue_long(t_pxm_xml_node *x);
PXM_API t_atom_float pxm_xml_node_getnodevalue_float(t_pxm_xml_node *x);
PXM_API t_symbol *pxm_xml_node_getnodevalue_sym(t_pxm_xml_node *x);
/* Write at most `count` values and answer the number of atoms in the value. */
PXM_API long pxm_xml_node_getnodevalue_long_array(t_pxm_xml_node *x, long count, t_atom_long *vals);
PXM_API long pxm_xml_node_getnodevalue_float_array(t_pxm_xml_node *x, long count, t_atom_float *vals);
PXM_API long pxm_xml_node_getnodevalue_sym_array(t_pxm_xml_node *x, long count, t_symbol **vals);

/* ---- Attributes of elements ---- */

PXM_API t_pxm_xml_attribute *pxm_xml_element_getattributenode(t_pxm_xml_element *x, t_symbol *name);
/* Replaces (and frees) an attribute node of the same name. 0. */
PXM_API t_pxm_result pxm_xml_element_setattributenode(t_pxm_xml_element *x, t_pxm_xml_attribute *attr);
PXM_API t_pxm_result pxm_xml_element_removeattributenode(t_pxm_xml_element *x, t_pxm_xml_attribute *attr);
/* The value of the named attribute, as pxm_xml_node_getnodevalue gives it; PXM_ERR_GENERIC
 * when there is none. */
PXM_API t_pxm_result pxm_xml_element_getattribute(t_pxm_xml_element *x, t_symbol *name, long *ac, t_atom **av);
/* Sets the named attribute's value, making the attribute node when needed. */
PXM_API t_pxm_result pxm_xml_element_setattribute(t_pxm_xml_element *x, t_symbol *name, long ac, t_atom *av);
PXM_API t_pxm_result pxm_xml_element_removeattribute(t_pxm_xml_element *x, t_symbol *name);
PXM_API t_atom_long pxm_xml_element_getattribute_long(t_pxm_xml_element *x, t_symbol *name);
PXM_API t_atom_float pxm_xml_element_getattribute_float(t_pxm_xml_element *x, t_symbol *name);
PXM_API t_symbol *pxm_xml_element_getattribute_sym(t_pxm_xml_element *x, t_symbol *name);
PXM_API long pxm_xml_element_getattribute_long_array(t_pxm_xml_element *x, t_symbol *name, long count,
                                                     t_atom_long *vals);
PXM_API long pxm_xml_element_getattribute_float_array(t_pxm_xml_element *x, t_symbol *name, long count,
                                                      t_atom_float *vals);
PXM_API long pxm_xml_element_getattribute_sym_array(t_pxm_xml_element *x, t_symbol *name, long count,
                                                    t_symbol **vals);
PXM_API t_pxm_result pxm_xml_element_setattribute_long(t_pxm_xml_element *x, t_symbol *name, t_atom_long v);
PXM_API t_pxm_result pxm_xml_element_setattribute_float(t_pxm_xml_element *x, t_symbol *name, t_atom_float v);
PXM_API t_pxm_result pxm_xml_element_setattribute_sym(t_pxm_xml_element *x, t_symbol *name, t_symbol *v);
PXM_API t_pxm_result pxm_xml_element_setattribute_long_array(t_pxm_xml_element *x, t_symbol *name, long count,
                                                             const t_atom_long *vals);
PXM_API t_pxm_result pxm_xml_element_setattribute_float_array(t_pxm_xml_element *x, t_symbol *name, long count,
                                                              const t_atom_float *vals);
PXM_API t_pxm_result pxm_xml_element_setattribute_sym_array(t_pxm_xml_element *x, t_symbol *name, long count,
                                                            t_symbol **vals);
/* List tests (pxm_linklist_findfirst): 1 when the name is given and is the node's nodename. */
PXM_API long pxm_xml_element_symcompare(void *node, void *name);
PXM_API long pxm_xml_attr_symcompare(void *node, void *name);

/* ---- Character data ---- */

/* Offsets and counts are clamped into the data. 0. */
PXM_API t_pxm_result pxm_xml_charnode_appenddata(t_pxm_xml_charnode *x, const char *text);
PXM_API t_pxm_result pxm_xml_charnode_insertdata(t_pxm_xml_charnode *x, long offset, const char *text);
PXM_API t_pxm_result pxm_xml_charnode_deletedata(t_pxm_xml_charnode *x, long offset, long count);
PXM_API t_pxm_result pxm_xml_charnode_replacedata(t_pxm_xml_charnode *x, long offset, long count, const char *text);
/* A new zero-terminated copy of count bytes from the offset (pxm_freebytes, count + 1 bytes as
 * clamped), or null when the node has no data. */
PXM_API char *pxm_xml_charnode_substringdata(t_pxm_xml_charnode *x, long offset, long count);

/* ---- Documents ---- */

/* The setter of "filename": the first atom's symbol, else the empty symbol. 0. */
PXM_API t_pxm_result pxm_xml_document_filename(t_pxm_xml_document *x, void *attr, long ac, t_atom *av);
/* "utf-8", "utf-16", "iso-8859-1" and "us-ascii" (as written) are kept and written in a
 * header; any other encoding gives "utf-8" and no header. 0. */
PXM_API t_pxm_result pxm_xml_document_setencoding(t_pxm_xml_document *x, t_symbol *encoding);
/* Posts the element tree to the console. 0. */
PXM_API t_pxm_result pxm_xml_document_print(t_pxm_xml_document *x);

/* Reads the file named by the first atom (found through the search path; the open dialog asks
 * without one) into the document, replacing its children: 0, or PXM_ERR_GENERIC when the file
 * is not found or not read whole, or after a parse error (posted, with the tree read so far). */
PXM_API t_pxm_result pxm_xml_document_read(t_pxm_xml_document *x, t_symbol *s, long ac, t_atom *av);
/* Writes the document to the file named by the first atom (the save dialog asks without one):
 * 0 when written or cancelled; PXM_ERR_GENERIC (posted) when the file could not be written
 * whole, which leaves an older file of that name as it was. */
PXM_API t_pxm_result pxm_xml_document_write(t_pxm_xml_document *x, t_symbol *s, long ac, t_atom *av);
/* Writes the node and its subtree at the depth (in tabs) to the open file. 0, or
 * PXM_ERR_GENERIC when a piece could not be converted or written. */
PXM_API t_pxm_result pxm_xml_node_write(t_pxm_xml_node *x, t_sysfile *f, long depth);
/* Converts *count bytes of text from UTF-8 to the encoding of the node's document and writes
 * them; *count becomes the number of bytes written. 0 or PXM_ERR_GENERIC. */
PXM_API t_pxm_result pxm_xml_document_writetext(t_pxm_xml_node *x, t_sysfile *f, long *count, const char *text);
/* A copy of zero-terminated parsed text in the tree's encoding (sysmem_freeptr), also stored in
 * *result when given; null on failure. */
PXM_API char *pxm_xml_document_convertparsed(t_pxm_xml_document *x, const char *text, char **result);
/* The text with '"', '&', '<' and '>' written as entities, in a new zero-terminated block
 * (sysmem_freeptr); null when nothing needs escaping. *length gives the text's length on entry
 * (the text runs to its zero byte when it is negative or not given) and receives the escaped
 * length. */
PXM_API char *pxm_xml_escape(const char *text, long *length);

/* The parser's element callbacks (the document is the parser's user data). */
PXM_API void pxm_xml_document_xmlparse_element_start(void *doc, const char *name, const char **atts);
PXM_API void pxm_xml_document_xmlparse_element_end(void *doc, const char *name);

PXM_END_DECLS

#endif
