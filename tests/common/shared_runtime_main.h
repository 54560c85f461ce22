// The entry of a test program that runs on the shared runtime, as ruxrt does: its settings go to
// a private folder, never to the user's, and the runtime is started once before the tests.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <string>

extern "C" void main_startup(void);

namespace ruxtest {

inline int run_on_shared_runtime(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    char folder[] = "/tmp/rux-shared-config-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    setenv("XDG_CONFIG_HOME", folder, 1);
    main_startup();
    int result = RUN_ALL_TESTS();
    std::string cleanup = std::string("rm -rf '") + folder + "'";
    if (std::system(cleanup.c_str()) != 0) return result ? result : 1;
    return result;
}

}  // namespace ruxtest
