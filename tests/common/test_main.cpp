// Entry point of the test programs: starts the runtime once for the whole program.
#include <gtest/gtest.h>

#if defined(RUX_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <string>

#include "app/startup/main.h"
#include "platform/plat_file.h"
#include "tools/console.h"
#include "view/canvas/patcherview/patcherview.h"
#include "view/ui_startup.h"

namespace {

class RuntimeEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Settings files are read and written in a private folder, never in the user's own.
        config_ = plat::private_temp_folder("rux-config");
        if (!config_.empty()) setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        main_startup();
        rux::console_setecho(false);
        // Tests read what patcher views heard, and look at views without a display.
        rux::patcherview_setrecording(true);
        rux::ui_setviewswithoutdisplay(true);
    }
    void TearDown() override {
        if (!config_.empty()) plat::folder_remove_all(config_);
    }

private:
    std::string config_;
};

}  // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);
    const int result = RUN_ALL_TESTS();
#if defined(RUX_ASAN)
    // Leaks are looked for while the program's threads still wait in their loops. At exit the
    // worker threads of the GL and toolkit libraries may be ending while the check stops every
    // thread, and the check itself then crashes instead of reporting.
    __lsan_do_leak_check();
#endif
    return result;
}
