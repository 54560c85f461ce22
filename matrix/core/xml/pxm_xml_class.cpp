// The six node classes of the XML document model: their registration with the node and
// character-data interfaces, and their constructors and destructors.
#include <cstddef>
#include <vector>

#include "pxm_memory.h"
#include "matrix/core/objects/pxm_linklist_class.h"
#include "matrix/core/xml/pxm_xml_internal.h"
#include "rux_class.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Holds the class of each node kind and manages the life of their objects. pxm_xml_init builds the
// classes in a local XmlClasses and copies it to g_classes at the end; until then xml_class and
// the constructors find null and answer null. make allocates an object and fills its common node
// part, after which the constructors set what is particular to their kind. The destructors all end
// in pxm_xml_node_free, which empties the subtree into a vector and frees it node by node. Node
// structs start with the fields of t_pxm_xml_node, so one set of offsets and functions serves them
// all.
struct XmlClasses {
    t_class *document = nullptr, *element = nullptr, *attribute = nullptr, *text = nullptr, *comment = nullptr,
            *cdata = nullptr;
};
// Written only by pxm_xml_init. A document class that is not null is its sign that the work is
// done.
XmlClasses g_classes;

// The user may read these attributes but not write them.
constexpr long kReadOnly = 0x200;
// What "nodevalue" reports as its size to editors.
constexpr long kValueSize = 2048;

// Describes a field by its byte offset in the object. The null before set stands where "nodevalue"
// passes its getter, so these attributes have none of their own.
t_object *offset_attr(const char *name, const char *type, long flags, t_method set, size_t offset) {
    return static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset"), name, gensym(type), flags, nullptr,
                                                  set, static_cast<long>(offset)));
}

// An attribute that could not be created is passed over; the class goes without it and
// registration carries on.
void add_attr(t_class *c, t_object *attr) {
    if (attr) pxm_class_addattr(c, attr);
}

// Takes every child out of the node's list into `out`, parentless.
void take_children(t_pxm_xml_node *x, std::vector<t_pxm_xml_node *> &out) {
    t_pxm_linklist *list = x->childnodes;
    // The node lets go of its list before the walk, so its own destructor later finds no children
    // to take.
    x->childnodes = nullptr;
    x->firstchild = x->lastchild = nullptr;
    if (!list) return;
    // One walk: the list gives up its nodes here, and then goes empty.
    {
        GlobalRegion region;
        t_pxm_linklist_node *n = list->head;
        // The chain is held only by n from here on. With head, tail and count cleared, freeing the
        // list below cannot reach the children now in out.
        list->head = list->tail = nullptr;
        count_add(list, -list->count);
        while (n) {
            // Read before node_free, after which n must not be touched.
            t_pxm_linklist_node *next = n->next;
            if (auto *c = static_cast<t_pxm_xml_node *>(n->obj)) {
                // Without a parent, the child's destructor has no list to leave when it runs
                // xml_leave_parent. The sibling links go too, since those nodes may be freed
                // before this one.
                c->parentnode = c->previoussibling = c->nextsibling = nullptr;
                out.push_back(c);
            }
            // Frees the link alone; the child lives on in out. A link without an object is freed
            // as well but adds nothing.
            node_free(n);
            n = next;
        }
    }
    // Outside the braces on purpose: region has ended by the time the list object is freed.
    object_free(list);
}

// object_alloc is given only the class, so the node fields are set here. A null class, as before
// pxm_xml_init, or a failed allocation gives null.
template <typename T> T *make(t_class *c, t_symbol *type) {
    auto *x = c ? static_cast<T *>(object_alloc(c)) : nullptr;
    if (!x) return nullptr;
    // T decides how much is set up: only t_pxm_xml_charnode gets its data and length initialised.
    // Other kinds get the node part, and their constructors must set the remaining fields.
    if constexpr (std::is_same_v<T, t_pxm_xml_charnode>) pxm_xml_charnode_new(x, type);
    else pxm_xml_node_new(reinterpret_cast<t_pxm_xml_node *>(x), type);
    return x;
}

}  // namespace

// Built on the first call and kept from then on. The values are matched to the members of XmlSyms
// by position, so a new symbol must be added at the same place in both.
const XmlSyms &xml_syms() {
    static const XmlSyms s{gensym(""),       gensym("document"),  gensym("element"),  gensym("attribute"),
                           gensym("text"),   gensym("comment"),   gensym("cdata"),    gensym("nodevalue"),
                           gensym("specified"), gensym("utf-8"),  gensym("utf-16"),   gensym("iso-8859-1"),
                           gensym("us-ascii")};
    return s;
}

// Compares symbol pointers, not text, so nodetype has to come from gensym. An unknown type gives
// null, and so does a known one whose class was not created.
t_class *xml_class(t_symbol *nodetype) {
    const XmlSyms &s = xml_syms();
    if (nodetype == s.document) return g_classes.document;
    if (nodetype == s.element) return g_classes.element;
    if (nodetype == s.attribute) return g_classes.attribute;
    if (nodetype == s.text) return g_classes.text;
    if (nodetype == s.comment) return g_classes.comment;
    if (nodetype == s.cdata) return g_classes.cdata;
    return nullptr;
}

}  // namespace pxm

using namespace pxm;

extern "C" {

PXM_API t_pxm_result pxm_xml_node_addinterface(t_class *c) {
    // The offsets below are those of t_pxm_xml_node, so c must describe a struct that begins with
    // one.
    if (!c) return PXM_ERR_GENERIC;
    // The one node attribute that can be written. Its getter and setter are also registered below
    // as "getnodevalueasatoms" and "setnodevalueasatoms", so both routes run the same code.
    auto *value = static_cast<t_object *>(pxm_object_new(
        gensym("pxm_attr_offset_array"), "nodevalue", gensym("atom"), kValueSize, 0L,
        xml_method<pxm_xml_node_getnodevalue>(), xml_method<pxm_xml_node_nodevalue>(),
        static_cast<long>(offsetof(t_pxm_xml_node, valuecount)), static_cast<long>(offsetof(t_pxm_xml_node, value))));
    add_attr(c, value);
    add_attr(c, offset_attr("nodename", "symbol", kReadOnly, nullptr, offsetof(t_pxm_xml_node, nodename)));
    add_attr(c, offset_attr("nodetype", "symbol", kReadOnly, nullptr, offsetof(t_pxm_xml_node, nodetype)));
    // The links differ only in name and offset. They are read-only because the tree is changed
    // through methods such as insertbefore and removechild, which deal with several links at once.
    const struct {
        const char *name;
        size_t offset;
    } links[] = {
        {"parentnode", offsetof(t_pxm_xml_node, parentnode)},
        {"childnodes", offsetof(t_pxm_xml_node, childnodes)},
        {"firstchild", offsetof(t_pxm_xml_node, firstchild)},
        {"lastchild", offsetof(t_pxm_xml_node, lastchild)},
        {"previoussibling", offsetof(t_pxm_xml_node, previoussibling)},
        {"nextsibling", offsetof(t_pxm_xml_node, nextsibling)},
        {"attributes", offsetof(t_pxm_xml_node, attributes)},
        {"ownerdocument", offsetof(t_pxm_xml_node, ownerdocument)},
    };
    for (const auto &l : links) add_attr(c, offset_attr(l.name, "object", kReadOnly, nullptr, l.offset));
    const struct {
        const char *name;
        t_method fun;
    } methods[] = {
        {"insertbefore", xml_method<pxm_xml_node_insertbefore>()},
        {"replacechild", xml_method<pxm_xml_node_replacechild>()},
        {"removechild", xml_method<pxm_xml_node_removechild>()},
        {"appendchild", xml_method<pxm_xml_node_appendchild>()},
        {"haschildnodes", xml_method<pxm_xml_node_haschildnodes>()},
        {"clonenode", xml_method<pxm_xml_node_clonenode>()},
        {"removeallchildren", xml_method<pxm_xml_node_removeallchildren>()},
        {"setnodevalueasstring", xml_method<pxm_xml_node_setnodevalasstring>()},
        {"getnodevalueasstring", xml_method<pxm_xml_node_getnodevalasstring>()},
        {"setnodevalueasatoms", xml_method<pxm_xml_node_nodevalue>()},
        {"getnodevalueasatoms", xml_method<pxm_xml_node_getnodevalue>()},
    };
    for (const auto &m : methods) class_addmethod(c, m.fun, m.name, A_CANT, 0);
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_xml_charnode_addinterface(t_class *c) {
    if (!c) return PXM_ERR_GENERIC;
    // Character data is a node first: the whole node interface is added, then the members below.
    pxm_xml_node_addinterface(c);
    // Read-only because the destructor frees length + 1 bytes; a length out of step with the data
    // would give the wrong block size.
    add_attr(c, offset_attr("length", "long", kReadOnly, nullptr, offsetof(t_pxm_xml_charnode, length)));
    const struct {
        const char *name;
        t_method fun;
    } methods[] = {
        {"substringdata", xml_method<pxm_xml_charnode_substringdata>()},
        {"appenddata", xml_method<pxm_xml_charnode_appenddata>()},
        {"insertdata", xml_method<pxm_xml_charnode_insertdata>()},
        {"deletedata", xml_method<pxm_xml_charnode_deletedata>()},
        {"replacedata", xml_method<pxm_xml_charnode_replacedata>()},
    };
    for (const auto &m : methods) class_addmethod(c, m.fun, m.name, A_CANT, 0);
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_xml_init(void) {
    // Makes repeated calls harmless. If the document class could not be created, the slot stays
    // null and a later call tries again.
    if (g_classes.document) return PXM_ERR_NONE;
    xml_syms();
    // A failure is posted and gives null. Each use below tests for that, so one missing class does
    // not stop the others.
    const auto make_class = [](const char *name, t_method ctor, t_method dtor, size_t size) {
        t_class *c = pxm_class_new(name, ctor, dtor, static_cast<long>(size), A_GIMME, 0);
        if (!c) post("couldn't allocate memory for class %s", name);
        return c;
    };
    // Filled locally, so the constructors cannot use a class whose methods and attributes are
    // still being added.
    XmlClasses k;
    k.document = make_class("pxm_xml_document", xml_method<pxm_xml_document_new>(),
                            xml_method<pxm_xml_document_free>(), sizeof(t_pxm_xml_document));
    if (t_class *c = k.document) {
        pxm_xml_node_addinterface(c);
        class_addmethod(c, xml_method<pxm_xml_document_read>(), "read", A_GIMME, 0);
        class_addmethod(c, xml_method<pxm_xml_document_write>(), "write", A_GIMME, 0);
        class_addmethod(c, xml_method<pxm_xml_document_print>(), "print", 0);
        const struct {
            const char *name;
            t_method fun;
        } methods[] = {
            {"createelement", xml_method<pxm_xml_document_createelement>()},
            {"createtextnode", xml_method<pxm_xml_document_createtextnode>()},
            {"createcomment", xml_method<pxm_xml_document_createcomment>()},
            {"createcdatasection", xml_method<pxm_xml_document_createcdatasection>()},
            {"createattribute", xml_method<pxm_xml_document_createattribute>()},
            {"getelementsbytagname", xml_method<pxm_xml_document_getelementsbytagname>()},
        };
        for (const auto &m : methods) class_addmethod(c, m.fun, m.name, A_CANT, 0);
        // Has flags 0 and its own setter, so unlike the node links it can be written.
        add_attr(c, offset_attr("filename", "symbol", 0, xml_method<pxm_xml_document_filename>(),
                                offsetof(t_pxm_xml_document, filename)));
    }
    k.element = make_class("pxm_xml_element", xml_method<pxm_xml_element_new>(), xml_method<pxm_xml_element_free>(),
                           sizeof(t_pxm_xml_element));
    if (t_class *c = k.element) {
        pxm_xml_node_addinterface(c);
        const struct {
            const char *name;
            t_method fun;
        } methods[] = {
            {"getattribute", xml_method<pxm_xml_element_getattribute>()},
            {"setattribute", xml_method<pxm_xml_element_setattribute>()},
            {"removeattribute", xml_method<pxm_xml_element_removeattribute>()},
            {"getattributenode", xml_method<pxm_xml_element_getattributenode>()},
            {"setattributenode", xml_method<pxm_xml_element_setattributenode>()},
            {"removeattributenode", xml_method<pxm_xml_element_removeattributenode>()},
            {"getelementsbytagname", xml_method<pxm_xml_element_getelementsbytagname>()},
        };
        for (const auto &m : methods) class_addmethod(c, m.fun, m.name, A_CANT, 0);
        // Uses the offset of nodename, so "tagname" and "nodename" are two names for one field.
        // The attribute class does the same with "name".
        add_attr(c, offset_attr("tagname", "symbol", kReadOnly, nullptr, offsetof(t_pxm_xml_node, nodename)));
    }
    k.attribute = make_class("pxm_xml_attribute", xml_method<pxm_xml_attribute_new>(),
                             xml_method<pxm_xml_attribute_free>(), sizeof(t_pxm_xml_attribute));
    if (t_class *c = k.attribute) {
        pxm_xml_node_addinterface(c);
        add_attr(c, offset_attr("name", "symbol", kReadOnly, nullptr, offsetof(t_pxm_xml_node, nodename)));
        add_attr(c, offset_attr("specified", "long", kReadOnly, nullptr, offsetof(t_pxm_xml_attribute, specified)));
    }
    k.text = make_class("pxm_xml_text", xml_method<pxm_xml_text_new>(), xml_method<pxm_xml_text_free>(),
                        sizeof(t_pxm_xml_text));
    if (t_class *c = k.text) {
        pxm_xml_charnode_addinterface(c);
        // Text and CDATA nodes each have their own splitting function; comments get none.
        class_addmethod(c, xml_method<pxm_xml_text_splittext>(), "splittext", A_CANT, 0);
    }
    k.comment = make_class("pxm_xml_comment", xml_method<pxm_xml_comment_new>(), xml_method<pxm_xml_comment_free>(),
                           sizeof(t_pxm_xml_comment));
    if (k.comment) pxm_xml_charnode_addinterface(k.comment);
    k.cdata = make_class("pxm_xml_cdata", xml_method<pxm_xml_cdata_new>(), xml_method<pxm_xml_cdata_free>(),
                         sizeof(t_pxm_xml_cdata));
    if (t_class *c = k.cdata) {
        pxm_xml_charnode_addinterface(c);
        class_addmethod(c, xml_method<pxm_xml_cdata_splittext>(), "splittext", A_CANT, 0);
    }
    // Registration comes last, when methods and attributes are complete, and skips the classes
    // that could not be made.
    for (t_class *c : {k.document, k.element, k.attribute, k.text, k.comment, k.cdata})
        if (c) pxm_class_register(c);
    // From here on the constructors and xml_class can find the classes.
    g_classes = k;
    return PXM_ERR_NONE;
}

// make has set only the node part, so each field that belongs to the document gets its starting
// value here. The encoding starts as UTF-8.
PXM_API t_pxm_xml_document *pxm_xml_document_new(void) {
    auto *x = make<t_pxm_xml_document>(g_classes.document, xml_syms().document);
    if (!x) return nullptr;
    x->filename = xml_syms().empty;
    x->path = 0;
    x->current = nullptr;
    x->depth = 0;
    x->native = 0;
    x->encoding = xml_syms().utf8;
    return x;
}

PXM_API t_pxm_xml_element *pxm_xml_element_new(void) {
    return make<t_pxm_xml_element>(g_classes.element, xml_syms().element);
}

PXM_API t_pxm_xml_attribute *pxm_xml_attribute_new(void) {
    auto *x = make<t_pxm_xml_attribute>(g_classes.attribute, xml_syms().attribute);
    // A new attribute starts as not specified; make does not touch this field.
    if (x) x->specified = 0;
    return x;
}

// Passes t_pxm_xml_charnode to make so that data and length are initialised; the comment and CDATA
// constructors do the same.
PXM_API t_pxm_xml_text *pxm_xml_text_new(void) { return make<t_pxm_xml_charnode>(g_classes.text, xml_syms().text); }

PXM_API t_pxm_xml_comment *pxm_xml_comment_new(void) {
    return make<t_pxm_xml_charnode>(g_classes.comment, xml_syms().comment);
}

PXM_API t_pxm_xml_cdata *pxm_xml_cdata_new(void) { return make<t_pxm_xml_charnode>(g_classes.cdata, xml_syms().cdata); }

// Meant for fresh memory: it overwrites the pointers without freeing what they held, so a node in
// use would lose its value and children. A null nodetype becomes the empty symbol.
PXM_API t_pxm_result pxm_xml_node_new(t_pxm_xml_node *x, t_symbol *nodetype) {
    if (!x) return PXM_ERR_GENERIC;
    x->nodename = xml_syms().empty;
    x->value = nullptr;
    x->valuecount = 0;
    x->valuestring = nullptr;
    x->nodetype = nodetype ? nodetype : xml_syms().empty;
    x->parentnode = x->firstchild = x->lastchild = x->previoussibling = x->nextsibling = x->ownerdocument = nullptr;
    x->childnodes = x->attributes = nullptr;
    x->valuekind = kNoValue;
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_xml_charnode_new(t_pxm_xml_charnode *x, t_symbol *nodetype) {
    if (!x) return PXM_ERR_GENERIC;
    pxm_xml_node_new(&x->node, nodetype);
    // Must follow pxm_xml_node_new, which sets the name to the empty symbol. A text node is thus
    // named "text", after its type.
    x->node.nodename = x->node.nodetype;
    x->length = 0;
    x->data = nullptr;
    return PXM_ERR_NONE;
}

// Deep trees are freed without recursion: every child is taken out of its list before it is
// freed, so each destructor sees no children of its own.
PXM_API t_pxm_result pxm_xml_node_free(t_pxm_xml_node *x) {
    if (!x) return PXM_ERR_GENERIC;
    // Done first, so that no parent's child list keeps a pointer to a node that is going away.
    xml_leave_parent(x);
    std::vector<t_pxm_xml_node *> pending;
    take_children(x, pending);
    // The vector serves as a stack. For children a and d, where a holds b and c, d is freed first,
    // then a gives up b and c and is freed, then c and b go.
    while (!pending.empty()) {
        t_pxm_xml_node *n = pending.back();
        pending.pop_back();
        // Has to come before object_free: once n is freed, its children could no longer be
        // reached.
        take_children(n, pending);
        object_free(n);
    }
    if (t_pxm_linklist *attrs = x->attributes) {
        // Cleared before the list is freed, so the node never points at a list that is being
        // destroyed.
        x->attributes = nullptr;
        pxm_object_free(attrs);
    }
    xml_value_clear(x);
    // The fields are left empty rather than dangling, since the object itself still exists while
    // its destructor runs.
    x->nodename = x->nodetype = xml_syms().empty;
    x->ownerdocument = nullptr;
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_xml_document_free(t_pxm_xml_document *x) {
    if (!x) return PXM_ERR_GENERIC;
    // Cleared before the tree goes, so the document does not hold on to a node freed below.
    x->current = nullptr;
    return pxm_xml_node_free(&x->node);
}

PXM_API t_pxm_result pxm_xml_element_free(t_pxm_xml_element *x) { return x ? pxm_xml_node_free(&x->node) : PXM_ERR_GENERIC; }

PXM_API t_pxm_result pxm_xml_attribute_free(t_pxm_xml_attribute *x) {
    return x ? pxm_xml_node_free(&x->node) : PXM_ERR_GENERIC;
}

PXM_API t_pxm_result pxm_xml_charnode_free(t_pxm_xml_charnode *x) {
    if (!x) return PXM_ERR_GENERIC;
    // The block holds one byte more than length, for the closing zero. This must run before length
    // is reset, as the size is worked out from it.
    if (x->data) pxm_freebytes(x->data, static_cast<long>(x->length) + 1);
    // With data null, a second call would skip the block instead of freeing it again.
    x->data = nullptr;
    x->length = 0;
    return pxm_xml_node_free(&x->node);
}

// The three kinds share one struct and one cleanup; each has its own function because pxm_xml_init
// names a destructor per class.
PXM_API t_pxm_result pxm_xml_text_free(t_pxm_xml_text *x) { return pxm_xml_charnode_free(x); }
PXM_API t_pxm_result pxm_xml_comment_free(t_pxm_xml_comment *x) { return pxm_xml_charnode_free(x); }
PXM_API t_pxm_result pxm_xml_cdata_free(t_pxm_xml_cdata *x) { return pxm_xml_charnode_free(x); }

}  // extern "C"
