// Effect, flash and panorama (VR) tracks, which only the tests' framework plays: effects laid
// over source tracks from "qtfx" files, flash variables, events and the start check, and the
// VR attributes and queries.
#include <gtest/gtest.h>

#include <cstring>

#include "movie_edit_util.h"
#include "qt_double.h"

namespace {

using namespace movieedit;
using namespace plat::movie;

// The effect type shared by the files made here and the effect offered to the framework. The two
// have to agree, or the file would name an effect that was not offered.
constexpr FourCC kEffect = fourcc('z', 'z', 'f', 'x');

// Googletest builds the fixture anew for each test, so each one starts with its own fw. The tests
// declare their Use of it before any object, and since C++ destroys locals in reverse order, the
// objects are gone before that Use ends.
class MovieSpecial : public qttest::Started {
protected:
    qttest::Double fw;
};

// Puts the highest byte first by shifting, so the result does not depend on the machine's byte
// order: 10 becomes 00 00 00 0a.
std::string be32(uint32_t v) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
    return s;
}

// The size field counts its own 8 bytes of header as well as the body, so the body "xx" gives a
// size of 10.
std::string atom(FourCC type, const std::string &body) { return be32(static_cast<uint32_t>(8 + body.size())) + be32(type) + body; }

// A "qtfx" file: a free atom, then the effect description of the effect type.
std::string qtfx_file(qttest::Double &f, const std::string &name, const std::string &before = atom(fourcc('f', 'r', 'e', 'e'), "xx")) {
    AtomContainer c = nullptr;
    f.atoms_new(&c);
    const FourCC type = kEffect;  // in the machine's order
    f.atoms_insert(c, 0, fourcc('w', 'h', 'a', 't'), 1, 0, &type, 4, nullptr);
    // The file comes with one source entry of its own. The test with two sources later counts two
    // such entries in the track's sample, which shows that the list was rewritten and not just
    // passed on.
    const uint32_t old = 1;
    f.atoms_insert(c, 0, fourcc('s', 'r', 'c', ' '), 1, 0, &old, 4, nullptr);
    // An entry that is neither the type nor a source, there to show that other parameters survive
    // the rewriting.
    f.atoms_insert(c, 0, fourcc('p', 'a', 'r', 'm'), 1, 0, "zz", 2, nullptr);
    std::string body;
    f.atoms_to_bytes(c, &body);
    f.atoms_dispose(c);
    const std::string path = in_folder(name);
    // What stands before the description makes a reader step over an atom to reach it. The bare
    // name is returned rather than the path, because that is what the messages are given.
    write_file(path, before + atom(fourcc('q', 't', 'f', 'x'), body));
    return name;
}

// Asks through the object's own messages. Tracks are numbered from 1, and a reply to gettrackname
// repeats the number first, so the name is its second word.
std::vector<std::string> names_of(void *x) {
    std::vector<std::string> out;
    const long n = atom_getlong(&typed(x, "gettrackcount", {})[0]);
    for (long i = 1; i <= n; ++i) out.push_back(words(x, "gettrackname", {lng(i)})[1]);
    return out;
}

// The opened movie has a video and a sound track, and the copy from u.mov becomes track 3. The
// effect is laid over tracks 1 and 3, which adds tracks 4 to 6: the copies of both sources, then
// the effect itself.
TEST_F(MovieSpecial, AnEffectRunsOverCopiesOfItsSources) {
    qttest::Use use(fw);
    // The second argument matches the number of source tracks the test passes on: 2 here, 1 in the
    // test of unreadable files.
    fw.offer_effect(kEffect, 2);
    Opened m;
    ASSERT_TRUE(m.ok);
    send(m.get(), "copy", {sym("u.mov"), sym("track"), lng(1), lng(-1)});
    send(m.get(), "cut", {sym("track"), lng(3), lng(400), lng(600)});  // the second source is the shorter
    const std::string file = qtfx_file(fw, "two.qtfx");
    // After the file come two numbers, then the source tracks. The first number is the start. With
    // the second at 0, the effect's length comes from the sources.
    send(m.get(), "addfxtrack", {sym(file.c_str()), lng(0), lng(0), lng(1), lng(3)});
    // The copies are appended with the second source first. The checks below rely on these places:
    // 4 is the copy of source 2, 5 the copy of source 1 and 6 the effect.
    EXPECT_EQ(names_of(m.get()), (std::vector<std::string>{"\324unnamed video\325", "\324unnamed sound\325",
                                                           "\324unnamed video\325", "___effect_src2", "___effect_src1",
                                                           "___effect_track"}));
    EXPECT_EQ(words(m.get(), "gettrackduration", {lng(6)}), (std::vector<std::string>{"6", "400"}))
        << "as long as the shorter source";
    // The smallest number a signed 16-bit layer can hold. QuickTime draws lower layers in front,
    // so the effect covers its sources.
    EXPECT_EQ(words(m.get(), "gettracklayer", {lng(6)}), (std::vector<std::string>{"6", "-32768"}));
    // The object's own flag and the question put to the movie have to agree.
    EXPECT_EQ(m->fx_flag, 1);
    EXPECT_EQ(pxm::pxm_qt_movie_hasfxtrack(m->movie), 1);
    // The effect's sources named anew from its component, the inputs read from the copies.
    Track effect = fw.movie_track(m->movie, 6);
    EXPECT_EQ(fw.track_reference(effect, fourcc('s', 's', 'r', 'c'), 1), fw.movie_track(m->movie, 4)) << "B first";
    // Reference 2 leads to the copy of the first source, so the references run opposite to the
    // order in which the message named the tracks.
    EXPECT_EQ(fw.track_reference(effect, fourcc('s', 's', 'r', 'c'), 2), fw.movie_track(m->movie, 5));
    std::string sample;
    // An effect track's media holds the effect description as its sample, so reading the sample at
    // time 0 shows what the object made of the file.
    ASSERT_EQ(fw.media_sample(fw.track_media(effect), 0, &sample, nullptr), kOk);
    AtomContainer desc = nullptr;
    ASSERT_EQ(fw.atoms_from_bytes(sample, &desc), kOk);
    EXPECT_EQ(fw.atoms_count(desc, 0, fourcc('s', 'r', 'c', ' ')), 2);
    EXPECT_EQ(fw.atoms_count(desc, 0, fourcc('p', 'a', 'r', 'm')), 1) << "the other parameters pass unchanged";
    fw.atoms_dispose(desc);

    // A single undo has to take back the whole addition, both copies included, and leaves tracks 1
    // to 3.
    send(m.get(), "undo");
    EXPECT_EQ(names_of(m.get()).size(), 3u) << "undo removes the three";
    // Added again so that deletefxtrack has something to remove. It is given no track number and
    // must find the copies as well as the effect.
    send(m.get(), "addfxtrack", {sym(file.c_str()), lng(0), lng(0), lng(1), lng(3)});
    send(m.get(), "deletefxtrack");
    EXPECT_EQ(names_of(m.get()).size(), 3u) << "deletefxtrack removes them";
}

TEST_F(MovieSpecial, AnEffectFileThatCannotBeReadAddsNothing) {
    qttest::Use use(fw);
    fw.offer_effect(kEffect, 1);
    Opened m;
    ASSERT_TRUE(m.ok);
    send(m.get(), "cut", {lng(0), lng(10)});
    // Taken after an edit. If a refused file had saved a new state for undo, the pointer compared
    // in the loop would differ.
    void *state = m->editstate;
    struct Case {
        const char *name;
        std::string bytes;
    };
    // The first file is well formed but has no atom of the wanted type, so the search runs to its
    // end. In the second, a usable type follows the atom of size 0: a reader that took the size
    // for a bare header would go on and find it.
    const Case cases[] = {
        {"none.qtfx", atom(fourcc('f', 'r', 'e', 'e'), "abc")},
        // An atom of size 0 would be read forever; one reaching past the end would allocate it.
        {"zero.qtfx", be32(0) + be32(fourcc('f', 'r', 'e', 'e')) + atom(fourcc('q', 't', 'f', 'x'), "x")},
        {"past.qtfx", be32(0xfffffff0u) + be32(fourcc('q', 't', 'f', 'x')) + "body"},
        {"short.qtfx", "\x00\x00"},
        {"empty.qtfx", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(in_folder(c.name), c.bytes);
        send(m.get(), "addfxtrack", {sym(c.name), lng(0), lng(0), lng(1)});
        // Still only the opened movie's own video and sound.
        EXPECT_EQ(names_of(m.get()).size(), 2u);
        EXPECT_EQ(m->editstate, state) << "not even the edit state changes";
    }
    // The message is looked for among all posts, so others posted along with it do no harm.
    const std::vector<std::string> posts = pxmtest::posts_of([&] { send(m.get(), "addfxtrack", {sym("nosuch.qtfx")}); });
    EXPECT_NE(std::find(posts.begin(), posts.end(), "pxm.qt.movie: could not locate qtfx file nosuch.qtfx"), posts.end())
        << ::testing::PrintToString(posts);

    // One source: its copy and the effect, over the source from the start given.
    send(m.get(), "addfxtrack", {sym(qtfx_file(fw, "one.qtfx").c_str()), lng(100), lng(0), lng(1)});
    // The same object still takes a good file after all the refusals. The copy and the effect
    // become tracks 3 and 4, and the effect's offset is the 100 given.
    EXPECT_EQ(names_of(m.get()), (std::vector<std::string>{"\324unnamed video\325", "\324unnamed sound\325", "___effect_src1",
                                                           "___effect_track"}));
    EXPECT_EQ(words(m.get(), "gettrackoffset", {lng(4)}), (std::vector<std::string>{"4", "100"}));
}

// A flash file: its header, then the frames' tags (each a code and its bytes).
std::string swf(const std::vector<std::pair<int, std::string>> &tags) {
    std::string s = "FWS";
    s += '\x06';
    // The length is passed because the literal consists of zero bytes, at which a plain C string
    // would end. The file length field is left at 0.
    s += std::string("\x00\x00\x00\x00", 4);
    s += '\x00';                   // a frame rectangle of 0-bit fields
    s += std::string("\x00\x0c\x02\x00", 4);  // frame rate, frame count
    for (const auto &t : tags) {
        // A tag's head is 16 bits: the code in the upper ten, the length in the lower six. A
        // length of 0x3f would announce a 32-bit length after the head, so 0x3e is the cap, and
        // the head is true only for bodies of up to 62 bytes. Code 12 with 3 bytes gives 0x0303.
        const unsigned head = (static_cast<unsigned>(t.first) << 6) | static_cast<unsigned>(std::min<size_t>(t.second.size(), 0x3e));
        // The format stores its numbers with the low byte first.
        s += static_cast<char>(head & 0xff);
        s += static_cast<char>(head >> 8);
        s += t.second;
    }
    return s;
}

// The stop action and the zero that ends an action list. The explicit length keeps that zero in
// the string.
const std::string kStop("\x07\x00", 2);

// A movie whose one track is flash media holding the file as its sample.
Movie flash_movie(qttest::Double &f, const std::string &bytes) {
    Movie m = nullptr;
    f.movie_new(kMovieActive, &m);
    Track t = nullptr;
    Media md = nullptr;
    f.track_new(m, 0, 0, 0, &t);
    f.media_new(t, fourcc('f', 'l', 's', 'h'), 600, nullptr, 0, &md);
    ImageDescription d;
    d.codec = fourcc('f', 'l', 's', 'h');
    Handle desc = nullptr;
    f.handle_new(&d, sizeof d, &desc);
    // Receives the media time at which the sample was put. The insertion below needs it to lay
    // that same stretch into the track: 600 units at a time scale of 600, one second.
    TimeValue at = 0;
    f.media_begin_edits(md);
    f.media_add_sample(md, bytes.data(), bytes.size(), 600, desc, 1, 0, &at);
    f.media_end_edits(md);
    f.track_insert_media(t, 0, at, 600, kFixedOne);
    f.handle_dispose(desc);
    return m;
}

TEST_F(MovieSpecial, AStopInTheFirstFrameKeepsAFlashMovieFromStarting) {
    qttest::Use use(fw);
    struct Case {
        const char *name;
        std::string file;
        bool starts;
    };
    // Code 1 shows a frame, so an action tag (code 12) before the first of these belongs to frame
    // 1. There the stop comes second in its list, so the check has to walk past another action. In
    // "tag past the end" the head 0x033f is code 12 with the long form, its length 0x7fffffff; cut
    // to the bytes there are, the stop is still found. In "action past the end" action 0x96 claims
    // 0x7fff bytes, and no stop is met.
    const Case cases[] = {
        {"no actions", swf({{1, ""}, {0, ""}}), true},
        {"stop in frame 1", swf({{12, std::string("\x06\x07\x00", 3)}, {1, ""}, {0, ""}}), false},
        {"stop in frame 2", swf({{1, ""}, {12, kStop}, {1, ""}, {0, ""}}), true},
        // Lengths reaching past the sample are read no further than its end.
        {"action past the end", swf({{12, std::string("\x96\xff\x7f", 3)}}), true},
        {"tag past the end", swf({}) + std::string("\x3f\x03\xff\xff\xff\x7f\x07\x00", 8), false},
        {"not flash", "CWS", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, with autostart left as it is, so that only the file decides
        // whether the movie starts.
        Object x;
        pxm_object_method(x.get(), gensym("open"), flash_movie(fw, c.file), nullptr);
        // Whatever opening left on the main queue runs before the rate is read.
        pxmtest::run_queue();
        ASSERT_NE(x->movie, nullptr);
        EXPECT_EQ(fw.movie_rate(x->movie) != 0, c.starts);
    }
}

TEST_F(MovieSpecial, FlashVariablesAndEvents) {
    qttest::Use use(fw);
    Object x;
    setlong(x.get(), "autostart", 0);
    pxm_object_method(x.get(), gensym("open"), flash_movie(fw, swf({{0, ""}})), nullptr);
    ASSERT_NE(x->controller, nullptr) << "a flash movie gets its controller";
    // The name is split at the dot into a path and a variable, which the framework's map joins
    // with a bar. A name without a dot has an empty path, hence "|top". Values are stored as text,
    // a float with six decimals.
    send(x.get(), "flash_var", {sym("a/b.c"), pxmtest::afloat(1.5f)});
    send(x.get(), "flash_var", {sym("top"), lng(3)});
    EXPECT_EQ(fw.flash_vars["a/b|c"], "1.500000");
    EXPECT_EQ(fw.flash_vars["|top"], "3");
    EXPECT_EQ(words(x.get(), "getflash_var", {sym("a/b.c")}), (std::vector<std::string>{"a/b.c", "1.500000"}));
    // An unknown variable gets no reply at all, not an empty value.
    EXPECT_TRUE(words(x.get(), "getflash_var", {sym("nosuch")}).empty());
    const std::vector<std::string> posts =
        pxmtest::posts_of([&] { send(x.get(), "flash_var", {sym(std::string(1100, 'v').c_str()), lng(1)}); });
    EXPECT_EQ(posts.size(), 1u) << "a name longer than its buffer is refused";

    // The arguments are the position and the button. Going down sends a click and then a move;
    // holding it sends only a move; letting go sends the click's end and a move. The three
    // messages thus make 2 + 1 + 2 = 5 events, and the actions are run once for each.
    send(x.get(), "mouse", {lng(10), lng(20), lng(1)});
    EXPECT_EQ(fw.flash_events, (std::vector<std::string>{"clik", "move"}));
    EXPECT_EQ(fw.flash_event_log[0].h, 10);
    EXPECT_EQ(fw.flash_event_log[0].v, 20);
    send(x.get(), "mouse", {lng(10), lng(20), lng(1)});
    send(x.get(), "mouse", {lng(10), lng(20), lng(0)});
    EXPECT_EQ(fw.flash_events, (std::vector<std::string>{"clik", "move", "move", "cend", "move"}));
    EXPECT_EQ(fw.actions_run, 5);
    send(x.get(), "keypress", {lng(1), lng(2), lng(3)});
    ASSERT_EQ(fw.flash_event_log.size(), 6u);
    const FlashEvent &key = fw.flash_event_log.back();
    // The last two arguments change places: 1, 2, 3 arrive as 1, 3, 2 behind a leading 0.
    EXPECT_EQ(std::vector<int32_t>(key.payload, key.payload + 4), (std::vector<int32_t>{0, 1, 3, 2}));

    void *made = pxm_object_new(gensym("flash_char"));
    ASSERT_NE(made, nullptr) << "made by name";
    pxm_object_free(made);
}

// A panorama movie: a VR track of one sample per node and a panorama track whose samples hold the
// nodes' data (or an object track, whose samples hold the objects' data).
struct Panorama {
    Movie movie = nullptr;
    Track vr = nullptr;
};
struct NodeData {
    FourCC media, atom;  // the track's media type and the type of its samples' first atom
    size_t at, step;     // where node i's two numbers are written: 10 + i at `at`, 20 + i a step on
};
const NodeData kPanoramaNodes{fourcc('p', 'a', 'n', 'o'), fourcc('p', 'd', 'a', 't'), 56, 2};
// The numbers here are 4 bytes apart, against 2 in panorama data, so data has to reach 16 + 2 * 4
// = 24 bytes to hold them; a panorama's needs 56 + 2 * 2 = 60.
const NodeData kObjectNodes{fourcc('o', 'b', 'j', 'e'), fourcc('o', 'b', 'j', 'i'), 16, 4};
Panorama panorama(qttest::Double &f, const std::vector<std::pair<uint32_t, FourCC>> &nodes, const std::string &pdat,
                  const NodeData &kind = kPanoramaNodes) {
    Panorama p;
    f.movie_new(kMovieActive, &p.movie);
    ImageDescription d;
    Handle desc = nullptr;
    f.handle_new(&d, sizeof d, &desc);
    // Both tracks get one sample of 10 units per node, so node i begins at time 10 * i in either:
    // the third at 20.
    for (FourCC type : {fourcc('q', 't', 'v', 'r'), kind.media}) {
        Track t = nullptr;
        Media md = nullptr;
        f.track_new(p.movie, 0, 0, 0, &t);
        f.media_new(t, type, 600, nullptr, 0, &md);
        f.media_begin_edits(md);
        for (size_t i = 0; i < nodes.size(); ++i) {
            AtomContainer c = nullptr;
            f.atoms_new(&c);
            std::string data = pdat;
            // Only the first byte of each number is written and the rest keep the zeros passed in,
            // which reads as 10 + i and 20 + i on a little-endian machine. Shorter data is stored
            // untouched.
            if (data.size() >= kind.at + 2 * kind.step)
                data[kind.at] = static_cast<char>(10 + i), data[kind.at + kind.step] = static_cast<char>(20 + i);
            f.atoms_insert(c, 0, kind.atom, 1, 0, data.data(), data.size(), nullptr);
            std::string bytes;
            f.atoms_to_bytes(c, &bytes);
            f.atoms_dispose(c);
            f.media_add_sample(md, bytes.data(), bytes.size(), 10, desc, 1, 0, nullptr);
        }
        f.media_end_edits(md);
        f.track_insert_media(t, 0, 0, static_cast<TimeValue>(10 * nodes.size()), kFixedOne);
        if (type == fourcc('q', 't', 'v', 'r')) p.vr = t;
    }
    // One description serves the samples of both tracks, so it is released only after the loop.
    f.handle_dispose(desc);
    VRRec &v = f.viewer(p.vr);
    v.nodes = nodes;
    // The viewer starts at the first node, so the list must not be empty.
    v.node = nodes.front().first;
    return p;
}

TEST_F(MovieSpecial, TheViewOfAPanorama) {
    qttest::Use use(fw);
    {
        // The framework's movies hold no VR track.
        Opened plain;
        EXPECT_EQ(getlong(plain.get(), "vrquality"), 0);
        EXPECT_TRUE(words(plain.get(), "getvrnodelist", {}).empty());
        EXPECT_EQ(words(plain.get(), "getvrframes", {}), (std::vector<std::string>{"0", "0"}));
    }
    Object x;
    setlong(x.get(), "autostart", 0);
    // The node numbers are out of order on purpose of the checks below: a sorted list, or a number
    // taken for a place, would give other answers. The 60 bytes are just enough for the frame
    // counts.
    const Panorama p = panorama(fw, {{7, fourcc('p', 'a', 'n', 'o')}, {9, fourcc('o', 'b', 'j', 'e')}, {4, fourcc('p', 'a', 'n', 'o')}},
                                std::string(60, '\0'));
    pxm_object_method(x.get(), gensym("open"), p.movie, nullptr);
    VRRec &v = fw.viewer(p.vr);
    struct Case {
        long set;
        int32_t framework;
    };
    // Levels outside the range are clipped before they are translated: 7 ends at the top value
    // 1023 and -3 at 0, while 2 lies between at 512.
    for (const Case &c : {Case{7, 1023}, Case{-3, 0}, Case{2, 512}}) {
        setlong(x.get(), "vrquality", c.set);
        EXPECT_EQ(v.properties[2], c.framework) << c.set;
    }
    v.properties[2] = 300;
    EXPECT_EQ(getlong(x.get(), "vrquality"), 300) << "a value of no level is answered as it is";
    setlong(x.get(), "vrcorrection", 5);
    EXPECT_EQ(v.properties[1], 2);
    // Set to something other than degrees first, so that the 0 checked below can only come from
    // setting the pan.
    v.units = 1;
    setfloat(x.get(), "vrpan", 90.0f);
    EXPECT_EQ(v.units, 0) << "degrees";
    EXPECT_FLOAT_EQ(getfloat(x.get(), "vrpan"), 90.0f);
    EXPECT_EQ(words(x.get(), "getvrnodelist", {}), (std::vector<std::string>{"7", "9", "4"})) << "in the atoms' order";
    // Node 4 is the third in the list, so i is 2 and its data holds 10 + 2 and 20 + 2.
    setlong(x.get(), "vrnode", 4);
    EXPECT_EQ(getlong(x.get(), "vrnode"), 4);
    EXPECT_EQ(words(x.get(), "getvrframes", {}), (std::vector<std::string>{"12", "22"})) << "the third node's data";
    // An object node: quality and correction are a panorama's.
    setlong(x.get(), "vrnode", 9);
    setlong(x.get(), "vrquality", 4);
    EXPECT_EQ(v.properties[2], 300) << "unchanged";
    // The property still holds 300, but for an object node the answer is 0 without regard to it.
    EXPECT_EQ(getlong(x.get(), "vrquality"), 0);
    v.property_error = -50;
    // Back to a panorama node, since at an object node the quality is not taken from the framework
    // and its error would not show.
    setlong(x.get(), "vrnode", 7);
    const std::vector<std::string> posts = pxmtest::posts_of([&] { getlong(x.get(), "vrquality"); });
    EXPECT_NE(std::find(posts.begin(), posts.end(), "pxm.qt.movie: error -50 getting quality"), posts.end())
        << ::testing::PrintToString(posts);
}

TEST_F(MovieSpecial, OneNodeOrShortDataChangeNothing) {
    qttest::Use use(fw);
    Object x;
    setlong(x.get(), "autostart", 0);
    // Panorama data too short to hold the frame counts.
    const Panorama p = panorama(fw, {{3, fourcc('p', 'a', 'n', 'o')}}, std::string(40, '\0'));
    pxm_object_method(x.get(), gensym("open"), p.movie, nullptr);
    // Node 8 is not in the list either, and the visited record shows that the framework was not
    // even asked to go there.
    setlong(x.get(), "vrnode", 8);
    EXPECT_TRUE(fw.viewer(p.vr).visited.empty()) << "one node: nowhere to go";
    EXPECT_EQ(words(x.get(), "getvrframes", {}), (std::vector<std::string>{"0", "0"}));
}

TEST_F(MovieSpecial, AnObjectMoviesFrameCountsComeFromItsObjectData) {
    qttest::Use use(fw);
    struct Case {
        size_t size;
        std::vector<std::string> frames;
    };
    // The two 32-bit numbers at bytes 16 and 20, when the data holds them.
    for (const Case &c : {Case{24, {"11", "21"}}, Case{23, {"0", "0"}}}) {
        SCOPED_TRACE(c.size);
        Object x;
        setlong(x.get(), "autostart", 0);
        const Panorama p = panorama(fw, {{2, fourcc('o', 'b', 'j', 'e')}, {5, fourcc('o', 'b', 'j', 'e')}},
                                    std::string(c.size, '\0'), kObjectNodes);
        pxm_object_method(x.get(), gensym("open"), p.movie, nullptr);
        setlong(x.get(), "vrnode", 5);
        EXPECT_EQ(words(x.get(), "getvrframes", {}), c.frames);
    }
}

TEST_F(MovieSpecial, ATrackWithoutMediaHasNoTypeCodeNorCodec) {
    qttest::Use use(fw);
    Movie movie = nullptr;
    fw.movie_new(kMovieActive, &movie);
    Track t = nullptr;
    // No media is made for this track, so the queries that depend on media give no reply, while
    // whether it is enabled is still answered.
    fw.track_new(movie, 0, 0, 0, &t);
    Object x;
    setlong(x.get(), "autostart", 0);
    pxm_object_method(x.get(), gensym("open"), movie, nullptr);
    ASSERT_EQ(words(x.get(), "gettrackcount", {}), (std::vector<std::string>{"1"}));
    EXPECT_TRUE(words(x.get(), "gettracktypecode", {lng(1)}).empty());
    EXPECT_TRUE(words(x.get(), "gettrackcodec", {lng(1)}).empty());
    EXPECT_TRUE(words(x.get(), "gettracktimescale", {lng(1)}).empty());
    EXPECT_EQ(words(x.get(), "gettrackenabled", {lng(1)}), (std::vector<std::string>{"1", "1"}));
}

}  // namespace
