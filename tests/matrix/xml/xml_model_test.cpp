// The XML document model: child lists and their links, values as atoms and as text, element
// attributes, character data and the search by tag name.
#include "xml_test_util.h"

#include <cstring>

#include "pxm_memory.h"
#include "pxm_xml.h"
#include "rux_atom.h"

namespace {

using namespace pxmtest;

// Builds small trees by direct calls and checks the links, values and ownership they end up with,
// without touching a file. Nodes from el() start without a parent, so a case either appends them
// to a tree or frees them itself. Probe objects put into values write to a shared log when they
// are freed, which shows when a node or value lets go of what it holds. The helpers checked() and
// text_of() turn a child list and a value into plain strings for comparison.
class XmlModel : public Library {
protected:
    void SetUp() override {
        // The log is shared and not a member of the fixture, so entries from an earlier case would
        // otherwise spoil the exact comparisons.
        probe_log().clear();
        doc = pxm_xml_document_new();
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override { pxm_object_free(doc); }

    // The node belongs to no parent yet. Whoever calls this has to append it or free it.
    t_pxm_xml_node *el(const char *tag) { return &pxm_xml_document_createelement(doc, gensym(tag))->node; }
    static t_pxm_xml_node *node(void *x) { return static_cast<t_pxm_xml_node *>(x); }
    static std::vector<std::string> tags(t_pxm_xml_node *parent) {
        std::vector<std::string> out;
        for (t_pxm_xml_node *c = parent->firstchild; c; c = c->nextsibling) out.push_back(c->nodename->name);
        return out;
    }
    // The children as the list holds them, checked against the links both ways.
    static std::vector<std::string> checked(t_pxm_xml_node *parent) {
        std::vector<std::string> out;
        const long n = pxm_linklist_getsize(parent->childnodes);
        t_pxm_xml_node *prev = nullptr;
        // Walks the list by index and compares every node with the one before it, so a link that
        // disagrees with the list order is found in either direction.
        for (long i = 0; i < n; ++i) {
            auto *c = node(pxm_linklist_getindex(parent->childnodes, i));
            EXPECT_EQ(c->parentnode, parent);
            EXPECT_EQ(c->previoussibling, prev);
            if (prev) {
                EXPECT_EQ(prev->nextsibling, c);
            }
            out.push_back(c->nodename->name);
            prev = c;
        }
        EXPECT_EQ(parent->firstchild, n ? node(pxm_linklist_getindex(parent->childnodes, 0)) : nullptr);
        // After the loop prev is the last node of the list, or null when the list is empty, so
        // this check covers both cases.
        EXPECT_EQ(parent->lastchild, prev);
        if (prev) {
            EXPECT_EQ(prev->nextsibling, nullptr);
        }
        return out;
    }
    static std::string text_of(t_pxm_xml_node *x) {
        // A size of 0 and a null pointer ask for a new block. The call sets both, and the size it
        // gives back is the one needed to free the block.
        long size = 0;
        char *text = nullptr;
        pxm_xml_node_getnodevalasstring(x, &size, &text);
        // A null result gets a text of its own, so it cannot be mistaken for an empty value.
        std::string s = text ? text : "<null>";
        if (text) pxm_freebytes(text, size);
        return s;
    }

    t_pxm_xml_document *doc = nullptr;
};

TEST_F(XmlModel, ChildrenOfADocumentBelongToItAndTheirChildrenToTheSameDocument) {
    // These two are made without a document. They can learn their owner only from the node they
    // are appended to, inner by way of root.
    t_pxm_xml_node *root = &pxm_xml_element_new()->node;
    t_pxm_xml_node *inner = &pxm_xml_element_new()->node;
    ASSERT_EQ(pxm_xml_node_appendchild(&doc->node, root), PXM_ERR_NONE);
    ASSERT_EQ(pxm_xml_node_appendchild(root, inner), PXM_ERR_NONE);
    EXPECT_EQ(root->ownerdocument, &doc->node);
    EXPECT_EQ(inner->ownerdocument, &doc->node);
    EXPECT_EQ(root->parentnode, &doc->node);
    EXPECT_EQ(pxm_xml_node_haschildnodes(root), 1);
    EXPECT_EQ(pxm_xml_node_haschildnodes(inner), 0);
    EXPECT_EQ(pxm_xml_node_appendchild(root, nullptr), PXM_ERR_GENERIC);
}

TEST_F(XmlModel, InsertReplaceAndRemoveKeepTheLinks) {
    t_pxm_xml_node *p = el("p");
    t_pxm_xml_node *a = el("a"), *b = el("b"), *c = el("c"), *d = el("d"), *e = el("e");
    pxm_xml_node_appendchild(p, b);
    // Without a reference node the new child goes to the front, so a lands before b.
    pxm_xml_node_insertbefore(p, a, nullptr);
    pxm_xml_node_appendchild(p, d);
    pxm_xml_node_insertbefore(p, c, d);
    EXPECT_EQ(checked(p), (std::vector<std::string>{"a", "b", "c", "d"}));
    t_pxm_xml_node *stranger = el("stranger");
    pxm_xml_node_insertbefore(p, e, stranger);
    EXPECT_EQ(checked(p), (std::vector<std::string>{"e", "a", "b", "c", "d"})) << "a foreign reference puts it first";
    // The stranger served only as a reference and never joined the list, so it is freed here.
    pxm_object_free(stranger);
    // The probe becomes the value of c. Its entry in the log is the proof that c was freed when it
    // was replaced.
    Probe *watch = make_probe("value of c");
    t_atom held;
    atom_setobj(&held, watch);
    pxm_xml_node_nodevalue(c, nullptr, 1, &held);
    t_pxm_xml_node *f = el("f");
    // The new child comes first in the arguments and the one it replaces second. After this call c
    // must not be used again.
    EXPECT_EQ(pxm_xml_node_replacechild(p, f, c), PXM_ERR_NONE);
    EXPECT_EQ(checked(p), (std::vector<std::string>{"e", "a", "b", "f", "d"}));
    EXPECT_EQ(probe_log(), (std::vector<std::string>{"free value of c"})) << "the replaced child is freed";
    // The three removals cover the cases a linked list can get wrong: a from the middle, e from
    // the head and d from the tail.
    EXPECT_EQ(pxm_xml_node_removechild(p, a), PXM_ERR_NONE);
    EXPECT_EQ(pxm_xml_node_removechild(p, e), PXM_ERR_NONE);
    EXPECT_EQ(pxm_xml_node_removechild(p, d), PXM_ERR_NONE);
    EXPECT_EQ(checked(p), (std::vector<std::string>{"b", "f"}));
    t_pxm_xml_node *loose = el("loose");
    EXPECT_EQ(pxm_xml_node_removechild(p, loose), PXM_ERR_NONE) << "not a child: nothing happens";
    t_pxm_xml_node *g = el("g");
    // The node to replace is not a child of p, so g is not inserted although the call answers no
    // error. It still belongs to the caller, who frees it below.
    EXPECT_EQ(pxm_xml_node_replacechild(p, g, loose), PXM_ERR_NONE);
    EXPECT_EQ(checked(p), (std::vector<std::string>{"b", "f"}));
    EXPECT_EQ(g->parentnode, nullptr);
    pxm_object_free(g);
    EXPECT_EQ(pxm_xml_node_removechild(loose, p), PXM_ERR_GENERIC) << "no child list";
    pxm_object_free(loose);
    pxm_xml_node_removeallchildren(p);
    // Removing all children drops the list itself, so childnodes is null and not an empty list.
    EXPECT_EQ(p->childnodes, nullptr);
    EXPECT_EQ(p->firstchild, nullptr);
    pxm_object_free(p);
}

// A node is in one list: inserting it elsewhere takes it out of its old parent, and a node is
// never put below itself.
TEST_F(XmlModel, ANodeMovesBetweenParentsAndAncestorsAreRefused) {
    t_pxm_xml_node *one = el("one"), *two = el("two"), *kid = el("kid"), *grandkid = el("grandkid");
    pxm_xml_node_appendchild(&doc->node, one);
    pxm_xml_node_appendchild(&doc->node, two);
    pxm_xml_node_appendchild(one, kid);
    pxm_xml_node_appendchild(kid, grandkid);
    // The node is not taken out of its old parent first. The append does that, and grandkid moves
    // along below kid.
    EXPECT_EQ(pxm_xml_node_appendchild(two, kid), PXM_ERR_NONE);
    EXPECT_EQ(checked(one), std::vector<std::string>{});
    EXPECT_EQ(checked(two), (std::vector<std::string>{"kid"}));
    // The tree is now two, kid, grandkid, so each of the next three calls would make a loop: two
    // below its own grandchild, kid below itself, and two below its child kid.
    EXPECT_EQ(pxm_xml_node_appendchild(grandkid, two), PXM_ERR_GENERIC);
    EXPECT_EQ(pxm_xml_node_insertbefore(kid, kid, nullptr), PXM_ERR_GENERIC);
    EXPECT_EQ(pxm_xml_node_replacechild(kid, two, grandkid), PXM_ERR_GENERIC);
    // A refused call must change nothing, so the lists are the same as before the three attempts.
    EXPECT_EQ(checked(two), (std::vector<std::string>{"kid"}));
    // Here the reference node is the current parent of the node that moves, which is allowed:
    // grandkid leaves the list of kid and becomes the sibling in front of it.
    pxm_xml_node_insertbefore(two, grandkid, kid);
    EXPECT_EQ(checked(two), (std::vector<std::string>{"grandkid", "kid"}));
    EXPECT_EQ(checked(kid), std::vector<std::string>{});
    // A node freed on its own leaves its parent's list.
    pxm_object_free(grandkid);
    EXPECT_EQ(checked(two), (std::vector<std::string>{"kid"}));
}

TEST_F(XmlModel, AtomValuesReadAsText) {
    t_pxm_xml_node *x = el("x");
    t_atom v[3];
    atom_setlong(v, 3);
    atom_setfloat(v + 1, 0.5);
    atom_setsym(v + 2, gensym("x"));
    // The atoms are joined with single spaces. Each later call replaces the whole value and does
    // not add to it.
    pxm_xml_node_nodevalue(x, nullptr, 3, v);
    EXPECT_EQ(text_of(x), "3 0.5 x");
    pxm_xml_node_nodevalue_float(x, 2.f);
    // The point stays even without decimals, so the text still tells a float from a long.
    EXPECT_EQ(text_of(x), "2.");
    pxm_xml_node_nodevalue_long(x, -1);
    EXPECT_EQ(text_of(x), "-1");
    // The value is stored as a long and converted when a float is asked for.
    EXPECT_EQ(pxm_xml_node_getnodevalue_float(x), -1.f);
    pxm_object_free(x);
}

TEST_F(XmlModel, TextValuesReadAsAtomsWhole) {
    t_pxm_xml_node *x = el("x");
    pxm_xml_node_setnodevalasstring(x, "1 2 3");
    long n = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(pxm_xml_node_getnodevalue(x, nullptr, &n, &av), PXM_ERR_NONE);
    ASSERT_EQ(n, 3);
    // Words that look like numbers become number atoms and not symbols.
    EXPECT_EQ(av[2].a_type, A_LONG);
    EXPECT_EQ(av[2].a_w.w_long, 3);
    // The array was made by the getter because av was null, so the caller frees it, with the size
    // worked out from the count.
    pxm_freebytes(av, n * static_cast<long>(sizeof(t_atom)));
    // No limit on the atoms of a text, nor on the text of atoms.
    std::string many;
    for (int i = 0; i < 5000; ++i) many += std::to_string(i) + " ";
    pxm_xml_node_setnodevalasstring(x, many.c_str());
    std::vector<t_atom_long> values(6000);
    // There is room for 6000 values but the text has 5000. The answer is the number found, and the
    // rest of the array stays zero.
    EXPECT_EQ(pxm_xml_node_getnodevalue_long_array(x, 6000, values.data()), 5000);
    EXPECT_EQ(values[4999], 4999);
    pxm_xml_node_nodevalue_long_array(x, 5000, values.data());
    // The loop left a space after the last number. Text made from atoms has spaces only between
    // them, so this one has to go before the comparison.
    many.pop_back();
    EXPECT_EQ(text_of(x), many);
    pxm_object_free(x);
}

TEST_F(XmlModel, CallersBuffersAreFilledAndSizedAsGiven) {
    t_pxm_xml_node *x = el("x");
    pxm_xml_node_setnodevalasstring(x, "hello");
    char small[4], big[10];
    char *p = small;
    long size = sizeof small;
    pxm_xml_node_getnodevalasstring(x, &size, &p);
    // Four bytes hold three letters and the end mark, so the text is cut and still properly ended.
    EXPECT_STREQ(small, "hel");
    EXPECT_EQ(size, 4);
    p = big;
    size = sizeof big;
    pxm_xml_node_getnodevalasstring(x, &size, &p);
    EXPECT_STREQ(big, "hello");
    // The size comes back as the bytes used with the end mark, 6 for hello, and not as the 10
    // bytes offered.
    EXPECT_EQ(size, 6);
    // A negative size or count with the caller's array is no room at all: a new block is made.
    p = big;
    size = -5;
    pxm_xml_node_getnodevalasstring(x, &size, &p);
    // The pointer has to change as well as the size. The new block is then the caller's to free.
    EXPECT_NE(p, big);
    EXPECT_EQ(size, 6);
    EXPECT_STREQ(p, "hello");
    pxm_freebytes(p, size);
    pxm_xml_node_setnodevalasstring(x, "7 8");
    t_atom two[2];
    t_atom *av = two;
    long n = -3;
    pxm_xml_node_getnodevalue(x, nullptr, &n, &av);
    EXPECT_NE(av, two);
    ASSERT_EQ(n, 2);
    pxm_freebytes(av, n * static_cast<long>(sizeof(t_atom)));
    av = two;
    n = 1;
    // With room for one atom the value "7 8" is cut to the 7, and the count says 1.
    pxm_xml_node_getnodevalue(x, nullptr, &n, &av);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(two[0].a_w.w_long, 7);
    pxm_object_free(x);
}

TEST_F(XmlModel, ANodeWithoutValueLeavesTheCallersListAsItWas) {
    t_pxm_xml_node *x = el("x");
    t_atom one;
    // Setting a value of no atoms leaves the node without a value, and the atom passed is not
    // looked at.
    pxm_xml_node_nodevalue(x, nullptr, 0, &one);
    EXPECT_EQ(x->valuekind, 0);
    t_atom *av = &one;
    // The 99 is a marker. The call answers no error and yet touches neither count nor pointer, so
    // a caller who needs to tell the cases apart must set both beforehand.
    long n = 99;
    EXPECT_EQ(pxm_xml_node_getnodevalue(x, nullptr, &n, &av), PXM_ERR_NONE);
    EXPECT_EQ(n, 99);
    EXPECT_EQ(av, &one);
    // The text getter differs from the atom getter: it does answer something, an empty text and
    // not null.
    EXPECT_EQ(text_of(x), "");
    EXPECT_EQ(pxm_xml_node_getnodevalue_long(x), 0);
    EXPECT_EQ(pxm_xml_node_getnodevalue_float(x), 0.f);
    EXPECT_EQ(pxm_xml_node_getnodevalue_sym(x), gensym(""));
    pxm_object_free(x);
}

TEST_F(XmlModel, AValueOwnsTheObjectsItNamesButKeepsThoseItIsGivenAgain) {
    t_pxm_xml_node *x = el("x");
    Probe *kept = make_probe("kept");
    Probe *dropped = make_probe("dropped");
    t_atom v[3];
    atom_setobj(v, kept);
    atom_setobj(v + 1, dropped);
    // The same object stands at two places in the value, so freeing it once for each place would
    // be a double free.
    atom_setobj(v + 2, kept);
    pxm_xml_node_nodevalue(x, nullptr, 3, v);
    // An object reads as the name of its class.
    EXPECT_EQ(text_of(x), "xmltest_probe xmltest_probe xmltest_probe");
    // The new value names kept again, so only dropped may be freed. Freeing the old value first
    // without looking at the new one would leave a dead pointer in the node.
    pxm_xml_node_nodevalue(x, nullptr, 1, v);
    EXPECT_EQ(probe_log(), (std::vector<std::string>{"free dropped"}));
    pxm_xml_node_setnodevalasstring(x, "text now");
    EXPECT_EQ(probe_log(), (std::vector<std::string>{"free dropped", "free kept"})) << "each object freed once";
    pxm_object_free(x);
}

TEST_F(XmlModel, ElementAttributesAreOnePerName) {
    t_pxm_xml_element *e = pxm_xml_document_createelement(doc, gensym("e"));
    t_atom v;
    atom_setlong(&v, 4);
    EXPECT_EQ(pxm_xml_element_setattribute(e, gensym("width"), 1, &v), PXM_ERR_NONE) << "a new name succeeds";
    EXPECT_EQ(pxm_xml_element_getattribute_long(e, gensym("width")), 4);
    t_pxm_xml_attribute *width = pxm_xml_element_getattributenode(e, gensym("width"));
    ASSERT_NE(width, nullptr);
    // An attribute set by a call is not marked as specified.
    EXPECT_EQ(width->specified, 0);
    EXPECT_EQ(width->node.ownerdocument, e->node.ownerdocument);
    // Setting an existing name changes the value inside the node that is there, so pointers to the
    // node remain good.
    pxm_xml_element_setattribute_sym(e, gensym("width"), gensym("wide"));
    EXPECT_EQ(pxm_xml_element_getattributenode(e, gensym("width")), width) << "the same node takes the new value";
    EXPECT_EQ(pxm_xml_element_getattribute_sym(e, gensym("width")), gensym("wide"));
    const float fs[] = {1.5f, 2.5f};
    pxm_xml_element_setattribute_float_array(e, gensym("f"), 2, fs);
    float back[2] = {};
    // The array has room for one float, yet the answer is 2, the size of the whole value. A caller
    // must not take the answer as the number of entries filled: back[1] is untouched.
    EXPECT_EQ(pxm_xml_element_getattribute_float_array(e, gensym("f"), 1, back), 2);
    EXPECT_EQ(back[0], 1.5f);
    EXPECT_EQ(back[1], 0.f);
    // This node has the name of an existing attribute but hangs on no element yet. The probe goes
    // into the old node, to show when that one is freed.
    t_pxm_xml_attribute *other = pxm_xml_document_createattribute(doc, gensym("width"));
    Probe *p = make_probe("old width");
    atom_setobj(&v, p);
    pxm_xml_node_nodevalue(&width->node, nullptr, 1, &v);
    // Here the node itself is exchanged, unlike when a value is set, so width points to freed
    // memory from this call on.
    pxm_xml_element_setattributenode(e, other);
    EXPECT_EQ(pxm_xml_element_getattributenode(e, gensym("width")), other);
    EXPECT_EQ(probe_log(), (std::vector<std::string>{"free old width"})) << "the replaced node is freed";
    EXPECT_EQ(pxm_xml_element_removeattribute(e, gensym("width")), PXM_ERR_NONE);
    EXPECT_EQ(pxm_xml_element_removeattribute(e, gensym("width")), PXM_ERR_GENERIC);
    // The typed getter answers 0 for a missing attribute, which looks the same as a stored zero.
    // The getter for atoms reports an error and can tell them apart.
    EXPECT_EQ(pxm_xml_element_getattribute_long(e, gensym("width")), 0);
    long n = 0;
    t_atom *av = nullptr;
    EXPECT_EQ(pxm_xml_element_getattribute(e, gensym("width"), &n, &av), PXM_ERR_GENERIC);
    pxm_object_free(e);
}

TEST_F(XmlModel, CharacterDataEdits) {
    // Each edit starts from abcde. Ranges are cut to the text: deleting 10 from offset 3 removes
    // only de, and inserting at 40 adds at the end. A negative count deletes nothing. Replacing 3
    // from offset 1 takes out bcd and puts Z there, which gives aZe.
    const struct {
        const char *what;
        std::string (*edit)(t_pxm_xml_charnode *);
        std::string expected;
    } cases[] = {
        {"delete 1 2", [](t_pxm_xml_charnode *t) { pxm_xml_charnode_deletedata(t, 1, 2); return std::string(); }, "ade"},
        {"delete 3 10", [](t_pxm_xml_charnode *t) { pxm_xml_charnode_deletedata(t, 3, 10); return std::string(); }, "abc"},
        {"delete -1", [](t_pxm_xml_charnode *t) { pxm_xml_charnode_deletedata(t, 2, -1); return std::string(); }, "abcde"},
        {"insert 2 XY", [](t_pxm_xml_charnode *t) { pxm_xml_charnode_insertdata(t, 2, "XY"); return std::string(); },
         "abXYcde"},
        {"insert past end", [](t_pxm_xml_charnode *t) { pxm_xml_charnode_insertdata(t, 40, "!"); return std::string(); },
         "abcde!"},
        {"replace 1 3 Z", [](t_pxm_xml_charnode *t) { pxm_xml_charnode_replacedata(t, 1, 3, "Z"); return std::string(); },
         "aZe"},
        {"append", [](t_pxm_xml_charnode *t) { pxm_xml_charnode_appenddata(t, "fg"); return std::string(); }, "abcdefg"},
    };
    for (const auto &c : cases) {
        t_pxm_xml_text *t = pxm_xml_document_createtextnode(doc, "abcde");
        c.edit(t);
        EXPECT_EQ(std::string(t->data, static_cast<size_t>(t->length)), c.expected) << c.what;
        // The stored length and the end mark have to agree after every edit, since some code goes
        // by the one and some by the other.
        EXPECT_EQ(std::strlen(t->data), static_cast<size_t>(t->length)) << c.what;
        pxm_object_free(t);
    }
    t_pxm_xml_text *t = pxm_xml_document_createtextnode(doc, "abcde");
    // A count past the end is cut, so 10 from offset 3 gives de. An offset past the end is moved
    // back to the last character, so 9 gives e and not an empty text.
    for (auto [offset, count, expected] : {std::tuple{1L, 3L, "bcd"}, std::tuple{3L, 10L, "de"}, std::tuple{9L, 1L, "e"}}) {
        char *s = pxm_xml_charnode_substringdata(t, offset, count);
        EXPECT_STREQ(s, expected);
        pxm_freebytes(s, static_cast<long>(std::strlen(s)) + 1);
    }
    pxm_object_free(t);
    // A null text makes a node without characters. With no last character to move back to, the
    // substring is null.
    t_pxm_xml_text *empty = pxm_xml_document_createtextnode(doc, nullptr);
    EXPECT_EQ(pxm_xml_charnode_substringdata(empty, 0, 1), nullptr);
    EXPECT_EQ(empty->node.nodename, gensym("text"));
    pxm_object_free(empty);
}

TEST_F(XmlModel, SearchByTagNameIncludesTheStartNodeInDocumentOrder) {
    t_pxm_xml_node *item = el("item");
    t_pxm_xml_node *list = el("list");
    t_pxm_xml_node *inner = el("item");
    t_pxm_xml_node *last = el("item");
    pxm_xml_node_appendchild(&doc->node, item);
    pxm_xml_node_appendchild(item, list);
    pxm_xml_node_appendchild(list, inner);
    pxm_xml_node_appendchild(item, last);
    // An attribute with the name searched for must not turn up in the result, which holds elements
    // only.
    pxm_xml_element_setattribute_long(reinterpret_cast<t_pxm_xml_element *>(list), gensym("item"), 1);
    t_pxm_linklist *found = pxm_xml_element_getelementsbytagname(reinterpret_cast<t_pxm_xml_element *>(item), gensym("item"));
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(pxm_linklist_getsize(found), 3);
    // A node comes before its descendants and these before its next sibling, so inner, which is
    // deeper, is found ahead of last.
    EXPECT_EQ(pxm_linklist_getindex(found, 0), item);
    EXPECT_EQ(pxm_linklist_getindex(found, 1), inner);
    EXPECT_EQ(pxm_linklist_getindex(found, 2), last);
    // Frees the list and leaves the nodes it names, which are still part of the document.
    pxm_linklist_chuck(found);
    // No match gives a null pointer and not an empty list, so the result has to be checked before
    // use.
    EXPECT_EQ(pxm_xml_document_getelementsbytagname(doc, gensym("nothing")), nullptr);
    EXPECT_EQ(checked(item), (std::vector<std::string>{"list", "item"})) << "the tree is untouched";
}

TEST_F(XmlModel, OperationsReachedByMessage) {
    t_pxm_xml_node *x = &static_cast<t_pxm_xml_element *>(pxm_object_new(gensym("pxm_xml_element")))->node;
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->nodetype, gensym("element"));
    void *child = pxm_object_method(doc, gensym("createelement"), gensym("child"));
    // Results come back as pointers, so the null here is the value for no error and not a failed
    // call.
    EXPECT_EQ(pxm_object_method(x, gensym("appendchild"), child), nullptr);
    EXPECT_EQ(reinterpret_cast<intptr_t>(pxm_object_method(x, gensym("haschildnodes"))), 1);
    // The error code travels in the pointer too and has to be cast back to an integer.
    EXPECT_EQ(reinterpret_cast<intptr_t>(pxm_object_method(x, gensym("removechild"), nullptr)), PXM_ERR_GENERIC);
    pxm_object_method(x, gensym("setnodevalueasstring"), "5 six");
    long n = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(x, gensym("nodevalue"), &n, &av);
    // Text set by one message is read as atoms through the attribute: the long 5 and the symbol
    // six.
    ASSERT_EQ(n, 2);
    EXPECT_EQ(atom_getsym(av + 1), gensym("six"));
    pxm_freebytes(av, n * static_cast<long>(sizeof(t_atom)));
    EXPECT_EQ(pxm_object_attr_get(x, gensym("tagname")) != nullptr, true);
    // The parent is kept by the list operations and can be read but not set from outside, while
    // the value can be set.
    EXPECT_EQ(object_attr_usercanset(x, gensym("parentnode")), 0);
    EXPECT_EQ(object_attr_usercanset(x, gensym("nodevalue")), 1);
    EXPECT_EQ(pxm_object_method(x, gensym("clonenode"), 1L), nullptr);
    pxm_object_free(x);
}

TEST_F(XmlModel, PrintPostsTheElementTree) {
    t_pxm_xml_node *root = el("root");
    pxm_xml_node_appendchild(&doc->node, root);
    pxm_xml_element_setattribute_long(reinterpret_cast<t_pxm_xml_element *>(root), gensym("n"), 3);
    pxm_xml_node_appendchild(root, el("leaf"));
    pxm_xml_node_appendchild(root, &pxm_xml_document_createtextnode(doc, "hidden")->node);
    const auto posts = posts_of([&] { pxm_object_method(doc, gensym("print")); });
    // Each level is indented by four spaces, and the document node gets no line of its own. The
    // text node shows by its name, without the word hidden.
    EXPECT_EQ(posts, (std::vector<std::string>{"<root n=\"3\">", "    <leaf />", "    <text />", "</root>"}));
}

}  // namespace
