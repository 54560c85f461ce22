// Cancel at a question cancels. Ctrl+Q asks about every document with changes before any window
// closes or hides: Cancel at any of its questions leaves every window as it was, the subpatcher's
// window and the inspector shown, a document without changes open, a document whose changes
// Don't Save dropped still holding them; a document saved at its question stays open. Cancel at
// the question before a save replaces a file another program wrote opens nothing more and writes
// nothing, whether Ctrl+S, Ctrl+W or Ctrl+Q asked for the save. The windows stand in frames of a
// window manager; keys and clicks go through the display server, as a user's hand gives them.
//
// The runs need that window manager: they run on a display of their own (the DISABLED_ tests).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

// The file readers first: the display's headers define names they use.
#include "editing/patcher_windows.h"

#include "common/framed_display.h"
#include "common/when_shown.h"
#include "editing/question_windows.h"

namespace {

using namespace editingtest;

// A document with a subpatcher, placed at the rectangle given; the subpatcher's window opens
// below it.
std::string document_json(const char *rect) {
    const std::string inner =
        "{\"rect\":[600.0,520.0,300.0,200.0],\"boxes\":[{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"in-1\","
        "\"text\":\"print inside\",\"patching_rect\":[20.0,20.0,80.0,20.0]}}],\"lines\":[]}";
    return std::string("{\"patcher\":{\"fileversion\":1,\"rect\":[") + rect + "],\"defrect\":[" + rect +
           "],\"boxes\":[{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"obj-1\",\"text\":\"loadbang\","
           "\"patching_rect\":[40.0,20.0,60.0,20.0]}},"
           "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"obj-2\",\"text\":\"print\","
           "\"patching_rect\":[40.0,90.0,40.0,20.0]}},"
           "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"obj-3\",\"text\":\"p sub\","
           "\"patching_rect\":[160.0,90.0,50.0,20.0],\"patcher\":" +
           inner + "}}],\"lines\":[]}}";
}

// What a file holds and when it was last written.
struct FileState {
    explicit FileState(const std::string &file) : text(read_file(file)) {
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0) mtime = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    }
    bool operator==(const FileState &o) const { return text == o.text && mtime == o.mtime; }
    std::string text;
    long long mtime = -1;
};

// How a question is answered: a click on one of its buttons (1 Save, 2 Don't Save, 3 Cancel), or
// Escape.
enum class Reply { save, dontsave, cancel, escape };

class QuestionsOnFrames : public QuestionWindows {
protected:
    // Unlocked, its "print" box clicked and deleted: the document has changes.
    void change(Document &d) {
        OnScreen s = shown(d.p);
        ASSERT_TRUE(s.ready());
        ASSERT_TRUE(ruxtest::display_until([&] { return settled_in_frame(*s.window); }));
        raise(s);
        ASSERT_TRUE(ctrl_key(s, XK_e));
        ASSERT_TRUE(ruxtest::display_until([&] { return d.attr("locked") == 0; }));
        t_jbox *print = find_box(d.p, "print");
        ASSERT_NE(print, nullptr);
        ASSERT_TRUE(click_at(s, print->patching_rect.x + 10, print->patching_rect.y + 10));
        ASSERT_TRUE(ruxtest::display_until([&] { return d.selected() == 1; }));
        ASSERT_TRUE(ruxtest::fake_key(s.native(), XK_Delete));
        ASSERT_TRUE(ruxtest::display_until([&] { return find_box(d.p, "print") == nullptr && d.dirty(); }));
    }

    // The click on the question's button, or its key.
    void reply(juce::DialogWindow *q, Reply r) {
        if (r == Reply::escape) {
            ruxtest::fake_key(native(*q), XK_Escape);
            return;
        }
        click_button(q, r == Reply::save ? 1 : r == Reply::dontsave ? 2 : 3);
    }

    // Ctrl and the key in the window, each question that comes then answered in turn; true once
    // they are answered and no question is left open.
    bool answered(const OnScreen &w, KeySym key, const std::vector<Reply> &replies) {
        std::vector<ruxtest::WhenEach::Step> steps;
        for (size_t i = 0; i < replies.size(); ++i) {
            const Reply r = replies[i];
            steps.push_back({[this, i] {
                                 return rux::alert_history().size() == i + 1 && framed_question(pointer.connection());
                             },
                             [this, r] { reply(framed_question(pointer.connection()), r); }});
        }
        ruxtest::WhenEach answers(steps);
        if (!ctrl_key(w, key)) return false;
        const bool done = ruxtest::display_until([&] {
            return answers.done() && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
        });
        settle(200);
        return done;
    }

    static std::vector<std::string> asked() {
        std::vector<std::string> messages;
        for (const rux::AlertRecord &r : rux::alert_history()) messages.push_back(r.message);
        return messages;
    }

    Folder folder;
};

struct QuitCase {
    const char *what;
    bool otherchanged;           // the newer document has changes too, asked about first
    std::vector<Reply> replies;  // to the questions, in the order they come
};

TEST_F(QuestionsOnFrames, DISABLED_CancelAtAQuitQuestionLeavesEveryWindowAsItWas) {
    const QuitCase cases[] = {
        {"Cancel clicked", false, {Reply::cancel}},
        {"Escape", false, {Reply::escape}},
        {"Don't Save for the newer document, then Cancel", true, {Reply::dontsave, Reply::cancel}},
        {"Save for the newer document, then Cancel", true, {Reply::save, Reply::cancel}},
    };
    for (const QuitCase &c : cases) {
        SCOPED_TRACE(c.what);
        QuitUndone undone;
        rux::ouchstring_clearhistory();
        Document a(folder.write("a.ruxpat", document_json("100.0, 120.0, 420.0, 300.0")));
        ASSERT_TRUE(a.ready());
        // The subpatcher's window, opened by a double click on its box in the locked document.
        t_jbox *pbox = find_box(a.p, "p sub");
        ASSERT_NE(pbox, nullptr);
        ASSERT_TRUE(ruxtest::display_until([&] { return settled_in_frame(*a.window); }));
        ASSERT_TRUE(click_at(shown(a.p), pbox->patching_rect.x + 10, pbox->patching_rect.y + 10, 2));
        rux::t_jpatcher *sub = nullptr;
        ASSERT_TRUE(ruxtest::display_until([&] { return (sub = held_by(find_box(a.p, "p sub"))) && shown(sub).ready(); }));
        change(a);
        if (HasFatalFailure()) return;
        // The inspector, floating beside the other windows.
        ASSERT_TRUE(ctrl_key(shown(a.p), XK_i));
        ASSERT_TRUE(ruxtest::display_until([] { return inspector_shown() != nullptr; }));
        const double aside[4] = {100, 520, 300, 400};
        object_attr_setdouble_array(rux::inspector_window(), gensym("rect"), 4, aside);
        // A newer document.
        Document b(folder.write("b.ruxpat", document_json("600.0, 120.0, 420.0, 300.0")));
        ASSERT_TRUE(b.ready());
        if (c.otherchanged) change(b);
        if (HasFatalFailure()) return;
        const FileState afile(a.file), bfile(b.file);

        ASSERT_TRUE(answered(shown(a.p), XK_q, c.replies));
        std::vector<std::string> expected;
        if (c.otherchanged) expected.push_back("Save changes to \"b.ruxpat\" before closing?");
        expected.push_back("Save changes to \"a.ruxpat\" before closing?");
        EXPECT_EQ(asked(), expected);
        // Every window as it was.
        ASSERT_TRUE(a.alive()) << "the document asked about stays";
        EXPECT_TRUE(shown(a.p).ready()) << "its window shows";
        EXPECT_TRUE(shown(sub).ready()) << "the subpatcher's window shows";
        EXPECT_NE(inspector_shown(), nullptr) << "the inspector shows";
        EXPECT_TRUE(a.dirty() && shown(a.p).edited()) << "the changes are kept";
        EXPECT_TRUE(FileState(a.file) == afile) << "nothing written";
        const bool saved = c.replies.front() == Reply::save;
        EXPECT_TRUE(b.alive() && shown(b.p).ready()) << "the newer document's window shows";
        EXPECT_EQ(b.dirty(), c.otherchanged && !saved);
        EXPECT_EQ(shown(b.p).edited(), c.otherchanged && !saved);
        if (saved) {
            EXPECT_EQ(Saved(b.file).texts(), std::vector<std::string>({"loadbang", "p sub"})) << "Save saved it";
        } else {
            EXPECT_TRUE(FileState(b.file) == bfile) << "nothing written";
        }
        if (t_object *w = rux::inspector_window()) object_free(w);
    }
}

struct ReplaceCase {
    const char *what;
    KeySym key;                  // with Ctrl, in the document's window
    std::vector<Reply> replies;  // to the questions, in the order they come
};

TEST_F(QuestionsOnFrames, DISABLED_CancelBeforeAFileAnotherProgramWroteIsReplacedWritesNothingAndOpensNothing) {
    const std::string replace =
        "\"a.ruxpat\" was changed since this window read or saved it. Replace it with what this window shows?";
    const std::string close = "Save changes to \"a.ruxpat\" before closing?";
    const ReplaceCase cases[] = {
        {"Ctrl+S, Cancel clicked", XK_s, {Reply::cancel}},
        {"Ctrl+S, Escape", XK_s, {Reply::escape}},
        {"Ctrl+W, Save, Cancel", XK_w, {Reply::save, Reply::cancel}},
        {"Ctrl+Q, Save, Cancel", XK_q, {Reply::save, Reply::cancel}},
    };
    for (const ReplaceCase &c : cases) {
        SCOPED_TRACE(c.what);
        QuitUndone undone;
        rux::ouchstring_clearhistory();
        Choosers choosers("");  // a file chooser asked for is recorded (and cancelled)
        Document a(folder.write("a.ruxpat", document_json("100.0, 120.0, 420.0, 300.0")));
        ASSERT_TRUE(a.ready());
        change(a);
        if (HasFatalFailure()) return;
        // Another program writes the file.
        folder.write("a.ruxpat", document_json("300.0, 320.0, 420.0, 300.0") + "\n");
        const FileState written(a.file);

        ASSERT_TRUE(answered(shown(a.p), c.key, c.replies));
        std::vector<std::string> expected;
        if (c.key != XK_s) expected.push_back(close);
        expected.push_back(replace);
        EXPECT_EQ(asked(), expected);
        EXPECT_TRUE(choosers.asked.empty()) << "a file chooser opened";
        EXPECT_TRUE(FileState(a.file) == written) << "the other program's file is kept";
        ASSERT_TRUE(a.alive()) << "the window stays";
        EXPECT_TRUE(shown(a.p).ready());
        EXPECT_TRUE(a.dirty() && shown(a.p).edited()) << "still marked";
    }
}

TEST(CancelQuestions, CancelCancelsUnderAWindowManager) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    const ruxtest::FramedRun run = ruxtest::run_on_framed_display("QuestionsOnFrames", {}, {"--layers"});
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 2 tests"), std::string::npos) << run.output;
}

}  // namespace
