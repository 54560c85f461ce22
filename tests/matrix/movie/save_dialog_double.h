// A save dialog for the tests of the movie code: it notes the name proposed and answers the
// name set, in the test movies' folder (or cancels when there is none), while it lives.
#pragma once

#include <cstdio>
#include <string>

#include "matrix/movie/pxm_qt_utils_internal.h"
#include "movie_object_util.h"
#include "rux_path.h"

namespace movieobj {

struct TestDialog {
    static std::string &proposed() {
        static std::string s;
        return s;
    }
    static std::string &answer() {
        static std::string s;
        return s;
    }
    static short run(char *name, short *path, t_fourcc *, t_fourcc *, short) {
        proposed() = name;
        if (answer().empty()) return 1;
        std::snprintf(name, MAX_FILENAME_CHARS, "%s", answer().c_str());
        *path = movies_path();
        return 0;
    }
    TestDialog() {
        proposed().clear();
        answer().clear();
        previous = pxm::qt_savedialog_set(run);
    }
    ~TestDialog() { pxm::qt_savedialog_set(previous); }
    pxm::SaveDialogFn previous;
};

}  // namespace movieobj
