// A plug-in whose own run path does not lead to the library it needs opens once that library
// is taken from the support folder by full name.
#include <gtest/gtest.h>

#include <string>

#include "platform/plat_dl.h"
#include "platform/plat_dl_support.h"

namespace {

TEST(DlSupport, APluginWithItsOwnRunPathFindsItsLibraryInTheSupportFolder) {
    const std::string plugin = std::string(RUX_DL_FIXTURE) + "/dl_support_plugin.vqe";
    std::string why;
    ASSERT_EQ(plat::dl_open(plugin, &why), nullptr) << "the fixture's run path must not lead to its library";
    EXPECT_NE(why.find("libdl_support_lib.so"), std::string::npos) << why;

    EXPECT_EQ(plat::dl_open_supported(plugin, "/nonexistent-support", &why), nullptr);
    EXPECT_NE(why.find("libdl_support_lib.so"), std::string::npos) << why;
    EXPECT_EQ(plat::dl_open_supported(std::string(RUX_DL_FIXTURE) + "/missing.vqe", RUX_DL_FIXTURE "/support", &why),
              nullptr);

    void *h = plat::dl_open_supported(plugin, std::string(RUX_DL_FIXTURE) + "/support", &why);
    ASSERT_NE(h, nullptr) << why;
    auto answer = reinterpret_cast<int (*)()>(plat::dl_symbol(h, "dl_support_plugin_answer", &why));
    ASSERT_NE(answer, nullptr) << why;
    EXPECT_EQ(answer(), 42);
}

}  // namespace
