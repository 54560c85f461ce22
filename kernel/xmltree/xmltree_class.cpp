// The six classes of the XML tree: their attributes and methods, and setting up and taking down
// nodes.
#include <cstddef>
#include <mutex>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/class_internal.h"
#include "kernel/objects/object_internal.h"
#include "xmltree.h"

namespace rux {

namespace {

// These six stay null until make_classes has run. Code outside it reads them through the
// xmltree_*_class functions, which make the classes first.
t_class *g_document = nullptr;
t_class *g_element = nullptr;
t_class *g_attribute = nullptr;
t_class *g_text = nullptr;
t_class *g_comment = nullptr;
t_class *g_cdata = nullptr;
std::once_flag g_once;

// Casts a function of any signature to the general method type. The cast drops the parameter list,
// so the compiler cannot check that a caller passes the arguments the function really takes.
template <class F>
t_method m(F f) {
    return reinterpret_cast<t_method>(f);
}

// "nodevalue": the value as atoms (a text value is read as atoms), set as atoms.
t_rux_err nodevalue_get(t_xmltree_node *x, t_object *, long *ac, t_atom **av) {
    // The attribute's object argument is dropped. The node function has a parameter in the same
    // place, which gets null.
    return xmltree_node_getnodevalue(x, nullptr, ac, av);
}
t_rux_err nodevalue_set(t_xmltree_node *x, t_object *, long ac, t_atom *av) {
    return xmltree_node_nodevalue(x, nullptr, ac, av);
}

void add_offset_attr(t_class *c, const char *name, const char *type, size_t offset) {
    class_addattr(c, attr_offset_new(name, gensym(type), 0, nullptr, nullptr, static_cast<long>(offset)));
}

// Adds what all six classes share. The offsets are those of t_xmltree_node but are applied to
// objects of each class, so the node must remain the first part of every one of these structs.
void add_node_interface(t_class *c) {
    add_offset_attr(c, "nodename", "symbol", offsetof(t_xmltree_node, name));
    // The value is spread over several fields (atoms, count, text, kind), so it goes through
    // functions where the other attributes here use a plain offset.
    class_addattr(c, attribute_new("nodevalue", gensym("atom"), 0, m(nodevalue_get), m(nodevalue_set)));
    add_offset_attr(c, "nodetype", "symbol", offsetof(t_xmltree_node, nodetype));
    add_offset_attr(c, "parentnode", "object", offsetof(t_xmltree_node, parent));
    add_offset_attr(c, "childnodes", "object", offsetof(t_xmltree_node, childnodes));
    add_offset_attr(c, "firstchild", "object", offsetof(t_xmltree_node, firstchild));
    add_offset_attr(c, "lastchild", "object", offsetof(t_xmltree_node, lastchild));
    add_offset_attr(c, "previoussibling", "object", offsetof(t_xmltree_node, previoussibling));
    add_offset_attr(c, "nextsibling", "object", offsetof(t_xmltree_node, nextsibling));
    add_offset_attr(c, "attributes", "object", offsetof(t_xmltree_node, attributes));
    add_offset_attr(c, "ownerdocument", "object", offsetof(t_xmltree_node, ownerdocument));
    const struct {
        t_method fun;
        const char *name;
    } methods[] = {
        {m(xmltree_node_insertbefore), "insertbefore"},
        {m(xmltree_node_replacechild), "replacechild"},
        {m(xmltree_node_removechild), "removechild"},
        {m(xmltree_node_appendchild), "appendchild"},
        {m(xmltree_node_haschildnodes), "haschildnodes"},
        {m(xmltree_node_clonenode), "clonenode"},
        {m(xmltree_node_removeallchildren), "removeallchildren"},
        {m(xmltree_node_setnodevalasstring), "setnodevalueasstring"},
        {m(xmltree_node_getnodevalasstring), "getnodevalueasstring"},
        {m(xmltree_node_nodevalue), "setnodevalueasatoms"},
        {m(xmltree_node_getnodevalue), "getnodevalueasatoms"},
    };
    for (const auto &method : methods) class_addmethod(c, method.fun, method.name, A_CANT, 0);
}

// Makes a class with the shared node interface but does not register it; make_classes does that
// once the class has its own methods too.
t_class *make(const char *name, t_method mnew, t_method mfree, size_t size) {
    t_class *c = class_new(name, mnew, mfree, static_cast<long>(size), nullptr, 0);
    add_node_interface(c);
    return c;
}

// Runs inside xmltree_init's call_once, so it works on the g_ pointers directly. Calling
// xmltree_text_class or one of its siblings from here would enter the same once flag again and
// deadlock.
void make_classes() {
    g_document = make("xmltree_document", m(xmltree_document_new), m(xmltree_document_free),
                      sizeof(t_xmltree_document));
    // Only setting goes through a function, which reduces the given atoms to one symbol; no getter
    // is passed, just the field's offset.
    class_addattr(g_document, attr_offset_new("filename", gensym("symbol"), 0, nullptr, m(xmltree_document_filename),
                                              offsetof(t_xmltree_document, filename)));
    class_addmethod(g_document, m(xmltree_document_read), "read", A_GIMME, 0);
    class_addmethod(g_document, m(xmltree_document_write), "write", A_GIMME, 0);
    class_addmethod(g_document, m(xmltree_document_print), "print", 0);
    const struct {
        t_method fun;
        const char *name;
    } document_methods[] = {
        {m(xmltree_document_createelement), "createelement"},
        {m(xmltree_document_createattribute), "createattribute"},
        {m(xmltree_document_createtextnode), "createtextnode"},
        {m(xmltree_document_createcomment), "createcomment"},
        {m(xmltree_document_createcdatasection), "createcdatasection"},
        {m(xmltree_document_createheader), "createheader"},
        {m(xmltree_document_createprocessinginstruction), "createprocessinginstruction"},
        {m(xmltree_document_readbuffer), "readbuffer"},
        {m(xmltree_document_getelementsbytagname), "getelementsbytagname"},
    };
    for (const auto &method : document_methods) class_addmethod(g_document, method.fun, method.name, A_CANT, 0);

    g_element = make("xmltree_element", m(xmltree_element_new), m(xmltree_element_free), sizeof(t_xmltree_element));
    // A second name for the field that "nodename" already exposes: both read the node's name. The
    // attribute class does the same below with "name".
    add_offset_attr(g_element, "tagname", "symbol", offsetof(t_xmltree_node, name));
    const struct {
        t_method fun;
        const char *name;
    } element_methods[] = {
        {m(xmltree_element_getattribute), "getattribute"},
        {m(xmltree_element_setattribute), "setattribute"},
        {m(xmltree_element_removeattribute), "removeattribute"},
        {m(xmltree_element_getattributenode), "getattributenode"},
        {m(xmltree_element_setattributenode), "setattributenode"},
        {m(xmltree_element_removeattributenode), "removeattributenode"},
        {m(xmltree_element_getelementsbytagname), "getelementsbytagname"},
    };
    for (const auto &method : element_methods) class_addmethod(g_element, method.fun, method.name, A_CANT, 0);

    g_attribute = make("xmltree_attribute", m(xmltree_attribute_new), m(xmltree_attribute_free),
                       sizeof(t_xmltree_attribute));
    add_offset_attr(g_attribute, "specified", "long", offsetof(t_xmltree_attribute, specified));
    add_offset_attr(g_attribute, "name", "symbol", offsetof(t_xmltree_node, name));

    g_text = make("xmltree_text", m(xmltree_text_new), m(xmltree_text_free), sizeof(t_xmltree_charnode));
    g_comment = make("xmltree_comment", m(xmltree_comment_new), m(xmltree_comment_free), sizeof(t_xmltree_charnode));
    g_cdata = make("xmltree_cdata", m(xmltree_cdata_new), m(xmltree_cdata_free), sizeof(t_xmltree_charnode));
    // The three character classes share one struct, so the same length attribute and data methods
    // fit them all. They differ in class, in node type and in the "splittext" added next.
    for (t_class *c : {g_text, g_comment, g_cdata}) xmltree_charnode_addinterface(c);
    class_addmethod(g_text, m(xmltree_text_splittext), "splittext", A_CANT, 0);
    class_addmethod(g_cdata, m(xmltree_cdata_splittext), "splittext", A_CANT, 0);

    // Registering comes last, when all six classes have their attributes and methods, so that a
    // lookup by name cannot find a half-built one.
    for (t_class *c : {g_document, g_element, g_attribute, g_text, g_comment, g_cdata})
        class_register(gensym("nobox"), c);
}

// Takes the pointer by reference so that it is read after xmltree_init has filled it. Passed by
// value, the first call would hand back the null it held before.
t_class *ready(t_class *&c) {
    xmltree_init();
    return c;
}

// Allocates an object and sets up its node part only; fields that T adds are left to the caller,
// as xmltree_document_new does. The cast relies on the node being at the start of T. A failed
// allocation gives null.
template <class T>
T *alloc(t_class *c, t_symbol *type) {
    auto *x = static_cast<T *>(object_alloc(c));
    if (x) xmltree_node_new(reinterpret_cast<t_xmltree_node *>(x), type);
    return x;
}

}  // namespace

const XmlSyms &xml_syms() {
    // Built on the first call, and a function's static is initialised once even when several
    // threads arrive together. Node types can then be compared by pointer.
    static const XmlSyms syms{gensym("document"), gensym("element"), gensym("attribute"), gensym("text"),
                              gensym("comment"),  gensym("cdata"),   gensym(""),          gensym("utf-8")};
    return syms;
}

void xmltree_defer() {
    // Each pair repeats the namespace and the name under which make_classes registers a class, so
    // the two lists must change together. Whether a lookup or an accessor comes first,
    // xmltree_init makes the classes just once.
    class_defer(xmltree_init, {{"nobox", "xmltree_document"},
                               {"nobox", "xmltree_element"},
                               {"nobox", "xmltree_attribute"},
                               {"nobox", "xmltree_text"},
                               {"nobox", "xmltree_comment"},
                               {"nobox", "xmltree_cdata"}});
}

t_class *xmltree_document_class() { return ready(g_document); }
t_class *xmltree_element_class() { return ready(g_element); }
t_class *xmltree_attribute_class() { return ready(g_attribute); }
t_class *xmltree_text_class() { return ready(g_text); }
t_class *xmltree_comment_class() { return ready(g_comment); }
t_class *xmltree_cdata_class() { return ready(g_cdata); }

// Judges by the node's type symbol, not by its class, so it depends on the type given at creation.
// A null node gives false.
bool xmltree_is_charnode(const t_xmltree_node *x) {
    const XmlSyms &s = xml_syms();
    return x && (x->nodetype == s.text || x->nodetype == s.comment || x->nodetype == s.cdata);
}

}  // namespace rux

using namespace rux;

extern "C" {

// Can be called any number of times and from several threads: one call makes the classes, and
// concurrent ones wait until it is done.
RUX_API void xmltree_init(void) { std::call_once(g_once, make_classes); }

// Resets every link and value without freeing anything, so it is meant for a freshly allocated
// node; on a node in use it would lose the lists and the value. The owner document starts as null
// and is set by whoever creates the node for a document.
RUX_API void xmltree_node_new(t_xmltree_node *x, t_symbol *nodetype) {
    if (!x) return;
    x->name = xml_syms().empty;
    x->nodetype = nodetype ? nodetype : xml_syms().empty;
    x->value = nullptr;
    x->valuecount = 0;
    x->valuetext = nullptr;
    x->valuekind = 0;
    x->parent = x->firstchild = x->lastchild = x->previoussibling = x->nextsibling = x->ownerdocument = nullptr;
    x->childnodes = x->attributes = nullptr;
}

// Freeing the lists frees the children and the attribute nodes in them.
RUX_API void xmltree_node_free(t_xmltree_node *x) {
    if (!x) return;
    // The lists and the value lie apart: their fetches overlap instead of following each other.
    __builtin_prefetch(x->childnodes);
    // A prefetch is only a hint and does not fault, so these pointers need no null test first.
    __builtin_prefetch(x->attributes);
    __builtin_prefetch(x->value);
    __builtin_prefetch(x->valuetext);
    if (x->childnodes) object_free(x->childnodes);
    if (x->attributes) object_free(x->attributes);
    // Cleared so that no pointer to a freed list or child remains, and a second call finds no
    // lists to free. The first and last child were links into the child list, not separate objects
    // to free.
    x->childnodes = x->attributes = nullptr;
    x->firstchild = x->lastchild = nullptr;
    xmltree_value_free(x);
}

RUX_API void xmltree_document_free(t_xmltree_node *x) { xmltree_node_free(x); }
RUX_API void xmltree_element_free(t_xmltree_node *x) { xmltree_node_free(x); }
RUX_API void xmltree_attribute_free(t_xmltree_node *x) { xmltree_node_free(x); }

RUX_API t_xmltree_document *xmltree_document_new(void) {
    auto *x = alloc<t_xmltree_document>(xmltree_document_class(), xml_syms().document);
    if (!x) return nullptr;
    // alloc has set the node part; from here on come the fields that only a document has. The
    // encoding starts as UTF-8, and the file name and both instruction symbols as the empty
    // symbol.
    x->filename = xml_syms().empty;
    x->path = 0;
    x->current = nullptr;
    x->depth = 0;
    x->native = 0;
    x->encoding = xml_syms().utf8;
    x->pi = 0;
    x->pitarget = x->pidata = xml_syms().empty;
    x->converter = nullptr;
    return x;
}

RUX_API t_xmltree_element *xmltree_element_new(void) {
    return alloc<t_xmltree_element>(xmltree_element_class(), xml_syms().element);
}

RUX_API t_xmltree_attribute *xmltree_attribute_new(void) {
    auto *x = alloc<t_xmltree_attribute>(xmltree_attribute_class(), xml_syms().attribute);
    if (x) x->specified = 0;
    return x;
}

RUX_API t_xmltree_text *xmltree_text_new(void) {
    // Does not test the allocation, since xmltree_charnode_new returns at once on null and the
    // null is then passed on to the caller. The comment and CDATA versions work the same way.
    auto *x = static_cast<t_xmltree_charnode *>(object_alloc(xmltree_text_class()));
    xmltree_charnode_new(x, xml_syms().text);
    return x;
}

RUX_API t_xmltree_comment *xmltree_comment_new(void) {
    auto *x = static_cast<t_xmltree_charnode *>(object_alloc(xmltree_comment_class()));
    xmltree_charnode_new(x, xml_syms().comment);
    return x;
}

RUX_API t_xmltree_cdata *xmltree_cdata_new(void) {
    auto *x = static_cast<t_xmltree_charnode *>(object_alloc(xmltree_cdata_class()));
    xmltree_charnode_new(x, xml_syms().cdata);
    return x;
}

RUX_API t_xmltree_text *xmltree_text_splittext(t_xmltree_text *, long) { return nullptr; }
RUX_API t_xmltree_cdata *xmltree_cdata_splittext(t_xmltree_cdata *, long) { return nullptr; }

RUX_API t_rux_err xmltree_document_filename(t_xmltree_document *x, void *, long ac, t_atom *av) {
    if (!x) return RUX_ERR_GENERIC;
    x->filename = ac > 0 && av && av[0].a_type == A_SYM && av[0].a_w.w_sym ? av[0].a_w.w_sym : xml_syms().empty;
    return RUX_ERR_NONE;
}

}  // extern "C"
