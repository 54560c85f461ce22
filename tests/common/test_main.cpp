// Entry point of the test programs: starts the runtime once for the whole program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/main.h"
#include "platform/plat_file.h"
#include "tools/console.h"
#include "view/canvas/patcherview.h"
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
    return RUN_ALL_TESTS();
}
