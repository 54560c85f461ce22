// Movies made for tests with the ffmpeg tool, once per process, in a private folder removed at
// exit; and ffmpeg's own decoding of a frame to compare with.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/plat_file.h"

extern char **environ;

namespace movietest {

// Runs a program found in PATH with the arguments; its exit status (-1 when it cannot run).
// Its output goes to the file `out` when given.
inline int run(const std::vector<std::string> &args, const std::string &out = std::string()) {
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!out.empty()) posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    int r = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string read_file(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder of this process's test movies.
inline const std::string &folder() {
    static const std::string *made = [] {
        auto *f = new std::string(plat::private_temp_folder("rux-movies"));
        std::atexit([] {
            if (!folder().empty()) plat::folder_remove_all(folder());
        });
        return f;
    }();
    return *made;
}

// A movie made once: `name` is its file name in the folder, `args` what ffmpeg makes it from
// (input and codec arguments). Empty when ffmpeg failed.
inline std::string made(const std::string &name, const std::vector<std::string> &args) {
    static std::mutex mutex;
    static std::map<std::string, std::string> done;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = done.find(name);
    if (it != done.end()) return it->second;
    std::string path = folder() + "/" + name;
    std::vector<std::string> all = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back(path);
    if (folder().empty() || run(all) != 0) path.clear();
    done[name] = path;
    return path;
}

// Ten frames of ffmpeg's test picture, 320 × 240 at 30 frames a second, in Motion JPEG.
inline std::string mjpeg_movie() {
    return made("t.mov", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-frames:v", "10", "-c:v", "mjpeg", "-q:v",
                          "3"});
}

// Frame `n` of a movie as ffmpeg decodes it, in the pixel format ("argb", "uyvy422"), scaled to
// width × height when they are given.
inline std::string ffmpeg_frame(const std::string &movie, int n, const std::string &pix_fmt, int width = 0,
                                int height = 0) {
    std::string filter = "select=eq(n\\," + std::to_string(n) + ")";
    if (width > 0) filter += ",scale=" + std::to_string(width) + ":" + std::to_string(height);
    std::string out = folder() + "/frame-" + std::to_string(n) + "-" + pix_fmt + "-" + std::to_string(width) + ".raw";
    if (run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", movie, "-vf", filter, "-frames:v", "1", "-pix_fmt", pix_fmt,
             "-f", "rawvideo", out}) != 0)
        return std::string();
    return read_file(out);
}

// ffprobe's report of a file's streams and format ("key=value" lines); empty when it fails.
inline std::string ffprobe(const std::string &file) {
    std::string out = folder() + "/probe.txt";
    if (run({"ffprobe", "-v", "error", "-show_streams", "-show_format", file}, out) != 0) return std::string();
    return read_file(out);
}

// The presentation times of a file's packets of one kind ("v" video, "a" sound) in their time
// base's units, in presentation order, as ffprobe reads them; empty when it fails.
inline std::vector<long> ffprobe_packet_times(const std::string &file, const std::string &kind) {
    std::string out = folder() + "/packets.txt";
    if (run({"ffprobe", "-v", "error", "-select_streams", kind, "-show_entries", "packet=pts", "-of", "csv=p=0", file},
            out) != 0)
        return {};
    std::vector<long> times;
    std::string text = read_file(out);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line != "N/A") times.push_back(std::stol(line));
        at = end + 1;
    }
    std::sort(times.begin(), times.end());
    return times;
}

}  // namespace movietest
