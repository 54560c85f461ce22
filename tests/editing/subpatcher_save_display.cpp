// A subpatcher belongs to the document above it: Save and Save As in its window write the whole
// document into the document's file, the subpatcher window keeps its title, and text still being
// typed into a box of a subpatcher is in the file after the document window's Save, Close and
// Quit, and in the box an undo brings back after its "p" box was deleted. Keys and clicks go
// through the display server to a copy of the sample patcher, as a user's do.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editing/patcher_windows.h"

namespace {

using namespace editingtest;

const std::vector<std::string> kTop = {"+ 3", "int 5", "loadbang", "p sub", "print"};

// A copy of the sample patcher, unlocked, with a "p sub" box made by keys and a click, whose
// window opened; and below it, when asked, a "p deeper" box made the same way in [sub].
class SubpatcherWindow : public ::testing::Test {
protected:
    void SetUp() override {
        load_interface();
        boxcomponent_install(nullptr);  // the program's box views (tests of others put stand-ins in)
        if (!ruxtest::FakeInput::get().usable()) GTEST_SKIP() << "no test extension";
    }

    void open(bool deeper) {
        d.reset();
        // The copy stands where the windows of other test programs on the display seldom do.
        std::string text = read_file(RUX_EXAMPLES_DIR "/hello.ruxpat");
        for (const std::string key : {"\"rect\" : [ 100.0, 100.0,", "\"defrect\" : [ 100.0, 100.0,"}) {
            const size_t at = text.find(key);
            ASSERT_NE(at, std::string::npos) << key;
            text.replace(at, key.size(), key.substr(0, key.find('[') + 2) + "820.0, 600.0,");
        }
        file = folder.write("hello.ruxpat", text);
        d = std::make_unique<Document>(file);
        ASSERT_TRUE(d->ready());
        top = shown(d->p);
        ASSERT_TRUE(top.ready());
        ASSERT_TRUE(ctrl_key(top, XK_e));
        ASSERT_TRUE(ruxtest::display_until([&] { return d->attr("locked") == 0; }));
        ASSERT_TRUE(type_new_box(top, 200, 60, "p sub"));
        ASSERT_TRUE(click_at(top, 330, 250));
        ASSERT_TRUE(ruxtest::display_until([&] { return (sub = held_by(find_box(d->p, "p sub"))) != nullptr; }));
        subwin = wait_shown(sub);
        ASSERT_TRUE(subwin.ready()) << "the new subpatcher's window opens";
        EXPECT_EQ(subwin.title(), "[sub]");
        inner = sub;
        innerwin = subwin;
        if (!deeper) return;
        ASSERT_TRUE(type_new_box(subwin, 60, 60, "p deeper"));
        ASSERT_TRUE(click_at(subwin, 300, 300));
        ASSERT_TRUE(ruxtest::display_until([&] { return (inner = held_by(find_box(sub, "p deeper"))) != nullptr; }));
        innerwin = wait_shown(inner);
        ASSERT_TRUE(innerwin.ready());
        EXPECT_EQ(innerwin.title(), "[deeper]");
    }

    // The document's file, read back, holds the whole document with the box typed inside.
    void expect_whole(const std::string &saved, bool deeper, const std::string &typed) {
        const Saved s(saved);
        EXPECT_EQ(s.texts(), kTop);
        EXPECT_EQ(s.cords(), 3) << "the sample's cords";
        if (deeper) {
            EXPECT_EQ(s.texts({"p sub"}), std::vector<std::string>{"p deeper"});
            EXPECT_EQ(s.texts({"p sub", "p deeper"}), std::vector<std::string>{typed});
        } else {
            EXPECT_EQ(s.texts({"p sub"}), std::vector<std::string>{typed});
        }
    }

    Folder folder;
    std::string file;
    std::unique_ptr<Document> d;
    OnScreen top, subwin, innerwin;
    rux::t_jpatcher *sub = nullptr, *inner = nullptr;
};

struct SaveCase {
    const char *what;
    bool deeper;  // the box is typed into a subpatcher of the subpatcher, whose window saves
    bool saveas;  // Ctrl+Shift+S, the chooser answered with a second file
};

TEST_F(SubpatcherWindow, SaveAndSaveAsWriteTheWholeDocument) {
    const SaveCase cases[] = {
        {"Ctrl+S in [sub]", false, false},
        {"Ctrl+Shift+S in [sub]", false, true},
        {"Ctrl+S in [deeper] inside [sub]", true, false},
        {"Ctrl+Shift+S in [deeper] inside [sub]", true, true},
    };
    for (const SaveCase &c : cases) {
        SCOPED_TRACE(c.what);
        QuitUndone undone;
        open(c.deeper);
        if (HasFatalFailure()) return;
        const std::string copy = folder.path + "/copy.ruxpat";
        Choosers choosers(c.saveas ? copy : "");
        Alerts alerts(3);  // nothing is asked; were it, it would be cancelled

        ASSERT_TRUE(type_new_box(innerwin, 40, 100, "print inside"));
        ASSERT_TRUE(click_at(innerwin, 300, 300));
        ASSERT_NE(find_box(inner, "print inside"), nullptr);
        ASSERT_TRUE(ruxtest::display_until([&] { return d->dirty(); }));
        const std::string title = innerwin.title();

        ASSERT_TRUE(ctrl_key(innerwin, XK_s, c.saveas));
        ASSERT_TRUE(ruxtest::display_until([&] { return !innerwin.edited(); })) << "saved";
        EXPECT_FALSE(d->dirty()) << "the document is saved";
        EXPECT_TRUE(rux::alert_history().empty());
        const std::string saved = c.saveas ? copy : file;
        expect_whole(saved, c.deeper, "print inside");
        // Every window shows what the file holds, under the name it had.
        EXPECT_EQ(innerwin.title(), title.substr(0, title.size() - (title.back() == '*' ? 1 : 0)));
        EXPECT_FALSE(innerwin.edited());
        EXPECT_FALSE(subwin.edited());
        EXPECT_EQ(subwin.title(), "[sub]");
        EXPECT_FALSE(shown(d->p).edited());
        EXPECT_STREQ(d->p->filename->name, c.saveas ? "copy.ruxpat" : "hello.ruxpat");
        EXPECT_TRUE(sub->filename == nullptr || sub->filename->name[0] == 0) << sub->filename->name;
        if (c.saveas) {
            EXPECT_EQ(Saved(file).texts(), std::vector<std::string>({"+ 3", "int 5", "loadbang", "print"}))
                << "the first file as it was";
        }
    }
}

struct TypedCase {
    const char *what;
    KeySym sym;   // with Ctrl, into the document window; 0: the "p sub" box is deleted and undone
    bool closes;  // the document asks to save and is saved as it closes
};

TEST_F(SubpatcherWindow, TextTypedIntoASubpatcherIsSavedWithTheDocument) {
    const TypedCase cases[] = {
        {"Ctrl+S in the document window", XK_s, false},
        {"Ctrl+W in the document window, Save", XK_w, true},
        {"Ctrl+Q, Save", XK_q, true},
        {"the p box deleted, then Ctrl+Z", 0, false},
    };
    for (const TypedCase &c : cases) {
        SCOPED_TRACE(c.what);
        QuitUndone undone;
        open(false);
        if (HasFatalFailure()) return;
        Alerts alerts(1);  // a question to save is answered "Save"
        Choosers choosers("");

        // Typed into [sub] and left there; the document window is active again.
        ASSERT_TRUE(type_new_box(subwin, 40, 100, "print typed"));
        raise(top);
        top.window->toFront(true);
        ASSERT_TRUE(ruxtest::display_until([&] { return top.window->isActiveWindow(); }));
        EXPECT_EQ(edited_text(subwin), "print typed") << "still being typed";

        if (c.sym == 0) {
            t_jbox *pbox = find_box(d->p, "p sub");
            ASSERT_NE(pbox, nullptr);
            ASSERT_TRUE(click_at(top, pbox->patching_rect.x + 8, pbox->patching_rect.y + pbox->patching_rect.height / 2));
            ASSERT_TRUE(ruxtest::display_until([&] { return d->selected() == 1; }));
            ASSERT_TRUE(ruxtest::fake_key(top.native(), XK_Delete));
            ASSERT_TRUE(ruxtest::display_until([&] { return find_box(d->p, "p sub") == nullptr; }));
            ASSERT_TRUE(ctrl_key(top, XK_z));
            ASSERT_TRUE(ruxtest::display_until([&] { return find_box(d->p, "p sub") != nullptr; }));
            rux::t_jpatcher *back = held_by(find_box(d->p, "p sub"));
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(texts_of(back), std::vector<std::string>{"print typed"}) << "the box comes back as it was shown";
            continue;
        }
        ASSERT_TRUE(ctrl_key(top, c.sym));
        if (c.closes) {
            ASSERT_TRUE(ruxtest::display_until([&] { return !d->alive(); }));
            const auto asked = rux::alert_history();
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].message, "Save changes to \"hello.ruxpat\" before closing?");
            expect_whole(file, false, "print typed");
            continue;
        }
        ASSERT_TRUE(ruxtest::display_until([&] { return !d->dirty(); }));
        expect_whole(file, false, "print typed");
        EXPECT_EQ(edited_text(subwin), "") << "the typed text became the box";
        EXPECT_FALSE(subwin.edited());
        EXPECT_FALSE(shown(d->p).edited());
    }
}

enum class Copying { duplicate, copypaste, cutpaste };

struct CopyCase {
    const char *what;
    Copying how;
    bool deeper;  // typed into [deeper] inside [sub]
};

long count_of(rux::t_jpatcher *p, const std::string &text) {
    long n = 0;
    for (const std::string &t : texts_of(p)) n += t == text;
    return n;
}

// The texts of the boxes inside a "p sub" box (inside its "p deeper" when asked).
std::vector<std::string> inside(t_jbox *psub, bool deeper) {
    rux::t_jpatcher *p = held_by(psub);
    return texts_of(deeper ? held_by(find_box(p, "p deeper")) : p);
}

// The same for every "p sub" box of a saved document.
std::vector<std::vector<std::string>> saved_inside(const std::string &file, bool deeper) {
    std::vector<std::vector<std::string>> out;
    const Saved s(file);
    const rapidjson::Value *top = s.patcher({});
    if (!top || !top->HasMember("boxes")) return out;
    const auto texts = [](const rapidjson::Value &p) {
        std::vector<std::string> t;
        for (const auto &entry : p["boxes"].GetArray())
            t.push_back(entry["box"].HasMember("text") ? entry["box"]["text"].GetString() : "(none)");
        std::sort(t.begin(), t.end());
        return t;
    };
    const auto child = [](const rapidjson::Value &p, const char *text) -> const rapidjson::Value * {
        for (const auto &entry : p["boxes"].GetArray()) {
            const auto &b = entry["box"];
            if (b.HasMember("text") && std::string(b["text"].GetString()) == text && b.HasMember("patcher"))
                return &b["patcher"];
        }
        return nullptr;
    };
    for (const auto &entry : (*top)["boxes"].GetArray()) {
        const auto &b = entry["box"];
        if (!b.HasMember("text") || std::string(b["text"].GetString()) != "p sub" || !b.HasMember("patcher")) continue;
        const rapidjson::Value *p = deeper ? child(b["patcher"], "p deeper") : &b["patcher"];
        out.push_back(p ? texts(*p) : std::vector<std::string>{"(missing)"});
    }
    return out;
}

TEST_F(SubpatcherWindow, CopiesOfABoxHoldTheTextTypedIntoItsSubpatchers) {
    const CopyCase cases[] = {
        {"Ctrl+D", Copying::duplicate, false},
        {"Ctrl+C, Ctrl+V", Copying::copypaste, false},
        {"Ctrl+X, Ctrl+V", Copying::cutpaste, false},
        {"Ctrl+D, typed in [deeper]", Copying::duplicate, true},
        {"Ctrl+C, Ctrl+V, typed in [deeper]", Copying::copypaste, true},
        {"Ctrl+X, Ctrl+V, typed in [deeper]", Copying::cutpaste, true},
    };
    const std::vector<std::string> typed = {"print typed"};
    for (const CopyCase &c : cases) {
        SCOPED_TRACE(c.what);
        QuitUndone undone;
        open(c.deeper);
        if (HasFatalFailure()) return;
        PrivateClipboard clipboard;
        Alerts alerts(3);
        Choosers choosers("");

        // Typed into the innermost window and left there; the document window is active again.
        ASSERT_TRUE(type_new_box(innerwin, 40, 100, "print typed"));
        raise(top);
        top.window->toFront(true);
        ASSERT_TRUE(ruxtest::display_until([&] { return top.window->isActiveWindow(); }));
        t_jbox *pbox = find_box(d->p, "p sub");
        ASSERT_NE(pbox, nullptr);
        ASSERT_TRUE(click_at(top, pbox->patching_rect.x + 8, pbox->patching_rect.y + pbox->patching_rect.height / 2));
        ASSERT_TRUE(ruxtest::display_until([&] { return d->selected() == 1; }));

        const long copies = c.how == Copying::cutpaste ? 1 : 2;
        if (c.how == Copying::duplicate) {
            ASSERT_TRUE(ctrl_key(top, XK_d));
        } else {
            ASSERT_TRUE(ctrl_key(top, c.how == Copying::cutpaste ? XK_x : XK_c));
            if (c.how == Copying::cutpaste) {
                ASSERT_TRUE(ruxtest::display_until([&] { return count_of(d->p, "p sub") == 0; }));
            } else {
                EXPECT_TRUE(ruxtest::display_until([&] { return edited_text(innerwin).empty(); }))
                    << "the typed text became the box";
            }
            raise(top);
            ASSERT_TRUE(ctrl_key(top, XK_v));
        }
        ASSERT_TRUE(ruxtest::display_until([&] { return count_of(d->p, "p sub") == copies; }));
        for (long i = 0; i < d->boxes(); ++i) {
            if (text_of(d->box(i)) == "p sub") {
                EXPECT_EQ(inside(d->box(i), c.deeper), typed);
            }
        }
        EXPECT_TRUE(ruxtest::display_until([&] { return shown(d->p).edited(); }));

        // The file holds the typed box in every copy.
        raise(top);
        ASSERT_TRUE(ctrl_key(top, XK_s));
        ASSERT_TRUE(ruxtest::display_until([&] { return !d->dirty(); }));
        EXPECT_EQ(saved_inside(file, c.deeper), std::vector<std::vector<std::string>>(static_cast<size_t>(copies), typed));

        // Undo takes the copy back; the box copied keeps what was typed.
        raise(top);
        ASSERT_TRUE(ctrl_key(top, XK_z));
        ASSERT_TRUE(ruxtest::display_until([&] { return count_of(d->p, "p sub") == copies - 1; }));
        if (c.how == Copying::cutpaste) {
            ASSERT_TRUE(ctrl_key(top, XK_z));
            ASSERT_TRUE(ruxtest::display_until([&] { return count_of(d->p, "p sub") == 1; }));
        }
        EXPECT_EQ(inside(find_box(d->p, "p sub"), c.deeper), typed);
        EXPECT_TRUE(ruxtest::display_until([&] { return shown(d->p).edited(); })) << "the window differs from its file";
    }
}

}  // namespace
