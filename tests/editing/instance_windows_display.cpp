// The windows on screen are the ones the user opened. Saving an abstraction that holds a
// subpatcher loads its open instances anew: every window shown before (an instance's own window,
// its subpatcher's) is shown again, and no other, whatever the file says of the windows its
// subpatchers had when it was written; an undo that makes an instance's box again opens nothing.
// A cord waiting for its next point from an instance's box meanwhile goes on from the box as it
// is now. Keys and clicks go through the display server as a user's do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "editing/abstraction_documents.h"
#include "editing/patcher_windows.h"  // first: its JSON reader comes before the X headers

#include "kernel/kernel_test_util.h"
#include "patcher/cords/jpatchline.h"

namespace {

using namespace editingtest;

// The abstraction: inlet, "+ 1", outlet, and "p inner" holding "print in", whose window stands
// apart from the abstraction's own.
const std::string kInnerBox =
    "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"obj-4\",\"text\":\"p inner\",\"patching_rect\":[120.0,70.0,60.0,20.0],"
    "\"patcher\":{\"fileversion\":1,\"rect\":[700.0,300.0,420.0,360.0],\"defrect\":[700.0,300.0,420.0,360.0],"
    "\"boxes\":[" +
    box_json("newobj", "obj-1", "print in", 20, 20, 60, 20) + "],\"lines\":[]}}}";
const std::string kWithInner =
    patcher_json("60.0, 520.0, 300.0, 200.0",
                 box_json("inlet", "obj-1", nullptr, 20, 20, 25, 25) + "," + box_json("newobj", "obj-2", "+ 1", 20, 70, 40, 20) +
                     "," + box_json("outlet", "obj-3", nullptr, 20, 120, 25, 25) + "," + kInnerBox,
                 line_json("obj-1", "obj-2") + "," + line_json("obj-2", "obj-3"));
// A second document using it once.
const std::string kSecond =
    patcher_json("420.0, 500.0, 300.0, 200.0", box_json("newobj", "obj-1", "myabs", 40, 40, 60, 20), "");

// The titles of the windows on screen, sorted (a mark of unsaved changes left off).
std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (rux::t_jwind *x : rux::jwind_all()) {
        if (!x->window || !x->window->isShowing()) continue;
        std::string t = x->window->getName().toStdString();
        if (!t.empty() && t.back() == '*') t.pop_back();
        out.push_back(t);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The titles after the windows had time to come up: anything that opens, opens meanwhile.
std::vector<std::string> titles_settled() {
    settle(400);
    return titles();
}

// A double click on the box in the (locked) window opens the window of the patcher it holds.
OnScreen open_held(const OnScreen &w, t_jbox *box) {
    if (!box || !click_at(w, box->patching_rect.x + 10, box->patching_rect.y + 10, 2)) return {};
    return wait_shown(held_by(box));
}

// Ctrl+E in the window, until its view is unlocked.
bool unlock(const OnScreen &w) {
    raise(w);
    return ctrl_key(w, XK_e) && ruxtest::display_until([&] { return object_attr_getlong(w.view, gensym("locked")) == 0; });
}

// The box of the document's four deleted by a click and the Delete key in its window, then made
// again by Ctrl+Z: the windows shown once it was deleted, which are those shown once it is back.
void delete_and_undo(Document &a, const OnScreen &top, t_jbox *gone, std::vector<std::string> &deleted) {
    ASSERT_NE(gone, nullptr);
    ASSERT_TRUE(unlock(top));
    ASSERT_TRUE(click_at(top, gone->patching_rect.x + 30, gone->patching_rect.y + 10));
    ASSERT_TRUE(ruxtest::display_until([&] { return a.selected() == 1; }));
    ASSERT_TRUE(ruxtest::fake_key(top.native(), XK_Delete));
    ASSERT_TRUE(ruxtest::display_until([&] { return a.boxes() == 3; })) << "deleted";
    deleted = titles_settled();
    ASSERT_TRUE(ctrl_key(top, XK_z));
    ASSERT_TRUE(ruxtest::display_until([&] { return a.boxes() == 4; })) << "made again";
    EXPECT_EQ(titles_settled(), deleted);
}

enum class Act {
    ownsave,       // a box typed in the abstraction's own [inner], Ctrl+S there, and again
    otherprogram,  // the file rewritten by another program, then the same with Replace
    instancesave,  // Ctrl+S in an instance's own [inner]
    instancegone,  // the same, the abstraction's file deleted first (Save As takes its name)
    undodelete,    // after a save from the own [inner], an instance box deleted, then Ctrl+Z
};

struct WindowsCase {
    const char *what;
    Act act;
    bool instancewindows;  // the first instance's [myabs] and [inner] opened by double clicks
    bool second;           // a second document using the abstraction is open too
};

class InstanceWindows : public ::testing::Test {
protected:
    void SetUp() override {
        load_interface();
        boxcomponent_install(nullptr);  // the program's box views (tests of others put stand-ins in)
        if (!ruxtest::FakeInput::get().usable()) GTEST_SKIP() << "no test extension";
    }
    Folder folder;
};

TEST_F(InstanceWindows, ASaveAReloadOrAnUndoShowsTheWindowsShownBefore) {
    const WindowsCase cases[] = {
        {"saved from the abstraction's own [inner], twice", Act::ownsave, false, false},
        {"the same, an instance's windows open", Act::ownsave, true, false},
        {"the same, a second document using it, then the first closed", Act::ownsave, false, true},
        {"the file rewritten by another program, then saved over", Act::otherprogram, false, false},
        {"Ctrl+S in an instance's own [inner]", Act::instancesave, true, false},
        {"Ctrl+S in an instance's own [inner], its file deleted", Act::instancegone, true, false},
        {"an instance box deleted, then Ctrl+Z", Act::undodelete, false, false},
        {"an instance box deleted, then Ctrl+Z, its windows open before", Act::undodelete, true, false},
    };
    for (const WindowsCase &c : cases) {
        SCOPED_TRACE(c.what);
        QuitUndone undone;
        Alerts alerts(1);  // "Replace" when asked about a file another program wrote
        const std::string abstraction = folder.write("myabs.ruxpat", kWithInner);
        Choosers choosers(abstraction);  // Save As of a gone file takes the name it offers
        auto a = std::make_unique<Document>(folder.write("a.ruxpat", kDocument));
        ASSERT_TRUE(a->ready());
        const OnScreen top = shown(a->p);
        std::unique_ptr<Document> b;
        if (c.second) {
            b = std::make_unique<Document>(folder.write("b.ruxpat", kSecond));
            ASSERT_TRUE(b->ready());
        }
        const std::vector<std::string> opened = c.second ? std::vector<std::string>{"a", "b"} : std::vector<std::string>{"a"};
        ASSERT_EQ(titles(), opened);

        // The first instance's window and its [inner], by double clicks.
        OnScreen instance, instanceinner;
        if (c.instancewindows) {
            instance = open_held(top, rux::jpatcher_boxwithid(a->p, gensym("obj-2")));
            ASSERT_TRUE(instance.ready());
            EXPECT_EQ(instance.title(), "[myabs]");
            instanceinner = open_held(instance, find_box(held_by(rux::jpatcher_boxwithid(a->p, gensym("obj-2"))), "p inner"));
            ASSERT_TRUE(instanceinner.ready());
            EXPECT_EQ(instanceinner.title(), "[inner]");
        }

        // The abstraction in a window of its own, its [inner] opened by a double click, a box
        // typed there and saved: the file says that [inner] was open.
        std::unique_ptr<Owned> own;
        OnScreen owninner;
        rux::t_jpatcher *inner = nullptr;
        const auto save_own = [&](const char *text) {
            ASSERT_TRUE(make_box(owninner, inner, 40, 60 + 30 * (find_box(inner, "print two") != nullptr), text));
            ASSERT_TRUE(ctrl_key(owninner, XK_s));
            ASSERT_TRUE(ruxtest::display_until([&] { return !own->p->dirty; })) << "saved";
            ASSERT_NE(read_file(abstraction).find(text), std::string::npos);
        };
        if (c.act != Act::instancesave && c.act != Act::instancegone) {
            own = std::make_unique<Owned>(abstraction);
            ASSERT_NE(own->p, nullptr);
            const OnScreen ownwin = wait_shown(own->p);
            ASSERT_TRUE(ownwin.ready());
            inner = held_by(find_box(own->p, "p inner"));
            owninner = open_held(ownwin, find_box(own->p, "p inner"));
            ASSERT_TRUE(owninner.ready());
            ASSERT_TRUE(unlock(owninner));
        }
        const std::vector<std::string> before = titles();

        switch (c.act) {
        case Act::ownsave:
            save_own("print two");
            if (HasFatalFailure()) return;
            EXPECT_EQ(titles_settled(), before) << "after the first save";
            save_own("print three");
            if (HasFatalFailure()) return;
            EXPECT_EQ(titles_settled(), before) << "after the second save";
            for (long i = 0; i < a->boxes(); ++i)
                if (rux::t_jpatcher *q = held_by(a->box(i))) {
                    EXPECT_NE(find_box(held_by(find_box(q, "p inner")), "print three"), nullptr) << "loaded anew";
                }
            if (c.instancewindows) {
                // The windows shown again show the instance made anew.
                rux::t_jpatcher *first = held_by(rux::jpatcher_boxwithid(a->p, gensym("obj-2")));
                EXPECT_TRUE(shown(first).ready()) << "[myabs]";
                EXPECT_TRUE(shown(held_by(find_box(first, "p inner"))).ready()) << "its [inner]";
            }
            break;
        case Act::otherprogram: {
            // Another copy of the program wrote the file with its [inner] open.
            std::string other = kWithInner;
            other.replace(other.find("\"rect\":[700.0"), 0, "\"visible\":1,");
            other.replace(other.find("\"print in\""), 10, "\"print other\"");
            folder.write("myabs.ruxpat", other);
            save_own("print two");
            if (HasFatalFailure()) return;
            ASSERT_EQ(rux::alert_history().size(), 1u) << "asked before replacing";
            EXPECT_EQ(titles_settled(), before);
            break;
        }
        case Act::instancesave:
        case Act::instancegone: {
            if (c.act == Act::instancegone) {
                ASSERT_EQ(std::remove(abstraction.c_str()), 0);
            }
            rux::t_jpatcher *saved = held_by(rux::jpatcher_boxwithid(a->p, gensym("obj-2")));
            const auto stamp = read_file(abstraction);
            raise(instanceinner);
            ASSERT_TRUE(ctrl_key(instanceinner, XK_s));
            ASSERT_TRUE(ruxtest::display_until([&] { return read_file(abstraction) != stamp; })) << "saved";
            EXPECT_NE(read_file(abstraction).find("\"visible\""), std::string::npos) << "its [inner] was open";
            EXPECT_EQ(held_by(rux::jpatcher_boxwithid(a->p, gensym("obj-2"))), saved) << "the copy saved from stays";
            EXPECT_EQ(titles_settled(), before);
            break;
        }
        case Act::undodelete: {
            save_own("print two");
            if (HasFatalFailure()) return;
            EXPECT_EQ(titles_settled(), before);
            // obj-3 is the instance without windows; with the first instance's windows open,
            // its own box goes instead, which closes them.
            t_jbox *gone = rux::jpatcher_boxwithid(a->p, gensym(c.instancewindows ? "obj-2" : "obj-3"));
            ASSERT_NE(gone, nullptr);
            std::vector<std::string> deleted;
            delete_and_undo(*a, top, gone, deleted);
            if (HasFatalFailure()) return;
            break;
        }
        }

        if (c.second) {
            // The first document goes with its instances: the second's instance shows nothing.
            a->close();
            std::vector<std::string> rest = before;
            rest.erase(std::find(rest.begin(), rest.end(), "a"));
            EXPECT_EQ(titles_settled(), rest);
        }
        b.reset();
        if (own) own->close();
        a.reset();
        EXPECT_EQ(titles_settled(), std::vector<std::string>{}) << "every window went with its document";
        if (c.act == Act::ownsave) {
            // Opened afresh, the file shows the [inner] it was written with open.
            Owned again(abstraction);
            ASSERT_NE(again.p, nullptr);
            EXPECT_EQ(titles_settled(), std::vector<std::string>({"[inner]", "myabs"}));
        }
    }
}

// An abstraction in the older text, written while its subpatcher's window was open ("pop 1"):
// each instance shows that window as the document opens, as the file asks; an instance box
// deleted and made again by Ctrl+Z opens none.
TEST_F(InstanceWindows, AnUndoOpensNoWindowAnOlderTextAbstractionWasWrittenWith) {
    QuitUndone undone;
    folder.write("myabs.pat", "rux v2;\r#N vpatcher 60 520 360 720;\r#N vpatcher 700 300 1120 660;\r"
                              "#P newex 20 20 60 196617 print in;\r#P pop 1;\r"
                              "#P newobj 120 70 60 196617 p inner;\r#P inlet 20 20 15;\r"
                              "#P newex 20 70 40 196617 + 1;\r#P outlet 20 120 15;\r"
                              "#P connect 2 0 1 0;\r#P connect 1 0 0 0;\r#P pop;\r");
    auto a = std::make_unique<Document>(folder.write("a.ruxpat", kDocument));
    ASSERT_TRUE(a->ready());
    const OnScreen top = shown(a->p);
    ASSERT_TRUE(top.ready());
    for (const char *id : {"obj-2", "obj-3"}) {
        rux::t_jpatcher *instance = held_by(rux::jpatcher_boxwithid(a->p, gensym(id)));
        ASSERT_NE(instance, nullptr) << id;
        ASSERT_NE(held_by(find_box(instance, "p inner")), nullptr) << id << " holds its subpatcher";
    }
    EXPECT_EQ(titles_settled(), std::vector<std::string>({"[inner]", "[inner]", "a"}));
    std::vector<std::string> deleted;
    delete_and_undo(*a, top, rux::jpatcher_boxwithid(a->p, gensym("obj-3")), deleted);
    if (HasFatalFailure()) return;
    EXPECT_EQ(deleted, std::vector<std::string>({"[inner]", "a"}));
    a.reset();
    EXPECT_EQ(titles_settled(), std::vector<std::string>{}) << "every window went with its document";
}

struct WaitingCase {
    const char *what;
    bool outletkept;  // the abstraction is saved with its outlet, else without it
};

// A cord from the second instance's outlet waits for its next point while the abstraction is
// saved from its own window (the box is made anew under it); then a click on the inlet of
// "print".
TEST_F(InstanceWindows, ACordWaitingFromAnInstanceGoesOnFromTheBoxAsItIsNow) {
    const WaitingCase cases[] = {
        {"\"+ 1\" retyped and saved: the box keeps its outlet", true},
        {"the outlet deleted and saved: the box has none", false},
    };
    ruxtest::ServerPointer pointer;
    ASSERT_TRUE(pointer.ready());
    for (const WaitingCase &c : cases) {
        SCOPED_TRACE(c.what);
        QuitUndone undone;
        Alerts alerts(3);  // nothing is asked; were it, it would be cancelled
        const std::string abstraction = folder.write("myabs.ruxpat", kAbstraction);
        Document a(folder.write("a.ruxpat", kDocument));
        ASSERT_TRUE(a.ready());
        const OnScreen top = shown(a.p);
        Owned own(abstraction);
        ASSERT_NE(own.p, nullptr);
        const OnScreen ownwin = wait_shown(own.p);
        ASSERT_TRUE(ownwin.ready());

        // Shift+click on the outlet of the second instance: a cord waits for its next point.
        ASSERT_TRUE(unlock(top));
        t_jbox *from = rux::jpatcher_boxwithid(a.p, gensym("obj-3"));
        t_jbox *print = rux::jpatcher_boxwithid(a.p, gensym("obj-4"));
        ASSERT_TRUE(from && print);
        t_rect io{};
        jbox_getiorect(from, a.view, 0, 1, &io, nullptr);
        raise(top);
        shift_click(pointer, screen_point(top, from->patching_rect.x + io.x + io.width / 2,
                                          from->patching_rect.y + io.y + io.height / 2));
        ASSERT_TRUE(ruxtest::display_until([&] { return a.cords() == 3; })) << "a cord waits";
        ASSERT_NE(a.canvas->gesture.draggedCord, nullptr);

        // The abstraction changes in its own window and is saved there.
        ruxtest::ConsoleCapture console;
        ASSERT_TRUE(unlock(ownwin));
        if (c.outletkept) {
            ASSERT_TRUE(append_to_box(ownwin, own.p, "+ 1", "0"));
        } else {
            t_jbox *outlet = rux::jpatcher_boxwithid(own.p, gensym("obj-3"));
            ASSERT_NE(outlet, nullptr);
            ASSERT_TRUE(click_at(ownwin, outlet->patching_rect.x + 12, outlet->patching_rect.y + 12));
            ASSERT_TRUE(ruxtest::display_until([&] { return ownwin.canvas->getSelectedBoxes().getNumSelected() == 1; }));
            ASSERT_TRUE(ruxtest::fake_key(ownwin.native(), XK_Delete));
            ASSERT_TRUE(ruxtest::display_until([&] { return rux::jpatcher_boxwithid(own.p, gensym("obj-3")) == nullptr; }));
        }
        ASSERT_TRUE(ctrl_key(ownwin, XK_s));
        ASSERT_TRUE(ruxtest::display_until([&] { return !own.p->dirty; })) << "saved";
        from = rux::jpatcher_boxwithid(a.p, gensym("obj-3"));
        ASSERT_NE(from, nullptr);
        ASSERT_NE(held_by(from), nullptr);
        EXPECT_EQ(find_box(held_by(from), "+ 10") != nullptr, c.outletkept) << "the box was made anew";

        if (!c.outletkept) {
            // Nothing to go on from: the wait ends with its cord, and the box's old cord to
            // "print" goes with the outlet.
            EXPECT_TRUE(ruxtest::display_until([&] { return a.canvas->gesture.draggedCord == nullptr; }));
            EXPECT_EQ(a.cords(), 1);
        } else if (!a.canvas->gesture.draggedCord) {
            // A click on the inlet would open its menu instead.
            ADD_FAILURE() << "the cord no longer waits";
        } else {
            // A click on the inlet of "print".
            t_rect in{};
            jbox_getiorect(print, a.view, 0, 0, &in, nullptr);
            raise(top);
            ASSERT_TRUE(click_at(top, print->patching_rect.x + in.x + in.width / 2, print->patching_rect.y + in.y + in.height / 2));
            EXPECT_TRUE(ruxtest::display_until([&] { return a.canvas->gesture.draggedCord == nullptr; })) << "it ended";
            long joined = 0;
            for (long i = 0; i < linklist_getsize(a.p->lines); ++i) {
                auto *cord = static_cast<rux::t_jpatchline *>(linklist_getindex(a.p->lines, i));
                if (cord->box1 == from && cord->box2 == print && cord->outletnum == 0 && cord->inletnum == 0 && cord->connected)
                    ++joined;
            }
            EXPECT_EQ(joined, 1) << "a cord from the box as it is now";
            EXPECT_EQ(a.cords(), 3) << "the first instance's cords and the new one";
        }
        for (const std::string &line : console.lines()) EXPECT_EQ(line.find("patch cord"), std::string::npos) << line;
    }
}

}  // namespace
