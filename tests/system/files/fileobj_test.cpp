// The file object "obfile": opening by name and access, typed reads and writes in both byte
// orders, lines, and the position and end-of-file attributes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "rux_atomarray.h"
#include "rux_attr.h"
#include "system/paths/path_test_util.h"

namespace {

using ruxtest::read_all;
using ruxtest::TempTree;

// Drives the "obfile" object only through messages and attributes, then checks its answers and the
// bytes left on disk. The small helpers build atoms, make() creates the object in a temporary
// folder set as the default path, and call() turns an answer into text, so one string comparison
// covers a single value, a list or no answer. A test that writes sends close before it reads the
// file back. Reads and writes share one position, so the order of calls within a test decides what
// each later call sees.
t_atom L(t_atom_long v) { t_atom a; atom_setlong(&a, v); return a; }
t_atom F(double v) { t_atom a; atom_setfloat(&a, v); return a; }
t_atom S(const char *v) { t_atom a; atom_setsym(&a, gensym(v)); return a; }

class FileObj : public ::testing::Test {
protected:
    // Bare names such as "lines.txt" resolve in the temporary folder because it is the default
    // path.
    void SetUp() override { path_setdefaultsingle(tree.id()); }
    void TearDown() override {
        // Objects are freed here because TearDown runs before the fixture's members are destroyed,
        // so none outlives the folder it works in.
        for (t_object *o : made) object_free(o);
    }
    t_object *make(std::vector<t_atom> args) {
        auto *o = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("obfile"), static_cast<long>(args.size()), args.data()));
        // A failed creation is not recorded, so TearDown never frees a null pointer; the caller
        // still gets the null.
        if (o) made.push_back(o);
        return o;
    }
    // A typed method's answer as text: "-" for nothing, the atoms of an atom array, else the atom.
    std::string call(t_object *o, const char *method, std::vector<t_atom> args) {
        t_atom rv;
        // Preset to nothing, so a method that leaves the answer untouched reads as "-" and not as
        // stray memory.
        rv.a_type = A_NOTHING;
        rv.a_w.w_obj = nullptr;
        // The status must be 0 even where the answer is "-": having nothing to read is not a
        // failed call.
        EXPECT_EQ(object_method_typed(o, gensym(method), static_cast<long>(args.size()), args.data(), &rv), 0) << method;
        if (rv.a_type == A_NOTHING) return "-";
        if (rv.a_type == A_OBJ) {
            auto *array = reinterpret_cast<t_atomarray *>(rv.a_w.w_obj);
            long ac = 0;
            t_atom *av = nullptr;
            atomarray_getatoms(array, &ac, &av);
            std::string out;
            // Builds the text from copies before the array is freed; the atoms 1, 2 and 3 give "[1
            // 2 3]".
            for (long i = 0; i < ac; ++i) out += (i ? " " : "") + std::string(atom_string(av + i));
            object_free(array);
            return "[" + out + "]";
        }
        return atom_string(&rv);
    }
    TempTree tree;
    // Declared after tree, so it exists before SetUp changes the default path and is destroyed
    // before the folder.
    ruxtest::DefaultPathGuard guard;
    std::vector<t_object *> made;
};

TEST_F(FileObj, ReadOfAMissingFileStaysClosedWriteCreatesIt) {
    t_object *r = make({S("nothere.bin"), S("read")});
    ASSERT_NE(r, nullptr);
    // A failed open still yields a usable object: it reports closed, and -1 for both position and
    // end of file.
    EXPECT_EQ(object_attr_getlong(r, gensym("isopen")), 0);
    EXPECT_EQ(object_attr_getlong(r, gensym("position")), -1);
    EXPECT_EQ(object_attr_getlong(r, gensym("eof")), -1);
    EXPECT_EQ(call(r, "readbytes", {L(4)}), "-");
    // Writes answer a count, so a closed file gives 0, while a read gives no answer at all.
    EXPECT_EQ(call(r, "writebytes", {L(1)}), "0");

    t_object *w = make({S("nothere.bin"), S("write"), S("DATA")});
    EXPECT_EQ(object_attr_getlong(w, gensym("isopen")), 1);
    EXPECT_EQ(object_attr_getsym(w, gensym("filetype")), gensym("DATA"));
    EXPECT_EQ(call(w, "writestring", {S("hello")}), "5");
    EXPECT_EQ(object_attr_getsym(w, gensym("foldername")), gensym(tree.root().c_str()));
    object_method(w, gensym("close"));
    EXPECT_EQ(object_attr_getlong(w, gensym("isopen")), 0);
    EXPECT_EQ(read_all(tree.at("nothere.bin")), "hello");
}

TEST_F(FileObj, AttributesTakeOnlyTheirValues) {
    t_object *o = make({});
    EXPECT_EQ(object_attr_getsym(o, gensym("access")), gensym("read"));
    object_attr_setsym(o, gensym("access"), gensym("readwrite"));
    EXPECT_EQ(object_attr_getsym(o, gensym("access")), gensym("readwrite"));
    // The access was just moved to "readwrite", so reading back "read" shows that an unknown word
    // resets to the default and is not merely ignored. The byte order is checked the same way,
    // from "big" to "native".
    object_attr_setsym(o, gensym("access"), gensym("everything"));
    EXPECT_EQ(object_attr_getsym(o, gensym("access")), gensym("read"));
    object_attr_setsym(o, gensym("byteorder"), gensym("big"));
    EXPECT_EQ(object_attr_getsym(o, gensym("byteorder")), gensym("big"));
    object_attr_setsym(o, gensym("byteorder"), gensym("middle"));
    EXPECT_EQ(object_attr_getsym(o, gensym("byteorder")), gensym("native"));
    object_attr_setsym(o, gensym("linebreak"), gensym("cr"));
    EXPECT_EQ(object_attr_getsym(o, gensym("linebreak")), gensym("native"));
}

TEST_F(FileObj, LinesAndTheirEnds) {
    tree.file("lines.txt", std::string("a\r\nb\rc\n\nlast"));
    t_object *o = make({S("lines.txt")});
    ASSERT_EQ(object_attr_getlong(o, gensym("isopen")), 1);
    EXPECT_EQ(call(o, "readline", {}), "a");
    // One byte for "a" and two for its \r\n: the pair is consumed as a single line end, otherwise
    // the next line would come out empty.
    EXPECT_EQ(object_attr_getlong(o, gensym("position")), 3);
    EXPECT_EQ(call(o, "readline", {}), "b");
    EXPECT_EQ(call(o, "readline", {}), "c");
    // The empty line between the two \n answers an empty string, which differs from the "-" given
    // at the end of the file.
    EXPECT_EQ(call(o, "readline", {}), "");
    EXPECT_EQ(call(o, "readline", {L(2)}), "la");  // no line end within 2 bytes
    // The limited read left the position after "la", and the end of the file closes the last line
    // without a line break.
    EXPECT_EQ(call(o, "readline", {}), "st");
    EXPECT_EQ(call(o, "readline", {}), "-");
}

TEST_F(FileObj, WritelineUsesTheLineBreak) {
    struct Case {
        const char *linebreak;
        const char *bytes;
    } cases[] = {{"mac", "text\r"}, {"unix", "text\n"}, {"dos", "text\r\n"}, {"native", "text\r\n"}};
    for (const Case &c : cases) {
        t_object *o = make({S("line.txt"), S("write")});
        object_attr_setsym(o, gensym("linebreak"), gensym(c.linebreak));
        // Each pass reopens the same file, and opening for writing is not relied on to empty it;
        // setting eof to 0 does that, so the bytes compared come from this pass alone.
        object_attr_setlong(o, gensym("eof"), 0);
        // The count covers the text only, not the one or two bytes of the line break.
        EXPECT_EQ(call(o, "writeline", {S("text")}), "4");
        object_method(o, gensym("close"));
        EXPECT_EQ(read_all(tree.at("line.txt")), c.bytes) << c.linebreak;
    }
}

TEST_F(FileObj, NumbersInBothByteOrders) {
    for (const char *order : {"little", "big"}) {
        t_object *w = make({S("nums.bin"), S("write")});
        object_attr_setsym(w, gensym("byteorder"), gensym(order));
        // Each value becomes one byte: 258 keeps its low byte, 2, and 3.9 is cut to 3, as the read
        // below confirms with 1, 2, 3.
        EXPECT_EQ(call(w, "writebytes", {L(1), L(258), F(3.9)}), "3");
        // One byte per atom: a symbol gives only its first character, so "xyz" adds just the x.
        EXPECT_EQ(call(w, "writechars", {S("xyz"), L(5)}), "2");
        EXPECT_EQ(call(w, "writeint16", {L(-2), L(0x1234)}), "2");
        EXPECT_EQ(call(w, "writeint32", {L(-70000)}), "1");
        EXPECT_EQ(call(w, "writefloat32", {F(1.5)}), "1");
        EXPECT_EQ(call(w, "writefloat64", {F(-0.25)}), "1");
        object_method(w, gensym("close"));
        std::string bytes = read_all(tree.at("nums.bin"));
        ASSERT_EQ(bytes.size(), 3u + 2 + 4 + 4 + 4 + 8);
        bool big = std::string(order) == "big";
        // Three bytes and two chars come first, so offset 5 is the first byte of -2, which is
        // 0xFFFE: the high byte 0xFF in big order, the low byte 0xFE in little.
        EXPECT_EQ(static_cast<unsigned char>(bytes[5]), big ? 0xFF : 0xFE);
        EXPECT_EQ(static_cast<unsigned char>(bytes[9]), big ? 0xFF : 0x90);  // -70000 is 0xFFFEEE90

        t_object *r = make({S("nums.bin")});
        // The reader needs the writer's order, since the file holds only raw values and nothing
        // that tells the order.
        object_attr_setsym(r, gensym("byteorder"), gensym(order));
        EXPECT_EQ(call(r, "readbytes", {L(3)}), "[1 2 3]");
        EXPECT_EQ(call(r, "readchars", {L(2)}), "[x ]");
        EXPECT_EQ(call(r, "readint16", {L(2)}), "[-2 4660]");
        EXPECT_EQ(call(r, "readint32", {L(1)}), "[-70000]");
        EXPECT_EQ(call(r, "readfloat32", {L(1)}), "[1.50]");
        EXPECT_EQ(call(r, "readfloat64", {L(1)}), "[-0.25]");
        EXPECT_EQ(call(r, "readbytes", {L(1)}), "-");
        object_method(r, gensym("close"));
    }
}

TEST_F(FileObj, OnlyWholeValuesAreAnswered) {
    // The length is given because the data holds zero bytes, at which a plain C string would end.
    tree.file("five.bin", std::string("\x01\x00\x02\x00\x03", 5));
    t_object *o = make({S("five.bin")});
    // Three values are asked for but five bytes hold only two whole ones, 01 00 and 02 00; the
    // lone 03 is not padded into a third.
    EXPECT_EQ(call(o, "readint16", {L(3)}), "[1 2]");
    object_attr_setlong(o, gensym("position"), 0);
    EXPECT_EQ(call(o, "readbytes", {L(0)}), "-");
    EXPECT_EQ(call(o, "readbytes", {}), "-");
    // Two bytes are read, 01 and 00, but the text ends at the zero, leaving one character.
    EXPECT_EQ(call(o, "readstring", {L(2)}), std::string("\x01"));
    EXPECT_EQ(object_attr_getlong(o, gensym("eof")), 5);
}

TEST_F(FileObj, ReadwriteKeepsTheContents) {
    tree.file("rw.txt", "abcdef");
    t_object *o = make({S("rw.txt"), S("readwrite")});
    object_attr_setlong(o, gensym("position"), 2);
    EXPECT_EQ(call(o, "writestring", {S("XY")}), "2");
    object_attr_setlong(o, gensym("position"), 0);
    // Asking for ten bytes of a six-byte file answers what is there.
    EXPECT_EQ(call(o, "readstring", {L(10)}), "abXYef");
    // Setting the end of file shortens the file itself: "abXYef" becomes "abX" on disk.
    object_attr_setlong(o, gensym("eof"), 3);
    EXPECT_EQ(object_attr_getlong(o, gensym("eof")), 3);
    object_method(o, gensym("close"));
    EXPECT_EQ(read_all(tree.at("rw.txt")), "abX");
}

TEST_F(FileObj, ANewNameIsLookedUpAgain) {
    tree.folder("other");
    tree.file("one.txt", "1");
    tree.file("other/two.txt", "2");
    t_object *o = make({S("one.txt")});
    ASSERT_EQ(object_attr_getlong(o, gensym("isopen")), 1);
    // The name is changed while one.txt is open; it takes effect with the open message below.
    object_attr_setsym(o, gensym("filename"), gensym(tree.at("other/two.txt").c_str()));
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(o, gensym("open"))), 0);
    // After a successful open the attribute holds the bare name, not the full path it was set to.
    EXPECT_EQ(object_attr_getsym(o, gensym("filename")), gensym("two.txt"));
    EXPECT_EQ(call(o, "readstring", {L(5)}), "2");
    object_attr_setsym(o, gensym("filename"), gensym("absent.txt"));
    EXPECT_NE(reinterpret_cast<intptr_t>(object_method(o, gensym("open"))), 0);
    // A failed open does not leave the former file, two.txt, open behind the new name.
    EXPECT_EQ(object_attr_getlong(o, gensym("isopen")), 0);
}

}  // namespace
