/*
 * Starts the library once through a function-local static that keeps the console lines posted
 * meanwhile, and ticks the main queue four times.
 */
#include "pxm_test_util.h"

namespace pxmtest {

const StartLines &library_started() {
    static const StartLines lines = [] {
        rux::console_pending_clear();
        pxm_library_start();
        StartLines s;
        for (const rux::PendingPost &p : rux::console_pending()) s.lines.push_back(p.text);
        return s;
    }();
    return lines;
}

void run_queue() {
    for (int i = 0; i < 4; ++i) main_idletick();
}

}  // namespace pxmtest
