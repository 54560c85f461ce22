// A window never writes over its file a copy older than what the file holds. When an
// abstraction's file is saved from its own window, the open instances of it and the bpatchers
// showing it load it anew (their windows show the new contents), so Save in their windows
// writes what the file holds; a copy that cannot be loaded anew (an instance edited in place,
// a file another program wrote) makes Save ask before it replaces the file. Keys and clicks go
// through the display server as a user's do.
#include <gtest/gtest.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editing/abstraction_documents.h"
#include "editing/patcher_windows.h"
#include "patcher/document/bpatcher.h"

namespace {

using namespace editingtest;

const std::vector<std::string> kOld = kAbstractionTexts;
const std::vector<std::string> kNew = {"(none)", "(none)", "+ 10"};

// The box texts of a patcher as the file writes them ("(none)" for the inlet and outlet).
std::vector<std::string> shown_texts(rux::t_jpatcher *p) {
    std::vector<std::string> out = texts_of(p);
    for (std::string &t : out)
        if (t.empty()) t = "(none)";
    std::sort(out.begin(), out.end());
    return out;
}

// The top-level patcher of the file name shown in a window, or null.
rux::t_jpatcher *window_patcher(const std::string &name) {
    for (rux::t_jwind *x : rux::jwind_all()) {
        auto *p = x->assoc ? reinterpret_cast<rux::t_jpatcher *>(object_attr_getobj(x->assoc, gensym("patcher"))) : nullptr;
        if (p && !p->box && p->filename && name == p->filename->name) return p;
    }
    return nullptr;
}

enum class Copy {
    instance,           // a double click opened an abstraction instance's window before the save
    viewafter,          // a bpatcher's "New View" window opened after the save
    viewbefore,         // the same, opened before the save
    editedinstance,     // an instance window, edited in place (unsaved), before the save
    otherprogram,       // the abstraction's own window, its file written by another program
};

struct Case {
    const char *what;
    Copy copy;
    int answer;  // to a question before the file is replaced: 1 Replace, 3 Cancel; 0 none asked
};

class OlderCopy : public ::testing::Test {
protected:
    void SetUp() override {
        load_interface();
        boxcomponent_install(nullptr);
        if (!ruxtest::FakeInput::get().usable()) GTEST_SKIP() << "no test extension";
    }

    // In the abstraction's own window: "+ 1" becomes "+ 10" (a double click edits its text, a
    // "0" goes at its end, a click beside it ends the editing), then Ctrl+S.
    void edit_and_save(rux::t_jpatcher *own) {
        OnScreen w = wait_shown(own);
        ASSERT_TRUE(w.ready());
        raise(w);
        ASSERT_TRUE(ctrl_key(w, XK_e));
        ASSERT_TRUE(ruxtest::display_until([&] { return object_attr_getlong(w.view, gensym("locked")) == 0; }));
        ASSERT_TRUE(append_to_box(w, own, "+ 1", "0"));
        ASSERT_TRUE(ctrl_key(w, XK_s));
        ASSERT_TRUE(ruxtest::display_until([&] { return !own->dirty; }));
        ASSERT_EQ(Saved(abstraction).texts(), kNew);
    }

    Folder folder;
    std::string abstraction;
};

TEST_F(OlderCopy, ASaveNeverWritesAnOlderCopyOverTheFile) {
    const Case cases[] = {
        {"an instance window opened before the save", Copy::instance, 0},
        {"a bpatcher's New View opened after the save", Copy::viewafter, 0},
        {"a bpatcher's New View opened before the save", Copy::viewbefore, 0},
        {"an instance edited in place, Cancel", Copy::editedinstance, 3},
        {"an instance edited in place, Replace", Copy::editedinstance, 1},
        {"a file another program wrote, Cancel", Copy::otherprogram, 3},
        {"a file another program wrote, Replace", Copy::otherprogram, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QuitUndone undone;
        abstraction = folder.write("myabs.ruxpat", kAbstraction);
        const bool bpatcher = c.copy == Copy::viewafter || c.copy == Copy::viewbefore;
        Document doc(folder.write("doc.ruxpat", bpatcher ? kBpatcherDocument : kDocument));
        ASSERT_TRUE(doc.ready());
        Alerts alerts(c.answer ? c.answer : 3);
        Choosers choosers("");  // a Save As the window falls back to is cancelled

        // The window with the older copy (W), and the abstraction's own window.
        OnScreen w;
        rux::t_jpatcher *copy = nullptr;
        Owned own;
        t_jbox *holder = bpatcher ? doc.box(0) : find_box(doc.p, "myabs");
        ASSERT_NE(holder, nullptr);
        t_symbol *const holderid = holder->id;
        auto *bp = rux::bpatcher_cast(holder);
        ASSERT_EQ(bp != nullptr, bpatcher);
        const auto new_view = [&] {
            object_method(holder, gensym("contextmenu"), reinterpret_cast<void *>(2), nullptr);
            copy = held_by(holder);
            w = wait_shown(copy);
        };
        if (c.copy == Copy::instance || c.copy == Copy::editedinstance) {
            ASSERT_TRUE(click_at(shown(doc.p), holder->patching_rect.x + 10, holder->patching_rect.y + 10, 2));
            copy = held_by(holder);
            ASSERT_NE(copy, nullptr);
            w = wait_shown(copy);
            ASSERT_TRUE(w.ready()) << "the instance's window";
            EXPECT_EQ(w.title(), "[myabs]");
        }
        if (c.copy == Copy::viewbefore) new_view();
        if (c.copy == Copy::editedinstance) {
            // Its protection lifted by a program ("allowmod"), unlocked in its window, the
            // instance takes a new box: its changes are unsaved.
            object_method(copy, gensym("allowmod"));
            ASSERT_TRUE(ctrl_key(w, XK_e));
            ASSERT_TRUE(ruxtest::display_until([&] { return object_attr_getlong(w.view, gensym("locked")) == 0; }));
            point_at(w, 150, 40);
            ASSERT_TRUE(ctrl_key(w, XK_1));
            ASSERT_TRUE(ruxtest::display_until([&] { return w.canvas->getEditBox() != nullptr; }));
            ASSERT_TRUE(ruxtest::fake_type(0, "print mine"));
            ASSERT_TRUE(click_at(w, 250, 150));
            ASSERT_TRUE(ruxtest::display_until([&] { return find_box(copy, "print mine") != nullptr && copy->dirty; }));
        }
        if (bp) {
            // Open Original: the file in a window of its own.
            object_method(holder, gensym("contextmenu"), reinterpret_cast<void *>(1), nullptr);
            own.p = window_patcher("myabs.ruxpat");
        } else {
            own.open(abstraction);
        }
        ASSERT_NE(own.p, nullptr);
        ASSERT_NE(own.p, copy);
        if (c.copy == Copy::otherprogram) {
            copy = own.p;
            w = wait_shown(copy);
            // Another program writes the file: what it holds now is newer than the window's copy.
            std::string other = kAbstraction;
            other.replace(other.find("\"+ 1\""), 5, "\"+ 10\"");
            folder.write("myabs.ruxpat", other);
        } else {
            edit_and_save(own.p);
            if (HasFatalFailure()) return;
            if (c.copy == Copy::instance || c.copy == Copy::viewbefore) {
                EXPECT_TRUE(ruxtest::display_until([&] {
                    const OnScreen o = shown(own.p);
                    return o.window && o.window->isActiveWindow();
                })) << "the window saved from stays in front of the windows shown again";
            }
        }
        if (c.copy == Copy::viewafter) new_view();

        const bool loadedanew = c.answer == 0;
        if (loadedanew) {
            // The copies load the file anew, and the window that showed one shows the new one.
            // An instance's box is made again from its text: the same id names the new one.
            holder = rux::jpatcher_boxwithid(doc.p, holderid);
            copy = held_by(holder);
            ASSERT_NE(copy, nullptr);
            for (long i = 0; i < doc.boxes(); ++i) {
                if (rux::t_jpatcher *q = held_by(doc.box(i))) {
                    EXPECT_EQ(shown_texts(q), kNew) << text_of(doc.box(i));
                }
            }
            w = wait_shown(copy);
            ASSERT_TRUE(w.ready()) << "its window shows it";
        } else if (c.copy == Copy::editedinstance) {
            EXPECT_TRUE(find_box(copy, "print mine")) << "the edits in place are kept";
        }
        EXPECT_FALSE(doc.dirty()) << "the document using the file did not change";

        // Ctrl+S in W.
        ASSERT_TRUE(w.ready());
        raise(w);
        ASSERT_TRUE(ctrl_key(w, XK_s));
        if (loadedanew) {
            ASSERT_TRUE(ruxtest::display_until([&] { return !copy->dirty; }));
            settle(100);
            EXPECT_TRUE(rux::alert_history().empty()) << rux::alert_history().front().message;
            EXPECT_EQ(Saved(abstraction).texts(), kNew) << "the file holds what it held";
            continue;
        }
        ASSERT_TRUE(ruxtest::display_until([] { return !rux::alert_history().empty(); })) << "Save asks";
        EXPECT_EQ(rux::alert_history().front().message,
                  "\"myabs.ruxpat\" was changed since this window read or saved it. Replace it with what this "
                  "window shows?");
        settle(100);
        if (c.answer == 3) {
            EXPECT_EQ(Saved(abstraction).texts(), kNew) << "the newer file is kept";
        } else {
            ASSERT_TRUE(ruxtest::display_until([&] { return Saved(abstraction).texts() != kNew; }));
            EXPECT_EQ(Saved(abstraction).texts(), c.copy == Copy::editedinstance
                                                        ? std::vector<std::string>({"(none)", "(none)", "+ 1", "print mine"})
                                                        : kOld);
        }
    }
}

// The attributes a user gives an instance's box, each as its file entry writes it.
struct Kept {
    const char *key;
    const char *json;
};
const Kept kKept[] = {
    {"textcolor", "[0.8, 0.1, 0.1, 1.0]"},
    {"bgcolor", "[0.9, 0.9, 0.5, 1.0]"},
    {"color", "[0.2, 0.3, 0.9, 1.0]"},
    {"fontname", "\"Courier\""},
    {"fontsize", "16.0"},
    {"fontface", "2"},
    {"varname", "\"first\""},
    {"annotation", "\"adds one\""},
    {"hint", "\"the first\""},
    {"hidden", "1"},
    {"ignoreclick", "1"},
    {"background", "1"},
    {"presentation", "1"},
    {"presentation_rect", "[30.0, 200.0, 90.0, 22.0]"},
};

// The document using the abstraction twice, its first instance's box given every attribute of
// the table.
std::string attributed_document() {
    std::string first = box_json("newobj", "obj-2", "myabs", 40, 70, 60, 20);
    std::string extra;
    for (const Kept &k : kKept) extra += std::string(",\"") + k.key + "\":" + k.json;
    first.insert(first.size() - 2, extra);
    return patcher_json("420.0, 100.0, 360.0, 260.0",
                        box_json("newobj", "obj-1", "int 5", 40, 20, 50, 20) + "," + first + "," +
                            box_json("newobj", "obj-3", "myabs", 160, 70, 60, 20) + "," +
                            box_json("newobj", "obj-4", "print", 40, 130, 40, 20),
                        line_json("obj-1", "obj-2") + "," + line_json("obj-2", "obj-4"));
}

// The value of a key of the saved box entry of that id, as JSON text ("" when it is missing).
std::string saved_value(const Saved &s, const char *id, const char *key) {
    const rapidjson::Value *p = s.patcher({});
    if (!p || !p->HasMember("boxes")) return "";
    for (const auto &entry : (*p)["boxes"].GetArray()) {
        const auto &b = entry["box"];
        if (!b.HasMember("id") || std::string(b["id"].GetString()) != id || !b.HasMember(key)) continue;
        rapidjson::StringBuffer out;
        rapidjson::Writer<rapidjson::StringBuffer> writer(out);
        b[key].Accept(writer);
        return out.GetString();
    }
    return "";
}

// A document using the abstraction, open in its window; a question is cancelled, and so is a
// file chooser.
struct DocumentWindow {
    explicit DocumentWindow(const std::string &file) : doc(file), top(shown(doc.p)) {}
    bool ready() const { return doc.ready() && top.ready(); }
    Document doc;
    Alerts alerts{3};
    Choosers choosers{""};
    OnScreen top;
};

TEST_F(OlderCopy, AnInstanceLoadedAnewKeepsEveryAttributeSavedWithItsBox) {
    QuitUndone undone;
    abstraction = folder.write("myabs.ruxpat", kAbstraction);
    const std::string file = folder.write("doc.ruxpat", attributed_document());
    DocumentWindow opened(file);
    ASSERT_TRUE(opened.ready());
    Document &doc = opened.doc;
    const OnScreen &top = opened.top;
    // A step to undo: the second instance moved right by a key.
    raise(top);
    ASSERT_TRUE(ctrl_key(top, XK_e));
    ASSERT_TRUE(ruxtest::display_until([&] { return doc.attr("locked") == 0; }));
    ASSERT_TRUE(click_at(top, 170, 80));
    ASSERT_TRUE(ruxtest::display_until([&] { return doc.selected() == 1; }));
    ASSERT_TRUE(ruxtest::fake_key(top.native(), XK_Right));
    ASSERT_TRUE(ruxtest::display_until([&] { return rux::jpatcher_boxwithid(doc.p, gensym("obj-3"))->patching_rect.x > 160; }));
    // The document as its own Save writes it, before the abstraction changes.
    ASSERT_TRUE(ctrl_key(top, XK_s));
    ASSERT_TRUE(ruxtest::display_until([&] { return !doc.dirty(); })) << "Ctrl+S writes the document";
    const std::string before = read_file(file);
    const Saved first(file);
    for (const Kept &k : kKept) EXPECT_NE(saved_value(first, "obj-2", k.key), "") << k.key << " is saved with the box";

    Owned own;
    own.open(abstraction);
    ASSERT_NE(own.p, nullptr);
    edit_and_save(own.p);
    if (HasFatalFailure()) return;
    for (const char *id : {"obj-2", "obj-3"}) {
        EXPECT_EQ(shown_texts(held_by(rux::jpatcher_boxwithid(doc.p, gensym(id)))), kNew) << id << " loaded anew";
    }
    EXPECT_FALSE(doc.dirty()) << "loading anew changes nothing of the document";
    EXPECT_FALSE(top.edited());

    // Saved again, the document is what it was, byte for byte.
    const auto stamp = [&] { return std::filesystem::last_write_time(file); };
    const auto again = stamp();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    raise(top);
    ASSERT_TRUE(ctrl_key(top, XK_s));
    ASSERT_TRUE(ruxtest::display_until([&] { return stamp() != again; }));
    const Saved after(file);
    for (const Kept &k : kKept) {
        EXPECT_EQ(saved_value(after, "obj-2", k.key), saved_value(first, "obj-2", k.key)) << k.key;
    }
    // Byte for byte up to its cords, which are written again in another order (the cords of a
    // box made anew come last, as after retyping it): the same cords.
    const auto boxes_and_cords = [](const std::string &text) {
        const size_t at = text.find("\"lines\" :");
        std::vector<std::string> cords;
        rapidjson::Document d;
        d.Parse(text.c_str());
        if (!d.HasParseError() && d.IsObject() && d.HasMember("patcher") && d["patcher"].HasMember("lines")) {
            for (const auto &entry : d["patcher"]["lines"].GetArray()) {
                rapidjson::StringBuffer out;
                rapidjson::Writer<rapidjson::StringBuffer> writer(out);
                entry.Accept(writer);
                cords.push_back(out.GetString());
            }
        }
        std::sort(cords.begin(), cords.end());
        return std::make_pair(text.substr(0, at), cords);
    };
    EXPECT_EQ(boxes_and_cords(read_file(file)), boxes_and_cords(before));
    // The step recorded before names the box made anew.
    ASSERT_TRUE(ctrl_key(top, XK_z));
    EXPECT_TRUE(ruxtest::display_until([&] { return rux::jpatcher_boxwithid(doc.p, gensym("obj-3"))->patching_rect.x == 160; }));
    EXPECT_TRUE(ruxtest::display_until([&] { return top.edited(); })) << "the window differs from its file";
}

struct TypingCase {
    const char *what;
    const char *typed;  // typed at the end of the first instance's box text, not clicked away
    bool window;        // that instance's window was opened (a double click) before
};

TEST_F(OlderCopy, TextTypedIntoAnInstanceBoxBecomesTheBoxBeforeItIsLoadedAnew) {
    const TypingCase cases[] = {
        {"\" 7\" typed", " 7", false},
        {"\" 7\" typed, the instance's window open", " 7", true},
        {"the box opened for typing, nothing typed", "", false},
    };
    for (const TypingCase &c : cases) {
        SCOPED_TRACE(c.what);
        QuitUndone undone;
        abstraction = folder.write("myabs.ruxpat", kAbstraction);
        const std::string file = folder.write("doc.ruxpat", kDocument);
        DocumentWindow opened(file);
        ASSERT_TRUE(opened.ready());
        Document &doc = opened.doc;
        const OnScreen &top = opened.top;
        t_symbol *const id = gensym("obj-2");
        t_jbox *box = rux::jpatcher_boxwithid(doc.p, id);
        ASSERT_NE(box, nullptr);
        if (c.window) {
            ASSERT_TRUE(click_at(top, box->patching_rect.x + 10, box->patching_rect.y + 10, 2));
            ASSERT_TRUE(wait_shown(held_by(box)).ready()) << "the instance's window";
        }
        raise(top);
        ASSERT_TRUE(ctrl_key(top, XK_e));
        ASSERT_TRUE(ruxtest::display_until([&] { return doc.attr("locked") == 0; }));
        ASSERT_TRUE(click_at(top, box->patching_rect.x + 10, box->patching_rect.y + 10, 2));
        ASSERT_TRUE(ruxtest::display_until([&] { return top.canvas->getEditBox() != nullptr; }));
        ASSERT_TRUE(ruxtest::fake_key(top.native(), XK_End));
        if (c.typed[0]) {
            ASSERT_TRUE(ruxtest::fake_type(0, c.typed));
        }
        settle();

        Owned own;
        own.open(abstraction);
        ASSERT_NE(own.p, nullptr);
        edit_and_save(own.p);
        if (HasFatalFailure()) return;

        const std::string text = std::string("myabs") + c.typed;
        const bool typed = c.typed[0] != 0;
        EXPECT_EQ(top.canvas->getEditBox(), nullptr) << "the typing ended";
        box = rux::jpatcher_boxwithid(doc.p, id);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(text_of(box), text);
        EXPECT_EQ(shown_texts(held_by(box)), kNew) << "the box reads the file as it is now";
        EXPECT_EQ(doc.cords(), 2) << "its cords are kept";
        EXPECT_EQ(doc.dirty(), typed);
        EXPECT_EQ(top.edited(), typed) << top.title();
        if (c.window) {
            const OnScreen w = wait_shown(held_by(box));
            ASSERT_TRUE(w.ready()) << "its window shows the new instance";
            EXPECT_EQ(w.title(), "[myabs]");
        }
        if (!typed) continue;

        // The typing is saved, and is one step to undo.
        raise(top);
        ASSERT_TRUE(ctrl_key(top, XK_s));
        ASSERT_TRUE(ruxtest::display_until([&] { return !doc.dirty(); }));
        EXPECT_EQ(Saved(file).texts(), std::vector<std::string>({"int 5", "myabs", text, "print"}));
        EXPECT_FALSE(top.edited());
        ASSERT_TRUE(ctrl_key(top, XK_z));
        ASSERT_TRUE(ruxtest::display_until([&] { return find_box(doc.p, text) == nullptr; }));
        box = rux::jpatcher_boxwithid(doc.p, id);
        EXPECT_EQ(text_of(box), "myabs");
        EXPECT_EQ(shown_texts(held_by(box)), kNew);
        EXPECT_EQ(doc.cords(), 2);
        EXPECT_TRUE(ruxtest::display_until([&] { return top.edited(); })) << "the window differs from its file";
    }
}

}  // namespace
