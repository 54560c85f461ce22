// The named matrix wrapper: construction and names shared between wrappers, the matrix's
// messages and attributes answered through it, the operator words, "frommatrix" with its
// options, and matrix files read and written by name.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/file_failures.h"
#include "common/test_atoms.h"
#include "common/writer_targets.h"
#include "pxm_matrix_util.h"

#include "matrix/core/named/pxm_matrix_wrapper.h"
#include "pxm_bin.h"
#include "rux_atomarray.h"
#include "rux_attr.h"
#include "rux_path.h"

namespace {

using namespace pxmtest;
using ruxtest::F;
using ruxtest::L;
using ruxtest::S;

struct WrapperFree {
    void operator()(void *w) const {
        if (w) object_free(w);
    }
};
using Wrapper = std::unique_ptr<void, WrapperFree>;

Wrapper make_wrapper(std::vector<t_atom> args = {}) {
    return Wrapper(object_new_typed(gensym("pixmo"), gensym("pxm_matrix_wrapper"), static_cast<long>(args.size()),
                                    args.empty() ? nullptr : args.data()));
}

pxm_matrix *matrix_of(void *w) { return static_cast<pxm_matrix *>(pxm_object_method(w, gensym("getmatrix"))); }
pxm::MatrixWrapper *record_of(void *w) { return static_cast<pxm::MatrixWrapper *>(w); }

std::string text_of(const t_atom &a) {
    if (a.a_type == A_LONG) return std::to_string(a.a_w.w_long);
    if (a.a_type == A_FLOAT) return std::to_string(a.a_w.w_float);
    if (a.a_type == A_SYM) return a.a_w.w_sym->name;
    return "?";
}

// A typed message with a return atom; the words of the atom array it answers (freed here).
std::vector<std::string> ask(void *w, const char *selector, std::vector<t_atom> args = {}) {
    t_atom rv;
    rv.a_type = A_NOTHING;
    object_method_typed(w, gensym(selector), static_cast<long>(args.size()), args.empty() ? nullptr : args.data(), &rv);
    std::vector<std::string> out;
    if (rv.a_type != A_OBJ) return out;
    long n = 0;
    t_atom *atoms = nullptr;
    atomarray_getatoms(reinterpret_cast<t_atomarray *>(rv.a_w.w_obj), &n, &atoms);
    for (long i = 0; i < n; ++i) out.push_back(text_of(atoms[i]));
    object_free(rv.a_w.w_obj);
    return out;
}

t_atom obj(void *o) {
    t_atom a;
    atom_setobj(&a, static_cast<t_object *>(o));
    return a;
}

class NamedMatrix : public Library {
protected:
    Folder folder{"pxm-named"};
    std::string in_folder(const char *leaf) const { return folder.path(leaf); }
    // The bytes of a matrix file of one plane of char, 3 x 2 cells, written at `file` (62 bytes).
    static std::string written(const std::string &file) {
        Wrapper source = make_wrapper({S("x5_written"), L(1), S("char"), L(3), L(2)});
        EXPECT_EQ(ask(source.get(), "write", {S(file.c_str())}), (std::vector<std::string>{file, "1"}));
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A matrix that files are read into, of 2 planes of long and 4 cells each holding 7 and 9;
    // and the check that it still does.
    static Wrapper reader(const char *name) {
        Wrapper w = make_wrapper({S(name), L(2), S("long"), L(4)});
        ask(w.get(), "setall", {L(7), L(9)});
        return w;
    }
    static void expect_kept(void *w, const std::string &what) {
        pxm_matrix *m = matrix_of(w);
        EXPECT_EQ(m->info.type, gensym("long")) << what;
        EXPECT_EQ(m->info.dimcount, 1) << what;
        EXPECT_EQ(m->info.dim[0], 4) << what;
        EXPECT_EQ(ask(w, "getcell", {L(3)}), (std::vector<std::string>{"7", "9"})) << what;
    }
};

TEST_F(NamedMatrix, TwoWrappersOfOneNameShareTheMatrix) {
    Wrapper a = make_wrapper({S("x5_shared"), L(4), S("char"), L(8), L(6)});
    Wrapper b = make_wrapper({S("x5_shared")});
    ASSERT_TRUE(a && b);
    EXPECT_EQ(matrix_of(a.get()), matrix_of(b.get()));
    ask(a.get(), "setcell", {L(2), L(3), S("val"), L(10), L(20), L(30), L(40)});
    EXPECT_EQ(ask(b.get(), "getcell", {L(2), L(3)}), (std::vector<std::string>{"10", "20", "30", "40"}));
    // Freeing one leaves the other its matrix.
    b.reset();
    EXPECT_EQ(ask(a.get(), "getcell", {L(2), L(3)}), (std::vector<std::string>{"10", "20", "30", "40"}));
    EXPECT_EQ(pxm_object_findregistered(gensym("x5_shared")), matrix_of(a.get()));
}

TEST_F(NamedMatrix, AShapeWithoutANameGetsAUniqueNameAndNoAdapt) {
    Wrapper w = make_wrapper({L(3), S("float32"), L(320), L(240)});
    ASSERT_TRUE(w);
    pxm_matrix *m = matrix_of(w.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->info.planecount, 3);
    EXPECT_EQ(m->info.type, gensym("float32"));
    EXPECT_EQ(m->info.dimcount, 2);
    EXPECT_EQ(m->info.dim[0], 320);
    EXPECT_EQ(m->info.dim[1], 240);
    EXPECT_EQ(record_of(w.get())->adapt, 0);
    t_symbol *name = object_attr_getsym(w.get(), gensym("name"));
    ASSERT_TRUE(name && name->name[0]);
    EXPECT_EQ(pxm_object_findregistered(name), m);
    // Without a shape the matrix keeps the default one and adapt is on.
    Wrapper plain = make_wrapper();
    EXPECT_EQ(record_of(plain.get())->adapt, 1);
    EXPECT_EQ(matrix_of(plain.get())->info.planecount, 4);
}

// A name that something other than a matrix holds can be neither made nor taken: the wrapper
// that asks keeps its name and matrix.
TEST_F(NamedMatrix, ANameHeldByAnotherKindOfObjectIsRefused) {
    void *list = pxm_object_new(gensym("pxm_linklist"));
    pxm_object_register(list, gensym("x5_not_a_matrix"));
    std::vector<std::string> lines = posts_of([] { EXPECT_FALSE(make_wrapper({S("x5_not_a_matrix")})); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("error could not create pxm.matrix x5_not_a_matrix"), std::string::npos) << lines[0];

    Wrapper w = make_wrapper({S("x5_keeps"), L(1), S("long"), L(3)});
    pxm_matrix *m = matrix_of(w.get());
    ask(w.get(), "setall", {L(9)});
    lines = posts_of([&] { object_attr_setsym(w.get(), gensym("name"), gensym("x5_not_a_matrix")); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("error could not create pxm.matrix x5_not_a_matrix"), std::string::npos) << lines[0];
    EXPECT_EQ(object_attr_getsym(w.get(), gensym("name")), gensym("x5_keeps"));
    EXPECT_EQ(matrix_of(w.get()), m);
    EXPECT_EQ(pxm_object_findregistered(gensym("x5_keeps")), m);
    EXPECT_EQ(ask(w.get(), "getcell", {L(2)}), (std::vector<std::string>{"9"}));
    EXPECT_EQ(pxm_object_findregistered(gensym("x5_not_a_matrix")), list);
    pxm_object_free(list);

    // Renaming to a free name moves the matrix there; to the same name changes nothing.
    object_attr_setsym(w.get(), gensym("name"), gensym("x5_moved"));
    EXPECT_EQ(pxm_object_findregistered(gensym("x5_moved")), matrix_of(w.get()));
    EXPECT_EQ(pxm_object_findregistered(gensym("x5_keeps")), nullptr);
    object_attr_setsym(w.get(), gensym("name"), gensym("x5_moved"));
    w.reset();
    EXPECT_EQ(pxm_object_findregistered(gensym("x5_moved")), nullptr) << "the last wrapper frees its matrix";
}

TEST_F(NamedMatrix, TheMatrixsAttributesAndMessagesAnswerThroughTheWrapper) {
    Wrapper w = make_wrapper({S("x5_attrs"), L(2), S("char"), L(4), L(4)});
    EXPECT_EQ(object_attr_setlong_array(w.get(), gensym("dim"), 2, std::vector<t_atom_long>{5, 3}.data()), 0);
    pxm_matrix *m = matrix_of(w.get());
    EXPECT_EQ(m->info.dim[0], 5);
    EXPECT_EQ(m->info.dim[1], 3);
    EXPECT_EQ(object_attr_getlong(w.get(), gensym("planecount")), 2);
    EXPECT_EQ(object_attr_getlong(w.get(), gensym("size")), 3 * 16);
    EXPECT_TRUE(object_attr_usercanget(w.get(), gensym("dimstride")));
    EXPECT_FALSE(object_attr_usercanset(w.get(), gensym("dimstride")));
    EXPECT_EQ(object_attr_get(w.get(), gensym("flags")), nullptr) << "neither readable nor settable by users";
    // Code-only messages of the matrix are not answered; their typed forms are.
    EXPECT_EQ(pxm_object_method(w.get(), gensym("lock"), 1L), nullptr);
    ask(w.get(), "setcell", {L(4), L(2), S("val"), L(7), L(8)});
    EXPECT_EQ(ask(w.get(), "getcell", {L(4), L(2)}), (std::vector<std::string>{"7", "8"}));
    ask(w.get(), "setinfo", {L(1), S("float64"), L(2)});
    EXPECT_EQ(m->info.type, gensym("float64"));
}

// A shape no matrix can hold is refused: the wrapper's "dim" reports the matrix it still holds,
// and a wrapper asked to be made with such a shape is not made.
TEST_F(NamedMatrix, AShapeNoMatrixHoldsLeavesTheDimOfWhatItHolds) {
    Wrapper w = make_wrapper({S("x5_huge"), L(4), S("char"), L(30), L(20)});
    ask(w.get(), "setall", {L(1), L(2), L(3), L(4)});
    const std::vector<std::string> lines = posts_of(
        [&] { object_attr_setlong_array(w.get(), gensym("dim"), 2, std::vector<t_atom_long>{100000, 100000}.data()); });
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("could not allocate matrix"), std::string::npos) << lines[0];
    std::vector<t_atom_long> dims(2, 0);
    EXPECT_EQ(object_attr_getlong_array(w.get(), gensym("dim"), 2, dims.data()), 2);
    EXPECT_EQ(dims, (std::vector<t_atom_long>{30, 20}));
    EXPECT_EQ(ask(w.get(), "getcell", {L(29), L(19)}), (std::vector<std::string>{"1", "2", "3", "4"}));
    posts_of([] { EXPECT_FALSE(make_wrapper({L(4), S("char"), L(100000), L(100000)})); });
}

// The operator words become the matrix's "op"; a wrapper among the arguments stands for its
// matrix.
TEST_F(NamedMatrix, OperatorWordsRunOnTheMatrix) {
    Wrapper a = make_wrapper({S("x5_op_a"), L(1), S("long"), L(3)});
    Wrapper b = make_wrapper({S("x5_op_b"), L(1), S("long"), L(3)});
    ask(a.get(), "setall", {L(3)});
    ask(b.get(), "setall", {L(10)});
    ask(a.get(), "add", {L(2)});
    EXPECT_EQ(ask(a.get(), "getcell", {L(1)}), (std::vector<std::string>{"5"}));
    ask(a.get(), "mult", {obj(b.get())});
    EXPECT_EQ(ask(a.get(), "getcell", {L(1)}), (std::vector<std::string>{"50"}));
    ask(a.get(), "sub", {S("x5_op_b")});
    EXPECT_EQ(ask(a.get(), "getcell", {L(2)}), (std::vector<std::string>{"40"}));
}

// Argument lists longer than a forwarded message may carry are refused with an error.
TEST_F(NamedMatrix, TooManyArgumentsAreRefused) {
    Wrapper w = make_wrapper({S("x5_many"), L(1), S("long"), L(3)});
    struct Case {
        const char *selector;
        size_t count;
        bool refused;
    };
    for (const Case &c : {Case{"setall", 256, false}, Case{"setall", 257, true}, Case{"add", 254, false},
                          Case{"add", 255, true}, Case{"add", 5000, true}}) {
        ask(w.get(), "setall", {L(1)});
        std::vector<t_atom> args(c.count, L(4));
        const std::vector<std::string> lines = posts_of([&] { ask(w.get(), c.selector, args); });
        EXPECT_EQ(!lines.empty(), c.refused) << c.selector << " " << c.count;
        if (c.refused) EXPECT_NE(lines[0].find("arguments"), std::string::npos) << lines[0];
        EXPECT_EQ(ask(w.get(), "getcell", {L(0)}), (std::vector<std::string>{c.refused ? "1" : std::string(c.selector) == "add" ? "5" : "4"}))
            << c.selector << " " << c.count;
    }
}

TEST_F(NamedMatrix, FrommatrixCopiesWithTheOptionsOfItsAttributes) {
    Wrapper src = make_wrapper({S("x5_src"), L(2), S("char"), L(4), L(2)});
    ask(src.get(), "setcell", {L(3), L(1), S("val"), L(30), L(31)});
    Wrapper dst = make_wrapper({S("x5_dst")});
    // adapt: the destination takes the source's shape.
    object_attr_setlong(dst.get(), gensym("adapt"), 1);
    ask(dst.get(), "frommatrix", {obj(src.get())});
    pxm_matrix *m = matrix_of(dst.get());
    EXPECT_EQ(m->info.planecount, 2);
    EXPECT_EQ(m->info.dim[0], 4);
    EXPECT_EQ(ask(dst.get(), "getcell", {L(3), L(1)}), (std::vector<std::string>{"30", "31"}));
    // A plane map swapping the planes; by registered name.
    object_attr_setlong_array(dst.get(), gensym("planemap"), 2, std::vector<t_atom_long>{1, 0}.data());
    ask(dst.get(), "frommatrix", {S("x5_src")});
    EXPECT_EQ(ask(dst.get(), "getcell", {L(3), L(1)}), (std::vector<std::string>{"31", "30"}));
    // A destination range with usedstdim writes only there; the wrapper's ranges stay as set.
    ask(dst.get(), "setall", {L(0)});
    object_attr_setlong(dst.get(), gensym("usedstdim"), 1);
    object_attr_setlong_array(dst.get(), gensym("dstdimstart"), 2, std::vector<t_atom_long>{0, 0}.data());
    object_attr_setlong_array(dst.get(), gensym("dstdimend"), 2, std::vector<t_atom_long>{99, 0}.data());
    ask(dst.get(), "frommatrix", {obj(src.get())});
    EXPECT_EQ(ask(dst.get(), "getcell", {L(1), L(1)}), (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(record_of(dst.get())->conv.dstdimend[0], 99);
    // Nothing that names a matrix: nothing happens.
    ask(dst.get(), "frommatrix", {S("x5_nothing_here")});
    ask(dst.get(), "frommatrix", {L(3)});
}

TEST_F(NamedMatrix, FilesWrittenAndReadByName) {
    Wrapper w = make_wrapper({S("x5_file"), L(3), S("float32"), L(5), L(4), L(2)});
    ask(w.get(), "setcell", {L(4), L(3), L(1), S("val"), F(0.5), F(-2.0), F(7.25)});
    const std::string file = in_folder("m.pxf");
    EXPECT_EQ(ask(w.get(), "write", {S(file.c_str())}), (std::vector<std::string>{file, "1"}));
    Wrapper back = make_wrapper({S("x5_file_back")});
    EXPECT_EQ(ask(back.get(), "read", {S(file.c_str())}), (std::vector<std::string>{file, "1"}));
    pxm_matrix *m = matrix_of(back.get());
    EXPECT_EQ(m->info.type, gensym("float32"));
    EXPECT_EQ(m->info.dimcount, 3);
    EXPECT_EQ(ask(back.get(), "getcell", {L(4), L(3), L(1)}), (std::vector<std::string>{"0.500000", "-2.000000", "7.250000"}));
    // Not found, not a matrix file.
    const std::string missing = in_folder("none.pxf");
    std::vector<std::string> lines;
    std::vector<std::string> answer;
    lines = posts_of([&] { answer = ask(back.get(), "read", {S(missing.c_str())}); });
    EXPECT_EQ(answer, (std::vector<std::string>{missing, "-1"}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("pxm.matrix: can't find file " + missing), std::string::npos) << lines[0];
    const std::string text = in_folder("text.pxf");
    // A container of matrix files whose version chunk is neither marked nor sized as one.
    std::ofstream(text, std::ios::binary) << std::string("FORM\0\0\0\x20PXM!XXXX\0\0\0\x0DXXXXMTRX", 28);
    lines = posts_of([&] { answer = ask(back.get(), "read", {S(text.c_str())}); });
    EXPECT_EQ(answer, (std::vector<std::string>{text, "-1"}));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("pxm.matrix: improper file format " + text), std::string::npos) << lines.back();
    EXPECT_EQ(matrix_of(back.get())->info.dimcount, 3) << "the matrix is kept";
}

// A matrix file whose cells' offset is zero or lies past its end is refused by name, and the
// matrix is kept.
TEST_F(NamedMatrix, AFileWhoseCellsLieNowhereIsRefusedByName) {
    const std::string file = in_folder("offset.pxf");
    const std::string good = written(file);
    ASSERT_GT(good.size(), 36u);
    Wrapper into = reader("x5_offset_into");
    for (const uint32_t offset : {0u, static_cast<uint32_t>(good.size()), 0x7FFFFFF0u}) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i) bytes[32 + i] = static_cast<char>(offset >> (24 - 8 * i));
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        std::vector<std::string> answer;
        const std::vector<std::string> lines = posts_of([&] { answer = ask(into.get(), "read", {S(file.c_str())}); });
        EXPECT_EQ(answer, (std::vector<std::string>{file, "-1"})) << offset;
        ASSERT_FALSE(lines.empty()) << offset;
        EXPECT_NE(lines.back().find("pxm.matrix: improper file format " + file), std::string::npos) << lines.back();
        expect_kept(into.get(), std::to_string(offset));
    }
}

// A matrix file that is empty or ends before its matrix does is told damaged or cut short by its
// whole name, not missing nor of another format, and the matrix is kept.
TEST_F(NamedMatrix, AFileCutShortIsToldDamagedByName) {
    const std::string file = in_folder("short.pxf");
    const std::string good = written(file);
    ASSERT_EQ(good.size(), 62u);
    Wrapper into = reader("x5_short_into");
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"the container's tag alone", "FORM"},
        {"the container's tag, length and form", good.substr(0, 12)},
        {"the header alone", good.substr(0, 24)},
        {"a matrix chunk's header cut short", good.substr(0, 30)},
        {"the dimensions cut short", good.substr(0, 50)},
        {"the cells cut short", good.substr(0, good.size() - 1)},
    };
    for (const auto &c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        std::vector<std::string> answer;
        const std::vector<std::string> lines = posts_of([&] { answer = ask(into.get(), "read", {S(file.c_str())}); });
        EXPECT_EQ(answer, (std::vector<std::string>{file, "-1"})) << c.what;
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_NE(lines[0].find("pxm.matrix: " + file + ": the matrix file is damaged or cut short"), std::string::npos)
            << c.what << ": " << lines[0];
        expect_kept(into.get(), c.what);
    }
}

// A write that fails keeps the file that was there and leaves nothing beside it.
TEST_F(NamedMatrix, AFailedWriteKeepsTheOldFile) {
    const std::string file = in_folder("keep.pxf");
    Wrapper good = make_wrapper({S("x5_keep_good"), L(1), S("char"), L(4)});
    ASSERT_EQ(ask(good.get(), "write", {S(file.c_str())}), (std::vector<std::string>{file, "1"}));
    auto bytes = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string before = bytes();
    // Cells of symbols have no place in a matrix file.
    Wrapper bad = make_wrapper({S("x5_keep_bad"), L(1), S("symbol"), L(4)});
    std::vector<std::string> answer;
    const std::vector<std::string> lines = posts_of([&] { answer = ask(bad.get(), "write", {S(file.c_str())}); });
    EXPECT_EQ(answer, (std::vector<std::string>{file, "-1"}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("pxm.matrix: could not write matrix " + file), std::string::npos) << lines[0];
    EXPECT_EQ(bytes(), before);
    size_t entries = 0;
    for (const auto &e : std::filesystem::directory_iterator(folder.name())) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1u);
}

// A matrix file replaces plain files only: a pipe, a device or a folder in its place is refused,
// told and answered with failure; a link to a file is followed, the link kept.
TEST_F(NamedMatrix, AWriteReplacesOnlyAPlainFile) {
    Wrapper w = make_wrapper({S("x5_targets"), L(1), S("char"), L(4)});
    ruxtest::check_writer_targets("write", "m.pxf", [&](const std::string &target, auto &posted) {
        std::vector<std::string> answer;
        posted = posts_of([&] { answer = ask(w.get(), "write", {S(target.c_str())}); });
        return answer == std::vector<std::string>{target, "1"};
    });
}

// A matrix file that cannot be written names its file and the system's reason on the console:
// its folder missing, a folder this user may not write, a full disk. The old file stays as it
// was and nothing is left beside it.
TEST_F(NamedMatrix, AFailedWriteSaysWhy) {
    Wrapper w = make_wrapper({S("x5_failing"), L(4), S("char"), L(16), L(16)});
    ruxtest::check_write_failures(
        "m.pxf", [](const std::string &target) { return target + ": "; },
        [&](const std::string &target, std::vector<std::string> &posted) {
            std::vector<std::string> answer;
            posted = posts_of([&] { answer = ask(w.get(), "write", {S(target.c_str())}); });
            EXPECT_EQ(answer, (std::vector<std::string>{target, "-1"}));
            for (const std::string &line : posted) {
                EXPECT_NE(line.find("pxm.matrix: could not "), std::string::npos) << line;
            }
            return answer.size() == 2 && answer[1] == "1";
        });
}

TEST_F(NamedMatrix, AFileNameGoesIntoTheWrappersFolder) {
    Wrapper w = make_wrapper({S("x5_folder"), L(1), S("long"), L(2)});
    ask(w.get(), "setall", {L(12)});
    short path = 0;
    char leaf[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompotentialpathname(in_folder("x.pxf").c_str(), &path, leaf), 0);
    record_of(w.get())->path = path;
    EXPECT_EQ(ask(w.get(), "write", {S("plain.pxf")}), (std::vector<std::string>{"plain.pxf", "1"}));
    EXPECT_TRUE(std::filesystem::exists(in_folder("plain.pxf")));
    Wrapper back = make_wrapper({S("x5_folder_back")});
    record_of(back.get())->path = path;
    EXPECT_EQ(ask(back.get(), "read", {S("plain.pxf")}), (std::vector<std::string>{"plain.pxf", "1"}));
    EXPECT_EQ(ask(back.get(), "getcell", {L(1)}), (std::vector<std::string>{"12"}));

    // A folder no file can be made in.
    std::filesystem::create_directory(in_folder("gone"));
    short gone = 0;
    ASSERT_EQ(path_frompotentialpathname(in_folder("gone/x.pxf").c_str(), &gone, leaf), 0);
    std::filesystem::remove(in_folder("gone"));
    record_of(w.get())->path = gone;
    std::vector<std::string> answer;
    const std::vector<std::string> lines = posts_of([&] { answer = ask(w.get(), "write", {S("foo.pxf")}); });
    EXPECT_EQ(answer, (std::vector<std::string>{"foo.pxf", "-1"}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("pxm.matrix: could not create file foo.pxf: " + std::string(std::strerror(ENOENT))),
              std::string::npos)
        << lines[0];
}

TEST_F(NamedMatrix, WithoutANameTheDialogsAnswerCancelled) {
    Wrapper w = make_wrapper({S("x5_dialog")});
    EXPECT_EQ(ask(w.get(), "write"), (std::vector<std::string>{"<none>", "0"}));
    EXPECT_EQ(ask(w.get(), "read"), (std::vector<std::string>{"<none>", "0"}));
}

// A matrix freed by another owner leaves the wrapper without one: it says so, and file messages
// that need the matrix fail.
TEST_F(NamedMatrix, AMatrixFreedElsewhereIsDropped) {
    Wrapper keeper = make_wrapper({S("x5_freed"), L(1), S("char"), L(3)});
    const std::string file = in_folder("f.pxf");
    ASSERT_EQ(ask(keeper.get(), "write", {S(file.c_str())}), (std::vector<std::string>{file, "1"}));
    std::vector<std::string> lines = posts_of([&] { pxm_object_free(matrix_of(keeper.get())); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("pxm_matrix_wrapper: freeing referenced matrix x5_freed"), std::string::npos) << lines[0];
    EXPECT_EQ(matrix_of(keeper.get()), nullptr);
    std::vector<std::string> answer;
    lines = posts_of([&] { answer = ask(keeper.get(), "read", {S(file.c_str())}); });
    EXPECT_EQ(answer, (std::vector<std::string>{file, "-1"}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("pxm.matrix: error reading file"), std::string::npos) << lines[0];
    lines = posts_of([&] { answer = ask(keeper.get(), "write", {S(file.c_str())}); });
    EXPECT_EQ(answer, (std::vector<std::string>{file, "-1"}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("pxm.matrix: error writing file"), std::string::npos) << lines[0];
    // Forwarded messages and operator words do nothing.
    EXPECT_TRUE(posts_of([&] { ask(keeper.get(), "setall", {L(1)}), ask(keeper.get(), "add", {L(1)}); }).empty());
}

}  // namespace
