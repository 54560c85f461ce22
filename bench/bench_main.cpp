// Entry point of the benchmark programs: starts the runtime once, quietly.
#include <benchmark/benchmark.h>

#include "app/startup/main.h"
#include "tools/console.h"

int main(int argc, char **argv) {
    main_startup();
    rux::console_setecho(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
