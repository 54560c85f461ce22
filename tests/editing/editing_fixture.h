// A document in a window of its own on the test display, under the menus and keys of the
// program's own interface file (read once per test program): the menus of the window's bar are
// opened and their items chosen as the bar does it, keys and mouse events reach the window as
// the toolkit delivers them.
#pragma once

#include "common/display_wait.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#undef KeyPress  // the X event code, not the toolkit's class

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_loader.h"
#include "rux_path.h"
#include "app/ouchstring.h"
#include "app/startup/ruxapplication.h"
#include "common/shipped_interface.h"
#include "patcher/document/jpatcher.h"
#include "platform/display/plat_clipboard.h"
#include "platform/plat_file.h"
#include "platform/display/plat_menu_render.h"
#include "system/dialogs/dialog.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/patcherview/patcherview.h"
#include "view/windows/jwind.h"
#include "view/windows/rux_toplevel_window.h"

namespace editingtest {

// Takes in what the display has said so far, then lets the loop run a moment.
inline void settle(int ms = 60) { ruxtest::display_settle(ms); }

using ruxtest::load_interface;

inline std::string read_file(const std::string &file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Closing the last window asks the program to quit: the request is taken back afterwards.
struct QuitUndone {
    ~QuitUndone() {
        rux::ruxapplication_resetquit();
        if (auto *control = static_cast<t_object *>(gensym("rux")->thing))
            object_attr_setlong(control, gensym("quitting"), 0);
    }
};

// Every alert is answered with the button given.
struct Alerts {
    explicit Alerts(int answer) {
        rux::ouchstring_clearhistory();
        rux::alert_setanswerer([answer](const rux::AlertRecord &, const rux::AlertLayout &) { return answer; });
    }
    ~Alerts() { rux::alert_setanswerer(nullptr); }
};

// The file choosers answer with the full name given (cancelled when it is empty) and keep what
// they were asked.
struct Choosers {
    explicit Choosers(std::string answer = "") : answer(std::move(answer)) {
        rux::dialog_setchooseranswerer([this](const rux::ChooserRequest &request, std::string &chosen) {
            asked.push_back(request.kind);
            if (this->answer.empty()) return rux::ChooserResult::Cancelled;
            chosen = this->answer;
            return rux::ChooserResult::Chosen;
        });
    }
    ~Choosers() { rux::dialog_setchooseranswerer(nullptr); }
    std::string answer;
    std::vector<rux::ChooserKind> asked;
};

// The clipboard of the test: nothing on it until something is copied.
struct PrivateClipboard {
    PrivateClipboard() : before(plat::clipboard_setbackend(&memory)) {}
    ~PrivateClipboard() { plat::clipboard_setbackend(before); }
    plat::MemoryClipboard memory;
    plat::ClipboardBackend *before;
};

// An item of a window's menus as the bar shows it.
struct Shown {
    bool found = false;
    bool enabled = false;
    bool ticked = false;
    std::string text;
};

class Document {
public:
    // Opens the file in a window of its own, the canvas holding the keyboard focus.
    explicit Document(const std::string &file) : file(file) {
        short path = 0;
        char name[MAX_FILENAME_CHARS] = "";
        if (path_frompathname(file.c_str(), &path, name) != 0) return;
        p = static_cast<rux::t_jpatcher *>(fileload(name, path));
        if (!p) return;
        if (!p->views || !linklist_getsize(p->views)) rux::jpatcher_vis(p, true);
        settle();
        attach();
    }
    ~Document() { close(); }
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // The view, container, window and canvas of the patcher's first view.
    void attach() {
        view = nullptr;
        container = nullptr;
        window = nullptr;
        canvas = nullptr;
        if (!alive() || !p->views || !linklist_getsize(p->views)) return;
        view = static_cast<t_object *>(linklist_getindex(p->views, 0));
        container = rux::jwind_cast(rux::patcherview_getholder(view));
        window = container ? container->window : nullptr;
        canvas = patchercomponent_of_view(view);
        if (window) window->toFront(true);
        if (canvas && canvas->isShowing()) canvas->grabKeyboardFocus();
        settle();
    }
    bool alive() const { return p && rux_object_isalive(p); }
    bool ready() const { return alive() && view && window && window->getPeer() && canvas; }
    // Frees the document without asking anything (nothing is saved).
    void close() {
        if (alive()) freeobject(reinterpret_cast<t_object *>(p));
        p = nullptr;
        settle();
    }

    long boxes() const { return alive() ? linklist_getsize(p->boxes) : -1; }
    long cords() const { return alive() ? linklist_getsize(p->lines) : -1; }
    long attr(const char *name) const { return object_attr_getlong(view, gensym(name)); }
    long selected() const { return canvas->getSelectedBoxes().getNumSelected(); }
    bool dirty() const { return alive() && object_attr_getlong(p, gensym("dirty")) != 0; }
    t_jbox *box(long i) const { return static_cast<t_jbox *>(linklist_getindex(p->boxes, i)); }

    // The key as the window's peer delivers it to the component with the keyboard focus.
    void press(const juce::KeyPress &key) {
        window->getPeer()->handleKeyPress(key);
        settle();
    }
    void type(const std::string &text) {
        for (const char c : text) window->getPeer()->handleKeyPress(juce::KeyPress(c, {}, c));
        settle();
    }

    // A mouse event at a patcher point (the buttons held in `mods`), with the pointer there too.
    void mouse(double x, double y, juce::ModifierKeys mods) {
        time += 5;
        const juce::Point<int> world = canvas->patcherToWorld(x, y);
        juce::Desktop::setMousePosition(canvas->getWorld()->localPointToGlobal(world));
        const auto at = window->getLocalPoint(canvas->getWorld(), world).toFloat();
        window->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                            juce::MouseInputSource::defaultPressure, 0.0f, time);
    }
    void click(double x, double y, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier) {
        mouse(x, y, {});
        mouse(x, y, button);
        mouse(x, y, {});
        settle();
    }
    // A drag with the server's own pointer and button, from one patcher point to another, the
    // window raised first: a press lands where the server puts it, through windows that take no
    // clicks (the bubble of an outlet's assistance stands over the outlet the pointer rests on).
    void serverDrag(double x0, double y0, double x1, double y1) {
        using FakeButton = int (*)(Display *, unsigned int, int, unsigned long);
        using FakeMotion = int (*)(Display *, int, int, int, unsigned long);
        static void *xtst = dlopen("libXtst.so.6", RTLD_NOW);
        ASSERT_NE(xtst, nullptr) << "the server's test extension library";
        auto button = reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent"));
        auto motion = reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent"));
        ASSERT_TRUE(button && motion);
        Display *display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        XRaiseWindow(display, static_cast<::Window>(window->nativeId()));
        XSync(display, False);
        settle();
        auto to = [&](double x, double y) {
            const juce::Point<int> s = canvas->getWorld()->localPointToGlobal(canvas->patcherToWorld(x, y));
            motion(display, -1, s.x, s.y, 0);
            XSync(display, False);
            settle(20);
        };
        to(x0, y0);
        settle(300);  // the pointer rests there a moment, as a hand's does
        button(display, 1, True, 0);
        XSync(display, False);
        settle(20);
        for (int i = 1; i <= 8; ++i) to(x0 + (x1 - x0) * i / 8, y0 + (y1 - y0) * i / 8);
        button(display, 1, False, 0);
        XSync(display, False);
        XCloseDisplay(display);
        settle();
    }

    // The middle of a title of the window's menu bar, in the window's coordinates (-1, -1 when
    // the bar has no such title).
    juce::Point<int> barTitle(const juce::String &name) const {
        auto *bar = window ? dynamic_cast<juce::MenuBarComponent *>(window->getMenuBarComponent()) : nullptr;
        if (!bar || !bar->getModel()) return {-1, -1};
        const juce::StringArray titles = bar->getModel()->getMenuBarNames();
        for (int i = 0, x = 0; i < titles.size(); ++i) {
            const int w = bar->getLookAndFeel().getMenuBarItemWidth(*bar, i, titles[i]);
            if (titles[i] == name) return window->getLocalPoint(bar, juce::Point<int>(x + w / 2, bar->getHeight() / 2));
            x += w;
        }
        return {-1, -1};
    }

    // Opens the bar's menu that holds the item (the menus that did not fit wait behind ">>"),
    // as a press on its title does, and chooses the item when it is enabled. The item is found by
    // the start of its text.
    Shown choose(const std::string &item, bool run = true) {
        Shown shown;
        auto *bar = window ? dynamic_cast<juce::MenuBarComponent *>(window->getMenuBarComponent()) : nullptr;
        if (!bar || !bar->getModel()) return shown;
        juce::MenuBarModel *model = bar->getModel();
        const juce::StringArray titles = model->getMenuBarNames();
        for (int index = 0; index < titles.size() && !shown.found; ++index) {
            const juce::PopupMenu menu = model->getMenuForIndex(index, titles[index]);
            std::function<void(const juce::PopupMenu &)> look = [&](const juce::PopupMenu &m) {
                for (juce::PopupMenu::MenuItemIterator it(m); it.next() && !shown.found;) {
                    const auto &i = it.getItem();
                    if (i.subMenu) {
                        look(*i.subMenu);
                        continue;
                    }
                    if (!i.text.startsWith(item)) continue;
                    shown = {true, i.isEnabled, i.isTicked, i.text.toStdString()};
                    if (run && i.isEnabled && i.itemID > 0) model->menuItemSelected(i.itemID, index);
                }
            };
            look(menu);
        }
        settle();
        return shown;
    }

    std::string file;
    rux::t_jpatcher *p = nullptr;
    t_object *view = nullptr;
    rux::t_jwind *container = nullptr;
    RuxTopLevelWindow *window = nullptr;
    PatcherComponent *canvas = nullptr;

private:
    // Later than any click of an earlier document, so that a first click starts a new count.
    juce::int64 time = juce::Time::currentTimeMillis() + 5000;
};

// A private folder for the documents of one test.
struct Folder {
    Folder() : path(plat::private_temp_folder("e1-editing")) {}
    ~Folder() {
        if (!path.empty()) plat::folder_remove_all(path);
    }
    std::string write(const std::string &name, const std::string &text) const {
        const std::string full = path + "/" + name;
        std::ofstream(full) << text;
        return full;
    }
    std::string path;
};

}  // namespace editingtest
