// What the movie-layer tests share: the library started with its movie framework up.
#pragma once

#include <gtest/gtest.h>

#include "pxm_test_util.h"
#include "matrix/movie/pxm_qt_start.h"

namespace qttest {

// A fixture whose suite starts the library and lets the deferred movie start run.
class Started : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pxmtest::library_started();
        pxmtest::run_queue();
        ASSERT_TRUE(pxm::qt_framework_up());
    }
};

}  // namespace qttest
