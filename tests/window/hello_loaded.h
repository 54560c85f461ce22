// The sample patcher loaded in this process as the program loads a file, with the font pinned.
#pragma once

#include <gtest/gtest.h>

#include "rux.h"
#include "rux_loader.h"
#include "rux_path.h"
#include "patcher/document/jpatcher.h"
#include "window/window_fixture.h"

namespace windowtest {

// The loaded patcher, or null with a test failure; the caller frees it.
inline rux::t_jpatcher *load_hello() {
    EXPECT_FALSE(g_font_folder.empty());
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    EXPECT_EQ(path_frompathname(hello_file(), &path, name), 0);
    auto *patcher = static_cast<rux::t_jpatcher *>(fileload(name, path));
    EXPECT_NE(patcher, nullptr);
    return patcher;
}

}  // namespace windowtest
