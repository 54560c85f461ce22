// File dialogs without a display: the lists of types offered, the selected entry, the name
// changes of the save dialog, the remembered folders across runs, and the failure when no
// dialog can be shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/kernel_test_util.h"
#include "tests/system/paths/path_test_util.h"
#include "tests/system/prefs_test_util.h"
#include "rux.h"
#include "rux_dialog.h"
#include "rux_textprefs.h"
#include "system/dialogs/dialog.h"

namespace {

using ruxtest::ConfigFolder;
using ruxtest::read_all;

const t_fourcc kJSON = FOURCC('J', 'S', 'O', 'N');
const t_fourcc kRuxb = FOURCC('r', 'u', 'x', 'b');
const t_fourcc kText = FOURCC('T', 'E', 'X', 'T');

// The built-in registrations in their order, with the patcher description.
std::vector<rux::DialogFormat> registry() {
    // Both .pat and .help are registered twice, once as kRuxb and once as kText, so a list that
    // covers the two types names these suffixes twice. The description given with .ruxpat becomes
    // the label of the whole JSON group; the groups of kRuxb and kText are labelled with their
    // four-character code instead.
    return {{".txt", kText, ""},
            {".vqe", FOURCC('i', 'L', 'a', 'F'), ""},
            {".pat", kRuxb, ""},
            {".vqb", kRuxb, ""},
            {".pat", kText, ""},
            {".help", kRuxb, ""},
            {".help", kText, ""},
            {".ruxpat", kJSON, "Rux 5 patcher"},
            {".ruxhelp", kJSON, ""}};
}

TEST(DialogFilters, OpenListForPatchers) {
    const t_fourcc types[] = {kJSON, kRuxb, kText};
    std::vector<rux::DialogFilter> f = rux::dialog_makefilters(registry(), types, 3, true);
    // Three types give five entries: All Files, All Documents, then one per type in the order of
    // the types array, not in registry order. The .vqe registration appears nowhere, as its type
    // was not asked for.
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0].description, "All Files (*.*)");
    EXPECT_EQ(f[0].pattern, "*.*");
    // In this description just the first suffix has a star, while the pattern stars them one by
    // one. The repeated .pat and .help are kept, since the groups are joined without removing
    // duplicates.
    EXPECT_EQ(f[1].description, "All Documents (*.ruxpat, .ruxhelp, .pat, .vqb, .help, .txt, .pat, .help)");
    EXPECT_EQ(f[1].pattern, "*.ruxpat;*.ruxhelp;*.pat;*.vqb;*.help;*.txt;*.pat;*.help");
    EXPECT_EQ(f[2].description, "Rux 5 patcher (*.ruxpat, *.ruxhelp)");
    EXPECT_EQ(f[2].pattern, "*.ruxpat;*.ruxhelp");
    EXPECT_EQ(f[3].description, "ruxb Files (*.pat, *.vqb, *.help)");
    EXPECT_EQ(f[3].pattern, "*.pat;*.vqb;*.help");
    EXPECT_EQ(f[4].description, "TEXT Files (*.txt, *.pat, *.help)");
}

TEST(DialogFilters, TheRegistryDescribesPatchers) {
    const t_fourcc types[] = {kJSON, kRuxb, kText};
    // This takes the live registry instead of the fixed table above, so the expected text depends
    // on what ran earlier in the process.
    std::vector<rux::DialogFilter> f = rux::dialog_makefilters(rux::dialog_formats(), types, 3, true);
    ASSERT_EQ(f.size(), 5u);
    // Once the interface classes are registered (by an earlier test of this process), preset
    // files and plain ".json" files, JSON as well, are listed with the patchers.
    const bool json = f[2].pattern.find("json") != std::string::npos;
    EXPECT_EQ(f[1].description,
              json ? "All Documents (*.ruxpat, .ruxhelp, .ruxpresets, .json, .pat, .vqb, .help, .txt, .pat, .help)"
                   : "All Documents (*.ruxpat, .ruxhelp, .pat, .vqb, .help, .txt, .pat, .help)");
    EXPECT_EQ(f[2].description, json ? "Rux 5 patcher (*.ruxpat, *.ruxhelp, *.ruxpresets, *.json)"
                                     : "Rux 5 patcher (*.ruxpat, *.ruxhelp)");
    EXPECT_EQ(f[2].pattern, json ? "*.ruxpat;*.ruxhelp;*.ruxpresets;*.json" : "*.ruxpat;*.ruxhelp");
}

TEST(DialogFilters, SaveListsAndSelection) {
    const t_fourcc text[] = {kText};
    // The last argument is false for a save, which leaves out the All Documents entry; the type
    // groups then start at f[1] rather than f[2].
    std::vector<rux::DialogFilter> f = rux::dialog_makefilters(registry(), text, 1, false);
    ASSERT_EQ(f.size(), 2u) << "a save of one type offers All Files and that type";
    EXPECT_EQ(f[1].pattern, "*.txt;*.pat;*.help");
    const t_fourcc types[] = {kRuxb, kText};
    // The index counts from 1 and All Files takes the first place, so a type at position i of the
    // array answers i + 2: kText at position 1 gives 3, kRuxb at position 0 gives 2.
    EXPECT_EQ(rux::dialog_filterindex(types, 2, kText), 3);
    EXPECT_EQ(rux::dialog_filterindex(types, 2, kRuxb), 2);
    EXPECT_EQ(rux::dialog_filterindex(types, 2, kJSON), 1) << "a type not listed selects All Files";
    const t_fourcc unknown[] = {FOURCC('z', 'z', 'z', 'z')};
    EXPECT_EQ(rux::dialog_makefilters(registry(), unknown, 1, true).size(), 1u) << "no suffix, no entry";
}

TEST(DialogFilters, ChangingTheSaveTypeRewritesTheName) {
    const t_fourcc types[] = {kJSON, kText};
    std::vector<rux::DialogFilter> f = rux::dialog_makefilters(registry(), types, 2, false);
    // f[1] is the JSON group and f[2] the text group. A known extension that is missing from the
    // new pattern is replaced by the pattern's first suffix: ".ruxpat" is not in
    // "*.txt;*.pat;*.help", so ".txt" takes its place.
    EXPECT_EQ(rux::dialog_retype("song.ruxpat", f[2].pattern, f, "ruxpat"), "song.txt");
    EXPECT_EQ(rux::dialog_retype("song.ruxpat", f[1].pattern, f, "ruxpat"), "song.ruxpat") << "already fits";
    EXPECT_EQ(rux::dialog_retype("song", f[1].pattern, f, "ruxpat"), "song.ruxpat");
    EXPECT_EQ(rux::dialog_retype("song.ruxpat", "*.*", f, "ruxpat"), "song.ruxpat");
    // ".notes" is not a suffix of the listed filters, so it counts as part of the name and ".txt"
    // is added behind it. Cutting it off would lose what the user typed.
    EXPECT_EQ(rux::dialog_retype("my.notes", f[2].pattern, f, ""), "my.notes.txt") << "an unknown extension stays";
}

TEST(DialogTypes, TypeListsFromFlags) {
    t_fourcc types[5] = {};
    short count = 0;
    // The value 7 has its three low bits set and yields five types, so the array needs room for
    // five. With 0 the count must be written as 0, not left at its former value.
    typelist_make(types, 7, &count);
    ASSERT_EQ(count, 5);
    const t_fourcc expected[] = {FOURCC('i', 'L', 'a', 'F'), kJSON, kRuxb, kText, FOURCC('v', 'q', '@', 'c')};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(types[i], expected[i]) << i;
    typelist_make(types, 0, &count);
    EXPECT_EQ(count, 0);
    // A count of 0 means no restriction: the type is accepted, and the null list must not be read.
    EXPECT_TRUE(rux::typelist_contains(0, nullptr, kJSON));
    EXPECT_TRUE(rux::typelist_contains(2, expected + 1, kRuxb));
    // kText sits directly behind the two entries passed, so a search that ran past its count would
    // find it and fail here.
    EXPECT_FALSE(rux::typelist_contains(2, expected + 1, kText));
}

TEST(DialogTypes, TypeInPathBySuffixOnly) {
    t_fourcc type = 1;
    // The return value tells whether the name has a suffix (0) or has none (1), not whether the
    // suffix is known. An unknown suffix therefore answers 0 with the type set to 0, and callers
    // have to look at both. The type starts as 1 so that a written 0 can be told from an untouched
    // variable.
    EXPECT_EQ(fileformat_typeinpath(-1, "a.ruxpat", &type), 0);
    EXPECT_EQ(type, kJSON);
    EXPECT_EQ(fileformat_typeinpath(-1, "a.unknownsuffix", &type), 0);
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(fileformat_typeinpath(-1, "nosuffix", &type), 1);
}

class DialogPaths : public ::testing::Test {
protected:
    // The remembered folders belong to the process, not to the fixture, so they are cleared on
    // both sides of a test: before it against leftovers, after it to leave none behind.
    void SetUp() override { rux::dialogpaths_clear(); }
    void TearDown() override { rux::dialogpaths_clear(); }
};

TEST_F(DialogPaths, RememberedPerKey) {
    ruxtest::TempTree tree;
    short a = tree.id(), b = rux::pathtable_idfor(tree.folder("b"));
    // The lookup takes no key argument; it uses the one set here, which has to come first. The
    // tests set it back to 0 at their end so that it does not reach later ones.
    dialog_setkey(FOURCC('o', 'p', 'e', 'n'));
    short out = 99;
    EXPECT_EQ(rux::dialogpaths_lookup(&out), -1);
    EXPECT_EQ(out, 99) << "nothing is written without a folder";
    rux::dialogpaths_remember(a, FOURCC('o', 'p', 'e', 'n'));
    // This is stored under another key, so the lookup for 'open' below must still answer a,
    // although b was remembered last.
    rux::dialogpaths_remember(b, FOURCC('s', 'a', 'v', 'e'));
    EXPECT_EQ(rux::dialogpaths_lookup(&out), 0);
    EXPECT_EQ(out, a);
    rux::dialogpaths_remember(b, FOURCC('o', 'p', 'e', 'n'));
    EXPECT_EQ(rux::dialogpaths_lookup(&out), 0);
    EXPECT_EQ(out, b) << "a second folder replaces the first";
    dialog_setkey(0);
}

TEST_F(DialogPaths, WrittenAtQuitAndReadBackAtTheNextStart) {
    ConfigFolder config;
    ruxtest::TempTree tree;
    std::string gone = tree.folder("gone");
    rux::dialogpaths_set(tree.root().c_str(), "pat");
    rux::dialogpaths_set(gone.c_str(), "abcdef");
    // This folder is missing from the start, while "gone" exists when it is set and is removed
    // before the write. Neither may reach the file.
    rux::dialogpaths_set("/no/such/folder", "miss");
    ::rmdir(gone.c_str());
    ASSERT_EQ(rux::dialogpaths_write(), 0);
    EXPECT_EQ(read_all(config.prefs() + "/ruxdialogpaths.txt"),
              "rux setdialogpath pat " + tree.root() + ";\r\n")
        << "the key ends at its first blank; folders that are gone are left out";
    // Without this clear the lookup below would succeed from memory and prove nothing about the
    // file.
    rux::dialogpaths_clear();
    ASSERT_EQ(textpreferences_read("ruxdialogpaths.txt", 0, 0), 0);
    // The key was given as "pat" and is written without its padding, yet it has to be found under
    // the four-character code with the trailing blank.
    dialog_setkey(FOURCC('p', 'a', 't', ' '));
    short out = 0;
    ASSERT_EQ(rux::dialogpaths_lookup(&out), 0);
    EXPECT_EQ(out, tree.id());
    dialog_setkey(0);
}

TEST(Dialogs, WithoutADisplayTheyFailAndSaySo) {
    ruxtest::ConsoleCapture console;
    char name[MAX_FILENAME_CHARS] = "x.txt";
    short path = 5;
    t_fourcc type = kText;
    const t_fourcc types[] = {kText};
    EXPECT_EQ(open_dialog(name, &path, &type, const_cast<t_fourcc *>(types), 1), 1);
    EXPECT_TRUE(console.contains("Error in file open dialog!\n"));
    // A null list with a count of 0 is a valid call; it has to reach the failure of the dialog
    // itself and print its message.
    EXPECT_EQ(saveasdialog_extended(name, &path, &type, nullptr, 0), 1);
    EXPECT_TRUE(console.contains("Error in save dialog!\n"));
    short binary = 1;
    EXPECT_EQ(saveas_dialog(name, &path, &binary), 1);
    EXPECT_EQ(binary, 1) << "unchanged after a failed save";
    // A failed getfolder answers -1, unlike the 1 of the open and save dialogs.
    EXPECT_EQ(getfolder(&path), -1);
    EXPECT_EQ(path, 0);
}

// A chooser can move into a folder that does not exist and answer a file there: the save names
// that folder and says it does not exist (or is no folder) instead of a bare failure, and
// answers that nothing was chosen.
TEST(Dialogs, ASaveIntoAFolderThatIsNotThereNamesIt) {
    ruxtest::TempTree tree;
    tree.file("plain", "not a folder");
    struct Case {
        std::string folder;
        const char *why;
    };
    for (const Case &c : {Case{tree.root() + "/missing", "no such folder"}, Case{tree.root() + "/missing/deeper", "no such folder"},
                          Case{tree.at("plain"), "not a folder"}}) {
        SCOPED_TRACE(c.folder);
        const std::string chosen = c.folder + "/doc.ruxpat";
        // The answerer stands in for the chooser and refers to the local string chosen, so it has
        // to be removed before this pass of the loop ends.
        rux::dialog_setchooseranswerer([&](const rux::ChooserRequest &, std::string &out) {
            out = chosen;
            return rux::ChooserResult::Chosen;
        });
        ruxtest::ConsoleCapture console;
        char name[MAX_FILENAME_CHARS] = "doc.ruxpat";
        short path = 7;
        t_fourcc type = kJSON;
        const t_fourcc types[] = {kJSON};
        EXPECT_EQ(saveasdialog_extended(name, &path, &type, const_cast<t_fourcc *>(types), 1), 1);
        rux::dialog_setchooseranswerer(nullptr);
        EXPECT_TRUE(console.has_line_starting(c.folder + ": " + c.why)) << ::testing::PrintToString(console.lines());
        // The specific message takes the place of the general one; printing both would report one
        // failure twice.
        EXPECT_FALSE(console.has_line_starting("Error in save dialog!"));
        EXPECT_EQ(path, 7) << "nothing chosen";
    }
}

TEST(Dialogs, SettingsAndObsoleteEntries) {
    char *title = open_promptset("Choose");
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "Choose");
    EXPECT_STREQ(saveas_promptset("Save it"), "Save it");
    EXPECT_STREQ(open_messageset("m"), "m");
    EXPECT_STREQ(saveas_messageset("n"), "n");
    open_promptset(nullptr);
    saveas_promptset(nullptr);
    EXPECT_EQ(saveas_autoextension(0), 0);
    // The setter answers the type it was given. The selection outlives the call, so it is set to 0
    // again right after.
    EXPECT_EQ(saveas_setselectedtype(kText), kText);
    saveas_setselectedtype(0);
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(file_getfsspec_from_elaboratedname(), -1);
    EXPECT_EQ(file_getelaboratedname_from_fsspec(), -1);
    EXPECT_TRUE(console.contains("file_getfsspec_from_elaboratedname: no longer supported"));
    EXPECT_TRUE(console.contains("file_getelaboratedname_from_fsspec: no longer supported"));
    // Code that knows the function by name finds its address in the symbol's thing field, so the
    // binding has to exist before a caller looks it up.
    EXPECT_EQ(gensym("dialog_setkey")->thing, reinterpret_cast<void *>(dialog_setkey)) << "bound at start-up";
}

}  // namespace
