// Entry point of the test programs: starts the runtime once for the whole program.
#include <gtest/gtest.h>

#include "app/main.h"
#include "tools/console.h"

namespace {

class RuntimeEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        main_startup();
        rux::console_setecho(false);
    }
};

}  // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);
    return RUN_ALL_TESTS();
}
