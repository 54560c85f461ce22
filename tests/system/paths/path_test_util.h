// Helpers for the file and path tests: a private folder tree that is removed afterwards.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/plat_file.h"
#include "system/paths/path.h"

namespace ruxtest {

// A folder made with mkdtemp, removed with everything in it when the object goes.
class TempTree {
public:
    TempTree() : root_(plat::private_temp_folder("rux-test")) { EXPECT_FALSE(root_.empty()); }
    ~TempTree() {
        if (!root_.empty()) plat::folder_remove_all(root_);
    }
    TempTree(const TempTree &) = delete;
    TempTree &operator=(const TempTree &) = delete;

    const std::string &root() const { return root_; }
    std::string at(const std::string &rel) const { return rel.empty() ? root_ : root_ + "/" + rel; }

    // Makes the folder (and its parents) below the root; answers its full name.
    std::string folder(const std::string &rel) const {
        std::string full = root_;
        size_t i = 0;
        while (i <= rel.size()) {
            size_t j = rel.find('/', i);
            if (j == std::string::npos) j = rel.size();
            full += "/" + rel.substr(i, j - i);
            ::mkdir(full.c_str(), 0755);
            i = j + 1;
        }
        return full;
    }
    std::string file(const std::string &rel, const std::string &contents = "") const {
        std::ofstream out(at(rel), std::ios::binary);
        out << contents;
        return at(rel);
    }
    // The path id of a folder below the root ("" for the root itself).
    short id(const std::string &rel = "") const { return rux::pathtable_idfor(at(rel)); }

private:
    std::string root_;
};

// Puts the default path back as it was (a single folder) when the test ends.
class DefaultPathGuard {
public:
    DefaultPathGuard() : saved_(path_getdefault()) {}
    ~DefaultPathGuard() {
        if (saved_) path_setdefaultsingle(saved_);
        else rux::pathlist_cleardefault();
    }
    DefaultPathGuard(const DefaultPathGuard &) = delete;
    DefaultPathGuard &operator=(const DefaultPathGuard &) = delete;

private:
    short saved_;
};

inline std::string read_all(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace ruxtest
