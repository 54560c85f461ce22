// The XML tree: reading text into nodes, editing elements, attributes and text, the written
// text, values in their forms, parse errors, and the document's encoding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_xmltree.h"
#include "kernel/kernel_test_util.h"
#include "kernel/objects/critical.h"
#include "kernel/objects/object_internal.h"
#include "kernel/xmltree/xmltree.h"
#include "system/paths/path_test_util.h"

namespace {

using ruxtest::read_all;
using ruxtest::TempTree;

// Follows the XML tree from text parsed into linked nodes, through edits of children, attributes
// and values, to the text written back. The fixture gives each test one document: parse feeds it a
// buffer directly, while written saves it in a temporary folder and returns the bytes of the file.
// Elements, attributes and text nodes begin with a t_xmltree_node, which is why the tests cast
// between them. Console output is captured, because many failures are told there in more detail
// than in the result.
t_xmltree_node *node(void *x) { return static_cast<t_xmltree_node *>(x); }
t_xmltree_element *element(void *x) { return static_cast<t_xmltree_element *>(x); }
t_symbol *S(const char *s) { return gensym(s); }

// Gives the names in list order, so one comparison checks content, count and order together.
std::vector<std::string> names(t_linklist *l) {
    std::vector<std::string> out;
    for (long i = 0; i < linklist_getsize(l); ++i) out.push_back(node(linklist_getindex(l, i))->name->name);
    return out;
}

// A null pointer with size 0 asks for a fresh block, freed here after copying. The size counts the
// closing zero, so "12" must answer 3.
std::string value_text(t_xmltree_node *x) {
    long size = 0;
    char *text = nullptr;
    EXPECT_EQ(xmltree_node_getnodevalasstring(x, &size, &text), 0);
    std::string s = text ? text : "<null>";
    EXPECT_EQ(size, static_cast<long>(s.size() + 1));
    sysmem_freeptr(text);
    return s;
}

// gtest builds a new fixture for each test, so each starts with an empty document, a folder of its
// own and a fresh capture.
class XmlTreeTest : public ::testing::Test {
protected:
    TempTree tree;
    t_xmltree_document *doc = xmltree_document_new();
    ruxtest::ConsoleCapture console;

    // Runs before the members are destroyed, so the folder and the capture are still there while
    // the document is freed.
    void TearDown() override { object_free(doc); }

    // The length is passed along, so the reader does not depend on a closing zero. Answers 0, or
    // -1 after a parse error.
    t_rux_err parse(const std::string &text) {
        return rux::xmltree_document_readbuffer(doc, text.data(), static_cast<long>(text.size()));
    }
    // The document as "write" puts it in a file.
    std::string written(const char *name = "out.xml") {
        // The path travels as a single atom, the argument form of the "write" message. Repeated
        // calls with the default name overwrite the same file.
        t_atom a;
        atom_setsym(&a, S(tree.at(name).c_str()));
        EXPECT_EQ(xmltree_document_write(doc, S("write"), 1, &a), 0);
        return read_all(tree.at(name));
    }
    // The element is made by the document but has no place in the tree until it is appended to the
    // parent.
    t_xmltree_element *append_element(t_xmltree_node *parent, const char *name) {
        t_xmltree_element *el = xmltree_document_createelement(doc, S(name));
        EXPECT_EQ(xmltree_node_appendchild(parent, &el->node), 0);
        return el;
    }
};

TEST_F(XmlTreeTest, AttributesReadAsTextAndAnswerTypedValues) {
    ASSERT_EQ(parse("<e a=\"1\" b=\"x y\"/>"), 0);
    t_xmltree_node *e = doc->node.firstchild;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->nodetype, S("element"));
    EXPECT_EQ(e->parent, &doc->node);
    EXPECT_EQ(e->ownerdocument, &doc->node);
    EXPECT_EQ(names(e->attributes), (std::vector<std::string>{"a", "b"}));
    auto *a = node(linklist_getindex(e->attributes, 0));
    auto *b = node(linklist_getindex(e->attributes, 1));
    // Kind 2 is a value held as text. Numbers and atoms are worked out when asked for, so the same
    // "1" answers both 1 and 1.0.
    EXPECT_EQ(a->valuekind, 2);
    EXPECT_STREQ(a->valuetext, "1");
    EXPECT_STREQ(b->valuetext, "x y");
    EXPECT_EQ(reinterpret_cast<t_xmltree_attribute *>(a)->specified, 1);
    EXPECT_EQ(xmltree_element_getattribute_long(element(e), S("a")), 1);
    EXPECT_EQ(xmltree_element_getattribute_float(element(e), S("a")), 1.0f);
    long ac = 0;
    t_atom *av = nullptr;
    // With ac at 0 and av null the atoms come in a new block, which the caller frees. The text is
    // split at the space, so "x y" gives two symbols.
    ASSERT_EQ(xmltree_element_getattribute(element(e), S("b"), &ac, &av), 0);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getsym(av), S("x"));
    EXPECT_EQ(atom_getsym(av + 1), S("y"));
    sysmem_freeptr(av);
    t_symbol *syms[4] = {};
    // Answers how many values there are, 2, and not the 4 places offered.
    EXPECT_EQ(xmltree_element_getattribute_sym_array(element(e), S("b"), 4, syms), 2);
    EXPECT_EQ(syms[1], S("y"));
    EXPECT_EQ(xmltree_element_getattribute(element(e), S("missing"), &ac, &av), -1);
    // The typed getters have no error result: a missing attribute gives the empty symbol, and a
    // null element gives 0. Only the atom form tells a missing attribute apart, with -1.
    EXPECT_EQ(xmltree_element_getattribute_sym(element(e), S("missing")), S(""));
    EXPECT_EQ(xmltree_element_getattribute_long(nullptr, S("a")), 0);
}

TEST_F(XmlTreeTest, WrittenTextOfAnEditedDocument) {
    t_xmltree_element *root = append_element(&doc->node, "root");
    EXPECT_EQ(xmltree_element_setattribute_long(root, S("n"), 3), 0);
    t_atom two[2];
    atom_setsym(two, S("p"));
    atom_setfloat(two + 1, 1.5f);
    EXPECT_EQ(xmltree_element_setattribute(root, S("pair"), 2, two), 0);  // added: answers 0
    t_xmltree_element *empty = append_element(&root->node, "only");
    xmltree_element_setattribute_sym(empty, S("k"), S("v"));
    // Text is laid out anew when written: the leading spaces of each line go, each line gets the
    // tabs of its depth, and the empty line at the end disappears.
    t_xmltree_text *t = xmltree_document_createtextnode(doc, "   first line\n  second line\n\n");
    xmltree_node_appendchild(&root->node, &t->node);
    // A node of nothing but white space writes no line at all.
    xmltree_node_appendchild(&root->node, &xmltree_document_createtextnode(doc, " \n\t ")->node);
    // The less-than sign, ampersand and double quote are written as entities, while the apostrophe
    // stays. The CDATA section added next keeps its characters as they are.
    xmltree_node_appendchild(&root->node, &xmltree_document_createtextnode(doc, "a<b & \"c\" 'd'")->node);
    xmltree_node_appendchild(&root->node, &xmltree_document_createcdatasection(doc, "raw <x> & y")->node);
    xmltree_node_appendchild(&root->node, &xmltree_document_createcomment(doc, " note ")->node);
    t_xmltree_element *deep = append_element(&root->node, "deep");
    append_element(&deep->node, "leaf");
    // Each level adds one tab, and an element without children closes in its own tag with " />".
    EXPECT_EQ(written(),
              "<root n=\"3\" pair=\"p 1.5\">\n"
              "\t<only k=\"v\" />\n"
              "\tfirst line\n"
              "\tsecond line\n"
              "\ta&lt;b &amp; &quot;c&quot; 'd'\n"
              "\t<![CDATA[raw <x> & y]]>\n"
              "\t<!-- note -->\n"
              "\t<deep>\n"
              "\t\t<leaf />\n"
              "\t</deep>\n"
              "</root>\n");
    // The path given to "write" is split on the document: the last part becomes filename and the
    // folder is kept as an id in path.
    EXPECT_EQ(doc->filename, S("out.xml"));
    EXPECT_EQ(doc->path, tree.id());
    // The written text reads back into the same text.
    t_xmltree_document *again = xmltree_document_new();
    std::string text = written();
    ASSERT_EQ(rux::xmltree_document_readbuffer(again, text.data(), static_cast<long>(text.size())), 0);
    // Parsing adds the tabs and line breaks between the tags as text, but writing lays them out
    // afresh, so the second text equals the first.
    EXPECT_EQ(rux::xmltree_document_text(again), text);
    object_free(again);
}

TEST_F(XmlTreeTest, WideEncodingsAreWrittenWithoutAStrayByte) {
    ASSERT_EQ(parse("<a/>"), 0);
    const struct {
        const char *encoding;
        // A std::string with an explicit length, because the bytes include zeros that would end a
        // plain C string. "<a />" and its line feed are six characters, so twelve bytes in UTF-16.
        std::string bytes;
    } cases[] = {
        {"utf-16le", std::string("<\0a\0 \0/\0>\0\n\0", 12)},
        {"utf-16be", std::string("\0<\0a\0 \0/\0>\0\n", 12)},
        {"macroman", "<a />\n"},
    };
    for (const auto &c : cases) {
        // Only the field is set, without createheader, so the text changes its encoding but gets
        // no declaration.
        doc->encoding = S(c.encoding);
        // The last case is shorter than the one before and goes to the same file, so bytes left
        // over from the old content would show as well.
        EXPECT_EQ(written(), c.bytes) << c.encoding;
    }
}

TEST_F(XmlTreeTest, HeaderAndProcessingInstructionFollowTheDeclaration) {
    ASSERT_EQ(parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"), 0);
    EXPECT_EQ(doc->encoding, S("utf-8"));
    EXPECT_EQ(doc->native, 0);
    // With native at 0 the declaration that was read is not written back; just the element
    // appears.
    EXPECT_EQ(written(), "<a />\n");

    t_xmltree_document *native = xmltree_document_new();
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<?style sheet.css?>\n<a/>";
    ASSERT_EQ(rux::xmltree_document_readbuffer(native, text.data(), static_cast<long>(text.size())), 0);
    EXPECT_EQ(native->native, 1);
    EXPECT_EQ(native->pi, 1);
    // The instruction is split at the space: the part before it is the target, the rest the data.
    EXPECT_EQ(native->pitarget, S("style"));
    EXPECT_EQ(native->pidata, S("sheet.css"));
    // With native at 1 the declaration is written with standalone added, and the instruction
    // follows, each with an empty line after it.
    EXPECT_EQ(rux::xmltree_document_text(native),
              "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n\n<?style sheet.css?>\n\n<a />\n");
    object_free(native);

    // An encoding that is not accepted falls back to utf-8, and the result tells the caller which
    // one was taken.
    EXPECT_EQ(xmltree_document_createheader(doc, S("koi8-r")), S("utf-8"));
    EXPECT_EQ(doc->native, 0);
    EXPECT_EQ(xmltree_document_createheader(doc, S("us-ascii")), S("us-ascii"));
    EXPECT_EQ(doc->native, 1);
}

TEST_F(XmlTreeTest, AnotherEncodingIsWrittenConverted) {
    // The tree holds UTF-8, where this letter takes the two bytes C3 A9. In iso-8859-1 it is the
    // single byte E9, and tag names are converted just like text.
    t_xmltree_element *e = append_element(&doc->node, "caf\xc3\xa9");
    xmltree_node_appendchild(&e->node, &xmltree_document_createtextnode(doc, "\xc3\xa9t\xc3\xa9")->node);
    xmltree_document_createheader(doc, S("iso-8859-1"));
    std::string out = written();
    EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\n\n"
                   "<caf\xe9>\n\t\xe9t\xe9\n</caf\xe9>\n");
    // Read back, the parser hands the text over in UTF-8 again.
    t_xmltree_document *back = xmltree_document_new();
    ASSERT_EQ(rux::xmltree_document_readbuffer(back, out.data(), static_cast<long>(out.size())), 0);
    EXPECT_STREQ(back->node.firstchild->name->name, "caf\xc3\xa9");
    EXPECT_EQ(back->encoding, S("iso-8859-1"));
    object_free(back);
}

TEST_F(XmlTreeTest, LongTextAndLongAttributeValuesStayWhole) {
    std::string longtext(20000, 'x');
    // A different letter at every 97th place makes a lost, doubled or swapped piece visible, which
    // a run of one letter would hide.
    for (size_t i = 0; i < longtext.size(); i += 97) longtext[i] = 'y';
    std::string longvalue(9000, 'v');
    longvalue[8999] = '&';
    // The value is 8999 letters and one entity, so 9000 characters once decoded. The entity is at
    // the very end, where a value cut short would lose it.
    ASSERT_EQ(parse("<a v=\"" + std::string(longvalue, 0, 8999) + "&amp;\">" + longtext + "</a>"), 0);
    auto *text = reinterpret_cast<t_xmltree_charnode *>(doc->node.firstchild->firstchild);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->length, 20000);
    EXPECT_EQ(std::string(text->data), longtext);
    EXPECT_EQ(text->node.nextsibling, nullptr);  // one text node
    std::string out = written();
    // The ampersand has to be escaped again on the way out, directly before the closing quote.
    EXPECT_NE(out.find("v=\"" + std::string(longvalue, 0, 8999) + "&amp;\">"), std::string::npos);
    EXPECT_NE(out.find("\t" + longtext + "\n"), std::string::npos);
}

// A tag of 100,000 attributes reads in the time of its size (each is appended, not compared with
// every earlier one: the parser refuses a repeated name), all kept in their order.
TEST_F(XmlTreeTest, ATagOfManyAttributesKeepsThemAllInOrder) {
    constexpr long kCount = 100000;
    std::string text = "<r";
    for (long i = 0; i < kCount; ++i) text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    ASSERT_EQ(parse(text + "/>"), 0);
    t_xmltree_element *r = element(doc->node.firstchild);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(linklist_getsize(r->node.attributes), kCount);
    // A step of 997 samples 101 places from 0 to 99700. Each attribute's name and value carry its
    // number, so a shifted entry fails at once.
    for (long i = 0; i < kCount; i += 997) {
        auto *a = node(linklist_getindex(r->node.attributes, i));
        ASSERT_EQ(a->name, S(("a" + std::to_string(i)).c_str()));
        ASSERT_EQ(value_text(a), std::to_string(i));
    }
    // Finds the last attribute by name, which the sampling above does not reach.
    EXPECT_EQ(xmltree_element_getattribute_long(r, S("a99999")), 99999);
    // Emptied so that the first line read below comes from the repeated name.
    console.clear();
    EXPECT_NE(parse("<r a=\"1\" b=\"2\" a=\"3\"/>"), 0);
    const std::vector<std::string> lines = console.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("duplicate attribute"), std::string::npos) << lines.front();
}

// The lists of children and attributes lock with the global region that every change of links
// takes: a document of many elements makes no lock of its own per list, and its lists still answer
// the list functions.
TEST_F(XmlTreeTest, ReadingATreeMakesNoLockPerList) {
    std::string text = "<r>";
    for (int i = 0; i < 200; ++i) text += "<e n=\"" + std::to_string(i) + "\"><f/>t</e>";
    // Counted after the fixture has made its document, so only what parsing adds can change the
    // number. The 200 elements have attributes and children, so a lock per list would add
    // hundreds.
    const long regions = rux::critical_regions_made();
    ASSERT_EQ(parse(text + "</r>"), 0);
    EXPECT_EQ(rux::critical_regions_made(), regions);
    t_xmltree_node *r = doc->node.firstchild;
    ASSERT_EQ(linklist_getsize(r->childnodes), 200);
    auto *last = node(linklist_getindex(r->childnodes, 199));
    EXPECT_EQ(xmltree_element_getattribute_long(element(last), S("n")), 199);
    // The text after the inner element is a node of its own, named "text".
    EXPECT_EQ(names(last->childnodes), (std::vector<std::string>{"f", "text"}));
}

TEST_F(XmlTreeTest, ParseErrorsArePostedWithTheirPosition) {
    ruxtest::ConsoleCapture errors;
    // Counting from 0, the closing tag starts at byte 10, so offset 12 is the name behind its
    // "</". The rest of that third line is "a>".
    EXPECT_EQ(parse("<a>\n  <b>\n</a>"), -1);
    std::vector<std::string> lines = errors.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "xmltree_document: error reading buffer at byte offset 12 / mismatched tag");
    EXPECT_EQ(lines[1], "line (3): a>");  // from the error offset to the end of its line
    // The nodes built before the error stay.
    EXPECT_EQ(doc->node.firstchild->name, S("a"));

    // A file names itself in the message.
    tree.file("bad.xml", "<x><y></x>");
    errors.clear();
    t_atom a;
    atom_setsym(&a, S(tree.at("bad.xml").c_str()));
    // In "<x><y></x>" the name of the wrong closing tag stands at byte 8, again just behind its
    // "</".
    EXPECT_EQ(xmltree_document_read(doc, S("read"), 1, &a), -1);
    ASSERT_FALSE(errors.lines().empty());
    EXPECT_EQ(errors.lines()[0],
              "xmltree_document: error reading file " + tree.at("bad.xml") + " at byte offset 8 / mismatched tag");

    // Nesting beyond what the tree walks safely is refused.
    errors.clear();
    std::string deep;
    // No element is closed, yet the message speaks of depth: the limit is met before the parser
    // reaches the end of the input.
    for (int i = 0; i < 5000; ++i) deep += "<d>";
    EXPECT_EQ(parse(deep), -1);
    EXPECT_NE(errors.lines()[0].find("elements nested too deeply"), std::string::npos);
}

TEST_F(XmlTreeTest, ReadReplacesTheChildrenFromAFileFoundByName) {
    tree.file("doc.xml", "<top>\r\n<in x=\"1\"/>\r\n</top>\r\n");
    // A child from before the read, there to show that reading replaces the children instead of
    // adding to them.
    append_element(&doc->node, "old");
    t_atom a;
    atom_setsym(&a, S(tree.at("doc.xml").c_str()));
    ASSERT_EQ(xmltree_document_read(doc, S("read"), 1, &a), 0);
    EXPECT_EQ(doc->filename, S("doc.xml"));
    EXPECT_EQ(doc->path, tree.id());
    ASSERT_NE(doc->node.firstchild, nullptr);
    EXPECT_EQ(doc->node.firstchild->name, S("top"));
    // First and last child are the same node, so "old" is gone and the line break after the
    // closing tag made no node beside "top".
    EXPECT_EQ(doc->node.firstchild, doc->node.lastchild);
    auto *ws = reinterpret_cast<t_xmltree_charnode *>(doc->node.firstchild->firstchild);
    EXPECT_STREQ(ws->data, "\n");  // line breaks became line feeds; white space is a text node
    atom_setsym(&a, S(tree.at("missing.xml").c_str()));
    // A file that does not exist and a message without a name both answer -1.
    EXPECT_EQ(xmltree_document_read(doc, S("read"), 1, &a), -1);
    EXPECT_EQ(xmltree_document_read(doc, S("read"), 0, nullptr), -1);
}

// UTF-16 text holds 0x0D bytes that are no line ends (U+4E0D is 0D 4E in little-endian order):
// the file's bytes reach the parser unconverted, which decodes them and normalises line ends.
TEST_F(XmlTreeTest, Utf16FilesWithCarriageReturnBytesReadExactly) {
    // Writes the byte order mark and then each 16-bit unit as two bytes. U+4E0D becomes 0D 4E in
    // little-endian order and 4E 0D in big-endian order.
    auto utf16 = [](const std::u16string &text, bool big) {
        std::string bytes = big ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
        for (char16_t u : text) {
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            bytes += big ? std::string{hi, lo} : std::string{lo, hi};
        }
        return bytes;
    };
    // In be.xml the character U+0D0A is stored as the bytes 0D 0A, which look like a line end to
    // code that works bytewise, but must arrive as one character.
    const struct {
        const char *name;
        bool big;
        std::u16string text;
        const char *utf8;
    } cases[] = {
        {"le.xml", false, u"\u4E0D\u300D\u010D", "\xE4\xB8\x8D\xE3\x80\x8D\xC4\x8D"},
        {"be.xml", true, u"\u0D0A\u0D0D", "\xE0\xB4\x8A\xE0\xB4\x8D"},
        // Real line ends still arrive as line feeds.
        {"crlf.xml", false, u"x\r\ny\rz", "x\ny\nz"},
    };
    for (const auto &c : cases) {
        tree.file(c.name, utf16(u"<a>" + c.text + u"</a>", c.big));
        t_atom a;
        atom_setsym(&a, S(tree.at(c.name).c_str()));
        ASSERT_EQ(xmltree_document_read(doc, S("read"), 1, &a), 0) << c.name;
        ASSERT_NE(doc->node.firstchild, nullptr) << c.name;
        // The first child of the element is its text, and each read replaces the tree of the case
        // before.
        auto *text = reinterpret_cast<t_xmltree_charnode *>(doc->node.firstchild->firstchild);
        ASSERT_NE(text, nullptr) << c.name;
        EXPECT_EQ(std::string(text->data), c.utf8) << c.name;
    }
}

TEST_F(XmlTreeTest, ChildLinksFollowEveryEdit) {
    t_xmltree_element *p = append_element(&doc->node, "p");
    t_xmltree_element *a = append_element(&p->node, "a");
    t_xmltree_element *b = append_element(&p->node, "b");
    t_xmltree_element *c = append_element(&p->node, "c");
    // The attributes answer a t_object pointer, so they are compared with the ob at the start of
    // the node.
    EXPECT_EQ(object_attr_getobj(a, S("nextsibling")), &b->node.ob);
    EXPECT_EQ(object_attr_getobj(p, S("firstchild")), &a->node.ob);
    EXPECT_EQ(object_attr_getobj(c, S("parentnode")), &p->node.ob);
    EXPECT_EQ(object_attr_getsym(p, S("tagname")), S("p"));
    EXPECT_EQ(xmltree_node_haschildnodes(&p->node), 1);

    // Taking out the middle child must join its neighbours in both directions, and the list has to
    // agree with the links.
    EXPECT_EQ(xmltree_node_removechild(&p->node, &b->node), 0);
    EXPECT_EQ(a->node.nextsibling, &c->node);
    EXPECT_EQ(c->node.previoussibling, &a->node);
    EXPECT_EQ(names(p->node.childnodes), (std::vector<std::string>{"a", "c"}));

    t_xmltree_element *front = xmltree_document_createelement(doc, S("front"));
    // Without a reference node the new child goes to the front, where the DOM's method of that
    // name would append it.
    EXPECT_EQ(xmltree_node_insertbefore(&p->node, &front->node, nullptr), 0);
    t_xmltree_element *mid = xmltree_document_createelement(doc, S("mid"));
    // The message answers null even when it works, so success is read from the list and the links.
    EXPECT_EQ(object_method(p, S("insertbefore"), mid, c), nullptr);
    EXPECT_EQ(names(p->node.childnodes), (std::vector<std::string>{"front", "a", "mid", "c"}));
    EXPECT_EQ(p->node.firstchild, &front->node);
    EXPECT_EQ(mid->node.previoussibling, &a->node);
    EXPECT_EQ(mid->node.nextsibling, &c->node);

    t_xmltree_element *repl = xmltree_document_createelement(doc, S("repl"));
    // The new node takes the place of "c" in the list and in the links on both sides, and so
    // becomes the last child.
    EXPECT_EQ(xmltree_node_replacechild(&p->node, &repl->node, &c->node), 0);
    EXPECT_EQ(p->node.lastchild, &repl->node);
    EXPECT_EQ(mid->node.nextsibling, &repl->node);
    EXPECT_EQ(names(p->node.childnodes), (std::vector<std::string>{"front", "a", "mid", "repl"}));

    // Moving a node takes it from its old place; a node cannot go below itself.
    EXPECT_EQ(xmltree_node_appendchild(&a->node, &mid->node), 0);
    EXPECT_EQ(names(p->node.childnodes), (std::vector<std::string>{"front", "a", "repl"}));
    EXPECT_EQ(a->node.nextsibling, &repl->node);
    // "p" holds "a", which holds "mid", so this would close a ring that no walk of the tree could
    // leave.
    EXPECT_EQ(xmltree_node_appendchild(&mid->node, &p->node), -1);
    EXPECT_EQ(xmltree_node_appendchild(&p->node, nullptr), -1);
    EXPECT_EQ(xmltree_node_removechild(&p->node, nullptr), -1);
    EXPECT_EQ(xmltree_node_replacechild(&mid->node, &repl->node, &a->node), -1);  // mid has no children list yet

    // Searches the whole depth below the given node: "mid" now sits under "a", three levels down.
    t_linklist *found = xmltree_element_getelementsbytagname(&doc->node, S("mid"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(linklist_getsize(found), 1);
    // The list is the caller's to discard, but its nodes still belong to the tree, which is used
    // further on.
    linklist_chuck(found);
    // No match answers null and not an empty list, so a caller must check before asking for the
    // size.
    EXPECT_EQ(xmltree_document_getelementsbytagname(&doc->node, S("none")), nullptr);

    EXPECT_EQ(xmltree_node_removeallchildren(&p->node), 0);
    EXPECT_EQ(p->node.firstchild, nullptr);
    EXPECT_EQ(xmltree_node_haschildnodes(&p->node), 0);
    EXPECT_EQ(xmltree_node_clonenode(&p->node, 1), nullptr);
}

TEST_F(XmlTreeTest, ElementsByTagNameInDocumentOrder) {
    // The ids number the elements in the order their start tags appear, so position i must hold id
    // i + 1.
    ASSERT_EQ(parse("<x id=\"1\"><y><x id=\"2\"/></y><x id=\"3\"><x id=\"4\"/></x></x>"), 0);
    // The search includes the node it starts from, which is why id 1 comes first.
    t_linklist *found = xmltree_document_getelementsbytagname(doc->node.firstchild, S("x"));
    ASSERT_EQ(linklist_getsize(found), 4);
    for (long i = 0; i < 4; ++i)
        EXPECT_EQ(xmltree_element_getattribute_long(element(linklist_getindex(found, i)), S("id")), i + 1);
    linklist_chuck(found);
}

TEST_F(XmlTreeTest, SettingAnAttributeNodeReplacesTheOneOfThatName) {
    t_xmltree_element *e = append_element(&doc->node, "e");
    EXPECT_EQ(xmltree_element_setattribute_long(e, S("k"), 1), 0);
    EXPECT_EQ(xmltree_element_setattribute_long(e, S("k"), 2), 0);  // the existing node's value
    EXPECT_EQ(linklist_getsize(e->node.attributes), 1);
    // A new node of a name already present takes the old one's place: the count stays at 1, and
    // lookups give this very node.
    t_xmltree_attribute *fresh = xmltree_document_createattribute(doc, S("k"));
    xmltree_node_setnodevalasstring(&fresh->node, "new");
    EXPECT_EQ(xmltree_element_setattributenode(e, fresh), 0);
    EXPECT_EQ(linklist_getsize(e->node.attributes), 1);
    EXPECT_EQ(xmltree_element_getattributenode(e, S("k")), fresh);
    EXPECT_EQ(xmltree_element_getattribute_sym(e, S("k")), S("new"));
    EXPECT_EQ(xmltree_element_setattributenode(e, fresh), 0);  // itself again: kept
    EXPECT_EQ(xmltree_element_getattributenode(e, S("k")), fresh);
    EXPECT_EQ(xmltree_attr_symcompare(fresh, S("k")), 1);
    EXPECT_EQ(xmltree_element_symcompare(fresh, nullptr), 0);
    EXPECT_EQ(xmltree_element_removeattribute(e, S("nothing")), -1);
    EXPECT_EQ(xmltree_element_removeattributenode(e, fresh), 0);
    EXPECT_EQ(linklist_getsize(e->node.attributes), 0);
    EXPECT_EQ(xmltree_element_setattribute(nullptr, S("k"), 0, nullptr), -1);
    EXPECT_EQ(xmltree_element_setattribute_sym(e, nullptr, S("v")), -1);

    t_atom_long longs[3] = {4, 5, 6};
    EXPECT_EQ(xmltree_element_setattribute_long_array(e, S("l"), 3, longs), 0);
    t_atom_float floats[5] = {};
    // Answers 3, the number of values, but fills only the 2 places offered. The array is longer
    // than that, so a write past the limit would show in floats[2].
    EXPECT_EQ(xmltree_element_getattribute_float_array(e, S("l"), 2, floats), 3);
    EXPECT_EQ(floats[1], 5.0f);
    EXPECT_EQ(floats[2], 0.0f);
}

TEST_F(XmlTreeTest, ValuesAsTextAndAsAtoms) {
    t_xmltree_element *e = xmltree_document_createelement(doc, S("v"));
    t_xmltree_node *n = &e->node;
    EXPECT_EQ(value_text(n), "");
    // A count the function would not choose by itself, so it shows that nothing was written.
    long ac = 7;
    t_atom room[8];
    t_atom *av = room;
    EXPECT_EQ(xmltree_node_getnodevalue(n, nullptr, &ac, &av), 0);
    EXPECT_EQ(ac, 7);  // no value: nothing changes

    t_atom atoms[7];
    // One atom of each kind that the text form must handle: 2.0 is written "2.", an A_DOLLAR atom
    // as "$2" and an A_DOLLSYM as "$name". The object appears as its class name, directly behind
    // the "$name".
    atom_setlong(atoms, -3);
    atom_setfloat(atoms + 1, 1.5f);
    atom_setfloat(atoms + 2, 2.0f);
    atom_setsym(atoms + 3, S("word"));
    atoms[4].a_type = A_DOLLAR;
    atoms[4].a_w.w_long = 2;
    atoms[5].a_type = A_DOLLSYM;
    atoms[5].a_w.w_sym = S("name");
    t_xmltree_document *owned = xmltree_document_new();  // the value frees it when replaced
    atom_setobj(atoms + 6, reinterpret_cast<t_object *>(owned));
    EXPECT_EQ(xmltree_node_nodevalue(n, nullptr, 7, atoms), 0);
    EXPECT_EQ(value_text(n), "-3 1.5 2. word $2 $namexmltree_document");

    // Six bytes hold five characters and the closing zero, so the text ends after "-3 1.".
    long size = 6;
    char small[6];
    char *text = small;
    EXPECT_EQ(xmltree_node_getnodevalasstring(n, &size, &text), 0);
    EXPECT_STREQ(small, "-3 1.");  // cut to the caller's room
    EXPECT_EQ(size, 6);

    // With a buffer given, ac is the limit going in and the number written coming out, so 2 of the
    // 7 atoms arrive.
    ac = 2;
    av = room;
    EXPECT_EQ(xmltree_node_getnodevalue(n, nullptr, &ac, &av), 0);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(atom_getlong(room), -3);
    // With no buffer, the value comes whole in a new block that the caller frees.
    ac = 0;
    av = nullptr;
    EXPECT_EQ(xmltree_node_getnodevalue(n, nullptr, &ac, &av), 0);
    EXPECT_EQ(ac, 7);
    sysmem_freeptr(av);

    // Setting a text drops the atoms held before, and with them the object in the last one.
    EXPECT_EQ(xmltree_node_setnodevalasstring(n, "12 3.5 z"), 0);
    EXPECT_FALSE(rux::object_isalive(owned));
    EXPECT_EQ(xmltree_node_getnodevalue_long(n), 12);
    t_atom_long longs[4] = {};
    EXPECT_EQ(xmltree_node_getnodevalue_long_array(n, 4, longs), 3);
    // 3.5 read as an integer loses its fraction.
    EXPECT_EQ(longs[1], 3);
    t_symbol *syms[3] = {};
    xmltree_node_getnodevalue_sym_array(n, 3, syms);
    EXPECT_EQ(syms[0], S(""));  // a number gives the empty symbol
    EXPECT_EQ(syms[2], S("z"));
    EXPECT_EQ(xmltree_node_nodevalue_float(n, 0.25f), 0);
    EXPECT_EQ(xmltree_node_getnodevalue_float(n), 0.25f);
    // Setting no atoms clears the value: the kind goes back to 0, and the getters answer their
    // empty results.
    EXPECT_EQ(xmltree_node_nodevalue(n, nullptr, 0, nullptr), 0);
    EXPECT_EQ(n->valuekind, 0);
    EXPECT_EQ(xmltree_node_getnodevalue_sym(n), S(""));
    EXPECT_EQ(xmltree_node_nodevalue_sym(nullptr, S("x")), -1);

    // An object held by an atom value goes with the value.
    t_xmltree_document *held = xmltree_document_new();
    t_atom obj;
    atom_setobj(&obj, reinterpret_cast<t_object *>(held));
    xmltree_node_nodevalue(n, nullptr, 1, &obj);
    xmltree_node_nodevalue(n, nullptr, 1, &obj);  // the same object again: kept
    EXPECT_TRUE(rux::object_isalive(held));
    // Any other value ends the hold on the object, which is freed at once.
    xmltree_node_nodevalue_long(n, 1);
    EXPECT_FALSE(rux::object_isalive(held));
    // The element was never appended to the tree, so it is freed here.
    object_free(e);
}

TEST_F(XmlTreeTest, CharacterData) {
    t_xmltree_text *t = xmltree_document_createtextnode(doc, "hello");
    EXPECT_EQ(t->length, 5);
    EXPECT_EQ(t->node.name, S("text"));
    struct Case {
        long offset, count;
        const char *expected;
    } cases[] = {{1, 3, "ell"}, {3, 10, "lo"}, {-5, 2, "he"}, {9, 1, "o"}, {2, -1, ""}};
    // Offset and count are fitted to the text: -5 starts at 0, 9 starts at the last character, a
    // count of 10 from 3 stops at the end, and -1 gives an empty text, not null.
    for (const Case &c : cases) {
        char *sub = xmltree_charnode_substringdata(t, c.offset, c.count);
        ASSERT_NE(sub, nullptr);
        EXPECT_STREQ(sub, c.expected) << c.offset << "," << c.count;
        sysmem_freeptr(sub);
    }
    EXPECT_EQ(xmltree_charnode_appenddata(t, " world"), 0);
    EXPECT_EQ(xmltree_charnode_insertdata(t, 0, ">"), 0);
    // Inserting is stricter than reading: an offset past the end is refused and the text stays as
    // it was.
    EXPECT_EQ(xmltree_charnode_insertdata(t, 99, "x"), -1);
    // The text is ">hello world" here, and removing six characters from place 1 leaves ">world".
    // The negative count that follows removes nothing and still answers 0.
    EXPECT_EQ(xmltree_charnode_deletedata(t, 1, 6), 0);
    EXPECT_EQ(xmltree_charnode_deletedata(t, 1, -2), 0);
    EXPECT_STREQ(t->data, ">world");
    EXPECT_EQ(xmltree_charnode_replacedata(t, 1, 5, "there"), 0);
    EXPECT_STREQ(t->data, ">there");
    EXPECT_EQ(t->length, 6);
    EXPECT_EQ(object_attr_getlong(t, S("length")), 6);
    object_free(t);

    t_xmltree_text *none = xmltree_document_createtextnode(doc, nullptr);
    // A node made without text has no data to take a part from, so the answer is null.
    EXPECT_EQ(xmltree_charnode_substringdata(none, 0, 1), nullptr);
    object_free(none);
    EXPECT_EQ(xmltree_text_splittext(nullptr, 0), nullptr);
}

TEST_F(XmlTreeTest, PrintPostsTheElementTree) {
    ASSERT_EQ(parse("<r a=\"50%\"><c/><d>t</d></r>"), 0);
    console.clear();
    EXPECT_EQ(object_method(doc, S("print")), nullptr);
    // Four spaces mark each level, and a text node shows its name and not its content. The percent
    // sign must come through as it is, and not be taken for a format.
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"<r a=\"50%\">", "    <c />", "    <d>", "        <text />",
                                                         "    </d>", "</r>"}));
}

TEST_F(XmlTreeTest, WriteFailuresArePosted) {
    append_element(&doc->node, "a");
    t_atom a;
    atom_setsym(&a, S(tree.at("no/such/folder/out.xml").c_str()));
    console.clear();
    // The result is 0 even though the file could not be opened, so the posted line is the only
    // sign of the failure.
    EXPECT_EQ(xmltree_document_write(doc, S("write"), 1, &a), 0);
    ASSERT_FALSE(console.lines().empty());
    // rfind limited to place 0 tests that the line starts with this text; what follows is left
    // open.
    EXPECT_EQ(console.lines().back().rfind("xmltree_document_write: could not open file", 0), 0u);
    EXPECT_EQ(xmltree_document_write(doc, S("write"), 0, nullptr), 0);  // no name: nothing written
}

TEST(XmlTreeUnescape, ReplacesTheFourEntities) {
    long len = 0;
    char *out = rux::xmltree_unescape("a &lt;b&gt; &amp;&quot;", &len);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "a <b> &\"");
    // The length is that of the new text, without its closing zero: four entities have shrunk to
    // one character each.
    EXPECT_EQ(len, 8);
    sysmem_freeptr(out);
    // &apos; is not replaced. With nothing to change the answer is null and no block is made, so
    // the caller goes on with its own text.
    EXPECT_EQ(rux::xmltree_unescape("plain &apos;", &len), nullptr);
}

TEST(XmlTreeClasses, RegisteredWithTheirMessages) {
    for (const char *name : {"xmltree_document", "xmltree_element", "xmltree_attribute", "xmltree_text",
                             "xmltree_comment", "xmltree_cdata"})
        EXPECT_NE(class_findbyname(gensym("nobox"), gensym(name)), nullptr) << name;
    // Made by class name instead of through xmltree_document_new, to show that the registered
    // class alone gives a working document with its default encoding.
    auto *doc = static_cast<t_xmltree_document *>(object_new(gensym("nobox"), gensym("xmltree_document")));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->encoding, gensym("utf-8"));
    // The same steps as the C functions, but sent as messages; the new element already knows its
    // document.
    auto *el = static_cast<t_xmltree_element *>(object_method(doc, gensym("createelement"), gensym("m")));
    EXPECT_EQ(object_method(doc, gensym("appendchild"), el), nullptr);
    EXPECT_EQ(object_attr_getobj(el, gensym("ownerdocument")), &doc->node.ob);
    EXPECT_EQ(object_attr_getsym(el, gensym("nodetype")), gensym("element"));
    t_atom file;
    atom_setsym(&file, gensym("named.xml"));
    EXPECT_EQ(object_attr_setvalueof(doc, gensym("filename"), 1, &file), 0);
    EXPECT_EQ(object_attr_getsym(doc, gensym("filename")), gensym("named.xml"));
    // A number is no file name, so the attribute becomes the empty symbol instead of keeping the
    // old name.
    atom_setlong(&file, 3);
    object_attr_setvalueof(doc, gensym("filename"), 1, &file);
    EXPECT_EQ(doc->filename, gensym(""));
    object_free(doc);
}

}  // namespace
