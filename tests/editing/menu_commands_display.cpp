// Every command of the window's menus, reached from its menu and from its key, in a document
// window on the test display: what each does, and that an item greyed where its command cannot
// run does nothing, from its menu or its key.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/control/rux_control.h"
#include "app/control/sched_control.h"
#include "common/patcher_probe.h"
#include "common/toolkit_environment.h"
#include "editing/editing_fixture.h"
#include "rux_clipboard.h"
#include "rux_jwind.h"
#include "system/preferences/preferences.h"
#include "tools/console/jruxwindow.h"

namespace {

using namespace editingtest;

// Two connected boxes, unlocked, in a window wide enough for every menu title.
std::string two_boxes(int locked = 0) {
    // Outlet 0 of "a" feeds inlet 0 of "b", so each document starts with two boxes and one cord.
    // The counts in the tests below start from these: a duplicate makes three boxes, a cut leaves
    // one.
    return ruxtest::patcher_json(ruxtest::newobj_json("a", "+ 1", 30, 30) + "," + ruxtest::newobj_json("b", "+ 2", 30, 90),
                                 ruxtest::line_json("a", 0, "b", 0),
                                 "\"rect\":[60,60,640,360],\"locked\":" + std::to_string(locked));
}

// The text character is 0, so the press is told apart by its key code and modifiers alone. The
// plain "n" key further down has to pass its character as well.
juce::KeyPress ctrl(int key, bool shift = false) {
    return juce::KeyPress(key, juce::ModifierKeys::ctrlModifier | (shift ? juce::ModifierKeys::shiftModifier : 0), 0);
}

// Clears the selection first, so exactly one box is selected whatever the state before. The counts
// after Cut and Duplicate rely on that.
void select_first(Document &d) {
    d.canvas->deselectAll();
    d.canvas->getSelectedBoxes().addToSelection(d.canvas->findBoxView(&d.box(0)->header));
}

// Sends the command to the view as a message, so a case can be set up without the menu or the key
// it is about to test. The result in rv is ignored, and settle() runs before the caller looks at
// the document.
void send(Document &d, const char *command) {
    t_atom rv;
    object_method_typed(d.view, gensym(command), 0, nullptr, &rv);
    settle();
}

// Either of the two bits is enough: a mask of 5 gives 5 & 6 = 4 and counts, while 1 gives 0 and
// does not.
bool holds_patcher_text() { return (clipboard_getdatatypes() & (2 | 4)) != 0; }

// The document windows that show a patcher, other than the one given.
std::vector<rux::t_jpatcher *> other_documents(rux::t_jpatcher *than) {
    std::vector<rux::t_jpatcher *> out;
    for (rux::t_jwind *w : rux::jwind_all()) {
        t_object *assoc = w->assoc;
        // A window with nothing associated, or whose object yields no patcher, gives null and is
        // passed over.
        auto *p = assoc ? reinterpret_cast<rux::t_jpatcher *>(object_attr_getobj(assoc, gensym("patcher"))) : nullptr;
        // A patcher shown in several windows is listed once, so the size of the result counts
        // documents and not windows.
        if (p && p != than && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    }
    return out;
}

void free_documents(const std::vector<rux::t_jpatcher *> &docs) {
    // The list holds plain pointers, so each one is checked just before it is freed; a patcher
    // that has gone in the meantime is skipped.
    for (rux::t_jpatcher *p : docs)
        if (rux_object_isalive(p)) freeobject(reinterpret_cast<t_object *>(p));
    settle();
}

// One row of a test's table. A null prepare is skipped, but run() calls check without looking, so
// a row given to run() must have one. A default key is invalid and marks a command without a key.
struct Case {
    const char *item;                            // the start of the item's text
    juce::KeyPress key;                          // its key (none: reached from its menu only)
    std::function<void(Document &)> prepare;     // the state the command runs in
    std::function<void(Document &)> check;       // what it did
};

class MenuCommands : public ::testing::Test {
protected:
    void SetUp() override {
        load_interface();
        boxcomponent_install(nullptr);  // the program's box views (tests of others put stand-ins in)
    }
    // Runs the case in a fresh document, from the menu or from the key.
    void run(const Case &c, bool fromKey) {
        SCOPED_TRACE(std::string(c.item) + (fromKey ? " (key)" : " (menu)"));
        // These locals are destroyed in reverse order: the document goes first, while Alerts can
        // still answer a question raised by its closing, and QuitUndone goes last.
        QuitUndone undone;
        Alerts alerts(2);  // a question to save is answered "Don't Save"
        PrivateClipboard clipboard;
        // The file is written anew for each run, since the folder is shared by all runs of a test.
        // Otherwise the three boxes stored by the Save case would be there in the next run.
        Document d(folder.write("doc.ruxpat", two_boxes()));
        ASSERT_TRUE(d.ready());
        if (c.prepare) c.prepare(d);
        if (fromKey) {
            d.press(c.key);
        } else {
            // Choosing the item runs its command. The assertions after it leave only run(), so an
            // item that is missing or greyed skips its check and the loop goes on to the next
            // case.
            const Shown shown = d.choose(c.item);
            ASSERT_TRUE(shown.found);
            ASSERT_TRUE(shown.enabled) << shown.text;
        }
        c.check(d);
    }
    Folder folder;
    Choosers choosers;
};

TEST_F(MenuCommands, EveryEditingCommandRunsFromItsMenuAndItsKey) {
    // The box counts follow from the starting two. Undo: 2, duplicated to 3, back to 2. Redo: 2,
    // 3, 2 and again 3. The comma in the prepare lambdas runs the steps from left to right.
    const Case cases[] = {
        {"Undo", ctrl('z'), [](Document &d) { select_first(d), send(d, "dup"); },
         [](Document &d) { EXPECT_EQ(d.boxes(), 2); }},
        {"Redo", ctrl('z', true), [](Document &d) { select_first(d), send(d, "dup"), send(d, "undo"); },
         [](Document &d) { EXPECT_EQ(d.boxes(), 3); }},
        {"Cut", ctrl('x'), select_first,
         [](Document &d) {
             // The count alone would also be met by a plain delete; the clipboard shows that the
             // box was cut.
             EXPECT_EQ(d.boxes(), 1);
             EXPECT_TRUE(holds_patcher_text());
         }},
        {"Copy", ctrl('c'), select_first,
         [](Document &d) {
             EXPECT_EQ(d.boxes(), 2);
             EXPECT_TRUE(holds_patcher_text());
         }},
        {"Paste", ctrl('v'), [](Document &d) { select_first(d), send(d, "copy"); },
         [](Document &d) { EXPECT_EQ(d.boxes(), 3); }},
        {"Clear", juce::KeyPress(juce::KeyPress::deleteKey), select_first,
         [](Document &d) {
             EXPECT_EQ(d.boxes(), 1);
             // The only cord ran between the two boxes, so it has to go with the one removed.
             EXPECT_EQ(d.cords(), 0);
         }},
        {"Duplicate", ctrl('d'), select_first, [](Document &d) { EXPECT_EQ(d.boxes(), 3); }},
        {"Select All", ctrl('a'), nullptr, [](Document &d) { EXPECT_EQ(d.selected(), 2); }},
        {"Edit Mode", ctrl('e'), nullptr, [](Document &d) { EXPECT_EQ(d.attr("locked"), 1); }},
        {"New Object", ctrl('1'), nullptr,
         [](Document &d) {
             EXPECT_EQ(d.boxes(), 3);
             EXPECT_NE(d.canvas->getEditBox(), nullptr) << "the new box is being edited";
         }},
        {"Zoom In", ctrl('='), nullptr, [](Document &d) { EXPECT_DOUBLE_EQ(d.canvas->getZoom(), 1.25); }},
        {"Zoom Out", ctrl('-'), nullptr, [](Document &d) { EXPECT_DOUBLE_EQ(d.canvas->getZoom(), 0.75); }},
        {"Find...", ctrl('f'), nullptr,
         [](Document &d) { EXPECT_EQ(reinterpret_cast<rux::t_patcherview *>(d.view)->findbarshown, 1); }},
    };
    for (const Case &c : cases)
        for (bool fromKey : {false, true}) run(c, fromKey);
}

// Ctrl+Y is redo's other key; BackSpace clears the selection of an unlocked patcher as Delete does.
bool overlap(const t_rect &a, const t_rect &b) {
    // The comparisons are strict, so boxes that merely touch do not overlap: with x 30 and width
    // 40 against x 70, the test 70 < 70 fails.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Ctrl+1 puts the new object box under the pointer; with the pointer away from the canvas, a
// little inside the visible corner, beside the boxes there rather than on top of them.
TEST_F(MenuCommands, ANewObjectBoxAwayFromThePointerLandsBesideTheBoxesThere) {
    load_interface();
    for (bool pointerOnCanvas : {false, true}) {
        SCOPED_TRACE(pointerOnCanvas ? "pointer on the canvas" : "pointer away");
        QuitUndone undone;
        Alerts alerts(2);
        Document d(folder.write("doc.ruxpat", two_boxes()));
        ASSERT_TRUE(d.ready());
        // Both points are in screen coordinates, as setMousePosition needs. The first is taken
        // from patcher to canvas to screen; the second lies 40 pixels beyond the window's bottom
        // right corner.
        const juce::Point<int> at =
            pointerOnCanvas ? d.canvas->getWorld()->localPointToGlobal(d.canvas->patcherToWorld(300, 200))
                            : d.window->getScreenBounds().getBottomRight() + juce::Point<int>(40, 40);
        // The original boxes are remembered by pointer, so the new one is found by identity
        // wherever it lands in the patcher's list.
        const std::vector<t_jbox *> before = {d.box(0), d.box(1)};
        // The pointer has to be in place before the key is pressed, because the command takes the
        // new box's position from it.
        juce::Desktop::setMousePosition(at);
        d.press(ctrl('1'));
        ASSERT_EQ(d.boxes(), 3);
        t_jbox *made = nullptr;
        for (long i = 0; i < d.boxes(); ++i)
            if (std::find(before.begin(), before.end(), d.box(i)) == before.end()) made = d.box(i);
        ASSERT_NE(made, nullptr);
        const t_rect r = made->patching_rect;
        if (pointerOnCanvas) {
            EXPECT_EQ(r.x, 300);
            EXPECT_EQ(r.y, 200);
        } else {
            // Box "a" starts at y 30, so a new box at y 20 and more than 10 high reaches into its
            // row. Only a different x can then keep the two apart, which the overlap check below
            // tests.
            EXPECT_EQ(r.y, 20) << "in the corner's row";
            for (t_jbox *other : before) EXPECT_FALSE(overlap(r, other->patching_rect)) << "on top of " << other->id->name;
        }
    }
}

TEST_F(MenuCommands, TheOtherKeysOfRedoAndClear) {
    // The item texts are empty because these cases run from the key only, where run() uses the
    // text for nothing but the trace.
    const Case cases[] = {
        {"", ctrl('y'), [](Document &d) { select_first(d), send(d, "dup"), send(d, "undo"); },
         [](Document &d) { EXPECT_EQ(d.boxes(), 3); }},
        {"", juce::KeyPress(juce::KeyPress::backspaceKey), select_first, [](Document &d) { EXPECT_EQ(d.boxes(), 1); }},
        // "n" on the canvas makes an object box under the mouse.
        {"", juce::KeyPress('n', {}, 'n'), nullptr, [](Document &d) { EXPECT_EQ(d.boxes(), 3); }},
    };
    for (const Case &c : cases) run(c, true);
}

TEST_F(MenuCommands, TheViewsCommandsWithoutKeys) {
    // The zoom is first set to 2.0 because "Zoom to 100%" is greyed at 1.0, and run() requires an
    // enabled item.
    const Case cases[] = {
        {"Zoom to 100%", {}, [](Document &d) { object_attr_setfloat(d.view, gensym("zoomfactor"), 2.0); },
         [](Document &d) { EXPECT_DOUBLE_EQ(d.canvas->getZoom(), 1.0); }},
        {"Presentation", {}, nullptr,
         [](Document &d) {
             EXPECT_EQ(d.attr("presentation"), 1);
             // Passing false reads the item's state without running its command.
             EXPECT_TRUE(d.choose("Presentation", false).ticked) << "checked in the presentation display";
         }},
    };
    for (const Case &c : cases) run(c, false);
}

// The lock toggle is checked while the patcher is unlocked, and the undo items are named after
// the step they take.
TEST_F(MenuCommands, ItemsShowTheStateTheirCommandsAct) {
    PrivateClipboard clipboard;
    Document d(folder.write("doc.ruxpat", two_boxes()));
    ASSERT_TRUE(d.ready());
    EXPECT_TRUE(d.choose("Edit Mode", false).ticked);
    select_first(d);
    send(d, "dup");
    // The item is found by the start of its text, so "Undo" also finds "Undo Duplicate"; the full
    // text is then compared.
    EXPECT_EQ(d.choose("Undo", false).text, "Undo Duplicate");
    EXPECT_FALSE(d.choose("Redo", false).enabled);
    send(d, "undo");
    // With its only step taken back, Undo loses the step's name and Redo takes it over.
    EXPECT_EQ(d.choose("Undo", false).text, "Undo");
    EXPECT_EQ(d.choose("Redo", false).text, "Redo Duplicate");
    d.press(ctrl('e'));
    EXPECT_EQ(d.attr("locked"), 1);
    EXPECT_FALSE(d.choose("Edit Mode", false).ticked);
}

// A greyed item does nothing, chosen from its menu or by its key.
TEST_F(MenuCommands, GreyedWhereTheyCannotRun) {
    // No row has a check, because this test does not go through run(): the loop below applies one
    // set of expectations to all. The rows that set "locked" need it, since their commands are
    // available in an unlocked patcher.
    const Case cases[] = {
        {"Undo", ctrl('z'), nullptr, nullptr},
        {"Redo", ctrl('z', true), nullptr, nullptr},
        {"Paste", ctrl('v'), nullptr, nullptr},  // nothing on the clipboard
        {"Cut", ctrl('x'), nullptr, nullptr},    // nothing selected
        {"Copy", ctrl('c'), nullptr, nullptr},
        {"Clear", juce::KeyPress(juce::KeyPress::deleteKey), nullptr, nullptr},
        {"Duplicate", ctrl('d'), nullptr, nullptr},
        {"Zoom to 100%", {}, nullptr, nullptr},
        {"Select All", ctrl('a'), [](Document &d) { object_attr_setlong(d.view, gensym("locked"), 1); }, nullptr},
        {"New Object", ctrl('1'), [](Document &d) { object_attr_setlong(d.view, gensym("locked"), 1); }, nullptr},
        {"Find...", ctrl('f'), [](Document &d) { object_attr_setlong(d.view, gensym("locked"), 1); }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        // Each case gets an empty clipboard of its own, which is what keeps Paste greyed.
        PrivateClipboard clipboard;
        Document d(folder.write("doc.ruxpat", two_boxes()));
        ASSERT_TRUE(d.ready());
        if (c.prepare) c.prepare(d);
        // Here the item is really chosen, not just read, since the point is that choosing it has
        // no effect.
        const Shown shown = d.choose(c.item);
        ASSERT_TRUE(shown.found);
        // Not an ASSERT, so the key is still tried when the item turns out to be enabled.
        EXPECT_FALSE(shown.enabled);
        if (c.key.isValid()) d.press(c.key);
        // Together these cover every row: the box count for Paste, Clear, Duplicate and New
        // Object, the selection for Select All, the clipboard for Cut and Copy. The patcher must
        // also stay unmodified when prepare has locked it.
        EXPECT_EQ(d.boxes(), 2);
        EXPECT_EQ(d.selected(), 0);
        EXPECT_FALSE(d.dirty());
        EXPECT_DOUBLE_EQ(d.canvas->getZoom(), 1.0);
        EXPECT_FALSE(holds_patcher_text());
    }
}

TEST_F(MenuCommands, TheFileCommandsFromTheirMenuAndTheirKeys) {
    // This file holds one box where the case's own document holds two, so the count shows which of
    // them was opened.
    const std::string other = folder.write("other.ruxpat", ruxtest::patcher_json(ruxtest::newobj_json("o", "+ 9")));
    const std::string copy = folder.path + "/copy.ruxpat";
    const Case cases[] = {
        {"New", ctrl('n'), nullptr,
         [](Document &d) {
             const auto made = other_documents(d.p);
             ASSERT_EQ(made.size(), 1u);
             auto *view = object_attr_getobj(reinterpret_cast<t_object *>(made[0]), gensym("firstview"));
             EXPECT_EQ(object_attr_getlong(view, gensym("locked")), 0) << "a new document is unlocked";
             EXPECT_EQ(linklist_getsize(made[0]->boxes), 0);
             // The Document in run() stands for its own patcher only. One left over from here
             // would be counted in the next run, where exactly one other document is expected.
             free_documents(made);
         }},
        {"Open...", ctrl('o'), [this, other](Document &) { choosers.answer = other; },
         [this](Document &d) {
             const auto opened = other_documents(d.p);
             ASSERT_EQ(opened.size(), 1u);
             EXPECT_EQ(linklist_getsize(opened[0]->boxes), 1);
             EXPECT_EQ(choosers.asked.back(), rux::ChooserKind::Open);
             free_documents(opened);
             // The choosers belong to the fixture and outlive the run, so the answer is cleared
             // before another case can pick it up.
             choosers.answer.clear();
         }},
        {"Close", ctrl('w'), nullptr, [](Document &d) { EXPECT_FALSE(d.alive()); }},
        {"Save", ctrl('s'), [](Document &d) { select_first(d), send(d, "dup"); },
         [](Document &d) {
             EXPECT_FALSE(d.dirty());
             const std::string text = read_file(d.file);
             size_t boxes = 0;
             // The closing quote in the pattern keeps "boxes" from matching. Each search starts
             // one past the last hit, so every box is counted once.
             for (size_t at = text.find("\"box\" :"); at != std::string::npos; at = text.find("\"box\" :", at + 1)) ++boxes;
             EXPECT_EQ(boxes, 3u) << "the duplicate is in the file";
         }},
        {"Save As...", ctrl('s', true), [this, copy](Document &) { choosers.answer = copy; },
         [this, copy](Document &d) {
             EXPECT_EQ(choosers.asked.back(), rux::ChooserKind::Save);
             EXPECT_NE(read_file(copy).find("\"+ 2\""), std::string::npos);
             // Saving under a new name also moves the document to that file.
             EXPECT_EQ(std::string(object_attr_getsym(d.p, gensym("filepath"))->name), copy);
             choosers.answer.clear();
         }},
        {"Quit", ctrl('q'), nullptr,
         [](Document &d) {
             EXPECT_TRUE(rux::ruxapplication_quitting());
             EXPECT_FALSE(d.alive()) << "quitting closed the window";
         }},
    };
    for (const Case &c : cases)
        for (bool fromKey : {false, true}) {
            run(c, fromKey);
            // The wait comes after run() has returned, so the deferred quit is over before another
            // case begins. The item is compared as a string because == on two char pointers would
            // compare addresses.
            if (c.item == std::string("Quit")) settle(100);  // the deferred quit
        }
}

TEST_F(MenuCommands, TheOptionsAndWindowCommands) {
    const Case cases[] = {
        {"Overdrive", {}, nullptr,
         [](Document &) {
             t_object *control = rux::rux_control();
             EXPECT_EQ(object_attr_getlong(control, gensym("overdrive")), 1);
             // Overdrive belongs to the program and not to the document, so it would outlast this
             // case; it is put back by hand.
             object_attr_setlong(control, gensym("overdrive"), 0);
         }},
        {"Snap to Grid", {}, nullptr,
         [](Document &) {
             EXPECT_EQ(*rux::rux_snaptogrid_state(), 1);
             t_atom off;
             atom_setlong(&off, 0);
             object_method_typed(rux::rux_control(), gensym("snaptogrid"), 1, &off, nullptr);
         }},
        {"Console", ctrl('m'), nullptr,
         [](Document &) {
             t_object *patcher = rux::jruxwindow_patcher();
             ASSERT_NE(patcher, nullptr);
             t_object *view = object_attr_getobj(patcher, gensym("firstview"));
             EXPECT_EQ(object_attr_getlong(view, gensym("visible")), 1);
             // Releases the console so that the run from the key, which follows the one from the
             // menu, has to bring it up itself.
             rux::jruxwindow_release();
             settle();
         }},
        {"Close All", ctrl('w', true), nullptr, [](Document &d) { EXPECT_FALSE(d.alive()); }},
        // The window list names the document's window and brings it to the front.
        {"doc", {}, [](Document &d) {
             jruxwindow_show();
             settle();
             // Without another window in front, the check below would pass even if the command did
             // nothing.
             ASSERT_FALSE(d.window->isActiveWindow()) << "the console is";
         },
         [](Document &d) {
             // Activation goes through the display server and arrives some time after the command,
             // hence the longer wait.
             settle(100);
             EXPECT_TRUE(d.window->isActiveWindow());
             rux::jruxwindow_release();
             settle();
         }},
    };
    // A command without a key is run from its menu only; pressing an invalid key would leave its
    // check nothing to find.
    for (const Case &c : cases)
        for (bool fromKey : {false, true})
            if (!fromKey || c.key.isValid()) run(c, fromKey);
}

// "Resume" runs only while the scheduler is stopped; the menus whose lists are empty open on a
// greyed line.
TEST_F(MenuCommands, ItemsOfTheOptionsAndExtrasMenus) {
    Document d(folder.write("doc.ruxpat", two_boxes()));
    ASSERT_TRUE(d.ready());
    EXPECT_FALSE(d.choose("Resume", false).enabled);
    Shown empty = d.choose(plat::kEmptyMenuText, false);
    EXPECT_TRUE(empty.found) << "Extras, Open Recent and Preference Editors open on a greyed line";
    // The line has to be present and greyed, so that an empty list still opens a menu but offers
    // nothing to choose.
    EXPECT_FALSE(empty.enabled);
}

}  // namespace
