// What the program loads without a display: the window system's, GL's, two image decoders' and
// the XML parser's libraries (and the dozen they bring) wait for the first call into them, which
// a headless program holding no picture and reading no XML never makes.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <set>
#include <string>

#include "common/program_run.h"

namespace {

// The file names of the shared objects a process has mapped.
std::set<std::string> mapped_libraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> names;
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) names.insert(line.substr(slash + 1));
    }
    return names;
}

TEST(RuxrtLibraries, AHeadlessProgramLoadsNeitherTheWindowSystemNorGlNorImageDecoders) {
    ruxtest::TempFolder config, runtime;
    ruxtest::Program p(RUXRT_PATH, config.path(), runtime.path(), {RUX_EXAMPLES_DIR "/hello.ruxpat"});
    ASSERT_TRUE(p.wait_for("print: 8")) << p.output();
    const std::set<std::string> names = mapped_libraries(p.pid());
    ASSERT_FALSE(names.empty());
    for (const char *family : {"libGL.", "libGLX", "libGLdispatch", "libOpenGL", "libEGL", "libGLU", "libX11", "libxcb",
                               "libjpeg", "libgif", "libexpat"})
        for (const std::string &name : names) EXPECT_NE(name.rfind(family, 0), 0u) << name << " is loaded";
    EXPECT_EQ(p.stop(SIGTERM), 0);
}

}  // namespace
