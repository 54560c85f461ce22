// Console posting.
#include <gtest/gtest.h>

#include <string>

#include "rux.h"
#include "system/info/post.h"
#include "tools/console.h"

namespace {

// The pending list and the mirror switch live outside the fixture and outlast a test. The list is
// therefore emptied before each test, and the mirror is switched off after it, even when an
// assertion ended the test early.
class Posting : public ::testing::Test {
protected:
    void SetUp() override { rux::console_pending_clear(); }
    void TearDown() override { rux::post_setmirrortoconsole(false); }

    // Returns by value, so a test holds a snapshot that later posts don't change.
    static std::vector<rux::PendingPost> lines() { return rux::console_pending(); }
};

// Serves only as a recognisable address to compare with. Nothing lives at 0x1000, so these tests
// hold only while posting passes the pointer along without reading through it.
t_object *fake_object() { return reinterpret_cast<t_object *>(0x1000); }

TEST_F(Posting, EachFunctionPostsOneWholeLineOfItsKind) {
    struct Case {
        const char *what;
        // A plain function pointer is enough because the lambdas capture nothing; their arguments
        // are fixed in the table.
        void (*call)();
        t_object *object;
        int kind;
        long errors;
    } cases[] = {
        {"post", [] { post("text %d", 1); }, nullptr, 0, 0},
        {"error", [] { error("text %d", 1); }, nullptr, 1, 1},
        {"post_warning", [] { post_warning("text %d", 1); }, nullptr, 2, 0},
        {"post_bug", [] { post_bug("text %d", 1); }, nullptr, 3, 0},
        {"object_post", [] { object_post(fake_object(), "text %d", 1); }, fake_object(), 0, 0},
        {"object_error", [] { object_error(fake_object(), "text %d", 1); }, fake_object(), 1, 1},
        {"object_warn", [] { object_warn(fake_object(), "text %d", 1); }, fake_object(), 2, 0},
        {"object_bug", [] { object_bug(fake_object(), "text %d", 1); }, fake_object(), 3, 0},
        {"object_error_obtrusive", [] { object_error_obtrusive(fake_object(), "text %d", 1); }, fake_object(), 1, 1},
    };
    for (const Case &c : cases) {
        rux::console_pending_clear();
        // The error count runs on across cases and tests, so each case checks the difference: 1
        // for the error functions, 0 for posts, warnings and bugs.
        long before = errorcount_get();
        c.call();
        auto posted = lines();
        ASSERT_EQ(posted.size(), 1u) << c.what;
        EXPECT_EQ(posted[0].text, "text 1") << c.what;
        EXPECT_EQ(posted[0].kind, c.kind) << c.what;
        EXPECT_EQ(posted[0].flags, 7) << c.what;
        EXPECT_EQ(posted[0].object, c.object) << c.what;
        EXPECT_EQ(errorcount_get() - before, c.errors) << c.what;
    }
}

// Percent signs that arrive as data must come out unchanged. Were the finished text formatted a
// second time, "%d" and "%n" would look for arguments that don't exist.
TEST_F(Posting, TextIsNeverUsedAsAFormatAgain) {
    post("%s", "100%d done %s %n");
    poststring("50% off %x");
    auto posted = lines();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].text, "100%d done %s %n");
    EXPECT_EQ(posted[1].text, "50% off %x");
}

// The kept length is not simply a minimum. Through post, 2048 characters survive whole but 2049
// drop to 2047, while post_bug keeps 2048 of the same 2049.
TEST_F(Posting, LongTextsAreCut) {
    struct Case {
        size_t length;
        bool bug;
        size_t kept;
    } cases[] = {{2047, false, 2047}, {2048, false, 2048}, {2049, false, 2047},
                 {5000, false, 2047}, {2049, true, 2048}, {5000, true, 2048}};
    for (const Case &c : cases) {
        rux::console_pending_clear();
        std::string text(c.length, 'x');
        if (c.bug)
            post_bug("%s", text.c_str());
        else
            post("%s", text.c_str());
        auto posted = lines();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].text.size(), c.kept) << c.length << (c.bug ? " bug" : "");
    }
}

// The text ends in a space for each posted type except A_DOLLSYM, which gives "$1-x" with none.
// Separators and A_NOTHING add no entry at all.
TEST_F(Posting, PostatomPostsTheTextOfOneAtom) {
    struct Case {
        t_atom atom;
        const char *text;  // null: nothing posted
    } cases[] = {
        {{A_LONG, {.w_long = -3}}, "-3 "},
        {{A_FLOAT, {.w_float = 1.5f}}, "1.500000 "},
        {{A_SYM, {.w_sym = gensym("foo")}}, "foo "},
        {{A_DOLLAR, {.w_long = 2}}, "$2 "},
        {{A_DOLLSYM, {.w_sym = gensym("1-x")}}, "$1-x"},
        {{A_SEMI, {.w_long = 0}}, nullptr},
        {{A_COMMA, {.w_long = 0}}, nullptr},
        {{A_NOTHING, {.w_long = 0}}, nullptr},
    };
    for (Case &c : cases) {
        rux::console_pending_clear();
        postatom(&c.atom);
        auto posted = lines();
        if (!c.text) {
            EXPECT_TRUE(posted.empty()) << c.atom.a_type;
            continue;
        }
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].text, c.text);
    }
}

// The order matters at the end: the count is set to 41, and the following error must raise it to
// 42.
TEST_F(Posting, SmallEntries) {
    xsetpost();
    post_displayrecent();
    auto posted = lines();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].text, "\n");
    EXPECT_EQ(posted[1].text, "post_displayrecent: needs to be updated");
    EXPECT_EQ(posted[1].kind, 3);
    EXPECT_EQ(errorcount_set(41), 41);
    EXPECT_EQ(errorcount_get(), 41);
    error("one more");
    EXPECT_EQ(errorcount_get(), 42);
}

TEST_F(Posting, CpostWritesOnlyToTheDebuggerOutput) {
    // Capture must begin before the call. The newline in the expected text comes from the caller's
    // format.
    testing::internal::CaptureStderr();
    cpost("to the debugger %d\n", 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to the debugger 5\n");
    EXPECT_TRUE(lines().empty());
}

TEST_F(Posting, MirrorWritesPostAndErrorTwiceAndOthersOnce) {
    struct Case {
        bool mirror;
        void (*call)();
        std::string expect;
    } cases[] = {
        {true, [] { post("m"); }, "m\nm\n"},
        {true, [] { error("e"); }, "e\ne\n"},
        {true, [] { object_post(nullptr, "o"); }, "o\n"},
        {true, [] { object_warn(nullptr, "w"); }, "w\n"},
        {false, [] { post("m"); }, ""},
        {false, [] { object_post(nullptr, "o"); }, ""},
    };
    for (const Case &c : cases) {
        // Set for every case, since the switch keeps its value from the case before.
        rux::post_setmirrortoconsole(c.mirror);
        testing::internal::CaptureStderr();
        c.call();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expect);
    }
}

}  // namespace
