// Helpers of the sequencer and score follower tests: a hand-driven scheduler, a private folder
// for files, and the events of a sequence.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "objects_test_util.h"
#include "rux_path.h"
#include "app/startup/main_idletick.h"
#include "objects/classic/seq/seq.h"

namespace rux {

// Declared in the namespace of SeqEvent so that argument-dependent lookup finds it when vectors of
// events or the test macros compare them.
inline bool operator==(const SeqEvent &a, const SeqEvent &b) {
    return a.delta == b.delta && a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2 &&
           a.data3 == b.data3;
}

inline std::ostream &operator<<(std::ostream &o, const SeqEvent &e) {
    // The casts make the bytes print as numbers in failure messages; a char-sized value would
    // otherwise come out as a character.
    return o << "{" << e.delta << " " << int(e.status) << " " << int(e.data1) << " " << int(e.data2) << " "
             << int(e.data3) << "}";
}

}  // namespace rux

namespace objtest {

using Events = std::vector<rux::SeqEvent>;

// Base fixture that gives each test an empty folder of its own and a scheduler that moves only
// when the test runs it, so timing results do not depend on the machine's speed.
class SeqTest : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        // mkdtemp writes the unique name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/rux-seq-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
    }
    void TearDown() override {
        // The base class tears down first, so the folder still exists while it does so.
        ObjectsTest::TearDown();
        std::filesystem::remove_all(folder_);
    }
    // Unchecked cast: x must be an object made as "seq".
    static rux::t_seq *seq(t_object *x) { return reinterpret_cast<rux::t_seq *>(x); }
    static Events events(t_object *x) { return rux::seq_copy(seq(x)); }
    void bytes(t_object *x, std::vector<long> bs) {
        // The bytes arrive as separate int messages at the same logical time, because the harness
        // is not run between them.
        for (long b : bs) send_int(x, 0, b);
    }
    std::string file(const std::string &name) const { return folder_ + "/" + name; }
    void put_file(const std::string &name, const std::vector<uint8_t> &data) const {
        std::ofstream f(file(name), std::ios::binary);
        f.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    void put_text(const std::string &name, const std::string &text) const {
        std::ofstream f(file(name), std::ios::binary);
        f << text;
    }
    std::vector<uint8_t> get_file(const std::string &name) const {
        std::ifstream f(file(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }
    // A file's name and folder as the runtime's file calls take them.
    struct Located {
        char name[MAX_PATH_CHARS];
        short path;
    };
    Located locate(const std::string &name) const {
        Located at{};
        // An empty name locates the test's folder itself.
        EXPECT_EQ(path_frompathname((name.empty() ? folder_ : file(name)).c_str(), &at.path, at.name), 0);
        return at;
    }
    // Reads the time through the runtime's own clock call, as an object would.
    double now() const {
        double t = 0;
        clock_getftime(&t);
        return t;
    }

    // As a member it exists before SetUp runs and until after TearDown.
    rux::SchedHarness harness;

private:
    std::string folder_;
};

}  // namespace objtest
