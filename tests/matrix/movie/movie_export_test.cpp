// Exporting the open movie: the exporter list and the choice of an exporter, "export" on its own
// thread with its report on the main thread and the queue held meanwhile, the codecs asked for
// reaching the file, a failing export keeping an existing file, the current frame and matrices
// written as images, and the saves with their typed answers.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "common/file_failures.h"
#include "common/writer_targets.h"
#include "movie_object_util.h"
#include "save_dialog_double.h"

namespace {

using namespace movieobj;

// Drives a movie object through its export and save messages and judges the files with ffprobe,
// ffmpeg or a byte comparison. "export" normally returns before its work is done: a Notes object,
// made before the message is sent, collects the report, and the tests run the main loop until it
// arrives and then look at the file. "exportimage", "matrix_to_image" and the saves answer
// directly, so they need no waiting. The target files lie in the shared test folder and are mostly
// removed after use. A second fixture at the end counts the pictures exported from sources with
// delayed decoding.
class MovieExport : public qttest::Started {
protected:
    // The tests open the movie by its short name, which needs both the file and the search path. A
    // failure here keeps the test body from running.
    void SetUp() override {
        ASSERT_FALSE(test_movie().empty());
        ASSERT_NE(movies_path(), 0);
    }
    // Waits for the first "export" report and returns all that these Notes have heard. Notes that
    // already hold a report make it return at once, so a second export needs new ones. If no
    // report comes, the list is empty and the caller's comparison fails as well.
    static std::vector<std::vector<std::string>> result(Notes &notes) {
        EXPECT_TRUE(run_until([&] { return !notes.typed("export").empty(); }));
        return notes.typed("export");
    }
    static std::vector<std::string> words(const std::vector<t_atom> &atoms) {
        std::vector<std::string> out;
        for (const t_atom &a : atoms) out.push_back(text_of(a));
        return out;
    }
    static bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
    // "export" of the movie with the exporter at `index` into the file and the arguments: ffprobe's
    // report of the file, once its success was reported.
    static std::string exported(Object &m, Notes &notes, long index, const std::string &target,
                                const std::vector<const char *> &more) {
        // The message carries the file and codecs but not the exporter, so the index is set first.
        // It counts within the list of exporters for the movie now open.
        setlong(m.get(), "exporter", index);
        std::vector<t_atom> args = {sym(target.c_str())};
        for (const char *a : more) args.push_back(sym(a));
        send(m.get(), "export", args);
        // Exactly one report is expected, and the file is probed after it because the export may
        // still be writing until then.
        EXPECT_EQ(result(notes), (std::vector<std::vector<std::string>>{{target, "1"}}));
        return movietest::ffprobe(target);
    }
};

TEST_F(MovieExport, TheListHoldsTheExportersThatCanExportTheMovie) {
    Object m;
    EXPECT_TRUE(typed(m.get(), "getexporterlist", {}).empty()) << "no movie, no list";
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    // The hint exporter answers that it cannot packetise Motion JPEG.
    EXPECT_EQ(words(typed(m.get(), "getexporterlist", {})), (std::vector<std::string>{"Movie", "MPEG-4", "AVI"}));
    setlong(m.get(), "exporter", 1);
    EXPECT_EQ(getlong(m.get(), "exporter"), 1);
    // Three exporters are listed, so the last valid index is 2 and 3 is the first one refused.
    std::vector<std::string> posts = pxmtest::posts_of([&] { setlong(m.get(), "exporter", 3); });
    EXPECT_NE(std::find(posts.begin(), posts.end(), "pxm.qt.movie: invalid exporter index (valid: 0 - 3)"), posts.end())
        << ::testing::PrintToString(posts);
    // Both refused values are followed by a single look at the attribute, which must still hold
    // the 1 set before them.
    posts = pxmtest::posts_of([&] { setlong(m.get(), "exporter", -1); });
    EXPECT_EQ(posts.size(), 1u);
    EXPECT_EQ(getlong(m.get(), "exporter"), 1) << "an invalid index keeps the exporter";
}

TEST_F(MovieExport, ExportAloneProposesTheExportersNameAndACancelledDialogReportsNone) {
    movieobj::TestDialog dialog;
    Object m;
    Notes notes(m.get());
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    send(m.get(), "export");
    EXPECT_EQ(movieobj::TestDialog::proposed(), "export.mov");
    EXPECT_EQ(result(notes), (std::vector<std::vector<std::string>>{{"<none>", "0"}}));
    // "fulldialog" runs at once: the report comes without the main thread's queue.
    Notes full(m.get());
    send(m.get(), "export", {sym("fulldialog")});
    // Read without running the main loop, which is what shows that the report came during the
    // send. The new Notes keep the first report out of the comparison.
    EXPECT_EQ(full.typed("export"), (std::vector<std::vector<std::string>>{{"<none>", "0"}}));
    EXPECT_EQ(m->exportjob, nullptr);
}

// Checks the order of things around a threaded export: a message sent meanwhile waits, the report
// arrives, then the waiting message runs.
TEST_F(MovieExport, ExportRunsOnItsThreadWhileTheQueueHoldsItsMessages) {
    Object m;
    Notes notes(m.get());
    setlong(m.get(), "autostart", 0);
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    const std::string target = in_folder("out.mov");
    Recorders stops({"stop"});
    send(m.get(), "export", {sym(target.c_str()), sym("png")});
    // The bit 0x20000 of the status is set while the queue is held. It is read before "stop" is
    // sent, and the next check depends on it, so that an export already finished does not fail the
    // test.
    const bool held = (m->status & 0x20000) != 0;
    send(m.get(), "stop");
    if (held) EXPECT_TRUE(Recorders::ran().empty()) << "the queue waits while the export runs";
    EXPECT_EQ(result(notes), (std::vector<std::vector<std::string>>{{target, "1"}}));
    for (const auto &n : notes.heard)
        if (n.message == "typedmess") {
            // The work is done on another thread, but what listens to the object must be called on
            // the main one.
            EXPECT_TRUE(n.main_thread);
        }
    // The "stop" must not be lost: once the export is over, the queue runs it and the status bit
    // is cleared.
    EXPECT_TRUE(run_until([&] { return !Recorders::ran().empty(); }));
    EXPECT_EQ(m->status & 0x20000, 0);
    const std::string probe = movietest::ffprobe(target);
    EXPECT_TRUE(has(probe, "codec_name=png")) << probe;
    EXPECT_TRUE(has(probe, "nb_frames=60")) << probe;
    ::unlink(target.c_str());
}

// "export", on its own thread, replaces plain files only: a pipe, a device or a folder in its
// place is refused, told and reported as failure; a link to a file is followed, the link kept.
TEST_F(MovieExport, ExportReplacesOnlyAPlainFile) {
    // The movie is read by the other user of the table's cases too.
    ASSERT_EQ(::chmod(movietest::folder().c_str(), 0755), 0);
    // One object serves all the targets, so a refused export must leave it able to start the next.
    Object m;
    setlong(m.get(), "autostart", 0);
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    // The callback does one export to the target it is given, hands back the console posts and
    // tells whether success was reported.
    ruxtest::check_writer_targets("export", "out.mov", [&](const std::string &target, auto &posted) {
        // New Notes for each target, or the report of the one before would end the wait too early.
        Notes notes(m.get());
        std::vector<std::vector<std::string>> reported;
        // The wait is inside the capture too, since the export goes on after the send and may post
        // its refusal later.
        posted = pxmtest::posts_of([&] {
            send(m.get(), "export", {sym(target.c_str()), sym("png")});
            reported = result(notes);
        });
        return reported == std::vector<std::vector<std::string>>{{target, "1"}};
    });
}

TEST_F(MovieExport, EachExporterWritesItsFormatWithTheCodecsAskedFor) {
    struct Case {
        long exporter;
        const char *name;
        std::vector<const char *> args;
        const char *format;
        const char *codec;
    };
    // Without a codec the Motion JPEG of the source is kept, in a movie as in an AVI file; "mpeg4"
    // has it encoded anew. ffprobe uses one format name, starting with "mov,mp4", for QuickTime
    // and MP4 files.
    for (const Case &c : {Case{0, "copy.mov", {}, "format_name=mov", "codec_name=mjpeg"},
                          Case{1, "four.mp4", {"mpeg4"}, "format_name=mov,mp4", "codec_name=mpeg4"},
                          Case{2, "film.avi", {}, "format_name=avi", "codec_name=mjpeg"}}) {
        SCOPED_TRACE(c.name);
        Object m;
        Notes notes(m.get());
        ASSERT_EQ(read(m.get(), "t.mov").second, 1);
        // The indices 0 to 2 of the table hold for this list of three; a movie with other content
        // may have a longer one.
        ASSERT_EQ(typed(m.get(), "getexporterlist", {}).size(), 3u);
        const std::string target = in_folder(c.name);
        const std::string probe = exported(m, notes, c.exporter, target, c.args);
        EXPECT_TRUE(has(probe, c.format)) << probe;
        EXPECT_TRUE(has(probe, c.codec)) << probe;
        EXPECT_TRUE(has(probe, "nb_frames=60")) << probe;
        ::unlink(target.c_str());
    }
}

// Two seconds of pictures in MPEG-4 video with a 48 kHz sine in 16-bit PCM.
std::string sound_movie() {
    // The picture is MPEG-4 because the hint exporter does not take the Motion JPEG of the usual
    // test movie.
    return movietest::made("export-sound.mov", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=30", "-f", "lavfi", "-i",
                                                "sine=frequency=440:sample_rate=48000", "-t", "2", "-c:v", "mpeg4",
                                                "-c:a", "pcm_s16le"});
}

// The three rows cover sound encoded as the message asks, sound encoded because nothing was asked
// for in MP4, and sound copied as it is. In the first, "jpeg" names the picture codec and
// "float32" the sound codec.
TEST_F(MovieExport, SoundIsCopiedOrEncodedAndTheHintExporterTakesMpeg4) {
    ASSERT_FALSE(sound_movie().empty());
    struct Case {
        const char *exporter;
        const char *name;
        std::vector<const char *> args;
        const char *sound;
        bool hinted;
    };
    for (const Case &c : {Case{"Movie", "snd-f32.mov", {"jpeg", "float32"}, "codec_name=pcm_f32be", false},
                          Case{"MPEG-4", "snd.mp4", {}, "codec_name=aac", false},
                          Case{"Hinted Movie", "snd-hint.mov", {}, "codec_name=pcm_s16le", true}}) {
        SCOPED_TRACE(c.name);
        Object m;
        Notes notes(m.get());
        ASSERT_EQ(read(m.get(), sound_movie()).second, 1);
        const std::vector<std::string> list = words(typed(m.get(), "getexporterlist", {}));
        ASSERT_EQ(list, (std::vector<std::string>{"Movie", "MPEG-4", "AVI", "Hinted Movie"}));
        const std::string target = in_folder(c.name);
        // The rows name their exporter, and its index is its place in the list: "Hinted Movie"
        // gives 3. The comparison before this makes sure that the name is found.
        const long index = static_cast<long>(std::find(list.begin(), list.end(), c.exporter) - list.begin());
        const std::string probe = exported(m, notes, index, target, c.args);
        EXPECT_TRUE(has(probe, c.sound)) << probe;
        EXPECT_TRUE(has(probe, "sample_rate=48000")) << probe;
        // Hint tracks carry the sample format "rtp " in the file. The bytes must be there for the
        // hinted movie and absent from the other two.
        EXPECT_EQ(has(movietest::read_file(target), "rtp "), c.hinted);
        ::unlink(target.c_str());
    }
}

TEST_F(MovieExport, TheCodecAttributesAreUsedWhenTheMessageNamesNone) {
    Object m;
    Notes notes(m.get());
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    setsym(m.get(), "codec", "png");
    setsym(m.get(), "codecquality", "high");
    EXPECT_EQ(getsym(m.get(), "codecquality"), "high");
    const std::string target = in_folder("attrs.mov");
    // The message has the file alone, so PNG in the result can come only from the attribute; the
    // source is Motion JPEG.
    send(m.get(), "export", {sym(target.c_str())});
    EXPECT_EQ(result(notes), (std::vector<std::vector<std::string>>{{target, "1"}}));
    EXPECT_TRUE(has(movietest::ffprobe(target), "codec_name=png"));
    ::unlink(target.c_str());
}

TEST_F(MovieExport, AFailingExportKeepsAnExistingFileByteForByte) {
    // The export works on a copy of the test movie, since the source is damaged below and other
    // tests read the original.
    const std::string source = in_folder("export-vanishing.mov");
    const std::string original = movietest::read_file(test_movie());
    write_file(source, original);
    const std::string target = in_folder("export-kept.mov");
    write_file(target, "an existing file that must survive");
    Object m;
    Notes notes(m.get());
    ASSERT_EQ(read(m.get(), source).second, 1);
    // The movie is opened whole and its file cut to half afterwards, so the export starts normally
    // and fails while reading pictures. Asking for PNG makes it decode them.
    ASSERT_EQ(::truncate(source.c_str(), static_cast<off_t>(original.size() / 2)), 0);
    send(m.get(), "export", {sym(target.c_str()), sym("png")});
    EXPECT_EQ(result(notes), (std::vector<std::vector<std::string>>{{target, "0"}}));
    EXPECT_EQ(movietest::read_file(target), "an existing file that must survive");
    // The folder is searched for names with the target's name in them, and the target itself must
    // be the one found.
    EXPECT_EQ(names_with("export-kept.mov"), std::vector<std::string>{"export-kept.mov"}) << "no temporary file is left";
    // Frees the object before its source file is removed.
    m.free();
    ::unlink(source.c_str());
    ::unlink(target.c_str());
}

// Nothing waits for the report here. The object goes out of scope with its export started, so the
// 60 frames found afterwards show that freeing it let the export finish.
TEST_F(MovieExport, FreeingTheObjectWaitsForItsExport) {
    const std::string target = in_folder("export-freed.mov");
    {
        Object m;
        ASSERT_EQ(read(m.get(), "t.mov").second, 1);
        send(m.get(), "export", {sym(target.c_str()), sym("png")});
    }
    EXPECT_TRUE(has(movietest::ffprobe(target), "nb_frames=60"));
    // Runs anything still queued while the object is already gone, which must do no harm.
    pxmtest::run_queue();
    ::unlink(target.c_str());
}

TEST_F(MovieExport, TheCurrentFrameBecomesAnImageFile) {
    Object m;
    // A failure answers with the name as it was given, here the full path, while a success below
    // answers with the bare file name.
    EXPECT_EQ(words(typed(m.get(), "exportimage", {sym(in_folder("none.png").c_str())})),
              (std::vector<std::string>{in_folder("none.png"), "0"}))
        << "no movie: nothing written";
    setlong(m.get(), "autostart", 0);
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    // A picture lasts 20 units, so time 300 is picture 15, the one compared below.
    setlong(m.get(), "time", 300);
    struct Case {
        const char *name;
        const char *type;
        const char *codec;
    };
    // The row without a type gets PNG; the others name theirs, and "jpeg" and "tiff" must decide
    // the codec written.
    for (const Case &c : {Case{"frame.png", nullptr, "codec_name=png"}, Case{"frame.jpg", "jpeg", "codec_name=mjpeg"},
                          Case{"frame.tif", "tiff", "codec_name=tiff"}}) {
        SCOPED_TRACE(c.name);
        const std::string path = in_folder(c.name);
        std::vector<t_atom> args = {sym(path.c_str())};
        if (c.type) args.push_back(sym(c.type));
        EXPECT_EQ(words(typed(m.get(), "exportimage", args)), (std::vector<std::string>{c.name, "1"}));
        const std::string probe = movietest::ffprobe(path);
        EXPECT_TRUE(has(probe, c.codec)) << probe;
        EXPECT_TRUE(has(probe, "width=320") && has(probe, "height=240")) << probe;
        ::unlink(path.c_str());
    }
    // The frame of the current time, as ffmpeg decodes it.
    const std::string path = in_folder("frame15.png");
    ASSERT_EQ(words(typed(m.get(), "exportimage", {sym(path.c_str()), sym("png")})),
              (std::vector<std::string>{"frame15.png", "1"}));
    // The pixels are compared as RGB with a tolerance of 12, as the object and ffmpeg each decode
    // the JPEG source in their own way.
    EXPECT_LE(max_difference(movietest::ffmpeg_frame(path, 0, "rgb24"), movietest::ffmpeg_frame(test_movie(), 15, "rgb24")),
              12);
    ::unlink(path.c_str());
    // With no arguments the file comes from the dialog, which proposes "export" without an
    // extension.
    movieobj::TestDialog dialog;
    EXPECT_EQ(words(typed(m.get(), "exportimage", {})), (std::vector<std::string>{"<none>", "0"}));
    EXPECT_EQ(movieobj::TestDialog::proposed(), "export");
}

// The movie's frame replaces plain files only: a pipe, a device or a folder in its place is
// refused, told and answered with failure; a link to a file is followed, the link kept.
TEST_F(MovieExport, TheFrameReplacesOnlyAPlainFile) {
    Object m;
    setlong(m.get(), "autostart", 0);
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    // "exportimage" answers in the call itself, so no Notes are needed: the last atom of the
    // answer is 1 for success and 0 for failure.
    ruxtest::check_writer_targets("exportimage", "frame.png", [&](const std::string &target, auto &posted) {
        std::vector<std::string> answer;
        posted = pxmtest::posts_of([&] { answer = words(typed(m.get(), "exportimage", {sym(target.c_str())})); });
        return !answer.empty() && answer.back() == "1";
    });
}

// A frame that cannot be written names its file and why on the console and answers failure;
// the file it would have replaced stays as it was, and no temporary file is left: its folder
// missing, a folder this user may not write, a full disk.
TEST_F(MovieExport, AFrameThatCannotBeWrittenIsNamedWithWhy) {
    Object m;
    setlong(m.get(), "autostart", 0);
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    // The first callback builds the console text expected for a target; the second tries the
    // write, hands back the posts and tells whether success was answered. The same movie is used
    // for all the cases, so a failed write must leave it usable.
    ruxtest::check_write_failures(
        "frame.png", [](const std::string &target) { return "exportimage: could not write " + target; },
        [&](const std::string &target, std::vector<std::string> &posted) {
            std::vector<std::string> answer;
            posted = pxmtest::posts_of([&] { answer = words(typed(m.get(), "exportimage", {sym(target.c_str())})); });
            return !answer.empty() && answer.back() == "1";
        });
}

TEST_F(MovieExport, AMatrixBecomesAnImageFileWithItsPixels) {
    // Plane 0 is alpha and planes 1 to 3 are red, green and blue. The largest values are 7 * 30 =
    // 210, 5 * 40 = 200 and 7 * 5 = 35, so none overflows a byte.
    auto mat = pxmtest::make_matrix("char", 4, {8, 6});
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            pxmtest::put<unsigned char>(mat.get(), {x, y}, 0, 255);
            pxmtest::put<unsigned char>(mat.get(), {x, y}, 1, static_cast<unsigned char>(x * 30));
            pxmtest::put<unsigned char>(mat.get(), {x, y}, 2, static_cast<unsigned char>(y * 40));
            pxmtest::put<unsigned char>(mat.get(), {x, y}, 3, static_cast<unsigned char>(x * y));
        }
    // The same pixels as ffmpeg gives them in rgb24: row by row, three bytes each, without alpha.
    // The pixel at x 3, y 2 is 90, 80, 6; swapped planes or axes would show.
    std::string expected;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            expected += static_cast<char>(x * 30);
            expected += static_cast<char>(y * 40);
            expected += static_cast<char>(x * y);
        }
    // Passed by address to "matrix_to_image", which fills in the settings. The pair lives through
    // both rounds, so the second call gets the settings left by the first.
    struct Pair {
        plat::movie::AtomContainer settings;
        uint32_t filetype;
    } pair{nullptr, 0};
    Object m(8, 6);
    for (const char *name : {"frame", "frame.png"}) {
        SCOPED_TRACE(name);
        const std::string path = in_folder(name);
        // The atom is input and output: it goes in with the full path and comes back as the file
        // name written, with ".png" added when it was missing.
        t_atom a = sym(path.c_str());
        const long r = pxmtest::result_of(pxmtest::msg(m.get(), "matrix_to_image", mat.get(), 1L, &a, &pair));
        EXPECT_EQ(r, 0);
        EXPECT_EQ(text_of(a), "frame.png");
        const std::string written = in_folder("frame.png");
        // PNG loses nothing, so the bytes must match exactly.
        EXPECT_EQ(movietest::ffmpeg_frame(written, 0, "rgb24"), expected);
        EXPECT_NE(pair.settings, nullptr) << "the pair keeps the exporter's settings";
        ::unlink(written.c_str());
    }
    // The settings belong to the caller after the calls and are disposed of here, once.
    if (pair.settings) plat::movie::movie_framework().atoms_dispose(pair.settings);
    // A file type by name picks its exporter and extension.
    t_atom args[2] = {sym(in_folder("pic").c_str()), sym("jpeg")};
    // The pair may be null when the settings are not wanted. The type "jpeg" gives the extension
    // "jpg".
    EXPECT_EQ(pxmtest::result_of(pxmtest::msg(m.get(), "matrix_to_image", mat.get(), 2L, args, nullptr)), 0);
    EXPECT_EQ(text_of(args[0]), "pic.jpg");
    EXPECT_TRUE(has(movietest::ffprobe(in_folder("pic.jpg")), "codec_name=mjpeg"));
    ::unlink(in_folder("pic.jpg").c_str());
}

TEST_F(MovieExport, SavesAnswerTheFileWrittenAndMoveTheMoviesFileOnlyForSaveAs) {
    movieobj::TestDialog dialog;
    Object m;
    EXPECT_EQ(words(typed(m.get(), "savemovieas", {sym("x.mov")})), (std::vector<std::string>{"x.mov", "0"}))
        << "no movie";
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    // Asks the movie for its default data reference and turns it into a path. The handle returned
    // is the caller's to dispose of; the path stays empty if there is no reference.
    auto file_of_movie = [&] {
        plat::movie::Handle ref = nullptr;
        plat::movie::FourCC type = 0;
        std::string path;
        auto &f = plat::movie::movie_framework();
        if (f.movie_default_dataref(m->movie, &ref, &type) == 0 && ref) {
            f.dataref_path(ref, type, &path);
            f.handle_dispose(ref);
        }
        return path;
    };
    const std::string copy = in_folder("saved-copy.mov");
    EXPECT_EQ(words(typed(m.get(), "savemoviecopy", {sym(copy.c_str())})), (std::vector<std::string>{copy, "1"}));
    EXPECT_TRUE(has(movietest::ffprobe(copy), "nb_frames=60"));
    // A copy leaves the movie tied to the file it was read from; "savemovieas" below ties it to
    // the new one.
    EXPECT_EQ(file_of_movie(), test_movie());
    const std::string as = in_folder("saved-as.mov");
    EXPECT_EQ(words(typed(m.get(), "savemovieas", {sym(as.c_str())})), (std::vector<std::string>{as, "1"}));
    EXPECT_TRUE(has(movietest::ffprobe(as), "nb_frames=60"));
    EXPECT_EQ(file_of_movie(), as);
    // The dialog, cancelled: nothing written, "<none>".
    EXPECT_EQ(words(typed(m.get(), "savemoviecopy", {sym("dialog")})), (std::vector<std::string>{"<none>", "0"}));
    // From here the dialog double answers with a name. It comes back as a full path in the test
    // folder, and a message without arguments opens the dialog just as the word "dialog" does.
    movieobj::TestDialog::answer() = "chosen.mov";
    EXPECT_EQ(words(typed(m.get(), "savemoviecopy", {})), (std::vector<std::string>{in_folder("chosen.mov"), "1"}));
    EXPECT_EQ(movieobj::TestDialog::proposed(), "untitled.mov");
    for (const std::string &p : {copy, as, in_folder("chosen.mov")}) ::unlink(p.c_str());
}

}  // namespace

namespace {

using namespace movieobj;

// Has no SetUp of its own, so the test sets the search path and makes its sources itself.
class MovieExportFrames : public qttest::Started {};

// Every frame of the source reaches the export, whether its stream is copied or encoded again,
// from sources whose pictures come out of their decoder later than they go in.
TEST_F(MovieExportFrames, EveryFrameIsExported) {
    // A row with empty args has its stream copied; otherwise the word names the codec for encoding
    // anew. "frames" is text because it is compared with what ffprobe prints.
    struct Case {
        const char *source;
        std::vector<std::string> coding;
        const char *exporter;
        std::vector<const char *> args;
        const char *target;
        const char *frames;
    };
    // The fixed counts, 50 and 36, are what must come out again. Pictures still held in the
    // decoder at the end of the source would be missing if the export did not drain it.
    const std::vector<std::string> h264 = {"-c:v", "libx264", "-frames:v", "50"};
    const std::vector<std::string> vp9 = {"-c:v", "libvpx-vp9", "-frames:v", "36", "-deadline", "realtime"};
    const Case cases[] = {
        {"frames-h264.mov", h264, "AVI", {}, "h264.avi", "50"},
        {"frames-h264.mov", h264, "MPEG-4", {"mpeg4"}, "h264.mp4", "50"},
        {"frames-h264.mov", h264, "AVI", {"jpeg"}, "h264-jpeg.avi", "50"},
        {"frames-h264.mov", h264, "Movie", {"jpeg"}, "h264-jpeg.mov", "50"},
        {"frames-vp9.mkv", vp9, "Movie", {"jpeg"}, "vp9.mov", "36"},
        {"frames-vp9.mkv", vp9, "MPEG-4", {"mpeg4"}, "vp9.mp4", "36"},
        {"frames-vp9.mkv", vp9, "AVI", {"jpeg"}, "vp9.avi", "36"},
    };
    ASSERT_NE(movies_path(), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=30"};
        args.insert(args.end(), c.coding.begin(), c.coding.end());
        ASSERT_FALSE(movietest::made(c.source, args).empty());
        Object m;
        Notes notes(m.get());
        setlong(m.get(), "autostart", 0);
        ASSERT_EQ(read(m.get(), c.source).second, 1);
        std::vector<std::string> names;
        for (const t_atom &a : typed(m.get(), "getexporterlist", {})) names.push_back(text_of(a));
        // The exporter is looked up by name, because its index depends on which exporters take
        // this source.
        const auto it = std::find(names.begin(), names.end(), c.exporter);
        ASSERT_NE(it, names.end()) << ::testing::PrintToString(names);
        setlong(m.get(), "exporter", static_cast<long>(it - names.begin()));
        const std::string target = in_folder(c.target);
        std::vector<t_atom> message = {sym(target.c_str())};
        for (const char *a : c.args) message.push_back(sym(a));
        send(m.get(), "export", message);
        // Decoding and encoding a whole source can take long, so the wait is given its own limit.
        ASSERT_TRUE(run_until([&] { return !notes.typed("export").empty(); }, 20000));
        EXPECT_EQ(notes.typed("export"), (std::vector<std::vector<std::string>>{{target, "1"}}));
        // As many pictures as the file lists, and as ffprobe decodes (a last picture of no length
        // would be listed but left out).
        const std::string out = movietest::folder() + "/frames.txt";
        ASSERT_EQ(movietest::run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                                  "stream=nb_frames,nb_read_frames", "-of", "csv=p=0", target},
                                 out),
                  0);
        // The first number is the count the container lists, the second the pictures ffprobe
        // decoded, so 50 frames read "50,50" and a newline.
        EXPECT_EQ(movietest::read_file(out), std::string(c.frames) + "," + c.frames + "\n");
        ::unlink(target.c_str());
    }
}

}  // namespace
