// What the tests of the movie object share: the object made and freed, typed reads, attributes
// read and set, frames output into matrices, a client that records the object's notifications
// with their atoms, and the test movies made with the ffmpeg tool.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>

#include <string>
#include <vector>

#include "common/movie_files.h"
#include "movie_test_util.h"
#include "pxm_matrix_util.h"

#include "pxm_attr.h"
#include "pxm_object.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace movieobj {

// The movie of the tests: 60 frames of the test picture at 30 a second in Motion JPEG, time scale
// 600, with a time code track starting at 01:02:03:04.
inline std::string test_movie() {
    return movietest::made("t.mov", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-frames:v", "60", "-c:v",
                                     "mjpeg", "-video_track_timescale", "600", "-timecode", "01:02:03:04"});
}

// 640 × 480, 10 frames.
inline std::string large_movie() {
    return movietest::made("large.mov", {"-f", "lavfi", "-i", "testsrc=size=640x480:rate=30", "-frames:v", "10", "-c:v",
                                         "mjpeg"});
}

// The folder of the test movies as a path id of the search path, so that plain names find them.
short movies_path();

// A movie object, freed at the end.
class Object {
public:
    explicit Object(long width = 320, long height = 240);
    ~Object();
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;
    pxm_qt_movie *get() const { return x_; }
    pxm_qt_movie *operator->() const { return x_; }
    // Frees the object now (the destructor then does nothing).
    void free();

private:
    pxm_qt_movie *x_;
};

// The typed answer of "read" (or another typed message): its atoms.
std::vector<t_atom> typed(void *x, const char *message, std::vector<t_atom> args);
// "read" with a name: the answer as [name, success].
std::pair<std::string, long> read(void *x, const std::string &name, const char *message = "read");

// A message through its method as a box would send it (the kinds that defer run at once here).
void send(void *x, const char *message, std::vector<t_atom> args = {});

// Attributes through their attribute objects.
long getlong(void *x, const char *name);
float getfloat(void *x, const char *name);
std::string getsym(void *x, const char *name);
std::vector<t_atom> getatoms(void *x, const char *name);
void setlong(void *x, const char *name, long v);
void setfloat(void *x, const char *name, float v);
void setsym(void *x, const char *name, const char *v);
void setlongs(void *x, const char *name, std::vector<long> v);

// One frame output into the matrix; the result of "matrix_calc".
t_pxm_result output(void *x, void *matrix);

// The matrix's cells, row by row without padding (char cells).
std::string cells(pxm_matrix *m);
// The largest difference byte for byte (256 when the sizes differ).
int max_difference(const std::string &a, const std::string &b);

// A client of the object's notifications: each notification's name and, for "typedmess", the
// atoms of its atom array (the selector first).
class Notes {
public:
    explicit Notes(void *subject);
    ~Notes();
    Notes(const Notes &) = delete;
    Notes &operator=(const Notes &) = delete;
    struct Note {
        std::string message;
        std::vector<std::string> words;  // atoms as text
        bool main_thread;
    };
    std::vector<Note> heard;
    // The notifications of "typedmess" with this selector, each as its words after the selector.
    std::vector<std::vector<std::string>> typed(const std::string &selector) const;
    size_t count(const std::string &message) const;

private:
    t_symbol *name_;
    t_object *client_;
};

std::string text_of(const t_atom &a);

// Puts a recording handler under the selectors of the dispatch table while it lives: what ran
// is in ran(), in order; the real handlers come back at the end.
class Recorders {
public:
    explicit Recorders(std::vector<const char *> names);
    ~Recorders();
    Recorders(const Recorders &) = delete;
    Recorders &operator=(const Recorders &) = delete;
    static std::vector<std::string> &ran();

private:
    std::vector<std::pair<const char *, t_object *>> saved_;
};

// Runs the main thread's queue until the predicate holds (at most a few seconds); false when it
// did not.
template <typename F> bool run_until(F done, int ms = 5000) {
    for (int i = 0; i < ms / 2; ++i) {
        if (done()) return true;
        pxmtest::run_queue();
        systhread_sleep(2);
    }
    return done();
}

// A name in the test movies' folder; a file written there (failing the test when it cannot be);
// the names in the folder that contain `part`.
inline std::string in_folder(const std::string &name) { return movietest::folder() + "/" + name; }
inline void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    EXPECT_TRUE(out.good()) << path;
}
inline std::vector<std::string> names_with(const std::string &part) {
    std::vector<std::string> found;
    if (DIR *d = opendir(movietest::folder().c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name).find(part) != std::string::npos) found.push_back(e->d_name);
        closedir(d);
    }
    return found;
}

inline t_atom sym(const char *s) { return pxmtest::asym(s); }
inline t_atom lng(long v) { return pxmtest::along(v); }

}  // namespace movieobj
