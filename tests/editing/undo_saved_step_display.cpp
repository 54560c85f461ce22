// The "*" of a patcher window says whether the window differs from what was last saved, as undo
// and redo move away from the saved step and back to it: after an edit (a move with the mouse, a
// box typed anew, a paste into a new patcher saved under a name, an inspector edit), a save and
// an undo, the window is marked and asks before it closes; sequences of moves, saves, undos and
// redos mark it at every step but the saved one. Keys and mouse go through the display server.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef KeyPress

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/display_wait.h"
#include "common/fake_input.h"
#include "common/when_shown.h"
#include "editing/box_texts.h"
#include "editing/editing_fixture.h"
#include "editing/inspector_cells.h"
#include "tools/inspector/inspector.h"
#include "tools/inspector/inspector_internal.h"
#include "view/canvas/boxes/textfield_component.h"

namespace {

using namespace editingtest;

unsigned long native(const Document &d) { return reinterpret_cast<uintptr_t>(d.window->getWindowHandle()); }

// The key with Ctrl held (and Shift too when asked), sent to the document's window.
bool ctrl_key(const Document &d, KeySym sym, bool shift = false) {
    return shift ? ruxtest::fake_key(native(d), sym, {XK_Control_L, XK_Shift_L})
                 : ruxtest::fake_key(native(d), sym, {XK_Control_L});
}

std::string edited_text(const Document &d) {
    auto *b = dynamic_cast<BoxComponent *>(d.canvas->getEditBox());
    return b && b->isEditing() ? b->getTextfieldComponent()->getEditor()->getText().toStdString() : "";
}

bool marked(const Document &d) { return d.window->getName().endsWithChar('*'); }

// Waits until the title shows the mark as expected (or a while has passed): true when it does.
bool shows_mark(const Document &d, bool expected) {
    return ruxtest::display_until([&] { return marked(d) == expected && d.dirty() == expected; });
}

// The sample patcher, its window where windows of other programs on the display seldom stand
// (the drags go through the server, which hands a press to the uppermost window).
std::string sample(const Folder &folder, const char *name) {
    std::string text = read_file(RUX_EXAMPLES_DIR "/hello.ruxpat");
    for (const std::string key : {"\"rect\" : [ 100.0, 100.0,", "\"defrect\" : [ 100.0, 100.0,"}) {
        const size_t at = text.find(key);
        if (at != std::string::npos) text.replace(at, key.size(), key.substr(0, key.find('[') + 2) + "820.0, 600.0,");
    }
    return folder.write(name, text);
}

// Unlocks the window with its key.
void unlock(Document &d) {
    ASSERT_TRUE(ctrl_key(d, XK_e));
    ASSERT_TRUE(ruxtest::display_until([&] { return d.attr("locked") == 0; }));
}

// Drags the box by its left part `dx` pixels to the right with the server's pointer; whether it
// moved.
bool drag_right(Document &d, t_jbox *b, double dx) {
    const double x0 = b->patching_rect.x;
    const double px = b->patching_rect.x + 8, py = b->patching_rect.y + b->patching_rect.height / 2;
    d.serverDrag(px, py, px + dx, py);
    return ruxtest::display_until([&] { return b->patching_rect.x != x0; });
}

// ---- the inspector, floating beside the window

void close_inspector() {
    if (t_object *w = rux::inspector_window()) object_free(w);
    settle();
}

// Types the value into the inspector's row of the attribute after a double click on its cell.
void inspector_type(const char *attr, const char *value) {
    auto *box = rux::inspector_cast(rux::inspectorcontroller_get()->box);
    ASSERT_NE(box, nullptr);
    const double rect[4] = {40, 100, 400, 500};  // beside the patcher window, not over it
    if (t_object *w = rux::inspector_window()) object_attr_setdouble_array(w, gensym("rect"), 4, rect);
    ruxtest::display_catch_up();
    settle();
    rux::t_attreditor *row = rux::inspector_findrow(box, gensym(attr), false);
    ASSERT_NE(row, nullptr);
    juce::Component::SafePointer<LabelCustomComponent> cell = value_cell(box, row);
    ASSERT_NE(cell.getComponent(), nullptr);
    auto editing = [&cell] { return cell && cell->getLabel().isBeingEdited(); };
    bool typed = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The steps run from the toolkit's loop, inside whatever menu a click opened.
    ruxtest::WhenEach steps({
        {[&] { return editing() || std::chrono::steady_clock::now() > giveUp; },
         [&] {
             if (!editing()) return;
             ruxtest::fake_type(reinterpret_cast<unsigned long>(cell->getPeer()->getNativeHandle()), value);
             ruxtest::fake_key(0, XK_Return);
             typed = true;
         }},
        {[&] { return !editing() || std::chrono::steady_clock::now() > giveUp; },
         [&] { juce::PopupMenu::dismissAllActiveMenus(); }},
    });
    const juce::Point<int> at = cell->getLabel().getScreenBounds().getCentre();
    ASSERT_TRUE(ruxtest::fake_click(at.x, at.y, 2));
    ASSERT_TRUE(ruxtest::display_until([&] { return steps.done(); }));
    ASSERT_TRUE(typed) << "the value's text field opened";
}

// ---- the gestures

struct Gesture {
    const char *what;
    // Edits the document (which it may replace by a new one) and saves it; `saved` is set once
    // all went as it should.
    std::function<void(std::unique_ptr<Document> &, const Folder &, Choosers &, bool &saved)> editAndSave;
};

void move_and_save(std::unique_ptr<Document> &d, const Folder &, Choosers &, bool &saved) {
    unlock(*d);
    t_jbox *loadbang = find_box(d->p, "loadbang");
    ASSERT_NE(loadbang, nullptr);
    ASSERT_TRUE(drag_right(*d, loadbang, 80));
    EXPECT_EQ(loadbang->patching_rect.x, 120);
    ASSERT_TRUE(ctrl_key(*d, XK_s));
    saved = true;
}

void retype_and_save(std::unique_ptr<Document> &d, const Folder &, Choosers &, bool &saved) {
    unlock(*d);
    t_jbox *print = find_box(d->p, "print");
    ASSERT_NE(print, nullptr);
    const juce::Point<int> at = d->canvas->getWorld()->localPointToGlobal(
        d->canvas->patcherToWorld(print->patching_rect.x + 10, print->patching_rect.y + print->patching_rect.height / 2));
    ASSERT_TRUE(ruxtest::fake_click(at.x, at.y, 2));
    ASSERT_TRUE(ruxtest::display_until([&] { return d->canvas->getEditBox() != nullptr; })) << "the box opens for typing";
    // The double click selects the whole text, which the keys replace.
    ASSERT_TRUE(ruxtest::fake_type(native(*d), "print z"));
    // The keys are on their way through the server: the click waits until they are typed.
    ASSERT_TRUE(ruxtest::display_until([&] { return edited_text(*d) == "print z"; })) << edited_text(*d);
    d->click(330, 250);  // the empty canvas ends the typing
    ASSERT_TRUE(ruxtest::display_until([&] { return find_box(d->p, "print z") != nullptr; })) << "typed anew";
    ASSERT_TRUE(ctrl_key(*d, XK_s));
    saved = true;
}

void paste_into_new_and_save_as(std::unique_ptr<Document> &d, const Folder &folder, Choosers &choosers, bool &saved) {
    unlock(*d);
    t_jbox *loadbang = find_box(d->p, "loadbang");
    ASSERT_NE(loadbang, nullptr);
    d->click(loadbang->patching_rect.x + 8, loadbang->patching_rect.y + 10);
    ASSERT_EQ(d->selected(), 1);
    ASSERT_TRUE(ctrl_key(*d, XK_c));
    settle();
    std::vector<const rux::t_jwind *> before(rux::jwind_all().begin(), rux::jwind_all().end());
    ASSERT_TRUE(ctrl_key(*d, XK_n));
    rux::t_jpatcher *made = nullptr;
    ASSERT_TRUE(ruxtest::display_until([&] {
        for (const rux::t_jwind *w : rux::jwind_all())
            if (std::find(before.begin(), before.end(), w) == before.end() && w->assoc)
                made = reinterpret_cast<rux::t_jpatcher *>(object_attr_getobj(w->assoc, gensym("patcher")));
        return made != nullptr;
    })) << "a new patcher window";
    // The new window is the document from now on; the sample's window closes unasked.
    d->close();
    d = std::make_unique<Document>("");
    d->p = made;
    d->attach();
    ASSERT_TRUE(d->ready());
    ASSERT_TRUE(ctrl_key(*d, XK_v));
    ASSERT_TRUE(ruxtest::display_until([&] { return d->boxes() == 1; })) << "pasted";
    choosers.answer = folder.path + "/pasted.ruxpat";
    ASSERT_TRUE(ctrl_key(*d, XK_s, true));
    ASSERT_TRUE(ruxtest::display_until([&] { return !read_file(choosers.answer).empty(); })) << "saved under the name";
    saved = true;
}

void inspector_edit_and_save(std::unique_ptr<Document> &d, const Folder &, Choosers &, bool &saved) {
    rux::inspector_initclass();
    close_inspector();
    unlock(*d);
    t_jbox *print = find_box(d->p, "print");
    ASSERT_NE(print, nullptr);
    d->click(print->patching_rect.x + 10, print->patching_rect.y + print->patching_rect.height / 2);
    ASSERT_EQ(d->selected(), 1);
    ASSERT_TRUE(ctrl_key(*d, XK_i));
    ASSERT_TRUE(ruxtest::display_until([] { return rux::inspector_window() != nullptr; })) << "the inspector";
    inspector_type("fontsize", "20");
    EXPECT_DOUBLE_EQ(object_attr_getfloat(print, gensym("fontsize")), 20.0);
    close_inspector();
    ASSERT_TRUE(ctrl_key(*d, XK_s));
    saved = true;
}

// One gesture, a save, an undo: the window is marked and asks; redone, it is clean and does not.
void undo_past_the_save(const Gesture &g) {
    QuitUndone undone;
    PrivateClipboard clipboard;
    Folder folder;
    Choosers choosers;
    auto d = std::make_unique<Document>(sample(folder, "hello.ruxpat"));
    ASSERT_TRUE(d->ready());
    bool saved = false;
    g.editAndSave(d, folder, choosers, saved);
    if (!saved) return;
    ASSERT_TRUE(shows_mark(*d, false)) << "saved: " << d->window->getName();

    ASSERT_TRUE(ctrl_key(*d, XK_z));
    EXPECT_TRUE(shows_mark(*d, true)) << "undone past the save: " << d->window->getName();
    // Closing asks; "Cancel" keeps the window and what it shows.
    Alerts alerts(3);
    ASSERT_TRUE(ctrl_key(*d, XK_w));
    ASSERT_TRUE(ruxtest::display_until([&] { return !rux::alert_history().empty() || !d->alive(); }));
    ASSERT_TRUE(d->alive()) << "Ctrl+W closed the window without asking";
    settle();
    EXPECT_EQ(rux::alert_history().size(), 1u);
    // Redone, the window is as saved again and closes unasked.
    ASSERT_TRUE(ctrl_key(*d, XK_z, true));
    EXPECT_TRUE(shows_mark(*d, false)) << "redone to the saved step: " << d->window->getName();
    rux::ouchstring_clearhistory();
    ASSERT_TRUE(ctrl_key(*d, XK_w));
    EXPECT_TRUE(ruxtest::display_until([&] { return !d->alive(); }));
    EXPECT_TRUE(rux::alert_history().empty());
}

TEST(UndoPastASave, MarksTheWindowWhichAsksBeforeItCloses) {
    load_interface();
    boxcomponent_install(nullptr);  // the program's box views (tests of others put stand-ins in)
    if (!ruxtest::FakeInput::get().usable()) GTEST_SKIP() << "no test extension";
    const Gesture gestures[] = {
        {"a box moved with the mouse", move_and_save},
        {"a box typed anew", retype_and_save},
        {"a paste into a new patcher saved under a name", paste_into_new_and_save_as},
        {"an inspector edit", inspector_edit_and_save},
    };
    for (const Gesture &g : gestures) {
        SCOPED_TRACE(g.what);
        undo_past_the_save(g);
    }
}

// Steps: m a drag of loadbang 20 pixels right, s Ctrl+S, u Ctrl+Z, r Ctrl+Shift+Z; after each, the
// window is marked ('*') or not ('-').
struct Sequence {
    const char *what;
    const char *steps;
    const char *marks;
};

void follow(const Sequence &c) {
    QuitUndone undone;
    Folder folder;
    Document d(sample(folder, "hello.ruxpat"));
    ASSERT_TRUE(d.ready());
    unlock(d);
    t_jbox *loadbang = find_box(d.p, "loadbang");
    ASSERT_NE(loadbang, nullptr);
    std::string marks;
    for (const char *step = c.steps; *step; ++step) {
        const char expected = c.marks[step - c.steps];
        switch (*step) {
        case 'm': ASSERT_TRUE(drag_right(d, loadbang, 20)) << "the drag moves the box"; break;
        case 's': ASSERT_TRUE(ctrl_key(d, XK_s)); break;
        case 'u': ASSERT_TRUE(ctrl_key(d, XK_z)); break;
        case 'r': ASSERT_TRUE(ctrl_key(d, XK_z, true)); break;
        }
        shows_mark(d, expected == '*');
        marks += marked(d) ? '*' : '-';
    }
    EXPECT_EQ(marks, c.marks) << c.steps;
}

TEST(UndoPastASave, TheMarkFollowsTheSavedStep) {
    load_interface();
    boxcomponent_install(nullptr);
    if (!ruxtest::FakeInput::get().usable()) GTEST_SKIP() << "no test extension";
    const Sequence cases[] = {
        {"two moves, save, two undos", "mmsuu", "**-**"},
        {"redo forward to the saved step", "msur", "*-*-"},
        {"two saves: only the step saved last is clean", "msmsuurr", "*-*-***-"},
        {"a save after an undo moves the step", "mmusrur", "***-*-*"},
    };
    for (const Sequence &c : cases) {
        SCOPED_TRACE(c.what);
        follow(c);
    }
}

}  // namespace
