// Library functions bound on first call: the arguments reach the function whole (doubles in
// vector registers, pointers in the others), and later calls go straight to it.
#include <GL/glu.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

extern "C" void *rux_lazyslot_gluProject;

namespace {

// The point (1, 2, 3) through a scale by 2, an identity projection and a 100 by 50 viewport
// at (10, 20) lands at x = 10 + (2 + 1) * 50, y = 20 + (4 + 1) * 25, z = (6 + 1) / 2.
void project(GLdouble out[3]) {
    const GLdouble model[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    const GLdouble projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const GLint viewport[4] = {10, 20, 100, 50};
    ASSERT_EQ(gluProject(1.0, 2.0, 3.0, model, projection, viewport, &out[0], &out[1], &out[2]), GL_TRUE);
}

TEST(LazyLibraries, ArgumentsReachTheFunctionAndTheSlotThenHoldsIt) {
    // The first calls race from several threads: each binds or finds the slot bound.
    std::vector<std::thread> threads;
    std::vector<std::array<GLdouble, 3>> results(4);
    for (auto &r : results) threads.emplace_back([&r] { project(r.data()); });
    for (std::thread &t : threads) t.join();
    for (const auto &r : results) {
        EXPECT_DOUBLE_EQ(r[0], 160.0);
        EXPECT_DOUBLE_EQ(r[1], 145.0);
        EXPECT_DOUBLE_EQ(r[2], 3.5);
    }
    void *glu = dlopen("libGLU.so.1", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(glu, nullptr);
    EXPECT_EQ(rux_lazyslot_gluProject, dlsym(glu, "gluProject"));
    dlclose(glu);
}

}  // namespace
