// The movies of the movie benchmarks, made with the ffmpeg tool on first use in a private folder
// removed at exit, and the tool itself run as the baseline; a file read by a typed message.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_object.h"
#include "rux_symbol.h"

extern char **environ;

namespace moviebench {

// Whether the typed message with the file's name ("read" of a movie object, "importmovie" of a
// named matrix) answered success: the second atom of the list it answers is 1.
inline bool typed_read(void *x, const char *message, const std::string &path) {
    t_atom name, rv;
    atom_setsym(&name, gensym(path.c_str()));
    rv.a_type = A_NOTHING;
    object_method_typed(x, gensym(message), 1, &name, &rv);
    t_atom_long ok = 0;
    if (rv.a_type == A_OBJ && rv.a_w.w_obj) {
        t_atom second;
        if (atomarray_getindex(reinterpret_cast<t_atomarray *>(rv.a_w.w_obj), 1, &second) == 0) ok = atom_getlong(&second);
        object_free(rv.a_w.w_obj);
    }
    return ok == 1;
}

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
