// The program's own interface file (its commands, menus and toolbars), read once per test
// program: a second reading would leave the items of the first, with the same keys, in the
// accelerator table. The program that includes this defines RUX_INTERFACES_DIR.
#pragma once

#include <gtest/gtest.h>

#include "rux.h"
#include "rux_jmenu.h"
#include "rux_path.h"

namespace ruxtest {

inline void load_interface() {
    static const bool loaded = [] {
        short path = 0;
        char leaf[MAX_FILENAME_CHARS] = "";
        return path_frompathname(RUX_INTERFACES_DIR "/ruxinterface.json", &path, leaf) == 0 &&
               jmenu_interface_fromfile(leaf, path) == 0;
    }();
    ASSERT_TRUE(loaded);
}

}  // namespace ruxtest
