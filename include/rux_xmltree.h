/* The XML tree: a small document object model built from kernel objects. A document holds
 * elements, attributes, text, comments and CDATA sections, each an object of a registered class
 * ("xmltree_document", "xmltree_element", "xmltree_attribute", "xmltree_text",
 * "xmltree_comment", "xmltree_cdata") whose links and values are attributes ("nodename",
 * "nodevalue", "nodetype", "parentnode", "childnodes", "firstchild", "lastchild",
 * "previoussibling", "nextsibling", "attributes", "ownerdocument").
 *
 * A node owns its children and its attribute nodes: removing or replacing a child frees it, and
 * freeing a node frees everything below it. Text is UTF-8 inside the tree; a document read from
 * a file in another declared encoding is converted by the parser, and a document written with
 * another encoding is converted on the way out. */
#ifndef RUX_XMLTREE_H
#define RUX_XMLTREE_H

#include "rux_types.h"
#include "rux_object.h"
#include "rux_linklist.h"

RUX_BEGIN_DECLS

/* The fields every node starts with. */
typedef struct t_xmltree_node {
    t_object ob;
    t_symbol *name;
    t_atom *value;       /* the atoms of an atom value */
    int32_t valuecount;
    char *valuetext;     /* the text of a text value */
    t_symbol *nodetype;  /* "document", "element", "attribute", "text", "comment" or "cdata" */
    struct t_xmltree_node *parent;
    t_linklist *childnodes; /* made on demand */
    struct t_xmltree_node *firstchild;
    struct t_xmltree_node *lastchild;
    struct t_xmltree_node *previoussibling;
    struct t_xmltree_node *nextsibling;
    t_linklist *attributes; /* attribute nodes, made on demand */
    struct t_xmltree_node *ownerdocument;
    char valuekind;      /* 0 no value, 1 atoms, 2 text */
} t_xmltree_node;

typedef struct t_xmltree_document {
    t_xmltree_node node;
    t_symbol *filename;
    short path;
    t_xmltree_node *current; /* during a parse */
    long depth;              /* during a parse */
    char native;             /* the header names the encoding */
    t_symbol *encoding;
    char pi;                 /* a processing instruction is set */
    t_symbol *pitarget;
    t_symbol *pidata;
    t_object *converter;     /* the character-set converter in use, or null */
} t_xmltree_document;

typedef struct t_xmltree_element {
    t_xmltree_node node;
} t_xmltree_element;

typedef struct t_xmltree_attribute {
    t_xmltree_node node;
    int32_t specified;
} t_xmltree_attribute;

/* Text, comments and CDATA sections. */
typedef struct t_xmltree_charnode {
    t_xmltree_node node;
    int32_t length;
    char *data; /* zero-terminated */
} t_xmltree_charnode;

typedef t_xmltree_charnode t_xmltree_text;
typedef t_xmltree_charnode t_xmltree_comment;
typedef t_xmltree_charnode t_xmltree_cdata;

/* Registers the classes (start-up). */
RUX_API void xmltree_init(void);

/* ---- All nodes ---- */
RUX_API t_rux_err xmltree_node_appendchild(t_xmltree_node *x, t_xmltree_node *child);
RUX_API t_rux_err xmltree_node_insertbefore(t_xmltree_node *x, t_xmltree_node *newchild, t_xmltree_node *refchild);
RUX_API t_rux_err xmltree_node_replacechild(t_xmltree_node *x, t_xmltree_node *newchild, t_xmltree_node *oldchild);
RUX_API t_rux_err xmltree_node_removechild(t_xmltree_node *x, t_xmltree_node *child);
RUX_API long xmltree_node_haschildnodes(t_xmltree_node *x);
RUX_API t_rux_err xmltree_node_removeallchildren(t_xmltree_node *x);
/* Cloning is not offered: answers null. */
RUX_API t_xmltree_node *xmltree_node_clonenode(t_xmltree_node *x, long deep);

/* Values. Atoms come in the caller's list when both the count and the list are given (at most
 * the caller's count), else in a new block (sysmem_freeptr) of exactly the atoms; likewise
 * the text of getnodevalasstring, whose size counts the terminating zero. */
RUX_API t_rux_err xmltree_node_setnodevalasstring(t_xmltree_node *x, const char *text);
RUX_API t_rux_err xmltree_node_nodevalue(t_xmltree_node *x, t_symbol *s, long ac, t_atom *av);
RUX_API t_rux_err xmltree_node_getnodevalue(t_xmltree_node *x, t_symbol *s, long *ac, t_atom **av);
RUX_API t_rux_err xmltree_node_getnodevalasstring(t_xmltree_node *x, long *size, char **text);
RUX_API t_symbol *xmltree_node_getnodevalue_sym(t_xmltree_node *x);
RUX_API t_atom_long xmltree_node_getnodevalue_long(t_xmltree_node *x);
RUX_API t_atom_float xmltree_node_getnodevalue_float(t_xmltree_node *x);
RUX_API t_rux_err xmltree_node_nodevalue_sym(t_xmltree_node *x, t_symbol *value);
RUX_API t_rux_err xmltree_node_nodevalue_long(t_xmltree_node *x, t_atom_long value);
RUX_API t_rux_err xmltree_node_nodevalue_float(t_xmltree_node *x, t_atom_float value);
RUX_API long xmltree_node_getnodevalue_sym_array(t_xmltree_node *x, long max, t_symbol **vals);
RUX_API long xmltree_node_getnodevalue_long_array(t_xmltree_node *x, long max, t_atom_long *vals);
RUX_API long xmltree_node_getnodevalue_float_array(t_xmltree_node *x, long max, t_atom_float *vals);
RUX_API t_rux_err xmltree_node_nodevalue_sym_array(t_xmltree_node *x, long count, t_symbol **vals);
RUX_API t_rux_err xmltree_node_nodevalue_long_array(t_xmltree_node *x, long count, t_atom_long *vals);
RUX_API t_rux_err xmltree_node_nodevalue_float_array(t_xmltree_node *x, long count, t_atom_float *vals);

/* A new list of the node and its descendants named `name`, each before its children; null when
 * none. The list holds the nodes themselves: release it with linklist_chuck. */
RUX_API t_linklist *xmltree_document_getelementsbytagname(t_xmltree_node *x, t_symbol *name);
RUX_API t_linklist *xmltree_element_getelementsbytagname(t_xmltree_node *x, t_symbol *name);

/* Setting up and taking down the common fields of a node. */
RUX_API void xmltree_node_new(t_xmltree_node *x, t_symbol *nodetype);
RUX_API void xmltree_node_free(t_xmltree_node *x);

/* ---- Character nodes ---- */
RUX_API char *xmltree_charnode_substringdata(t_xmltree_charnode *x, long offset, long count);
RUX_API t_rux_err xmltree_charnode_appenddata(t_xmltree_charnode *x, const char *text);
RUX_API t_rux_err xmltree_charnode_insertdata(t_xmltree_charnode *x, long offset, const char *text);
RUX_API t_rux_err xmltree_charnode_deletedata(t_xmltree_charnode *x, long offset, long count);
RUX_API t_rux_err xmltree_charnode_replacedata(t_xmltree_charnode *x, long offset, long count, const char *text);
RUX_API void xmltree_charnode_new(t_xmltree_charnode *x, t_symbol *nodetype);
RUX_API void xmltree_charnode_free(t_xmltree_charnode *x);
RUX_API void xmltree_charnode_addinterface(t_class *c);

/* ---- Documents ---- */
RUX_API t_xmltree_document *xmltree_document_new(void);
RUX_API t_xmltree_element *xmltree_document_createelement(t_xmltree_document *x, t_symbol *name);
RUX_API t_xmltree_attribute *xmltree_document_createattribute(t_xmltree_document *x, t_symbol *name);
RUX_API t_xmltree_text *xmltree_document_createtextnode(t_xmltree_document *x, const char *text);
RUX_API t_xmltree_comment *xmltree_document_createcomment(t_xmltree_document *x, const char *text);
RUX_API t_xmltree_cdata *xmltree_document_createcdatasection(t_xmltree_document *x, const char *text);
/* Native encodings ("utf-8", "utf-16", "iso-8859-1", "us-ascii") are written in a header;
 * any other gives "utf-8" and no header. Answers the encoding kept. */
RUX_API t_symbol *xmltree_document_createheader(t_xmltree_document *x, t_symbol *encoding);
/* Reads the file named by the symbol (found through the search path) into the document: 0, -1
 * when it cannot be found or read, or after a parse error (posted with its position). */
RUX_API t_rux_err xmltree_document_read(t_xmltree_document *x, t_symbol *s, long ac, t_atom *av);
/* Writes the document to the file named by the symbol; 0 (failures are posted). */
RUX_API t_rux_err xmltree_document_write(t_xmltree_document *x, t_symbol *s, long ac, t_atom *av);
/* Posts the element tree to the console. */
RUX_API t_rux_err xmltree_document_print(t_xmltree_document *x);
/* The setter of the attribute "filename": a symbol atom is stored, anything else stores the
 * empty symbol. */
RUX_API t_rux_err xmltree_document_filename(t_xmltree_document *x, void *attr, long ac, t_atom *av);

/* ---- Elements ---- */
RUX_API t_rux_err xmltree_element_getattribute(t_xmltree_element *x, t_symbol *name, long *ac, t_atom **av);
RUX_API t_rux_err xmltree_element_setattribute(t_xmltree_element *x, t_symbol *name, long ac, t_atom *av);
RUX_API t_xmltree_attribute *xmltree_element_getattributenode(t_xmltree_element *x, t_symbol *name);
RUX_API t_rux_err xmltree_element_setattributenode(t_xmltree_element *x, t_xmltree_attribute *attr);
RUX_API t_rux_err xmltree_element_removeattribute(t_xmltree_element *x, t_symbol *name);
RUX_API t_rux_err xmltree_element_removeattributenode(t_xmltree_element *x, t_xmltree_attribute *attr);
RUX_API t_symbol *xmltree_element_getattribute_sym(t_xmltree_element *x, t_symbol *name);
RUX_API t_atom_long xmltree_element_getattribute_long(t_xmltree_element *x, t_symbol *name);
RUX_API t_atom_float xmltree_element_getattribute_float(t_xmltree_element *x, t_symbol *name);
RUX_API t_rux_err xmltree_element_setattribute_sym(t_xmltree_element *x, t_symbol *name, t_symbol *value);
RUX_API t_rux_err xmltree_element_setattribute_long(t_xmltree_element *x, t_symbol *name, t_atom_long value);
RUX_API t_rux_err xmltree_element_setattribute_float(t_xmltree_element *x, t_symbol *name, t_atom_float value);
RUX_API long xmltree_element_getattribute_sym_array(t_xmltree_element *x, t_symbol *name, long max, t_symbol **vals);
RUX_API long xmltree_element_getattribute_long_array(t_xmltree_element *x, t_symbol *name, long max,
                                                     t_atom_long *vals);
RUX_API long xmltree_element_getattribute_float_array(t_xmltree_element *x, t_symbol *name, long max,
                                                      t_atom_float *vals);
RUX_API t_rux_err xmltree_element_setattribute_sym_array(t_xmltree_element *x, t_symbol *name, long count,
                                                         t_symbol **vals);
RUX_API t_rux_err xmltree_element_setattribute_long_array(t_xmltree_element *x, t_symbol *name, long count,
                                                          t_atom_long *vals);
RUX_API t_rux_err xmltree_element_setattribute_float_array(t_xmltree_element *x, t_symbol *name, long count,
                                                           t_atom_float *vals);
/* True when the symbol is not null and is the attribute node's name (a linklist test). */
RUX_API long xmltree_element_symcompare(void *attr, void *name);
RUX_API long xmltree_attr_symcompare(void *attr, void *name);

/* ---- Constructors and destructors of the classes ---- */
RUX_API t_xmltree_element *xmltree_element_new(void);
RUX_API t_xmltree_attribute *xmltree_attribute_new(void);
RUX_API t_xmltree_text *xmltree_text_new(void);
RUX_API t_xmltree_comment *xmltree_comment_new(void);
RUX_API t_xmltree_cdata *xmltree_cdata_new(void);
RUX_API void xmltree_document_free(t_xmltree_node *x);
RUX_API void xmltree_element_free(t_xmltree_node *x);
RUX_API void xmltree_attribute_free(t_xmltree_node *x);
RUX_API void xmltree_text_free(t_xmltree_charnode *x);
RUX_API void xmltree_comment_free(t_xmltree_charnode *x);
RUX_API void xmltree_cdata_free(t_xmltree_charnode *x);
/* Splitting is not offered: answer null. */
RUX_API t_xmltree_text *xmltree_text_splittext(t_xmltree_text *x, long offset);
RUX_API t_xmltree_cdata *xmltree_cdata_splittext(t_xmltree_cdata *x, long offset);

/* ---- The parser's callbacks (the document is the user data) ---- */
RUX_API void xmltree_document_xmlparse_element_start(void *doc, const char *name, const char **atts);
RUX_API void xmltree_document_xmlparse_element_end(void *doc, const char *name);
RUX_API void xmltree_document_xmlparse_characterdata(void *doc, const char *s, int len);
RUX_API void xmltree_document_xmlparse_comment(void *doc, const char *data);
RUX_API void xmltree_document_xmlparse_cdata_start(void *doc);
RUX_API void xmltree_document_xmlparse_cdata_end(void *doc);
RUX_API void xmltree_document_xmlparse_default(void *doc, const char *s, int len);
RUX_API void xmltree_document_xmlparse_doctype_start(void *doc, const char *name, const char *sysid,
                                                    const char *pubid, int has_internal_subset);
RUX_API void xmltree_document_xmlparse_doctype_end(void *doc);

RUX_END_DECLS

#endif
