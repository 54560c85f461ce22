// Save and Save As reach the file of the document a window shows, and no other. An abstraction
// instance's window and a file bpatcher's New View show a patcher with a file of its own: when
// that file was deleted or renamed, Save says so, naming it, writes nothing unasked (the document
// that uses it least of all) and asks where the patcher goes, offering the file's name in its
// folder. A subpatcher's window offers the name of the document it belongs to, also when that
// document is untitled or its file was deleted, and accepting the offer keeps the document's
// name. The windows stand in the frames of a window manager; keys and clicks go through the
// display server as a user's do.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "editing/abstraction_documents.h"
#include "editing/patcher_windows.h"  // first: its JSON reader comes before the X headers

#include "common/framed_display.h"
#include "kernel/kernel_test_util.h"

namespace {

using namespace editingtest;

// An empty document, its window unlocked.
const std::string kEmpty = "{\"patcher\":{\"fileversion\":1,\"rect\":[420.0,100.0,500.0,360.0],"
                           "\"defrect\":[420.0,100.0,500.0,360.0],\"locked\":0,\"boxes\":[],\"lines\":[]}}";

// The Save As dialog offers what it offers, and is answered with the offered name in the folder
// given (cancelled while none is given).
struct Offers {
    Offers() {
        rux::dialog_setchooseranswerer([this](const rux::ChooserRequest &request, std::string &chosen) {
            asked.push_back(request);
            if (into.empty()) return rux::ChooserResult::Cancelled;
            chosen = into + "/" + request.proposed;
            return rux::ChooserResult::Chosen;
        });
    }
    ~Offers() { rux::dialog_setchooseranswerer(nullptr); }
    std::string into;
    std::vector<rux::ChooserRequest> asked;
};

std::string real(const std::string &path) {
    char out[4096] = "";
    return realpath(path.c_str(), out) ? std::string(out) : path;
}

bool exists(const std::string &file) { return access(file.c_str(), F_OK) == 0; }

// The patcher of the window that came up since `before` was taken, or null.
rux::t_jpatcher *new_window_patcher(const std::vector<rux::t_jwind *> &before) {
    for (rux::t_jwind *w : rux::jwind_all())
        if (std::find(before.begin(), before.end(), w) == before.end() && w->assoc)
            if (auto *p = reinterpret_cast<rux::t_jpatcher *>(object_attr_getobj(w->assoc, gensym("patcher")))) return p;
    return nullptr;
}

// A document made in a window of its own goes without a question at the end of a case.
struct Made {
    ~Made() {
        if (p && rux_object_isalive(p)) freeobject(reinterpret_cast<t_object *>(p));
        settle();
    }
    rux::t_jpatcher *p = nullptr;
};

class SaveTarget : public ::testing::Test {
protected:
    void SetUp() override {
        load_interface();
        boxcomponent_install(nullptr);  // the program's box views (tests of others put stand-ins in)
        if (!ruxtest::FakeInput::get().usable()) GTEST_SKIP() << "no test extension";
    }
    QuitUndone undone;
    Folder folder;
};

// The abstraction in the older text.
const std::string kOlderAbstraction =
    "rux v2;\r#N vpatcher 60 520 360 720;\r#P inlet 20 20 15 0;\r#P newex 20 70 40 196617 + 1;\r"
    "#P outlet 20 120 15 0;\r#P connect 0 0 1 0;\r#P connect 1 0 2 0;\r#P pop;\r";

enum class Own {
    deleted,  // the abstraction's file deleted after the window opened
    renamed,  // renamed
    older,    // an abstraction in the older text, its file there: it has no file it saves into
};

struct OwnFileCase {
    const char *what;
    bool bpatcher;  // a file bpatcher's New View, else an abstraction instance's window
    Own own;
};

TEST_F(SaveTarget, DISABLED_AWindowWhoseOwnFileIsGoneSaysSoAndOffersThatFile) {
    const OwnFileCase cases[] = {
        {"an instance window, its file deleted", false, Own::deleted},
        {"an instance window, its file renamed", false, Own::renamed},
        {"a bpatcher's New View, its file deleted", true, Own::deleted},
        {"a bpatcher's New View, its file renamed", true, Own::renamed},
        {"an instance window of an abstraction in the older text", false, Own::older},
    };
    Alerts alerts(3);  // nothing is asked; were it, it would be cancelled
    for (const OwnFileCase &c : cases) {
        SCOPED_TRACE(c.what);
        QuitUndone undone;
        rux::dialogpaths_clear();  // a folder the dialog starts in comes from the window
        const bool older = c.own == Own::older;
        const std::string source =
            older ? folder.write("myabs.pat", kOlderAbstraction) : folder.write("myabs.ruxpat", kAbstraction);
        const std::string abstraction = folder.path + "/myabs.ruxpat";  // where the copy is saved
        const std::string text = c.bpatcher ? kBpatcherDocument : kDocument;
        const std::string file = folder.write("a.ruxpat", text);
        auto doc = std::make_unique<Document>(file);
        ASSERT_TRUE(doc->ready());
        const OnScreen top = shown(doc->p);
        ASSERT_TRUE(top.ready());

        // The copy's window: a double click on the locked "myabs" box, or the bpatcher's New View.
        t_jbox *holder = c.bpatcher ? doc->box(0) : find_box(doc->p, "myabs");
        ASSERT_NE(holder, nullptr);
        rux::t_jpatcher *copy = held_by(holder);
        ASSERT_NE(copy, nullptr);
        if (c.bpatcher)
            object_method(holder, gensym("contextmenu"), reinterpret_cast<void *>(2), nullptr);
        else
            ASSERT_TRUE(click_at(top, holder->patching_rect.x + 10, holder->patching_rect.y + 10, 2));
        const OnScreen w = wait_shown(copy);
        ASSERT_TRUE(w.ready()) << "the copy's window";
        const std::string title = w.title();
        EXPECT_EQ(title, "[myabs]");

        if (c.own == Own::deleted) {
            ASSERT_EQ(std::remove(source.c_str()), 0);
        }
        if (c.own == Own::renamed) {
            ASSERT_EQ(std::rename(source.c_str(), (folder.path + "/myabs-moved.ruxpat").c_str()), 0);
        }

        // Save As offers the copy's own file where it was; cancelled, it writes nothing.
        Offers offers;
        ruxtest::ConsoleCapture console;
        raise(w);
        ASSERT_TRUE(ctrl_key(w, XK_s, true));
        ASSERT_TRUE(ruxtest::display_until([&] { return offers.asked.size() == 1; })) << "Save As asks where";
        EXPECT_EQ(offers.asked[0].proposed, "myabs.ruxpat");
        if (!older) {
            EXPECT_EQ(real(offers.asked[0].folder), real(folder.path));
        }
        settle(100);
        EXPECT_TRUE(read_file(file) == text)
            << "the document's file is as it was, not " << ::testing::PrintToString(Saved(file).texts());
        EXPECT_FALSE(exists(abstraction)) << "nothing written";

        // Save says the file is gone, naming it, and asks where; the user takes the offer.
        offers.into = folder.path;
        console.clear();
        ASSERT_TRUE(ctrl_key(w, XK_s));
        EXPECT_TRUE(ruxtest::display_until([&] { return offers.asked.size() == 2 && exists(abstraction); }))
            << "Save asks where, and writes there";
        settle(100);
        EXPECT_EQ(console.has_line_starting(abstraction + " is gone"), !older) << ::testing::PrintToString(console.lines());
        if (offers.asked.size() == 2) {
            EXPECT_EQ(offers.asked[1].proposed, "myabs.ruxpat");
            if (!older) {
                EXPECT_EQ(real(offers.asked[1].folder), real(folder.path));
            }
        }
        EXPECT_EQ(Saved(abstraction).texts(), kAbstractionTexts) << "the copy is in a file of its own";
        EXPECT_TRUE(read_file(file) == text)
            << "the document's file is as it was, not " << ::testing::PrintToString(Saved(file).texts());
        if (older) {
            EXPECT_EQ(read_file(source), kOlderAbstraction) << "the older file is as it was";
        }
        EXPECT_EQ(shown(copy).title(), title) << "the window keeps its name";
        EXPECT_EQ(top.title(), "a") << "the document keeps its name, with nothing unsaved";
        EXPECT_FALSE(doc->dirty());
        EXPECT_TRUE(rux::alert_history().empty()) << rux::alert_history().front().message;
        doc->close();
        for (const char *f : {"/myabs.ruxpat", "/myabs.pat", "/myabs-moved.ruxpat"}) std::remove((folder.path + f).c_str());
    }
}

enum class Untitled { untitled, deleted };

struct DocumentCase {
    const char *what;
    Untitled kind;
    bool saveas;  // Ctrl+Shift+S, else Ctrl+S
};

TEST_F(SaveTarget, DISABLED_ASubpatcherWindowOffersItsDocumentsName) {
    const DocumentCase cases[] = {
        {"an untitled document, Ctrl+S in [inner]", Untitled::untitled, false},
        {"an untitled document, Ctrl+Shift+S in [inner]", Untitled::untitled, true},
        {"a document whose file was deleted, Ctrl+S in [inner]", Untitled::deleted, false},
        {"a document whose file was deleted, Ctrl+Shift+S in [inner]", Untitled::deleted, true},
    };
    Alerts alerts(3);  // nothing is asked; were it, it would be cancelled
    for (const DocumentCase &c : cases) {
        SCOPED_TRACE(c.what);
        QuitUndone undone;
        rux::dialogpaths_clear();  // a folder the dialog starts in comes from the window
        // The document: made by Ctrl+N in an empty document's window, or read from a file.
        const std::string file = folder.write("a.ruxpat", kEmpty);
        auto opener = std::make_unique<Document>(file);
        ASSERT_TRUE(opener->ready());
        Made made;
        rux::t_jpatcher *doc = opener->p;
        if (c.kind == Untitled::untitled) {
            const std::vector<rux::t_jwind *> before = rux::jwind_all();
            ASSERT_TRUE(ctrl_key(shown(opener->p), XK_n));
            ASSERT_TRUE(ruxtest::display_until([&] { return (doc = new_window_patcher(before)) != nullptr; }))
                << "a new document window";
            made.p = doc;
            opener->close();
        }
        const OnScreen top = wait_shown(doc);
        ASSERT_TRUE(top.ready());
        const std::string name = doc->name->name;
        ASSERT_EQ(name.rfind(c.kind == Untitled::untitled ? "Untitled" : "a", 0), 0u) << name;
        ASSERT_EQ(object_attr_getlong(top.view, gensym("locked")), 0);

        // A "p inner" box, its window, a box typed into it.
        ASSERT_TRUE(make_box(top, doc, 40, 40, "p inner"));
        rux::t_jpatcher *inner = nullptr;
        ASSERT_TRUE(ruxtest::display_until([&] { return (inner = held_by(find_box(doc, "p inner"))) != nullptr; }));
        const OnScreen w = wait_shown(inner);
        ASSERT_TRUE(w.ready()) << "the subpatcher's window";
        ASSERT_TRUE(make_box(w, inner, 40, 40, "print inside"));
        ASSERT_TRUE(ruxtest::display_until([&] { return object_attr_getlong(doc, gensym("dirty")) != 0; }));
        if (c.kind == Untitled::deleted) {
            ASSERT_EQ(std::remove(file.c_str()), 0);
        }

        Offers offers;
        offers.into = folder.path;
        ruxtest::ConsoleCapture console;
        raise(w);
        ASSERT_TRUE(ctrl_key(w, XK_s, c.saveas));
        const std::string offered = name + ".ruxpat";
        const std::string saved = folder.path + "/" + offered;
        ASSERT_TRUE(ruxtest::display_until([&] { return !offers.asked.empty() && object_attr_getlong(doc, gensym("dirty")) == 0; }))
            << "Save As asks where, and the document is saved";
        settle(100);
        EXPECT_EQ(offers.asked[0].proposed, offered) << "the document's name, as its own window offers";
        if (c.kind == Untitled::deleted) {
            EXPECT_EQ(real(offers.asked[0].folder), real(folder.path)) << "where the file was";
            EXPECT_EQ(console.has_line_starting(file + " is gone"), !c.saveas) << ::testing::PrintToString(console.lines());
        }
        EXPECT_TRUE(exists(saved));
        const Saved s(saved);
        EXPECT_EQ(s.texts(), std::vector<std::string>{"p inner"}) << "the whole document";
        EXPECT_EQ(s.texts({"p inner"}), std::vector<std::string>{"print inside"});
        EXPECT_STREQ(doc->filename->name, offered.c_str()) << "the document keeps its name";
        EXPECT_EQ(std::string(doc->name->name), name);
        EXPECT_EQ(shown(doc).title(), name);
        EXPECT_EQ(shown(inner).title(), "[inner]");
        EXPECT_TRUE(inner->filename == nullptr || inner->filename->name[0] == 0) << inner->filename->name;
        EXPECT_TRUE(rux::alert_history().empty()) << rux::alert_history().front().message;
        opener->close();  // the document read from its file; one made by Ctrl+N goes with `made`
        std::remove(saved.c_str());
        std::remove((folder.path + "/inner.ruxpat").c_str());
    }
}

// Two boxes, unjoined, in an unlocked window.
const std::string kTwoBoxes =
    "{\"patcher\":{\"fileversion\":1,\"rect\":[420.0,100.0,300.0,220.0],\"defrect\":[420.0,100.0,300.0,220.0],"
    "\"locked\":0,\"boxes\":[" +
    box_json("newobj", "obj-1", "int 5", 60, 60, 50, 20) + "," + box_json("newobj", "obj-2", "print", 60, 120, 40, 20) +
    "],\"lines\":[]}}";

struct PendingCase {
    const char *what;
    bool menu;  // File > Save chosen in the window's menu bar, else Ctrl+S
};

TEST_F(SaveTarget, DISABLED_SaveWorksWhileACordWaitsForItsNextPoint) {
    const PendingCase cases[] = {
        {"Ctrl+S", false},
        {"File > Save", true},
    };
    ruxtest::ServerPointer pointer;
    ASSERT_TRUE(pointer.ready());
    for (const PendingCase &c : cases) {
        SCOPED_TRACE(c.what);
        QuitUndone undone;
        const std::string file = folder.write("two.ruxpat", kTwoBoxes);
        Document d(file);
        ASSERT_TRUE(d.ready());
        const OnScreen w = shown(d.p);
        ASSERT_TRUE(w.ready());
        t_jbox *from = rux::jpatcher_boxwithid(d.p, gensym("obj-1")), *print = rux::jpatcher_boxwithid(d.p, gensym("obj-2"));
        ASSERT_TRUE(from && print);

        // "print" moved one step right by its arrow key: the window has something unsaved.
        ASSERT_TRUE(click_at(w, print->patching_rect.x + 10, print->patching_rect.y + 10));
        ASSERT_TRUE(ruxtest::display_until([&] { return d.selected() == 1; }));
        ASSERT_TRUE(ruxtest::fake_key(w.native(), XK_Right));
        ASSERT_TRUE(ruxtest::display_until([&] { return w.edited(); })) << w.title();
        const double moved = print->patching_rect.x;
        ASSERT_NE(moved, 60.0);

        // Shift+click on the outlet of "int 5": a cord starts, to be drawn segment by segment.
        t_rect io{};
        jbox_getiorect(from, d.view, 0, 1, &io, nullptr);
        const juce::Point<int> outlet =
            screen_point(w, from->patching_rect.x + io.x + io.width / 2, from->patching_rect.y + io.y + io.height / 2);
        raise(w);
        shift_click(pointer, outlet);
        ASSERT_TRUE(ruxtest::display_until([&] { return d.cords() == 1; })) << "a cord waits for its next point";

        if (c.menu)
            ASSERT_TRUE(d.choose("Save").found);
        else
            ASSERT_TRUE(ctrl_key(w, XK_s));
        EXPECT_TRUE(ruxtest::display_until([&] { return !d.dirty(); })) << "saved";
        settle(100);
        EXPECT_FALSE(w.edited()) << w.title();
        const Saved saved(file);
        EXPECT_EQ(saved.texts(), std::vector<std::string>({"int 5", "print"}));
        EXPECT_EQ(saved.cords(), 0) << "a cord still being drawn is no part of the file";
        ASSERT_TRUE(saved.doc.IsObject());
        const auto &boxes = saved.doc["patcher"]["boxes"];
        for (const auto &entry : boxes.GetArray()) {
            if (std::string(entry["box"]["id"].GetString()) == "obj-2") {
                EXPECT_DOUBLE_EQ(entry["box"]["patching_rect"][0].GetDouble(), moved) << "the move is saved";
            }
        }
        // The file opens again whole, saying nothing of cords that join nothing.
        ruxtest::ConsoleCapture console;
        d.close();
        Document again(file);
        ASSERT_TRUE(again.ready());
        EXPECT_EQ(again.boxes(), 2);
        EXPECT_EQ(again.cords(), 0);
        EXPECT_TRUE(console.lines().empty()) << ::testing::PrintToString(console.lines());
    }
}

TEST(SaveTargetFramed, SaveReachesTheDocumentsOwnFileOnly) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    const ruxtest::FramedRun run = ruxtest::run_on_framed_display("SaveTarget");
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 3 tests"), std::string::npos) << run.output;
}

}  // namespace
