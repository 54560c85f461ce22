// The movie's connection to a movie component's output, against a test component object that
// answers the messages the movie asks and a framework whose output instance records its calls:
// the connection opened at the first frame in component mode and the movie drawing into the
// component's world, kept while the movie owns the component, opened again when another user
// took it, shared outputs joined without opening them, failures, and the release.
#include <algorithm>
#include <cstring>

#include "movie_object_util.h"
#include "qt_double.h"

namespace {

using namespace movieobj;
namespace mv = plat::movie;

// The test component object: every question is noted; "getcount" answers the count, "is_owner"
// whether the key took the component last, "getgworld" the world.
struct t_standin {
    // Has to stay the first member: the object system treats a pointer to the whole struct as a
    // pointer to its t_object.
    t_object ob;
};
// Kept outside the object, so that a test can set the answers and read the questions without
// reaching into it. The handlers ignore which object was asked, so this serves one component at a
// time.
struct Standin {
    std::vector<std::string> asked;
    // 1 makes the movie open the output itself; with 2 it joins an output already in use.
    long count = 1;
    void *owner = nullptr;
    mv::World world = nullptr;
};
Standin g_standin;

// Returns null, so that handlers with nothing to say can end with it.
void *note(const char *what) {
    g_standin.asked.emplace_back(what);
    return nullptr;
}
void *standin_getcount(t_standin *, void *) {
    note("getcount");
    // Method results travel as pointers, so the number is widened to pointer size and cast.
    return reinterpret_cast<void *>(static_cast<intptr_t>(g_standin.count));
}
void *standin_is_owner(t_standin *, void *key) {
    note("is_owner");
    // The test for a null key matters because owner starts out null: without it, a null key would
    // count as the owner.
    return reinterpret_cast<void *>(static_cast<intptr_t>(key && key == g_standin.owner ? 1 : 0));
}
void *standin_access(t_standin *, void *key) {
    // Ownership passes to whoever asked last, without refusal; the tests imitate a rival by
    // setting the owner directly.
    g_standin.owner = key;
    return note("access");
}
void *standin_clear_misc(t_standin *, void *) { return note("clear_misc"); }
void *standin_getgworld(t_standin *, void *) {
    note("getgworld");
    return g_standin.world;
}

t_class *standin_class() {
    // The static makes the class once, at first use, and later tests share it; registering happens
    // inside the same initializer.
    static t_class *c = [] {
        t_class *k = pxm_class_new("movietest_component", nullptr, nullptr, sizeof(t_standin), A_CANT, 0);
        pxm_class_addmethod(k, reinterpret_cast<t_method>(standin_getcount), "getcount", A_CANT, 0);
        pxm_class_addmethod(k, reinterpret_cast<t_method>(standin_is_owner), "is_owner", A_CANT, 0);
        pxm_class_addmethod(k, reinterpret_cast<t_method>(standin_access), "access", A_CANT, 0);
        pxm_class_addmethod(k, reinterpret_cast<t_method>(standin_clear_misc), "clear_misc", A_CANT, 0);
        pxm_class_addmethod(k, reinterpret_cast<t_method>(standin_getgworld), "getgworld", A_CANT, 0);
        pxm_class_register(k);
        return k;
    }();
    return c;
}

// A framework whose output instances note the calls that end, set up and begin their output.
class OutputDouble : public qttest::Double {
public:
    std::vector<int> calls;
    int32_t mode = -1;
    // 0 matches none of the noted calls, so by default all of them succeed.
    int16_t failing = 0;  // the call that fails
    int32_t component_call(mv::Instance i, int16_t selector, void *param) override {
        // Calls 5 to 7 are answered here and do not reach the base double; all other selectors
        // pass through.
        if (selector < 5 || selector > 7) return Double::component_call(i, selector, param);
        calls.push_back(selector);
        // Noted before the result is decided, so a refused mode is recorded too; -1 stands for a
        // call without a value.
        if (selector == 7) mode = param ? *static_cast<int32_t *>(param) : -1;
        return selector == failing ? -2010 : mv::kOk;
    }
};

bool has_post(const std::vector<std::string> &posts, const std::string &text) {
    return std::any_of(posts.begin(), posts.end(), [&](const std::string &p) { return p.find(text) != std::string::npos; });
}

class MovieComponentConnection : public qttest::Started {
protected:
    void SetUp() override {
        ASSERT_FALSE(test_movie().empty());
        ASSERT_NE(movies_path(), 0);
        // The double has to be in place first, so that the movie code under test and the instance
        // and world made below all use the same framework.
        use = std::make_unique<qttest::Use>(dbl);
        const mv::Component vout =
            dbl.component_next(nullptr, mv::ComponentDescription{mv::kVideoOutput, 0, 0, 0, 0});
        ASSERT_EQ(dbl.component_open(vout, &instance), mv::kOk);
        ASSERT_EQ(dbl.world_new(&world, mv::k32ARGB, mv::Rect16{0, 0, 240, 320}), mv::kOk);
        // Clears questions, count and owner left by the previous test. The world is set after it,
        // because the assignment would wipe it.
        g_standin = Standin{};
        g_standin.world = world;
        component = object_alloc(standin_class());
    }
    void TearDown() override {
        // Everything is released while the double is still in use, and only then is the double
        // withdrawn. The null checks cover a SetUp that stopped halfway.
        object_free(component);
        if (world) dbl.world_dispose(world);
        if (instance) dbl.component_close(instance);
        use.reset();
    }
    // Component mode on the movie, with the test's instance and component object.
    void component_mode(Object &m, int32_t mode = 3) {
        // Sets the movie's fields directly; nothing is opened until the next output call finds the
        // movie in component mode.
        m->compmode = 1;
        m->compinstance = instance;
        m->compobject = component;
        m->compmodevalue = mode;
    }
    std::string world_cells() {
        const mv::PixMap *pm = dbl.world_pixmap(world);
        const size_t rowbytes = static_cast<size_t>(pm->rowbytes & mv::kRowBytesMask);
        std::string out;
        // Copies 320 x 4 bytes of each row and skips the padding, giving 307200 bytes that can be
        // compared with the decoder's packed frames.
        for (size_t y = 0; y < 240; ++y) out.append(static_cast<const char *>(pm->base) + y * rowbytes, 320 * 4);
        return out;
    }
    OutputDouble dbl;
    // Declared after dbl and so destroyed before it, which keeps the double alive for as long as
    // it is in use.
    std::unique_ptr<qttest::Use> use;
    mv::Instance instance = nullptr;
    mv::World world = nullptr;
    void *component = nullptr;
};

TEST_F(MovieComponentConnection, TheFirstFrameOpensTheOutputAndTheMovieDrawsIntoTheComponentsWorld) {
    Object m;
    // Must come before the read: a movie that started by itself would move off the frame being
    // compared.
    setlong(m.get(), "autostart", 0);
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    component_mode(m, 3);
    send(m.get(), "frame", {lng(5)});
    pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {320, 240});
    // Compared after the output call to show that the matrix passed in was not drawn into.
    const std::string untouched = cells(out.get());
    t_pxm_result result = PXM_ERR_NONE;
    const auto posts = pxmtest::posts_of([&] { result = output(m.get(), out.get()); });
    EXPECT_EQ(result, PXM_ERR_SUPPRESS) << "no matrix leaves";
    EXPECT_EQ(g_standin.asked, (std::vector<std::string>{"getcount", "access", "clear_misc", "getgworld"}));
    // 6 comes first, so that output still running is ended before the mode changes; 5 begins it
    // once the mode is set.
    EXPECT_EQ(dbl.calls, (std::vector<int>{6, 7, 5})) << "ended, set to the stored mode, begun";
    EXPECT_EQ(dbl.mode, 3);
    EXPECT_TRUE(has_post(posts, "pxm.qt.movie: opening connection...")) << ::testing::PrintToString(posts);
    EXPECT_TRUE(has_post(posts, "success")) << ::testing::PrintToString(posts);
    EXPECT_EQ(m->compconnected, 1);
    EXPECT_EQ(cells(out.get()), untouched);
    // Each byte may be off by 2, which leaves room for rounding when two decoders convert colours.
    EXPECT_LE(max_difference(world_cells(), movietest::ffmpeg_frame(test_movie(), 5, "argb")), 2)
        << "the frame is drawn into the component's world";

    // Released, the movie draws into its own world again.
    pxm::pxm_qt_movie_component_release(m.get());
    EXPECT_EQ(m->compoutput, nullptr);
    EXPECT_EQ(m->soundcount, 0);
    // Component mode is left as well, so that the next output fills the matrix and answers
    // PXM_ERR_NONE again.
    m->compmode = 0;
    send(m.get(), "frame", {lng(0)});
    ASSERT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
    EXPECT_LE(max_difference(cells(out.get()), movietest::ffmpeg_frame(test_movie(), 0, "argb")), 2);
    EXPECT_LE(max_difference(world_cells(), movietest::ffmpeg_frame(test_movie(), 5, "argb")), 2)
        << "the component's world keeps its last frame";
}

TEST_F(MovieComponentConnection, TheOwnerKeepsTheConnectionAndOpensItAgainWhenAnotherUserTookTheComponent) {
    Object m;
    setlong(m.get(), "autostart", 0);
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    component_mode(m);
    pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {320, 240});
    ASSERT_EQ(output(m.get(), out.get()), PXM_ERR_SUPPRESS);
    // The first output above opened the connection; clearing both records leaves only what the
    // later frames ask and call.
    g_standin.asked.clear();
    dbl.calls.clear();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(output(m.get(), out.get()), PXM_ERR_SUPPRESS);
    EXPECT_EQ(g_standin.asked, (std::vector<std::string>(3, "is_owner"))) << "only asked whether it still owns";
    EXPECT_TRUE(dbl.calls.empty());
    int other = 0;
    // Any address but the movie's will do as a rival key, since keys are only compared and never
    // followed.
    g_standin.owner = &other;
    g_standin.asked.clear();
    EXPECT_EQ(output(m.get(), out.get()), PXM_ERR_SUPPRESS);
    // Once "is_owner" answers 0, the movie goes through the same steps as for its first frame.
    EXPECT_EQ(g_standin.asked, (std::vector<std::string>{"is_owner", "getcount", "access", "clear_misc", "getgworld"}));
    EXPECT_EQ(dbl.calls, (std::vector<int>{6, 7, 5}));
    EXPECT_EQ(g_standin.owner, m.get());
    // A rebuilt offscreen world takes the movie from the component's: the next frame routes it back.
    pxm_object_method(m.get(), gensym("mreset"));
    send(m.get(), "frame", {lng(7)});
    EXPECT_EQ(output(m.get(), out.get()), PXM_ERR_SUPPRESS);
    // Frame 7 appearing in the component's world shows that the movie was routed back there after
    // the reset.
    EXPECT_LE(max_difference(world_cells(), movietest::ffmpeg_frame(test_movie(), 7, "argb")), 2);
    // A new movie opens the connection anew.
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    g_standin.asked.clear();
    EXPECT_EQ(output(m.get(), out.get()), PXM_ERR_SUPPRESS);
    EXPECT_EQ(g_standin.asked, (std::vector<std::string>{"getcount", "access", "clear_misc", "getgworld"}))
        << "not asked whether it owns: the connection was the old movie's";
    EXPECT_EQ(m->compconnected, 1);
}

TEST_F(MovieComponentConnection, ASharedOutputIsJoinedWithoutOpeningIt) {
    Object m;
    setlong(m.get(), "autostart", 0);
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    component_mode(m);
    g_standin.count = 2;
    pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {320, 240});
    t_pxm_result result = PXM_ERR_NONE;
    const auto posts = pxmtest::posts_of([&] { result = output(m.get(), out.get()); });
    EXPECT_EQ(result, PXM_ERR_SUPPRESS);
    // Neither "access" nor "clear_misc" is sent, so the other user keeps the component; the movie
    // only fetches the world to draw into.
    EXPECT_EQ(g_standin.asked, (std::vector<std::string>{"getcount", "getgworld"}));
    EXPECT_TRUE(dbl.calls.empty());
    EXPECT_FALSE(has_post(posts, "opening connection")) << ::testing::PrintToString(posts);
    EXPECT_EQ(m->compconnected, 1);
    EXPECT_LE(max_difference(world_cells(), movietest::ffmpeg_frame(test_movie(), 0, "argb")), 2);
}

TEST_F(MovieComponentConnection, AnOutputThatDoesNotOpenLeavesTheMovieUnconnected) {
    struct Case {
        const char *what;
        int16_t failing;
        bool world;
        // The selectors expected up to the failure: a refused mode stops before 5, while a missing
        // world is noticed only after all three have succeeded.
        std::vector<int> calls;
        const char *posted;
    };
    for (const Case &c : {Case{"mode refused", 7, true, {6, 7}, "failed"}, Case{"begin refused", 5, true, {6, 7, 5}, "failed"},
                          Case{"no world", 0, false, {6, 7, 5}, "failed"}}) {
        SCOPED_TRACE(c.what);
        Object m;
        setlong(m.get(), "autostart", 0);
        ASSERT_EQ(read(m.get(), "t.mov").second, 1);
        component_mode(m);
        // The double and the component's answers are shared by the three cases, so each case sets
        // them anew before its movie draws.
        dbl.failing = c.failing;
        dbl.calls.clear();
        g_standin.world = c.world ? world : nullptr;
        pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {320, 240});
        const std::string untouched = cells(out.get());
        // Starts as the opposite of the expected value, so PXM_ERR_NONE below must come from the
        // call.
        t_pxm_result result = PXM_ERR_SUPPRESS;
        const auto posts = pxmtest::posts_of([&] { result = output(m.get(), out.get()); });
        EXPECT_EQ(result, PXM_ERR_NONE) << "nothing is output";
        EXPECT_EQ(cells(out.get()), untouched);
        EXPECT_EQ(dbl.calls, c.calls);
        EXPECT_TRUE(has_post(posts, c.posted)) << ::testing::PrintToString(posts);
        EXPECT_EQ(m->compconnected, 0);
        // The next frame tries again.
        dbl.calls.clear();
        dbl.failing = 0;
        g_standin.world = world;
        // With the fault removed, the same movie connects on its next output, so a failed attempt
        // leaves nothing behind that blocks another.
        EXPECT_EQ(output(m.get(), out.get()), PXM_ERR_SUPPRESS);
        EXPECT_EQ(dbl.calls, (std::vector<int>{6, 7, 5}));
        EXPECT_EQ(m->compconnected, 1);
    }
}

}  // namespace
