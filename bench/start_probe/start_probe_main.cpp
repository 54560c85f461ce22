// A program that writes the monotonic clock, in nanoseconds, as the first thing its main does,
// and ends. Built twice: plain, and linked against the runtime library as the program is, so
// that the difference is what loading the library costs before main (mapping, relocations,
// static initialisers).
#include <time.h>

#include <cstdio>

#ifdef RUX_START_PROBE_RUNTIME
#include "rux_main.h"
// Keeps the runtime library among the program's needs, as the program's own call does.
int (*volatile g_keep_runtime)(int, char **) = main_run;
#endif

int main() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    return 0;
}
