// Reading XML files into documents and writing documents as XML: the text written, what a read
// keeps, encodings, parse errors and failed writes.
#include "xml_test_util.h"

#include <sys/stat.h>

#include <filesystem>

#include "matrix/core/objects/pxm_linklist_class.h"
#include "pxm_attr.h"
#include "pxm_memory.h"
#include "pxm_xml.h"
#include "rux_mess.h"
#include "rux_path.h"
#include "rux_sysmem.h"

namespace {

using namespace pxmtest;

// Runs the XML reader and writer against real files in a folder of the fixture's own, and compares
// the bytes written, the tree read and the posted messages with literal expectations. A case
// either builds a tree in the shared document through element() or puts literal text on disk with
// write_file. It then goes through read() and write(), which turn a leaf name into a path in that
// folder. Some cases read the output into a second document, which they free themselves. The
// shared document is made before each case and freed after it, while the folder still exists.
class XmlFile : public Library {
protected:
    void SetUp() override {
        // A fatal failure here ends SetUp early, so doc stays null and the test body is skipped.
        ASSERT_FALSE(folder.name().empty());
        doc = pxm_xml_document_new();
    }
    void TearDown() override { pxm_object_free(doc); }

    // Passes the full path as a list of one symbol atom. The result is handed back unchecked,
    // since some cases expect a failure.
    t_pxm_result read(t_pxm_xml_document *d, const std::string &leaf) {
        t_atom a = sym_atom(folder.path(leaf));
        return pxm_xml_document_read(d, nullptr, 1, &a);
    }
    t_pxm_result write(t_pxm_xml_document *d, const std::string &leaf) {
        t_atom a = sym_atom(folder.path(leaf));
        return pxm_xml_document_write(d, nullptr, 1, &a);
    }
    // The file's text after reading `text` and writing the document again.
    std::string rewritten(const std::string &text) {
        // Each call reuses in.xml, out.xml and the shared document, so a second call works only
        // because a read replaces the tree of the first. The checks are EXPECT and not ASSERT,
        // because a fatal check cannot leave a function that returns a value.
        write_file(folder.path("in.xml"), text);
        EXPECT_EQ(read(doc, "in.xml"), PXM_ERR_NONE) << text;
        EXPECT_EQ(write(doc, "out.xml"), PXM_ERR_NONE);
        return read_file(folder.path("out.xml"));
    }
    // Creates the element through the document and hangs it below parent at once, so the tree
    // holds it and the caller need not free it. The returned pointer is for adding attributes and
    // children.
    t_pxm_xml_element *element(t_pxm_xml_node *parent, const char *tag) {
        t_pxm_xml_element *e = pxm_xml_document_createelement(doc, gensym(tag));
        pxm_xml_node_appendchild(parent, &e->node);
        return e;
    }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        // Collects names that begin with a dot, which is how a temporary file of the writer would
        // show. The iterator itself skips the entries for the folder and its parent.
        for (const auto &e : std::filesystem::directory_iterator(folder.name()))
            if (e.path().filename().string()[0] == '.') out.push_back(e.path().filename().string());
        return out;
    }

    Folder folder;
    t_pxm_xml_document *doc = nullptr;
};

TEST_F(XmlFile, TheHeaderIsWrittenOnlyForAnEncodingOfTheDocumentsOwn) {
    element(&doc->node, "root");
    ASSERT_EQ(write(doc, "plain.xml"), PXM_ERR_NONE);
    // A new document has no encoding of its own, so the output starts straight with the root
    // element.
    EXPECT_EQ(read_file(folder.path("plain.xml")), "<root />\n");
    pxm_xml_document_setencoding(doc, gensym("utf-8"));
    ASSERT_EQ(write(doc, "header.xml"), PXM_ERR_NONE);
    EXPECT_EQ(read_file(folder.path("header.xml")),
              "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n\n<root />\n");
    // The upper case spelling leaves the stored symbol in lower case. Symbols are compared by
    // pointer here, so the two spellings count as different names.
    pxm_xml_document_setencoding(doc, gensym("UTF-8"));
    EXPECT_EQ(doc->native, 0) << "names compare as written";
    EXPECT_EQ(doc->encoding, gensym("utf-8"));
    // The filename is the leaf of the last write, without the folder.
    EXPECT_EQ(doc->filename, gensym("header.xml"));
}

TEST_F(XmlFile, ElementsAttributesAndTextAreWrittenIndentedAndEscaped) {
    t_pxm_xml_element *root = element(&doc->node, "root");
    t_pxm_xml_element *leaf = element(&root->node, "leaf");
    pxm_xml_element_setattribute_long(leaf, gensym("n"), 3);
    pxm_xml_element_setattribute_sym(leaf, gensym("when"), gensym("a<b & \"c\""));
    t_pxm_xml_element *para = element(&root->node, "para");
    // Text made of white space alone leaves no line in the output, not even an empty one.
    pxm_xml_node_appendchild(&para->node, &pxm_xml_document_createtextnode(doc, "  \n\t \r\n")->node);
    // The outer line breaks and the leading spaces go away, and each remaining line is indented
    // anew to the depth of the node, here two tabs.
    pxm_xml_node_appendchild(&para->node, &pxm_xml_document_createtextnode(doc, "\n   first <line> & more\n   second\n")->node);
    pxm_xml_node_appendchild(&para->node, &pxm_xml_document_createcomment(doc, " note ")->node);
    // A CDATA section cannot contain its own end mark, so the writer splits the text inside it:
    // the first section carries x]] and the second carries >y.
    pxm_xml_node_appendchild(&para->node, &pxm_xml_document_createcdatasection(doc, "x]]>y")->node);
    ASSERT_EQ(write(doc, "out.xml"), PXM_ERR_NONE);
    EXPECT_EQ(read_file(folder.path("out.xml")),
              "<root>\n"
              "\t<leaf n=\"3\" when=\"a&lt;b &amp; &quot;c&quot;\" />\n"
              "\t<para>\n"
              "\t\tfirst &lt;line&gt; &amp; more\n"
              "\t\tsecond\n"
              "\t\t<!-- note -->\n"
              "\t\t<![CDATA[x]]]]><![CDATA[>y]]>\n"
              "\t</para>\n"
              "</root>\n");
    EXPECT_TRUE(leftovers().empty()) << "no temporary file stays";
    // What was written reads back as it was.
    t_pxm_xml_document *again = pxm_xml_document_new();
    ASSERT_EQ(read(again, "out.xml"), PXM_ERR_NONE);
    t_pxm_linklist *paras = pxm_xml_document_getelementsbytagname(again, gensym("para"));
    t_pxm_linklist *leaves = pxm_xml_document_getelementsbytagname(again, gensym("leaf"));
    ASSERT_NE(paras, nullptr);
    ASSERT_NE(leaves, nullptr);
    auto *para2 = static_cast<t_pxm_xml_element *>(pxm_linklist_getindex(paras, 0));
    auto *leaf2 = static_cast<t_pxm_xml_element *>(pxm_linklist_getindex(leaves, 0));
    // Only the result lists are let go here. The elements belong to the tree, and both are still
    // used below.
    pxm_linklist_chuck(paras);
    pxm_linklist_chuck(leaves);
    t_pxm_xml_attribute *when = pxm_xml_element_getattributenode(leaf2, gensym("when"));
    ASSERT_NE(when, nullptr);
    EXPECT_STREQ(when->node.valuestring, "a<b & \"c\"");
    // The text may come back as more than one section because of the split, so the pieces are
    // joined before the comparison.
    std::string cdata;
    for (t_pxm_xml_node *c = para2->node.firstchild; c; c = c->nextsibling)
        if (c->nodetype == gensym("cdata")) cdata += reinterpret_cast<t_pxm_xml_charnode *>(c)->data;
    EXPECT_EQ(cdata, "x]]>y");
    pxm_object_free(again);
}

TEST_F(XmlFile, AReadAndWriteKeepsTheOrderOfEverything) {
    // The attributes are out of alphabetical order and text is mixed with elements, so sorting or
    // grouping by kind would show in the result.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<a z=\"1\" y=\"2\">\n"
        "  <!--c1-->\n"
        "  <b/><![CDATA[raw <x>]]>\n"
        "  <c>t1<d/>t2</c>\n"
        "</a>\n";
    const std::string once = rewritten(text);
    // The order stays but the layout is the writer's: every child gets its own line, so t1, the
    // empty d and t2 end up on three lines, and the header gains its standalone part.
    EXPECT_EQ(once,
              "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n\n"
              "<a z=\"1\" y=\"2\">\n"
              "\t<!--c1-->\n"
              "\t<b />\n"
              "\t<![CDATA[raw <x>]]>\n"
              "\t<c>\n"
              "\t\tt1\n"
              "\t\t<d />\n"
              "\t\tt2\n"
              "\t</c>\n"
              "</a>\n");
    // The second pass must change nothing. If the indentation read from the file were kept as
    // text, the output would grow with each round.
    EXPECT_EQ(rewritten(once), once);
}

TEST_F(XmlFile, ReadingReplacesTheChildrenAndKeepsAttributesAsText) {
    // This child must be gone after the read. The check that first and last child are the same
    // node shows that nothing was added beside it.
    element(&doc->node, "old");
    write_file(folder.path("in.xml"), "<r a=\"1 2\" b='x'/>");
    ASSERT_EQ(read(doc, "in.xml"), PXM_ERR_NONE);
    ASSERT_NE(doc->node.firstchild, nullptr);
    EXPECT_EQ(doc->node.firstchild, doc->node.lastchild);
    auto *r = reinterpret_cast<t_pxm_xml_element *>(doc->node.firstchild);
    EXPECT_EQ(r->node.nodename, gensym("r"));
    EXPECT_EQ(r->node.ownerdocument, &doc->node);
    t_pxm_xml_attribute *a = pxm_xml_element_getattributenode(r, gensym("a"));
    ASSERT_NE(a, nullptr);
    // An attribute that comes from a file is marked as specified, while one set by a call has 0
    // there.
    EXPECT_EQ(a->specified, 1);
    EXPECT_EQ(a->node.valuekind, 2);
    EXPECT_STREQ(a->node.valuestring, "1 2");
    t_atom_long v[2] = {};
    // The value stays the text "1 2" until numbers are asked for. The conversion then happens in
    // the getter, which gives 1 and 2 and answers the count.
    EXPECT_EQ(pxm_xml_element_getattribute_long_array(r, gensym("a"), 2, v), 2);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(doc->filename, gensym("in.xml"));
}

// A tag of 100,000 attributes reads in the time of its size (each is appended, not compared with
// every earlier one: the parser refuses a repeated name), all kept in their order.
TEST_F(XmlFile, ATagOfManyAttributesKeepsThemAllInOrder) {
    constexpr int kCount = 100000;
    std::string text = "<r";
    for (int i = 0; i < kCount; ++i) text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    write_file(folder.path("wide.xml"), text + "/>");
    ASSERT_EQ(read(doc, "wide.xml"), PXM_ERR_NONE);
    auto *r = reinterpret_cast<t_pxm_xml_element *>(doc->node.firstchild);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(pxm_linklist_getsize(r->node.attributes), kCount);
    int i = 0;
    // Follows the links from the head instead of asking for each index, so the walk itself stays
    // linear for 100,000 entries. The checks inside are fatal, so one misplaced attribute does not
    // produce a flood of failures.
    for (t_pxm_linklist_node *n = r->node.attributes->head; n; n = n->next, ++i) {
        auto *a = static_cast<t_pxm_xml_attribute *>(n->obj);
        ASSERT_EQ(a->node.nodename, gensym(("a" + std::to_string(i)).c_str()));
        ASSERT_STREQ(a->node.valuestring, std::to_string(i).c_str());
    }
    EXPECT_EQ(pxm_xml_element_getattribute_long(r, gensym("a99999")), 99999);
    // The name a occurs twice with another between, so the repeat is not next to the first. The
    // read has to fail with the parser's own message.
    write_file(folder.path("twice.xml"), "<r a=\"1\" b=\"2\" a=\"3\"/>");
    const auto posts = posts_of([&] { EXPECT_EQ(read(doc, "twice.xml"), PXM_ERR_GENERIC); });
    ASSERT_FALSE(posts.empty());
    EXPECT_NE(posts[0].find("duplicate attribute"), std::string::npos) << posts[0];
}

TEST_F(XmlFile, EntitiesOfTheDocumentsOwnDeclarationAreDropped) {
    // The entity e is declared inside the document and must not be expanded, while the predefined
    // &amp; and the character reference &#65; must be.
    write_file(folder.path("in.xml"),
               "<!DOCTYPE r [<!ENTITY e \"expanded\">]>\n<r>a&e;b &amp; &#65;<?pi ignored?></r>");
    ASSERT_EQ(read(doc, "in.xml"), PXM_ERR_NONE);
    t_pxm_xml_node *r = doc->node.firstchild;
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->firstchild, nullptr);
    // The parser meets the text in pieces around the references, yet one node holds it all, and
    // the processing instruction makes no node. The pieces a, b, & and A give "ab & A".
    EXPECT_EQ(r->firstchild, r->lastchild);
    auto *t = reinterpret_cast<t_pxm_xml_charnode *>(r->firstchild);
    EXPECT_STREQ(t->data, "ab & A");
}

TEST_F(XmlFile, AParseErrorIsPostedWithItsLineAndTheTreeReadSoFarStays) {
    // The error is the unquoted attribute value. Line one has 4 bytes and line two has 8, so line
    // three starts at offset 12 and the digit 1 is at offset 24.
    write_file(folder.path("bad.xml"), "<r>\n  <ok/>\n  <broken a=1/>\n</r>\n");
    t_pxm_result r = 0;
    const auto posts = posts_of([&] { r = read(doc, "bad.xml"); });
    EXPECT_EQ(r, PXM_ERR_GENERIC);
    ASSERT_EQ(posts.size(), 2u);
    // A result of 0 from rfind with position 0 means the post starts with this text. What follows
    // it is left open.
    EXPECT_EQ(posts[0].rfind("pxm_xml_document: error reading file at byte offset 24 / not well-formed", 0), 0u)
        << posts[0];
    // The second post gives the line number, counted from one, and the text of that line from the
    // error onwards.
    EXPECT_EQ(posts[1], "line (3): 1/>");
    // The elements read before the error remain in the document although the read failed, so a
    // caller cannot take an error to mean an empty tree.
    ASSERT_NE(doc->node.firstchild, nullptr);
    bool ok = false;
    for (t_pxm_xml_node *c = doc->node.firstchild->firstchild; c; c = c->nextsibling) ok |= c->nodename == gensym("ok");
    EXPECT_TRUE(ok);
}

TEST_F(XmlFile, NestingPastTheLimitEndsTheParse) {
    std::string deep;
    // The tags are never closed, but the depth limit is reached first, and that is the error
    // expected.
    for (int i = 0; i < 5000; ++i) deep += "<d>";
    write_file(folder.path("deep.xml"), deep);
    std::vector<std::string> posts = posts_of([&] { EXPECT_EQ(read(doc, "deep.xml"), PXM_ERR_GENERIC); });
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_NE(posts[0].find("elements nested too deeply"), std::string::npos) << posts[0];
    // The deep tree that was read writes and frees without recursion.
    EXPECT_EQ(write(doc, "deep_out.xml"), PXM_ERR_NONE);
    size_t expected = 4095 + 6;  // the innermost element, empty
    // The tree holds 4096 levels, at depths 0 to 4095. An outer element at depth d takes d tabs
    // and 4 bytes for its opening line and d tabs and 5 bytes for its closing line, so 2 * d + 9.
    // The innermost has 4095 tabs and 6 bytes for the empty tag.
    for (size_t d = 0; d < 4095; ++d) expected += 2 * d + 9;
    EXPECT_EQ(read_file(folder.path("deep_out.xml")).size(), expected);
}

TEST_F(XmlFile, DocumentsAreReadAndWrittenByMessage) {
    element(&doc->node, "by_message");
    t_atom a = sym_atom(folder.path("m.xml"));
    // No result is taken from the two messages. The second document shows that both did their
    // work.
    typedmess(reinterpret_cast<t_object *>(doc), gensym("write"), 1, &a);
    t_pxm_xml_document *again = pxm_xml_document_new();
    typedmess(reinterpret_cast<t_object *>(again), gensym("read"), 1, &a);
    ASSERT_NE(again->node.firstchild, nullptr);
    EXPECT_EQ(again->node.firstchild->nodename, gensym("by_message"));
    EXPECT_EQ(pxm_attr_getsym(again, gensym("filename")), gensym("m.xml"));
    // A number holds no symbol, so setting it clears the name instead of turning the number into
    // text.
    t_atom number;
    atom_setlong(&number, 3);
    object_attr_setvalueof(again, gensym("filename"), 1, &number);
    EXPECT_EQ(again->filename, gensym(""));
    // Setting the attribute stores the symbol exactly as given, here with the whole path, whereas
    // a read or write keeps the leaf.
    object_attr_setvalueof(again, gensym("filename"), 1, &a);
    EXPECT_EQ(again->filename, atom_getsym(&a));
    pxm_object_free(again);
}

TEST_F(XmlFile, AMissingFileIsAnErrorWithoutAMessage) {
    // Unlike a parse error, a file that cannot be found is told by the result alone, so a caller
    // who wants a message has to post it.
    const auto posts = posts_of([&] { EXPECT_EQ(read(doc, "absent.xml"), PXM_ERR_GENERIC); });
    EXPECT_TRUE(posts.empty());
}

// Text arrives in UTF-8 whatever the file declares, stays so in the tree, and goes out in the
// document's encoding.
TEST_F(XmlFile, TextOfALatin1FileReadsAsItsCharactersAndWritesBackInLatin1) {
    // The byte E9 is é in Latin-1 but is not valid UTF-8 in this place, so the read succeeds only
    // if the declared encoding is used.
    write_file(folder.path("in.xml"), "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><r v=\"\xE9\">caf\xE9</r>");
    ASSERT_EQ(read(doc, "in.xml"), PXM_ERR_NONE);
    EXPECT_EQ(doc->encoding, gensym("iso-8859-1"));
    t_pxm_xml_node *r = doc->node.firstchild;
    // In the tree the one byte E9 has become the two bytes C3 A9. The attribute value goes through
    // the same conversion.
    EXPECT_STREQ(reinterpret_cast<t_pxm_xml_charnode *>(r->firstchild)->data, "caf\xC3\xA9");
    EXPECT_EQ(pxm_xml_element_getattribute_sym(reinterpret_cast<t_pxm_xml_element *>(r), gensym("v")), gensym("\xC3\xA9"));
    ASSERT_EQ(write(doc, "out.xml"), PXM_ERR_NONE);
    EXPECT_EQ(read_file(folder.path("out.xml")),
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\n\n<r v=\"\xE9\">\n\tcaf\xE9\n</r>\n");
}

TEST_F(XmlFile, AUtf16DocumentIsWrittenBigEndianWithoutAMarkAndReadsBack) {
    element(&doc->node, "r");
    pxm_xml_document_setencoding(doc, gensym("utf-16"));
    ASSERT_EQ(write(doc, "u16.xml"), PXM_ERR_NONE);
    const std::string bytes = read_file(folder.path("u16.xml"));
    ASSERT_GE(bytes.size(), 4u);
    // The length is given because the text holds zero bytes, and without it the string would end
    // at the first one. The zero before each character shows the big-endian order, and a byte
    // order mark would stand in front of it.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\0<\0?", 4));
    t_pxm_xml_document *again = pxm_xml_document_new();
    ASSERT_EQ(read(again, "u16.xml"), PXM_ERR_NONE);
    EXPECT_EQ(again->encoding, gensym("utf-16"));
    ASSERT_NE(again->node.firstchild, nullptr);
    EXPECT_EQ(again->node.firstchild->nodename, gensym("r"));
    pxm_object_free(again);
}

TEST_F(XmlFile, LongTextsValuesAndTagsAreKeptWhole) {
    // The sizes are far above what a small fixed buffer would hold: a text of 20,000 bytes, a
    // value of 10,000, and a tag with 601 attributes.
    const std::string text(20000, 'x');
    const std::string value(10000, 'v');
    std::string tag = "<r";
    for (int i = 0; i < 600; ++i) tag += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    write_file(folder.path("long.xml"), tag + " big=\"" + value + "\">" + text + "</r>");
    ASSERT_EQ(read(doc, "long.xml"), PXM_ERR_NONE);
    auto *r = reinterpret_cast<t_pxm_xml_element *>(doc->node.firstchild);
    // The whole text has to be in the first child, even if the parser hands it over in several
    // pieces.
    EXPECT_EQ(reinterpret_cast<t_pxm_xml_charnode *>(r->node.firstchild)->length, 20000);
    ASSERT_EQ(write(doc, "long_out.xml"), PXM_ERR_NONE);
    const std::string out = read_file(folder.path("long_out.xml"));
    EXPECT_NE(out.find("big=\"" + value + "\""), std::string::npos);
    EXPECT_NE(out.find("a599=\"599\""), std::string::npos);
    EXPECT_NE(out.find("\t" + text + "\n"), std::string::npos);
}

// A failed write answers an error, says so, and leaves the file that was there as it was.
TEST_F(XmlFile, AFailedWriteKeepsTheOldFile) {
    write_file(folder.path("keep.xml"), "<old/>\n");
    t_pxm_xml_element *root = element(&doc->node, "r");
    // The byte FF never occurs in UTF-8, so the write fails on the content and not on the path.
    pxm_xml_node_appendchild(&root->node, &pxm_xml_document_createtextnode(doc, "not \xFF utf-8")->node);
    t_pxm_result r = 0;
    auto posts = posts_of([&] { r = write(doc, "keep.xml"); });
    EXPECT_EQ(r, PXM_ERR_GENERIC);
    ASSERT_FALSE(posts.empty());
    // The last post is the one compared, since others may come before it. It names the leaf and
    // not the full path.
    EXPECT_EQ(posts.back(), "pxm_xml_document_write: could not open file keep.xml");
    EXPECT_EQ(read_file(folder.path("keep.xml")), "<old/>\n");
    EXPECT_TRUE(leftovers().empty());

    // The folder does not exist, so here no file can be created at all. One post is expected.
    t_atom nowhere = sym_atom(folder.path("no/such/folder/x.xml"));
    posts = posts_of([&] { r = pxm_xml_document_write(doc, nullptr, 1, &nowhere); });
    EXPECT_EQ(r, PXM_ERR_GENERIC);
    EXPECT_EQ(posts.size(), 1u);
}

TEST_F(XmlFile, NodesAndPiecesWriteToAnOpenFile) {
    t_pxm_xml_element *root = element(&doc->node, "r");
    element(&root->node, "c");
    pxm_xml_document_setencoding(doc, gensym("iso-8859-1"));
    t_sysfile *f = nullptr;
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompotentialpathname(folder.path("open.xml").c_str(), &path, name), 0);
    ASSERT_EQ(path_createsysfile(name, path, FOURCC('T', 'E', 'X', 'T'), &f), 0);
    ASSERT_NE(f, nullptr);
    // The last argument is the starting depth, so the root already has one tab and its child two.
    // A node written this way gets no header, although the document has an encoding.
    EXPECT_EQ(pxm_xml_node_write(&root->node, f, 1), PXM_ERR_NONE);
    // The count goes in as the 2 bytes of the UTF-8 text and comes back as the 1 byte it takes in
    // Latin-1, the encoding of the document that owns the node.
    long count = 2;
    EXPECT_EQ(pxm_xml_document_writetext(&root->node, f, &count, "\xC3\xA9"), PXM_ERR_NONE);
    EXPECT_EQ(count, 1);
    // The file has to be closed before it is read back, so that everything written is in it.
    sysfile_close(f);
    EXPECT_EQ(read_file(folder.path("open.xml")), "\t<r>\n\t\t<c />\n\t</r>\n\xE9");
    long length = -1;
    char *escaped = pxm_xml_escape("a<\"b\"", &length);
    ASSERT_NE(escaped, nullptr);
    EXPECT_STREQ(escaped, "a&lt;&quot;b&quot;");
    // The length leaves out the end mark: 1 for a, 4 for &lt;, 6 for &quot;, 1 for b and 6 again
    // make 18. The caller frees the block.
    EXPECT_EQ(length, 18);
    sysmem_freeptr(escaped);
    // A null result means that nothing needed escaping and the original text can be used. Single
    // quotes do not count as special.
    EXPECT_EQ(pxm_xml_escape("plain 'quote'", nullptr), nullptr);
}

}  // namespace
