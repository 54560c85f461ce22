// The file-format registry: suffixes, types, content sniffers, and the file kinds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_attr.h"
#include "tests/system/paths/path_test_util.h"
#include "../../kernel/kernel_test_util.h"
#include "common/unique_name.h"
#include "system/files/fileformat.h"
#include "system/files/filekind.h"

namespace {

using ruxtest::TempTree;

const t_fourcc kText = FOURCC('T', 'E', 'X', 'T');
const t_fourcc kBinary = FOURCC('r', 'u', 'x', 'b');
const t_fourcc kJson = FOURCC('J', 'S', 'O', 'N');
const t_fourcc kMidi = FOURCC('M', 'i', 'd', 'i');

std::string typetext(t_fourcc t) {
    // Four characters and the terminating zero.
    char text[5];
    rux::fourcc_totext(t, text);
    return text;
}

TEST(FileFormat, TypecodesPadTextWithBlanks) {
    struct Case {
        const char *text;
        t_fourcc code;
    } cases[] = {{"TEXT", kText}, {"ab", FOURCC('a', 'b', ' ', ' ')}, {"", FOURCC(' ', ' ', ' ', ' ')},
                 {"toolong", FOURCC('t', 'o', 'o', 'l')}};
    for (const Case &c : cases) {
        // Shorter text is filled up with blanks on the right and longer text is cut after four
        // characters, so "toolong" becomes 'tool'.
        t_fourcc code = 0;
        typecode_fromstring(gensym(c.text), &code);
        EXPECT_EQ(code, c.code) << c.text;
    }
}

TEST(FileFormat, BuiltInRegistrationsInOrderWithAmbiguity) {
    std::vector<std::string> seen;
    for (t_fileformat *f : rux::fileformat_registrations())
        seen.push_back(std::string(f->suffix->name) + " " + typetext(f->type) + (f->ambiguous ? " amb" : "") +
                       (f->nosub ? " nosub" : ""));
    // Just the first eleven are compared, because other tests in this process may have added
    // registrations, and new ones go to the end.
    std::vector<std::string> builtin(seen.begin(), seen.begin() + std::min<size_t>(seen.size(), 11));
    EXPECT_EQ(builtin, (std::vector<std::string>{".txt TEXT", ".vqe iLaF", ".exe APPL", ".pat ruxb amb", ".vqb ruxb",
                                                  ".pat TEXT amb", ".vqf vq@c", ".help ruxb amb nosub",
                                                  ".help TEXT amb nosub", ".ruxpat JSON", ".ruxhelp JSON nosub"}));
    // The suffix is matched without regard to case. It has two registrations, as ruxb and as TEXT,
    // and the earlier one wins, so the order of the built-in list decides this answer.
    EXPECT_EQ(fileformat_typeforsuffix(gensym(".PAT")), kBinary);
    EXPECT_EQ(fileformat_typeforsuffix(gensym(".none")), 0u);
}

TEST(FileFormat, SuffixHelpers) {
    char buffer[256];
    fileformat_suffix("a.b.Txt", buffer);
    EXPECT_STREQ(buffer, ".Txt");
    fileformat_suffix("plain", buffer);
    EXPECT_STREQ(buffer, "");
    t_fourcc type = 1;
    // The return value says that the name has a suffix, not that the suffix is registered:
    // "x.unknown" answers 1 with a type of 0. Callers have to check the type as well.
    EXPECT_EQ(fileformat_typeforname("x.TXT", &type), 1);
    EXPECT_EQ(type, kText);
    EXPECT_EQ(fileformat_typeforname("x.unknown", &type), 1);
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(fileformat_typeforname("x", &type), 0);
    // A name without a suffix counts as text. The ".pat" below counts too, through its second
    // registration as TEXT, although the plain type lookup answers ruxb for it.
    EXPECT_EQ(fileformat_istextsuffix("noext"), 1);
    EXPECT_EQ(fileformat_istextsuffix("a.pat"), 1);
    EXPECT_EQ(fileformat_istextsuffix("a.ruxpat"), 0);
}

TEST(FileFormat, StripSuffixKeepsNosubSuffixesUnlessForced) {
    struct Case {
        const char *name;
        t_fourcc type;
        long force;
        const char *after;
        long removed;
    } cases[] = {
        {"a.ruxpat", kJson, 0, "a", 7},          {"a.ruxhelp", kJson, 0, "a.ruxhelp", 0},
        {"a.ruxhelp", kJson, 1, "a", 8},         {"A.RUXPAT", kJson, 0, "A", 7},
        {"a.txt", kJson, 0, "a.txt", 0},         {"a.pat", kText, 0, "a", 4},
        {"noext", kText, 0, "noext", 0},
    };
    // A suffix is removed if it is registered for one of the given types, and the answer is the
    // number of characters cut, dot included: 7 for ".ruxpat". "a.txt" stays because the type
    // asked for is JSON. ".ruxhelp" is marked nosub and goes just when force is set.
    for (const Case &c : cases) {
        char name[64];
        // The name is shortened in place, so it is copied out of the constant text first.
        std::snprintf(name, sizeof(name), "%s", c.name);
        t_fourcc type = c.type;
        EXPECT_EQ(fileformat_stripsuffix_extended(name, &type, 1, c.force), c.removed) << c.name;
        EXPECT_STREQ(name, c.after) << c.name;
    }
    char name[] = "a.ruxhelp";
    t_fourcc json = kJson;
    // The plain form has no force argument and leaves a nosub suffix alone, like the extended form
    // with 0.
    EXPECT_EQ(fileformat_stripsuffix(name, &json, 1), 0);
}

TEST(FileFormat, MatchSuffixFollowsTypeOrder) {
    char buffer[256];
    t_fourcc both[] = {kJson, kText};
    fileformat_matchsuffix("x.RuxPat", buffer, both, 2);
    // The answer is the registered spelling, not the one in the name, so callers can compare it
    // without folding case.
    EXPECT_STREQ(buffer, ".ruxpat");
    fileformat_matchsuffix("x.vqb", buffer, both, 2);
    EXPECT_STREQ(buffer, "");
    // Here a count of 0 matches nothing, unlike typelist_contains for the dialogs, where an empty
    // list lets a type pass.
    fileformat_matchsuffix("x.txt", buffer, both, 0);
    EXPECT_STREQ(buffer, "");
}

// Registrations change the registry for the whole process: these run in a process of their own.
std::string xml_and_ambiguity() {
    // Returns a text that names the first failed step, or an empty one for success. The steps
    // build on one another, so their order matters: the compound name is tried once before and
    // once after its own registration.
    const t_fourcc doc = FOURCC('x', 'd', 'o', 'c');
    fileformat_define(nullptr, gensym(".xml"), gensym("xdoc"), 0, gensym(""));
    char buffer[256];
    fileformat_matchsuffix("a.xml", buffer, &doc, 1);
    if (std::string(buffer) != ".xml") return "one-dot name: " + std::string(buffer);
    // A name with two dots is looked up by its whole compound suffix. The registered ".xml" must
    // not answer for ".inner.xml", or stripping the suffix would leave "a.inner".
    fileformat_matchsuffix("a.inner.xml", buffer, &doc, 1);
    if (std::string(buffer) != "") return "unregistered compound matched: " + std::string(buffer);
    fileformat_define(nullptr, gensym(".inner.xml"), gensym("xdoc"), 0, gensym(""));
    fileformat_matchsuffix("a.Inner.XML", buffer, &doc, 1);
    if (std::string(buffer) != ".inner.xml") return "compound: " + std::string(buffer);

    size_t before = rux::fileformat_registrations().size();
    // The same suffix and type, differing in case alone, is a repeat: nothing is added, and .txt
    // must not be marked ambiguous against itself.
    fileformat_define(nullptr, gensym(".TXT"), gensym("TEXT"), 0, gensym(""));
    if (rux::fileformat_registrations().size() != before) return "a second .txt TEXT was added";
    if (rux::fileformat_registrations()[0]->ambiguous) return ".txt became ambiguous";
    // A second type for the same suffix is a real conflict, so the new registration and the
    // earlier one are both marked, which gives the 2 expected below. Once marked, such files can
    // be told apart by content.
    fileformat_define(gensym("Notes"), gensym(".txt"), gensym("note"), 0, gensym("notes"));
    int ambiguous = 0;
    for (t_fileformat *f : rux::fileformat_registrations())
        if (std::string(f->suffix->name) == ".txt" || std::string(f->suffix->name) == ".TXT") ambiguous += f->ambiguous;
    if (ambiguous != 2) return "ambiguous .txt registrations: " + std::to_string(ambiguous);
    if (!rux::filekind_forformat(gensym(".txt"), FOURCC('n', 'o', 't', 'e'))) return "kind not set up";
    return "";
}

TEST(FileFormatDeathTest, XmlCompoundsAndAmbiguousRegistrations) {
    // In this style the child process starts the test program afresh instead of going on from a
    // fork, which matters when other threads may be running. What the child registers ends with
    // it, and this process reads the outcome from the exit code.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string failure = xml_and_ambiguity();
            std::fprintf(stderr, "%s", failure.c_str());
            std::exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FileFormat, FormatsListingAndFileformatMessage) {
    ruxtest::ConsoleCapture console;
    rux::fileformat_msg_formats();
    EXPECT_TRUE(console.contains(".pat -> ruxb, nosub 0, ambiguous 1"));
    EXPECT_TRUE(console.contains(".ruxhelp -> JSON, nosub 1, ambiguous 0"));
    // A registration stays for good: the suffix is new to the registry on every run.
    const std::string suffix = ruxtest::unique_name(".zq");
    // Fewer than two symbols are ignored.
    size_t before = rux::fileformat_registrations().size();
    t_atom one[1];
    atom_setsym(one, gensym(suffix.c_str()));
    // One symbol is a suffix without a type, so the message must leave the registry as it is.
    rux::fileformat_msg_fileformat(1, one);
    EXPECT_EQ(rux::fileformat_registrations().size(), before);
    t_atom args[5];
    atom_setsym(args, gensym(suffix.c_str()));
    atom_setsym(args + 1, gensym("zq1"));
    atom_setlong(args + 2, 1);
    atom_setsym(args + 3, gensym("Test file"));
    atom_setsym(args + 4, gensym("zqkind"));
    // The arguments are suffix, type, nosub, description and kind, in this order. Naming a kind
    // that does not exist yet also creates it, as the lookup below shows.
    rux::fileformat_msg_fileformat(5, args);
    ASSERT_EQ(rux::fileformat_registrations().size(), before + 1);
    t_fileformat *f = rux::fileformat_registrations().back();
    EXPECT_EQ(f->suffix->name, suffix);
    EXPECT_EQ(f->type, FOURCC('z', 'q', '1', ' '));
    EXPECT_EQ(f->nosub, 1);
    EXPECT_STREQ(f->description->name, "Test file");
    EXPECT_NE(rux::filekind_find(gensym("zqkind")), nullptr);
    // A float "nosub" counts as its whole part; one beyond any long counts as set.
    const struct {
        // Converting a double that does not fit the integer type is undefined in C++, so values
        // such as 1e30 have to be caught before the conversion. 0.5 has the whole part 0 and
        // counts as not set.
        double nosub;
        bool set;
    } floats[] = {{0.5, false}, {1.5, true}, {1e30, true}, {-1e30, true}};
    for (const auto &c : floats) {
        // A new suffix is needed on each pass: the type stays "zq1", and a repeat of the same pair
        // would not be added, so back() would still be the registration from the pass before.
        const std::string another = ruxtest::unique_name(".zf");
        atom_setsym(args, gensym(another.c_str()));
        atom_setfloat(args + 2, c.nosub);
        rux::fileformat_msg_fileformat(3, args);
        ASSERT_EQ(rux::fileformat_registrations().back()->suffix->name, another);
        EXPECT_EQ(rux::fileformat_registrations().back()->nosub != 0, c.set) << c.nosub;
    }
}

// Sniffing: files in a folder, looked at by content.
class Sniffing : public ::testing::Test {
protected:
    short path() const { return tree_.id(); }
    TempTree tree_;
};

TEST_F(Sniffing, AmbiguousSuffixIsDecidedByContentOnlyWhenSniffing) {
    tree_.file("text.PAT", "rux v2;\n");
    // The length is given because the second byte is zero; without it the string would end after
    // one byte.
    tree_.file("bin.pat", std::string("\x02\x00rest", 6));
    struct Case {
        const char *name;
        short sniff;
        t_fourcc type;
    } cases[] = {{"text.PAT", 1, kText}, {"text.PAT", 0, kBinary}, {"bin.pat", 1, kBinary}, {"bin.pat", 0, kBinary}};
    for (const Case &c : cases) {
        t_fourcc type = 0;
        // With sniffing off the first registration of .pat decides, so even the text file answers
        // ruxb. With it on, the content picks between the two registered types.
        EXPECT_EQ(fileformat_gettype(&type, c.name, path(), nullptr, 0, c.sniff), 1) << c.name;
        EXPECT_EQ(type, c.type) << c.name << " sniff " << c.sniff;
    }
}

TEST_F(Sniffing, ContentOfFilesWithoutARegisteredSuffix) {
    tree_.file("empty", "");
    tree_.file("midi3", "MTh");
    // The lengths here count the embedded zero bytes, which would otherwise end the strings early:
    // 4 + 4 + 4 + 4 = 16 for this header.
    tree_.file("wave", std::string("RIFF\x10\0\0\0WAVEfmt ", 16));
    tree_.file("jpeg", std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11));
    tree_.file("coll", std::string("vq@c\0\0\0\x10", 8));
    tree_.file("binary", std::string("\x01\x02\x03\x04\x05", 5));
    tree_.file("movie", std::string("\0\0\0\x08moov", 8));
    struct Case {
        const char *name;
        long result;
        t_fourcc type;
    } cases[] = {{"empty", 1, kText},
                 {"wave", 1, FOURCC('W', 'A', 'V', 'E')},
                 {"jpeg", 1, FOURCC('J', 'P', 'E', 'G')},
                 {"coll", 1, FOURCC('v', 'q', '@', 'c')},
                 {"movie", 1, FOURCC('M', 'o', 'o', 'V')},
                 {"binary", 0, 0},
                 {"missing", 0, 0}};
    for (const Case &c : cases) {
        t_fourcc type = 0;
        // An empty file counts as text. Unrecognised content and a missing file answer alike, with
        // 0 and a type of 0, so a caller cannot tell them apart from this call.
        EXPECT_EQ(fileformat_sniff(c.name, path(), &type, nullptr, 0), c.result) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    // A pattern is compared over the bytes there are.
    t_fourcc midi = kMidi, type = 0;
    // The file holds three bytes, shorter than the pattern, and still matches because those three
    // agree. The type list narrows the search to this one candidate.
    EXPECT_EQ(fileformat_sniff("midi3", path(), &type, &midi, 1), 1);
    EXPECT_EQ(type, kMidi);
    // Without a suffix gettype sniffs only when asked.
    type = 5;
    EXPECT_EQ(fileformat_gettype(&type, "wave", path(), nullptr, 0, 0), 0);
    // The type was 5 before the call, so this shows that a failure writes 0 instead of leaving the
    // old value.
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(fileformat_gettype(&type, "wave", path(), nullptr, 0, 1), 1);
    EXPECT_EQ(type, FOURCC('W', 'A', 'V', 'E'));
}

// The address of this counter doubles as the data pointer given at installation. It is at file
// scope because the sniffer stays installed after the test has ended.
long g_sniffcalls = 0;
long g_lastavailable = 0;
long sniff_always(t_sysfile *, const unsigned char *bytes, long zero, long available, long size, void *data) {
    ++g_sniffcalls;
    g_lastavailable = available;
    // Accepts just the call the test expects: the installed data pointer, the full file size of
    // 300, and 256 bytes available. The "y" stands at index 255, the last byte asked for, so a
    // shorter read would miss it.
    return zero == 0 && data == &g_sniffcalls && size == 300 && available == 256 && bytes[255] == 'y';
}
long sniff_other(t_sysfile *, const unsigned char *, long, long, long, void *) { return 1; }

TEST_F(Sniffing, InstalledSniffersReadMoreBytesAndKeepTheFirstForAType) {
    const t_fourcc big = FOURCC('z', 'b', 'i', 'g');
    fileformat_installsniffer(big, sniff_always, 256, &g_sniffcalls);
    // The type already has a sniffer, so the first one is kept. Had this one replaced it, the type
    // would still match, but g_lastavailable would not become 256.
    fileformat_installsniffer(big, sniff_other, 4, nullptr);  // dropped
    {
        ruxtest::ConsoleCapture console;
        // 256 bytes is the most a sniffer may ask for. One more gets a single console line and no
        // installation, which is why sniffing for this type fails at the end.
        fileformat_installsniffer(FOURCC('z', 'b', 'a', 'd'), sniff_other, 257, nullptr);
        EXPECT_EQ(console.lines().size(), 1u);
    }
    // Text first (16 bytes), then the big one asks for more.
    tree_.file("big", std::string(255, 'x') + "y" + std::string(44, 'z'));
    // The first type does not fit a file that starts with "x", so the search has to move on to the
    // second.
    t_fourcc types[] = {FOURCC('A', 'I', 'F', 'F'), big};
    t_fourcc type = 0;
    EXPECT_EQ(fileformat_sniff("big", path(), &type, types, 2), 1);
    EXPECT_EQ(type, big);
    EXPECT_EQ(g_lastavailable, 256);
    t_fourcc bad = FOURCC('z', 'b', 'a', 'd');
    EXPECT_EQ(fileformat_sniff("big", path(), &type, &bad, 1), 0);
}

TEST_F(Sniffing, KindsOfFilesAndFolders) {
    tree_.folder("sub");
    tree_.file("a.ruxpat", "{}");
    tree_.file("b.TXT", "hello");
    tree_.file("c.weird", "hello");
    struct Case {
        const char *name;
        long result;
        const char *kind;
    } cases[] = {{"a.ruxpat", 0, "patcher"}, {"b.TXT", 0, "textfile"}, {"c.weird", -1, "file"},
                 {"sub", -1, "folder"},      {"missing", -1, "file"}};
    for (const Case &c : cases) {
        t_symbol *kind = nullptr;
        // A kind is set even when the answer is -1: a general "file" or "folder" that no
        // registration stands behind. A missing file gets "file" too, so this call is no test of
        // existence.
        EXPECT_EQ(filekind_getname(c.name, path(), &kind), c.result) << c.name;
        ASSERT_NE(kind, nullptr);
        EXPECT_STREQ(kind->name, c.kind) << c.name;
    }
}

TEST_F(Sniffing, ChildKindsAreChosenByTheFolderThatHoldsTheFile) {
    // Gives the suffix to the parent kind. The child has no format of its own and is reached
    // through the parent, by way of its folder name.
    fileformat_define(nullptr, gensym(".zqc"), gensym("zqc"), 0, gensym("zqparent"));
    t_atom args[5];
    atom_setsym(args, gensym("zqchild"));
    atom_setsym(args + 1, gensym("@parent"));
    atom_setsym(args + 2, gensym("zqparent"));
    atom_setsym(args + 3, gensym("@folder"));
    atom_setsym(args + 4, gensym("zqspecial"));
    // The message takes the kind's name followed by pairs of an attribute name with "@" and its
    // value.
    rux::filekind_msg_definekind(5, args);
    t_object *child = rux::filekind_find(gensym("zqchild"));
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(rux::filekind_parentname(child)->name, "zqparent");
    EXPECT_STREQ(rux::filekind_definedfoldername(child)->name, "zqspecial");
    EXPECT_EQ(rux::filekind_children(rux::filekind_find(gensym("zqparent"))).size(), 1u);
    // Defining it again keeps one child entry.
    rux::filekind_msg_definekind(5, args);
    EXPECT_EQ(rux::filekind_children(rux::filekind_find(gensym("zqparent"))).size(), 1u);

    tree_.folder("zqspecial");
    tree_.file("zqspecial/x.zqc", "x");
    tree_.file("y.zqc", "x");
    t_symbol *kind = nullptr;
    // The suffix leads to zqparent, which has a child whose folder is "zqspecial". As the file
    // lies in a folder of that name, the child is answered; y.zqc, one level up, keeps the parent.
    EXPECT_EQ(filekind_getname("x.zqc", tree_.id("zqspecial"), &kind), 0);
    EXPECT_STREQ(kind->name, "zqchild");
    EXPECT_EQ(filekind_getname("y.zqc", path(), &kind), 0);
    EXPECT_STREQ(kind->name, "zqparent");
}

TEST(FileKind, FileTypesOfAKind) {
    long count = 0;
    t_fourcc *types = nullptr;
    char allocated = 0;
    ASSERT_EQ(filekind_getfiletypes(gensym("patcher"), &count, &types, &allocated), 0);
    // There is one type per registration of the kind, in registration order, and repeats are kept,
    // hence ruxb twice. Code that needs distinct types has to filter them itself.
    ASSERT_EQ(count, 4);
    EXPECT_EQ(allocated, 1);
    EXPECT_EQ(types[0], kBinary);
    EXPECT_EQ(types[1], kBinary);
    EXPECT_EQ(types[2], kText);
    EXPECT_EQ(types[3], kJson);
    // allocated tells whether the caller has an array to free. For a kind without formats it is 0,
    // and the call still succeeds; an unknown kind answers -1 instead.
    sysmem_freeptr(types);
    EXPECT_EQ(filekind_getfiletypes(gensym("nokind"), &count, &types, &allocated), -1);
    rux::filekind_findormake(gensym("zqempty"));
    EXPECT_EQ(filekind_getfiletypes(gensym("zqempty"), &count, &types, &allocated), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(allocated, 0);
}

TEST(FileKind, KindsAnswerTheirAttributes) {
    TempTree tree;
    tree.folder("zqkindfolder");
    t_atom args[7];
    atom_setsym(args, gensym("zqattrkind"));
    atom_setsym(args + 1, gensym("@parent"));
    atom_setsym(args + 2, gensym("patcher"));
    atom_setsym(args + 3, gensym("@showextension"));
    atom_setlong(args + 4, 1);
    atom_setsym(args + 5, gensym("@folder"));
    atom_setsym(args + 6, gensym("zqkindfolder"));
    rux::filekind_msg_definekind(7, args);
    t_object *kind = rux::filekind_find(gensym("zqattrkind"));
    ASSERT_NE(kind, nullptr);
    EXPECT_STREQ(object_classname(kind)->name, "filekind");
    EXPECT_STREQ(object_attr_getsym(kind, gensym("name"))->name, "zqattrkind");
    EXPECT_STREQ(object_attr_getsym(kind, gensym("parent"))->name, "patcher");
    EXPECT_EQ(object_attr_getchar(kind, gensym("showextension")), 1);
    EXPECT_STREQ(object_attr_getsym(kind, gensym("definedfoldername"))->name, "zqkindfolder");
    EXPECT_EQ(object_attr_getlong(kind, gensym("definedpath")), 0);  // not in the search path
    // The path is worked out when it is asked for: it was 0 above and becomes the folder's id once
    // the parent folder is in the search path. The entry is removed again afterwards, so that
    // later lookups do not see the temporary tree.
    path_build(rux::pathlist_search(), tree.id(), 1);
    EXPECT_EQ(object_attr_getlong(kind, gensym("definedpath")), tree.id("zqkindfolder"));
    path_removepath(tree.id());
    EXPECT_STREQ(object_attr_getsym(rux::filekind_find(gensym("patcher")), gensym("parent"))->name, "");
    // Read-only attributes stay as they are.
    object_attr_setsym(kind, gensym("parent"), gensym("helpfile"));
    EXPECT_STREQ(object_attr_getsym(kind, gensym("parent"))->name, "patcher");
    // Unlike parent, this attribute can be written, and filekind_showextension has to see the
    // change.
    object_attr_setchar(kind, gensym("showextension"), 0);
    EXPECT_EQ(rux::filekind_showextension(kind), 0);
}

TEST(FileKind, DumpListsEveryFormatMapping) {
    ruxtest::ConsoleCapture console;
    rux::filekind_msg_dumpkinds();
    std::vector<std::string> lines = console.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "current kind mappings:");
    // A line joins the suffix and the type before the arrow, because a suffix alone can be
    // registered for several types.
    EXPECT_TRUE(console.contains(" suff_.ruxhelp/type_JSON -> helpfile"));
    EXPECT_TRUE(console.contains(" suff_.vqf/type_vq@c -> collective"));
}

}  // namespace
