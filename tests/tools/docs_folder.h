// A documentation folder that a test writes for itself and puts on the search path.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "rux.h"

namespace docstest {

inline void write(const std::filesystem::path &p, const std::string &text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Puts the folder and its sub-folders on the search path; false when the folder has no path.
inline bool add_to_searchpath(const std::filesystem::path &docs, short *docspath) {
    short path = 0;
    char leaf[MAX_FILENAME_CHARS] = "";
    if (path_frompathname(docs.string().c_str(), &path, leaf) != 0) return false;
    *docspath = path;
    path_addpath(path, 1, -1);
    return true;
}

}  // namespace docstest
