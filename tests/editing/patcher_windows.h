// The windows of patchers beside a document's own (its subpatchers', an abstraction instance's,
// a view of a bpatcher's patcher), reached through the display server as a user reaches them:
// keys into the window with the keyboard focus, clicks where the pointer is. And what a saved
// file holds, read back as the texts of its boxes.
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef KeyPress

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/display_wait.h"
#include "common/fake_input.h"
#include "common/server_pointer.h"
#include "editing/box_texts.h"
#include "editing/editing_fixture.h"
#include "view/canvas/boxes/textfield_component.h"

namespace editingtest {

// What a test of windows driven through the display server needs: the program's menus and keys,
// its own box views (tests of others put stand-ins in), and the server's test extension. False
// without the extension: the test is skipped.
inline bool windows_ready() {
    load_interface();
    boxcomponent_install(nullptr);
    return ruxtest::FakeInput::get().usable();
}

// A window showing a patcher.
struct OnScreen {
    t_object *view = nullptr;
    rux::t_jwind *container = nullptr;
    RuxTopLevelWindow *window = nullptr;
    PatcherComponent *canvas = nullptr;

    bool ready() const { return window && window->isShowing() && window->getPeer() && canvas; }
    unsigned long native() const { return window ? static_cast<unsigned long>(window->nativeId()) : 0; }
    std::string title() const { return window ? window->getName().toStdString() : std::string(); }
    bool edited() const { return window && window->getName().endsWithChar('*'); }
};

// The patcher's first view whose window is on screen (an empty record when none is).
inline OnScreen shown(rux::t_jpatcher *p) {
    OnScreen s;
    if (!p || !rux_object_isalive(p) || !p->views) return s;
    for (long i = 0; i < linklist_getsize(p->views); ++i) {
        auto *view = static_cast<t_object *>(linklist_getindex(p->views, i));
        rux::t_jwind *container = rux::jwind_cast(rux::patcherview_getholder(view));
        if (!container || !container->window || !container->window->isShowing()) continue;
        s.view = view;
        s.container = container;
        s.window = container->window;
        s.canvas = patchercomponent_of_view(view);
        return s;
    }
    return s;
}

// Waits until the patcher has a window on screen.
inline OnScreen wait_shown(rux::t_jpatcher *p) {
    OnScreen s;
    ruxtest::display_until([&] { return (s = shown(p)).ready(); });
    return s;
}

// A file opened in a window of its own, freed at the end without a question.
struct Owned {
    Owned() = default;
    explicit Owned(const std::string &file) { open(file); }
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    ~Owned() { close(); }
    void open(const std::string &file) {
        short path = 0;
        char name[MAX_FILENAME_CHARS] = "";
        if (path_frompathname(file.c_str(), &path, name) != 0) return;
        p = static_cast<rux::t_jpatcher *>(fileload(name, path));
        if (p && (!p->views || !linklist_getsize(p->views))) rux::jpatcher_vis(p, true);
    }
    void close() {
        if (p && rux_object_isalive(p)) freeobject(reinterpret_cast<t_object *>(p));
        p = nullptr;
        settle();
    }
    rux::t_jpatcher *p = nullptr;
};

// The window comes above the others, as a click on its title bar brings it.
inline void raise(const OnScreen &s) {
    if (!s.window) return;
    Display *display = XOpenDisplay(nullptr);
    if (!display) return;
    XRaiseWindow(display, static_cast<::Window>(s.native()));
    XSync(display, False);
    XCloseDisplay(display);
    settle();
}

// The key with Ctrl held (and Shift when asked), typed into the window.
inline bool ctrl_key(const OnScreen &s, KeySym sym, bool shift = false) {
    return shift ? ruxtest::fake_key(s.native(), sym, {XK_Control_L, XK_Shift_L})
                 : ruxtest::fake_key(s.native(), sym, {XK_Control_L});
}

inline juce::Point<int> screen_point(const OnScreen &s, double x, double y) {
    return s.canvas->getWorld()->localPointToGlobal(s.canvas->patcherToWorld(x, y));
}

// The pointer rests over the patcher point (where Ctrl+1 puts a new box).
inline void point_at(const OnScreen &s, double x, double y) { juce::Desktop::setMousePosition(screen_point(s, x, y)); }

// The window raised, a click of the server's pointer at the patcher point.
inline bool click_at(const OnScreen &s, double x, double y, int clicks = 1) {
    raise(s);
    const juce::Point<int> at = screen_point(s, x, y);
    const bool sent = ruxtest::fake_click(at.x, at.y, clicks);
    settle();
    return sent;
}

// The text being typed into a box of the window ("" when none is).
inline std::string edited_text(const OnScreen &s) {
    auto *b = s.canvas ? dynamic_cast<BoxComponent *>(s.canvas->getEditBox()) : nullptr;
    return b && b->isEditing() ? b->getTextfieldComponent()->getEditor()->getText().toStdString() : "";
}

// Ctrl+1 with the pointer over the patcher point makes a box there, whose text is then typed.
inline ::testing::AssertionResult type_new_box(const OnScreen &s, double x, double y, const std::string &text) {
    raise(s);
    point_at(s, x, y);
    if (!ctrl_key(s, XK_1)) return ::testing::AssertionFailure() << "no keys";
    if (!ruxtest::display_until([&] { return s.canvas->getEditBox() != nullptr; }))
        return ::testing::AssertionFailure() << "no box is edited in " << s.title();
    if (!ruxtest::fake_type(s.native(), text)) return ::testing::AssertionFailure() << "no keys";
    if (!ruxtest::display_until([&] { return edited_text(s) == text; }))
        return ::testing::AssertionFailure() << "typed \"" << edited_text(s) << "\"";
    return ::testing::AssertionSuccess();
}

// A box typed at the patcher point (Ctrl+1 there) is made by a click on the empty canvas.
inline ::testing::AssertionResult make_box(const OnScreen &s, rux::t_jpatcher *p, double x, double y, const std::string &text) {
    if (::testing::AssertionResult typed = type_new_box(s, x, y, text); !typed) return typed;
    if (!click_at(s, x + 200, y + 150)) return ::testing::AssertionFailure() << "no click";
    if (!ruxtest::display_until([&] { return find_box(p, text) != nullptr; }))
        return ::testing::AssertionFailure() << "no box \"" << text << "\" in " << s.title();
    return ::testing::AssertionSuccess();
}

// In the unlocked window: a double click edits the text of the box, the text typed goes at its
// end, a click on the empty canvas makes the box of the new text.
inline ::testing::AssertionResult append_to_box(const OnScreen &w, rux::t_jpatcher *p, const std::string &text,
                                                const std::string &typed) {
    t_jbox *box = find_box(p, text);
    if (!box) return ::testing::AssertionFailure() << "no box \"" << text << "\" in " << w.title();
    if (!click_at(w, box->patching_rect.x + 10, box->patching_rect.y + 10, 2)) return ::testing::AssertionFailure() << "no click";
    if (!ruxtest::display_until([&] { return w.canvas->getEditBox() != nullptr; }))
        return ::testing::AssertionFailure() << "\"" << text << "\" is not edited";
    if (!ruxtest::fake_key(w.native(), XK_End) || !ruxtest::fake_type(0, typed) || !click_at(w, 200, 150))
        return ::testing::AssertionFailure() << "no keys";
    if (!ruxtest::display_until([&] { return find_box(p, text + typed) != nullptr; }))
        return ::testing::AssertionFailure() << "no box \"" << text + typed << "\" in " << w.title();
    return ::testing::AssertionSuccess();
}

// A press and release of the server's pointer at the screen point with Shift held.
inline void shift_click(ruxtest::ServerPointer &pointer, juce::Point<int> at) {
    Display *display = pointer.connection();
    const unsigned int shift = XKeysymToKeycode(display, XK_Shift_L);
    ruxtest::FakeInput::get().key(display, shift, True, 0);
    XSync(display, False);
    pointer.move(at.x, at.y);
    ruxtest::display_catch_up();
    pointer.press(true);
    pointer.press(false);
    ruxtest::FakeInput::get().key(display, shift, False, 0);
    XSync(display, False);
    ruxtest::display_catch_up();
}

// The sorted texts of the patcher's boxes.
inline std::vector<std::string> texts_of(rux::t_jpatcher *p) {
    std::vector<std::string> out;
    for (long i = 0; p && i < linklist_getsize(p->boxes); ++i) out.push_back(text_of(static_cast<t_jbox *>(linklist_getindex(p->boxes, i))));
    std::sort(out.begin(), out.end());
    return out;
}

// The patcher a box holds (a subpatcher, an abstraction, a bpatcher's), or null.
inline rux::t_jpatcher *held_by(t_jbox *b) {
    t_object *o = b ? b->object : nullptr;
    return o && ispatcher(o) ? reinterpret_cast<rux::t_jpatcher *>(o) : nullptr;
}

// A saved document read back: the texts of the boxes of its patcher entry and of the patchers
// inside, following a path of box texts ({} the document itself, {"p sub"} the subpatcher).
struct Saved {
    explicit Saved(const std::string &file) { doc.Parse(read_file(file).c_str()); }

    const rapidjson::Value *patcher(const std::vector<std::string> &path) const {
        if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("patcher")) return nullptr;
        const rapidjson::Value *p = &doc["patcher"];
        for (const std::string &text : path) {
            const rapidjson::Value *next = nullptr;
            if (p->HasMember("boxes") && (*p)["boxes"].IsArray())
                for (const auto &entry : (*p)["boxes"].GetArray()) {
                    const auto &b = entry["box"];
                    if (b.HasMember("text") && b["text"].IsString() && b["text"].GetString() == text &&
                        b.HasMember("patcher"))
                        next = &b["patcher"];
                }
            if (!next) return nullptr;
            p = next;
        }
        return p;
    }
    // The sorted texts of the boxes there ("(none)" for a box without text); empty when missing.
    std::vector<std::string> texts(const std::vector<std::string> &path = {}) const {
        std::vector<std::string> out;
        const rapidjson::Value *p = patcher(path);
        if (!p || !p->HasMember("boxes") || !(*p)["boxes"].IsArray()) return out;
        for (const auto &entry : (*p)["boxes"].GetArray()) {
            const auto &b = entry["box"];
            out.push_back(b.HasMember("text") && b["text"].IsString() ? b["text"].GetString() : "(none)");
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    long cords(const std::vector<std::string> &path = {}) const {
        const rapidjson::Value *p = patcher(path);
        return p && p->HasMember("lines") && (*p)["lines"].IsArray() ? static_cast<long>((*p)["lines"].Size()) : -1;
    }
    rapidjson::Document doc;
};

}  // namespace editingtest
