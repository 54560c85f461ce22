// The text dialogs without a display: the process-wide text buffer, the test answers, other
// threads, and a box without a view.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "rux.h"
#include "tools/jdialog.h"
#include "tools/service_patcher.h"

namespace {

// The tests plant an answer with one of the two setters, or plant none, then call jdialog_showtext
// or jdialog_edittext and check both the return value and the pointer handed back. Answers clears
// both planted answers when it goes out of scope, so they don't leak into the next test even when
// an ASSERT leaves early. A shown text lives in shared storage, while an edited one is a copy the
// caller must free.
struct Answers {
    ~Answers() {
        rux::jdialog_settestanswer(nullptr);
        rux::jdialog_setedittestanswer(nullptr);
    }
};

TEST(JDialog, AnEmptyTextConfirmedAnswersOneAndAnEmptyString) {
    Answers reset;
    rux::jdialog_settestanswer("");
    // Starts as neither null nor a real address, so the checks below prove that the call wrote it.
    char *text = reinterpret_cast<char *>(1);
    EXPECT_EQ(jdialog_showtext("Name", "", 0, &text), 1);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
}

TEST(JDialog, WithoutAnAnswerOrDisplayItCancelsWithNoText) {
    char *text = reinterpret_cast<char *>(1);
    EXPECT_EQ(jdialog_showtext("Name", "x", 0, &text), 0);
    EXPECT_EQ(text, nullptr);
    // A caller that doesn't want the text may pass null.
    EXPECT_EQ(jdialog_showtext("Name", "x", 0, nullptr), 0);
}

TEST(JDialog, EveryTextLivesInTheOneBuffer) {
    Answers reset;
    char *first = nullptr, *second = nullptr;
    rux::jdialog_settestanswer("first text");
    ASSERT_EQ(jdialog_showtext("a", "", 0, &first), 1);
    rux::jdialog_settestanswer("second");
    ASSERT_EQ(jdialog_showtext("b", "", 0, &second), 1);
    // The second answer overwrote the first, so a caller must copy a text before the next dialog.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "second");
    EXPECT_EQ(first, rux::jdialog_buffer());

    // A text longer than the buffer is cut on a whole character.
    std::string lengthy(65534, 'a');
    // 65534 letters and two characters of two bytes make 65538 bytes; both are dropped whole, with
    // no stray first byte left.
    lengthy += "\xC3\xA9\xC3\xA9";
    rux::jdialog_settestanswer(lengthy.c_str());
    ASSERT_EQ(jdialog_showtext("c", "", 0, &first), 1);
    EXPECT_EQ(std::string(first).size(), 65534u);
}

TEST(JDialog, OtherThreadsAreAnsweredAtOnce) {
    Answers reset;
    rux::jdialog_settestanswer("x");
    rux::jdialog_setedittestanswer("y");
    long shown = -5, edited = -5;
    char *text = reinterpret_cast<char *>(1), *result = reinterpret_cast<char *>(1);
    // The join makes the thread's writes visible before they are checked.
    std::thread([&] {
        shown = jdialog_showtext("a", "", 0, &text);
        edited = jdialog_edittext(nullptr, "", &result);
    }).join();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(edited, -1);
    EXPECT_EQ(result, nullptr);
}

TEST(JDialog, EditingABoxOfAPatcherWithoutAViewShowsNothing) {
    t_object *patcher = rux::service_patcher_new("@defrect 0 0 200 100 @title p");
    ASSERT_NE(patcher, nullptr);
    t_object *box = newobject_sprintf(patcher, "@ruxclass newobj @text \"t b\" @patching_rect 10 10 40 20");
    ASSERT_NE(box, nullptr);
    char *result = reinterpret_cast<char *>(1);
    EXPECT_EQ(jdialog_edittext(box, "script", &result), -1);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(jdialog_edittext(nullptr, "script", &result), -1);
    object_free(patcher);
}

TEST(JDialog, AnEditAnswerGivesANewCopy) {
    Answers reset;
    rux::jdialog_setedittestanswer("#X end;");
    char *result = nullptr;
    EXPECT_EQ(jdialog_edittext(nullptr, "old", &result), 0);
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, "#X end;");
    // The copy is apart from the shared buffer, so it has to be freed here.
    EXPECT_NE(result, rux::jdialog_buffer());
    sysmem_freeptr(result);
}

}  // namespace
