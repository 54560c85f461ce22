/*
 * Writes and flushes developer text to standard error, ignoring null.
 */
#include "platform/plat_debugout.h"

#include <cstdio>

namespace plat {

void debug_output(const char *text) {
    if (!text) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

}  // namespace plat
