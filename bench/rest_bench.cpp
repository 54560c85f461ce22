// The program at rest and on its way up: the CPU time of a program holding the hello example
// for ten seconds, headless and with its window under the test display; the time from start to
// the first loadbang of a small document; the time from start until a chain of 10,000 "+ 1"
// boxes has printed its sum. Each runs the program itself. Beside them, the time from fork and
// exec to main of a program linked against the runtime library, and of a plain one.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/common/program_run.h"

namespace {

using Clock = std::chrono::steady_clock;

// User plus system CPU time of a process, in seconds (all its threads); -1 when unreadable.
double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields after the name start at the state (3rd); utime and stime are the 14th and 15th.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Voluntary context switches of every thread of a process (each a sleep that ended): how often
// it woke. Switches forced by other processes are not counted.
long wakeups(pid_t pid) {
    long total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir) return 0;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream status(tasks + "/" + entry->d_name + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::atol(line.c_str() + line.find(':') + 1);
    }
    closedir(dir);
    return total;
}

// A patcher of `chain` "+ 1" boxes joined in one chain after a loadbang, its end printed with
// the name `name` (no chain: the loadbang prints itself).
std::string chain_patcher(long chain, const std::string &name) {
    std::string text = "{\"patcher\":{\"fileversion\":1,\"rect\":[100,100,400,300],\"boxes\":[";
    auto box = [&](long id, const std::string &what, int ins, int outs) {
        if (text.back() != '[') text += ",";
        text += "{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"" + what + "\",\"id\":\"obj-" + std::to_string(id) +
                "\",\"numinlets\":" + std::to_string(ins) + ",\"numoutlets\":" + std::to_string(outs) +
                ",\"patching_rect\":[" + std::to_string(10 + (id % 40) * 20) + "," + std::to_string(10 + (id / 40) * 30) +
                ",40,22]}}";
    };
    box(1, "loadbang", 1, 1);
    for (long i = 0; i < chain; ++i) box(i + 2, "+ 1", 2, 1);
    box(chain + 2, "print " + name, 1, 0);
    text += "],\"lines\":[";
    for (long i = 1; i <= chain + 1; ++i) {
        if (text.back() != '[') text += ",";
        text += "{\"patchline\":{\"source\":[\"obj-" + std::to_string(i) + "\",0],\"destination\":[\"obj-" +
                std::to_string(i + 1) + "\",0]}}";
    }
    return text + "]}}";
}

// Seconds from the start of the program until its output holds `line`, or -1.
double seconds_until(const std::string &file, const std::string &line) {
    ruxtest::TempFolder folder;
    if (folder.path().empty()) return -1;
    const auto start = Clock::now();
    ruxtest::Program program(RUXRT_PATH, folder.path(), folder.path(), {file});
    if (!program.wait_for(line, 60)) return -1;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    program.stop(SIGTERM);
    return seconds;
}

void BM_StartToFirstLoadbang(benchmark::State &state) {
    ruxtest::TempFolder folder;
    const std::string file = folder.path() + "/first.ruxpat";
    std::ofstream(file) << chain_patcher(0, "first");
    for (auto _ : state) {
        const double seconds = seconds_until(file, "first: bang");
        if (seconds < 0) {
            state.SkipWithError("the loadbang did not print");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
// Goal: within 10 ms.
BENCHMARK(BM_StartToFirstLoadbang)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// Milliseconds from just before the spawn of `program` until its main read the clock (the
// program writes the monotonic clock first thing), or -1. `faults` gets the page faults the
// program took in all (a count that, unlike the time, does not depend on what else the machine
// does).
double ms_to_main(const char *program, long &faults) {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char *argv[] = {const_cast<char *>(program), nullptr};
    timespec before;
    clock_gettime(CLOCK_MONOTONIC, &before);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[64];
    for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    if (spawned == 0) wait4(pid, &status, 0, &usage);
    if (spawned != 0 || text.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    faults = usage.ru_minflt + usage.ru_majflt;
    const long long at_main = std::atoll(text.c_str());
    const long long start = static_cast<long long>(before.tv_sec) * 1000000000LL + before.tv_nsec;
    return static_cast<double>(at_main - start) / 1e6;
}

// range(0): 1 for the program linked against the runtime library, 0 for the plain one.
void BM_ForkExecToMain(benchmark::State &state) {
    const char *program = state.range(0) ? RUX_START_PROBE_RUNTIME : RUX_START_PROBE_PLAIN;
    long faults = 0, all_faults = 0;
    for (auto _ : state) {
        const double ms = ms_to_main(program, faults);
        if (ms < 0) {
            state.SkipWithError("the probe program did not run");
            return;
        }
        all_faults += faults;
        state.SetIterationTime(ms / 1000);
    }
    // Page faults of one start of the probe (its printing and exit included, the same in both).
    state.counters["page_faults"] = benchmark::Counter(static_cast<double>(all_faults), benchmark::Counter::kAvgIterations);
}
// Part of the 10 ms from start to the first loadbang: what the runtime library costs before
// main is the difference of the two.
BENCHMARK(BM_ForkExecToMain)->Arg(0)->Arg(1)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartToPrintThroughChain(benchmark::State &state) {
    const long n = state.range(0);
    ruxtest::TempFolder folder;
    const std::string file = folder.path() + "/chain.ruxpat";
    std::ofstream(file) << chain_patcher(n, "print");
    const std::string expected = "print: " + std::to_string(n);
    for (auto _ : state) {
        const double seconds = seconds_until(file, expected);
        if (seconds < 0) {
            state.SkipWithError("the chain did not print its sum");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
// Goal: "print: 10000" within 0.3 s of the start.
BENCHMARK(BM_StartToPrintThroughChain)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
// One short run, for the benchmark program's own test.
BENCHMARK(BM_StartToPrintThroughChain)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The share of one core the program uses while it holds the hello example and nothing happens,
// over `range(0)` seconds after it has settled; with range(1), its window is open on the display
// named by RUX_BENCH_DISPLAY (else the test display).
void BM_IdleCpu(benchmark::State &state) {
    const int seconds = static_cast<int>(state.range(0));
    const bool window = state.range(1) != 0;
    std::vector<std::pair<std::string, std::string>> env;
    if (window) {
        const char *display = std::getenv("RUX_BENCH_DISPLAY");
        env.emplace_back("DISPLAY", display && *display ? display : RUX_TEST_DISPLAY);
    }
    for (auto _ : state) {
        ruxtest::TempFolder folder;
        ruxtest::Program program(RUXRT_PATH, folder.path(), folder.path(), {RUX_HELLO_FILE}, {"", env, false});
        if (!program.wait_for("print: 8", 60)) {
            state.SkipWithError("the example did not start");
            return;
        }
        // Start-up work (the window's first paints, deferred loads) settles first.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double before = cpu_seconds(program.pid());
        const long woke = wakeups(program.pid());
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double after = cpu_seconds(program.pid());
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (!program.running() || before < 0 || after < 0) {
            state.SkipWithError("the program ended while at rest");
            return;
        }
        state.counters["cpu_percent"] = 100.0 * (after - before) / elapsed;
        state.counters["wakeups_per_s"] = static_cast<double>(wakeups(program.pid()) - woke) / elapsed;
        state.SetIterationTime(elapsed);
        program.stop(SIGTERM);
    }
}
// Goals: headless at most 0.5 % of a core; with the window at most 1 %.
BENCHMARK(BM_IdleCpu)
    ->ArgNames({"seconds", "window"})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
