// The movies of the movie benchmarks, made with the ffmpeg tool on first use in a private folder
// removed at exit, and the tool itself run as the baseline.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char **environ;

namespace moviebench {

constexpr int kFrames = 60;

// Runs a program found in PATH, its output discarded; its exit status (-1 when it cannot run).
inline int run(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int r = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (r != 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline const std::string &folder() {
    static const std::string *f = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "rux-movie-bench-XXXXXX").string();
        auto *s = new std::string(mkdtemp(pattern.data()) ? pattern : std::string());
        std::atexit([] {
            std::error_code ec;
            if (!f->empty()) std::filesystem::remove_all(*f, ec);
        });
        return s;
    }();
    return *f;
}

// kFrames frames at 30 a second, 1920 × 1080, of the codec ("mjpeg" or "h264"); empty when it
// cannot be made.
inline std::string movie(const std::string &codec) {
    const std::string path = folder() + "/" + codec + ".mov";
    if (folder().empty()) return std::string();
    if (std::filesystem::exists(path)) return path;
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30",
                                     "-frames:v", std::to_string(kFrames)};
    if (codec == "mjpeg") args.insert(args.end(), {"-c:v", "mjpeg", "-q:v", "4", "-pix_fmt", "yuvj420p"});
    else args.insert(args.end(), {"-c:v", "libx264", "-preset", "fast", "-pix_fmt", "yuv420p"});
    args.push_back(path);
    return run(args) == 0 ? path : std::string();
}

// The tool decoding the whole movie to ARGB with one thread, the baseline of frame rates.
inline bool ffmpeg_decode(const std::string &path) {
    return run({"ffmpeg", "-nostdin", "-threads", "1", "-i", path, "-pix_fmt", "argb", "-f", "null", "-"}) == 0;
}

}  // namespace moviebench
