// Entry of the Java bridge's tests: the runtime and the library started as in a program; the
// Java VM only when a test asks for it. Run by hand, the program checks JNI use as CTest has it
// do (-Xcheck:jni) and finds the test classes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "pxm_library.h"

extern "C" void main_startup(void);

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("CLASSPATH", PXM_JAVA_TEST_JAR, 0);
    setenv("JAVA_TOOL_OPTIONS", "-Xcheck:jni", 0);
    setenv("JAVA_HOME", PXM_JAVA_HOME, 1);
    char config[] = "/tmp/rux-pxm-java-config-XXXXXX";
    if (mkdtemp(config)) setenv("XDG_CONFIG_HOME", config, 1);
    main_startup();
    pxm_library_start();
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(config, ignored);
    return result;
}
