// The named matrix wrapper's pictures and movies: its matrix written as an image file and as a
// one-frame movie, and a movie's frame read into it.
#include <unistd.h>

#include "common/writer_targets.h"
#include "movie_object_util.h"

#include "matrix/core/named/pxm_matrix_wrapper.h"
#include "rux_atomarray.h"
#include "rux_attr.h"

namespace {

using namespace movieobj;

class WrapperMovies : public qttest::Started {
protected:
    void SetUp() override {
        ASSERT_FALSE(test_movie().empty());
        ASSERT_NE(movies_path(), 0);
        std::vector<t_atom> args = {sym("x5_movie_wrapper"), lng(4), sym("char"), lng(8), lng(6)};
        w = object_new_typed(gensym("pixmo"), gensym("pxm_matrix_wrapper"), static_cast<long>(args.size()), args.data());
        ASSERT_NE(w, nullptr);
        m = static_cast<pxm_matrix *>(pxm_object_method(w, gensym("getmatrix")));
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                pxmtest::put<unsigned char>(m, {x, y}, 0, 255);
                pxmtest::put<unsigned char>(m, {x, y}, 1, static_cast<unsigned char>(x * 30));
                pxmtest::put<unsigned char>(m, {x, y}, 2, static_cast<unsigned char>(y * 40));
                pxmtest::put<unsigned char>(m, {x, y}, 3, static_cast<unsigned char>(x * y));
            }
    }
    void TearDown() override { object_free(w); }
    static std::vector<std::string> words(const std::vector<t_atom> &atoms) {
        std::vector<std::string> out;
        for (const t_atom &a : atoms) out.push_back(text_of(a));
        return out;
    }
    void *w = nullptr;
    pxm_matrix *m = nullptr;
};

TEST_F(WrapperMovies, TheMatrixBecomesAnImageFile) {
    const std::string path = in_folder("x5_wrapped.png");
    ::unlink(path.c_str());
    EXPECT_EQ(words(typed(w, "exportimage", {sym(path.c_str())})), (std::vector<std::string>{"x5_wrapped.png", "1"}));
    std::string expected;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) expected += {static_cast<char>(x * 30), static_cast<char>(y * 40), static_cast<char>(x * y)};
    EXPECT_EQ(movietest::ffmpeg_frame(path, 0, "rgb24"), expected);
    EXPECT_NE(static_cast<pxm::MatrixWrapper *>(w)->image_settings, nullptr) << "kept for the next export";
    ::unlink(path.c_str());
    // Again, with the settings of the first export.
    EXPECT_EQ(words(typed(w, "exportimage", {sym(path.c_str())})), (std::vector<std::string>{"x5_wrapped.png", "1"}));
    ::unlink(path.c_str());
}

TEST_F(WrapperMovies, TheMatrixBecomesAOneFrameMovie) {
    const std::string path = in_folder("x5_wrapped.mov");
    ::unlink(path.c_str());
    EXPECT_EQ(words(typed(w, "exportmovie", {sym(path.c_str()), lng(30), sym("jpeg")})),
              (std::vector<std::string>{"x5_wrapped.mov", "1"}));
    const std::string probe = movietest::ffprobe(path);
    EXPECT_NE(probe.find("nb_frames=1"), std::string::npos) << probe;
    EXPECT_NE(probe.find("width=8"), std::string::npos) << probe;
    ::unlink(path.c_str());
}

// The image and the movie replace plain files only: a pipe, a device or a folder in their
// place is refused, told and answered with failure; a link to a file is followed, the link kept.
TEST_F(WrapperMovies, ExportsReplaceOnlyAPlainFile) {
    for (const char *message : {"exportimage", "exportmovie"})
        ruxtest::check_writer_targets(message, std::string("x5_target.") + (message[6] == 'i' ? "png" : "mov"),
                                      [&](const std::string &target, auto &posted) {
                                          std::vector<std::string> answer;
                                          posted = pxmtest::posts_of([&] {
                                              answer = words(typed(w, message, {sym(target.c_str())}));
                                          });
                                          return !answer.empty() && answer.back() == "1";
                                      });
}

TEST_F(WrapperMovies, AMoviesFrameIsReadIntoTheMatrixAtItsOwnSizeWithAdapt) {
    // Made with a shape, the wrapper keeps it.
    EXPECT_EQ(words(typed(w, "importmovie", {sym("t.mov")})), (std::vector<std::string>{"t.mov", "1"}));
    EXPECT_EQ(m->info.dim[0], 8);
    object_attr_setlong(w, gensym("adapt"), 1);
    EXPECT_EQ(words(typed(w, "importmovie", {sym("t.mov"), lng(300)})), (std::vector<std::string>{"t.mov", "1"}));
    EXPECT_EQ(m->info.dim[0], 320);
    EXPECT_EQ(m->info.dim[1], 240);
    EXPECT_EQ(words(typed(w, "importmovie", {sym("x5_no_such.mov")})).back(), "0");
}

}  // namespace
