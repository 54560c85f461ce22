// Writers that put a new file in the place of an old one replace plain files only: a named pipe,
// a device or a folder in the target's place is refused with a line naming it, left as it was,
// and the writer answers failure; a link to a plain file is followed, the link kept.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_binbuf.h"
#include "rux_dictionary.h"
#include "common/writer_targets.h"
#include "kernel/kernel_test_util.h"
#include "system/files/fileread.h"
#include "system/paths/path.h"
#include "tests/system/paths/path_test_util.h"
#include "system/preferences/preferences.h"

namespace {

// The folder's path id and the leaf of a native full name.
short folder_of(const std::string &full, std::string &leaf) {
    const size_t slash = full.find_last_of('/');
    leaf = full.substr(slash + 1);
    return rux::pathtable_idfor(full.substr(0, slash));
}

// Runs a writer with the console captured.
template <typename Write>
bool captured(std::vector<std::string> &posted, Write write) {
    ruxtest::ConsoleCapture console;
    const bool ok = write();
    posted = console.lines();
    return ok;
}

TEST(FileWrite, DocumentsAndPresetsReplaceOnlyPlainFiles) {
    ruxtest::check_writer_targets("dictionary_write", "doc.json", [](const std::string &target, auto &posted) {
        t_dictionary *d = dictionary_new();
        dictionary_appendlong(d, gensym("a"), 1);
        const bool ok = captured(posted, [&] { return dictionary_write(d, target.c_str(), 0) == 0; });
        object_free(d);
        return ok;
    });
    for (const short binary : {0, 1})
        ruxtest::check_writer_targets(binary ? "binbuf_write binary" : "binbuf_write text", "doc.txt",
                                      [binary](const std::string &target, auto &posted) {
                                          t_binbuf *b = binbuf_new();
                                          t_atom a;
                                          atom_setlong(&a, 7);
                                          binbuf_insert(b, nullptr, 1, &a);
                                          std::string leaf;
                                          const short path = folder_of(target, leaf);
                                          const bool ok = captured(posted, [&] {
                                              return binbuf_write(b, leaf.c_str(), path, binary) == 0;
                                          });
                                          freeobject(reinterpret_cast<t_object *>(b));
                                          return ok;
                                      });
}

TEST(FileWrite, SettingsReplaceOnlyPlainFiles) {
    ruxtest::check_writer_targets("preferences_replacefile", "settings.txt", [](const std::string &target, auto &posted) {
        std::string leaf;
        const short path = folder_of(target, leaf);
        return captured(posted, [&] { return rux::preferences_replacefile(path, leaf.c_str(), "new settings\n") == 0; });
    });
}

TEST(FileWrite, CopiesReplaceOnlyPlainFiles) {
    ruxtest::TempTree source;
    source.file("source.txt", "copied");
    // Read by the other user of the table's cases too.
    ASSERT_EQ(::chmod(source.root().c_str(), 0755), 0);
    ruxtest::check_writer_targets("path_copyfile", "copy.txt", [&](const std::string &target, auto &posted) {
        std::string leaf;
        const short path = folder_of(target, leaf);
        return captured(posted, [&] { return path_copyfile(source.id(), "source.txt", path, leaf.c_str()) == 0; });
    });
}

// A missing target may be written, and so may a link that leads nowhere: the file it names is
// made, the link kept, as for a link to a file.
TEST(FileWrite, AMissingTargetOrALinkToNothingMayBeWritten) {
    ruxtest::TempTree tree;
    std::string name = tree.at("missing.json");
    EXPECT_EQ(rux::file_writetarget(name), 0);
    EXPECT_EQ(name, tree.at("missing.json"));
    ASSERT_EQ(::symlink(tree.at("nowhere").c_str(), tree.at("dangling.json").c_str()), 0);
    name = tree.at("dangling.json");
    EXPECT_EQ(rux::file_writetarget(name), 0);
    EXPECT_EQ(name, tree.at("nowhere"));
    char target[8];
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(path_maywritefile(tree.at("missing.json").c_str(), target, sizeof target), -1) << "no room for the name";
    EXPECT_TRUE(console.has_line_starting(tree.at("missing.json") + ": can't write: its name is too long"));
}

}  // namespace
