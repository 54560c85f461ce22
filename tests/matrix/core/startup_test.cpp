// The library's start-up inside a started runtime: its line, its symbols, its classes, the
// start-up file of the program's folder (which sets "java" 1), and the movie start deferred to a
// later idle tick.
#include <algorithm>

#include "pxm_test_util.h"

#include "pxm_linklist.h"
#include "pxm_object.h"
#include "matrix/core/java/pxm_java.h"
#include "matrix/core/objects/pxm_kernel_object.h"
#include "matrix/core/objects/pxm_library_internal.h"
#include "matrix/core/pxm_settings.h"
#include "matrix/core/objects/pxm_symbols_internal.h"
#include "rux_class.h"
#include "rux_symbol.h"

namespace {

using pxmtest::Library;

TEST_F(Library, StartingPostsTheLineOnceAndAgainNothing) {
    const auto &lines = pxmtest::library_started().lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Pixmo 1.7.0 installed"), 1) << ::testing::PrintToString(lines);
    EXPECT_TRUE(pxmtest::posts_of([] { EXPECT_EQ(pxm_library_start(), 0); }).empty());
}

TEST_F(Library, SymbolVariablesAreFilled) {
    EXPECT_EQ(pxm::symbols_count(), 131u);
    EXPECT_EQ(_pxm_sym_insertindex, gensym("insert"));
    EXPECT_EQ(_pxm_sym_deleteindex, gensym("delete"));
    ASSERT_NE(_pxm_sym_nothing, nullptr);
    EXPECT_EQ(_pxm_sym_nothing, gensym(""));
    EXPECT_EQ(_pxm_sym_err_calculate, gensym("could not calculate"));
    EXPECT_EQ(_pxm_sym_gl_quad_grid, gensym("quad_grid"));
    EXPECT_EQ(_pxm_sym_unblock, gensym("unblock"));
    EXPECT_EQ(_pxm_altivec, 0);
}

TEST_F(Library, ASecondRegistrationAnswersZeroAndRegistersNothing) {
    t_class *lists = pxm_class_findbyname(gensym("pxm_linklist"));
    t_object *kernel = pxm::kernel_object();
    ASSERT_NE(lists, nullptr);
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(pxm_library_registerclasses(), 0);
    EXPECT_EQ(pxm_class_findbyname(gensym("pxm_linklist")), lists);
    EXPECT_EQ(pxm::kernel_object(), kernel);
    EXPECT_EQ(gensym("pixmo")->thing, kernel);
}

TEST_F(Library, ClassesOfTheFirstStepsAreRegisteredInTheLibraryNamespace) {
    for (const char *name : {"pxm_class", "pxm_linklist", "pxm_attribute", "pxm_attr_offset", "pxm_attr_offset_array",
                             "pxm_attr_filter_clip", "pxm_attr_filter_proc", "pxm_matrix", "pxm_mop_io", "pxm_mop"})
        EXPECT_NE(pxm_class_findbyname(gensym(name)), nullptr) << name;
    // The settings object's class and the parallel classes live in "nobox".
    for (const char *name : {"pxm_kernel", "parallel_task", "parallel_worker"}) {
        EXPECT_EQ(pxm_class_findbyname(gensym(name)), nullptr) << name;
        EXPECT_NE(class_findbyname(gensym("nobox"), gensym(name)), nullptr) << name;
    }
}

// The start-up file sets "java" 1 before the deferred movie start runs, which then starts the
// Java bridge; the attribute objects and lists that registration made did not start it early.
// This program's folder holds no pixmo.jar: the bridge's start finds nothing to start, makes no
// Java host and no VM, and "javainit" answers so again.
TEST_F(Library, TheStartupFileRunsBeforeTheDeferredMovieStart) {
    EXPECT_TRUE(pxm::startup_record().movie_pending_after_registration);
    EXPECT_EQ(pxm::settings().java.load(), 1);
    pxmtest::run_queue();
    EXPECT_FALSE(pxm::movie_start_pending());
    EXPECT_TRUE(pxm::startup_record().movie_start_started_java);
    EXPECT_FALSE(pxm::pxm_java_isstarted());
    EXPECT_EQ(gensym("_#RUX_JAVA_VM#_")->thing, nullptr);
    EXPECT_EQ(object_method(pxm::kernel_object(), gensym("javainit")),
              reinterpret_cast<void *>(static_cast<intptr_t>(PXM_ERR_GENERIC)));
}

TEST_F(Library, ALibraryObjectMadeWhileTheStartIsPendingRunsItAtOnce) {
    pxmtest::run_queue();
    pxm::movie_start_arm();
    ASSERT_TRUE(pxm::movie_start_pending());
    void *list = pxm_object_new(gensym("pxm_linklist"));
    EXPECT_NE(list, nullptr);
    EXPECT_FALSE(pxm::movie_start_pending());
    pxm_object_free(list);
    EXPECT_EQ(pxm_object_new(gensym("pxmtest_no_such_class")), nullptr);
}

TEST_F(Library, TheRuntimeFindsTheBridge) { EXPECT_EQ(pixmo_bridge_resolve(), 1); }

}  // namespace
