// Start-up of the program without a display, up to its ready line (the event timer starts
// just before it, so the first tick follows within one event interval), and the share of it
// spent reading the shipped interface file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "rux_jmenu.h"
#include "rux_path.h"

namespace {

// A fresh settings and runtime folder per run, so that no run meets another as an instance.
std::string temp_folder() {
    char name[] = "/tmp/rux_startup_bench_XXXXXX";
    return mkdtemp(name) ? name : "";
}

// Starts the program and answers the seconds until its output holds the ready line (or -1).
double run_once() {
    const std::string config = temp_folder(), runtime = temp_folder();
    int out[2];
    if (config.empty() || runtime.empty() || pipe(out) != 0) return -1;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(out[0]);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        unsetenv("DISPLAY");
        char *argv[] = {const_cast<char *>(RUXRT_PATH), nullptr};
        execv(RUXRT_PATH, argv);
        _exit(127);
    }
    close(out[1]);
    std::string text;
    double seconds = -1;
    while (text.find("Rux Runtime") == std::string::npos) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0) break;
        char buffer[1024];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    if (text.find("Rux Runtime") != std::string::npos)
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(out[0]);
    std::system(("rm -rf '" + config + "' '" + runtime + "'").c_str());
    return seconds;
}

void BM_StartupToReady(benchmark::State &state) {
    for (auto _ : state) {
        const double seconds = run_once();
        if (seconds < 0) {
            state.SkipWithError("the program did not get ready");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StartupToReady)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// Reading the shipped interface file: commands, menus, the menu bar, toolbars, accelerators.
void BM_ReadInterfaceFile(benchmark::State &state) {
    short folder = 0;
    char name[512];
    if (path_frompathname(RUX_INTERFACE_FILE, &folder, name) != 0) {
        state.SkipWithError("no interface file");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(jmenu_interface_fromfile(name, folder));
}
BENCHMARK(BM_ReadInterfaceFile)->Unit(benchmark::kMillisecond);

}  // namespace
