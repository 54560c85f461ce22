// What the tests of movie editing share: two short movies (a second of pictures and sound each,
// time scale 600), a movie object reading one, saving it, and reading saved files back through
// ffprobe and ffmpeg.
#pragma once

#include <string>
#include <vector>

#include "movie_object_util.h"

namespace movieedit {

using namespace movieobj;

// One second of the test picture and a tone: 30 frames of Motion JPEG, 48,000 samples of 16 bits,
// movie time scale 600 (duration 600).
inline std::string edit_movie() {
    return movietest::made("edit.mov", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-f", "lavfi", "-i",
                                        "sine=r=48000", "-t", "1", "-c:v", "mjpeg", "-c:a", "pcm_s16be",
                                        "-video_track_timescale", "600"});
}

// The same of another picture and tone.
inline std::string other_movie() {
    return movietest::made("u.mov", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30", "-f", "lavfi", "-i",
                                     "sine=r=48000:f=880", "-t", "1", "-c:v", "mjpeg", "-c:a", "pcm_s16be",
                                     "-video_track_timescale", "600"});
}

// A movie object with edit.mov read (autostart off, so that nothing plays).
class Opened {
public:
    Opened() {
        movies_path();
        edit_movie();
        other_movie();
        setlong(m.get(), "autostart", 0);
        ok = read(m.get(), "edit.mov").second == 1;
    }
    pxm_qt_movie *get() const { return m.get(); }
    pxm_qt_movie *operator->() const { return m.get(); }
    Object m;
    bool ok = false;
};

// Saves the movie under a new name in the test folder: the full name, empty when it failed.
inline std::string save(void *x, const std::string &name) {
    const std::string full = in_folder(name);
    const std::vector<t_atom> answer = typed(x, "savemovieas", {sym(full.c_str())});
    if (answer.size() != 2 || atom_getlong(&answer[1]) != 1) return std::string();
    return full;
}

// A key's value in ffprobe's report of a stream of a kind ("video", "audio"), empty when none.
inline std::string probed(const std::string &file, const std::string &kind, const std::string &key) {
    const std::string report = movietest::ffprobe(file);
    size_t at = report.find("codec_type=" + kind);
    if (at == std::string::npos) return std::string();
    const size_t end = report.find("[/STREAM]", at);
    const size_t start = report.rfind("[STREAM]", at);
    const std::string stream = report.substr(start, end - start);
    const size_t k = stream.find("\n" + key + "=");
    if (k == std::string::npos) return std::string();
    const size_t v = k + key.size() + 2;
    return stream.substr(v, stream.find('\n', v) - v);
}

// Frame n of a file as ffmpeg decodes it (ARGB).
inline std::string frame(const std::string &file, int n) { return movietest::ffmpeg_frame(file, n, "argb"); }

// The first frame of a file at or after a time (in 1/600 s) as ffmpeg decodes it (ARGB): a file whose
// pictures change their kind midway makes ffmpeg count its frames anew from there.
inline std::string frame_at(const std::string &file, long time) {
    const std::string out = movietest::folder() + "/frame-at.raw";
    const std::string filter = "select=gte(t\\," + std::to_string((time - 0.5) / 600.0) + ")";
    if (movietest::run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", file, "-vf", filter, "-frames:v", "1", "-pix_fmt",
                        "argb", "-f", "rawvideo", out}) != 0)
        return std::string();
    return movietest::read_file(out);
}

// The answer of a typed query as text.
inline std::vector<std::string> words(void *x, const char *message, std::vector<t_atom> args) {
    std::vector<std::string> out;
    for (const t_atom &a : typed(x, message, std::move(args))) out.push_back(text_of(a));
    return out;
}

}  // namespace movieedit
