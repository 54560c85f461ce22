// Fuzz target: a small patcher edited through the canvas of its one view, without a display, as a
// user's mouse and keys would edit it. Every input starts from the same patcher (object boxes, a
// message box, a comment and cords, with the box and cord views the program makes), unlocked;
// each line of the input is one gesture:
//
//   p POINT [MODS]          press          d POINT        drag to        u POINT      release
//   c POINT [MODS]          click          g POINT POINT [MODS]          press, drag, release
//   h POINT                 the pointer hovers there (enter, move, exit as it changes views)
//   t TEXT                  typed, one key a character, to the text being edited or the canvas
//   k KEY [MODS]            ret esc tab bs del left right up down home end, or one character
//   x COMMAND               cut copy paste pasteat clr dup selectall align undo redo lock unlock
//                           pres nopres end, and addpres rempres hide show ignore respond for
//                           the selected boxes
//   z PERCENT   zoom        w DX DY   wheel at the last point       v X Y   scroll to
//   s W H       the canvas resized
//   n KIND X Y [TEXT]       a box added through the model (obj, msg, comment)
//   r I                     box I removed through the model    o I J   box I's outlet 0 joined
//                                                                      to box J's inlet 0
//
// A POINT is "X Y" in canvas units or "@I[A] DX DY", an offset from box I's corner A (none:
// top-left, r top-right, b bottom-left, e bottom-right, c centre), which reaches edges, inlets,
// outlets and sizing handles wherever the box went. MODS are letters: s shift, a alt, c command,
// t control, r the right button, 2 a double click. Events go to the component under the point as
// the toolkit's hit test finds it, drags and the release to the pressed component while it lives,
// keys to the text editor of the box being edited (else the canvas) and up its parents until one
// takes them.
//
// After each input the patcher is freed with its views: no patcher and no registered object may be
// left (the sanitizer's leak check finds the rest).
//
// Typed text holds only characters that cannot spell a word that reads, writes or opens a file,
// a window or a dialog, or names the runtime's control object: an object box's text makes an
// object, and a message box clicked in the locked view sends its text. F1 is not pressed: with
// more than one box selected it opens the documentation.
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/document/jpatcher_connect.h"
#include "platform/display/plat_clipboard.h"
#include "rux.h"
#include "rux_dictionary.h"
#include "rux_hashtab.h"
#include "rux_loader.h"
#include "rux_notify.h"
#include "system/scheduling/sched.h"
#include "tools/console/jruxwindow.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/cords/patchline_component.h"
#include "view/canvas/boxes/textfield_component.h"
#include "view/ui_startup.h"

namespace {

// Boxes a to f: a loadbang, an adder, a message box, a print, a comment and an integer; cords a to
// b, c to b's right inlet, b to d and f to d.
const char kPatcher[] =
    R"({"patcher":{"fileversion":1,"rect":[100,100,400,300],"boxes":[)"
    R"({"box":{"ruxclass":"newobj","text":"loadbang","id":"a","numinlets":1,"numoutlets":1,"patching_rect":[20,20,60,22]}},)"
    R"({"box":{"ruxclass":"newobj","text":"+ 1","id":"b","numinlets":2,"numoutlets":1,"patching_rect":[20,80,40,22]}},)"
    R"({"box":{"ruxclass":"message","text":"3 4, $1","id":"c","numinlets":2,"numoutlets":1,"patching_rect":[120,20,60,22]}},)"
    R"({"box":{"ruxclass":"newobj","text":"print p","id":"d","numinlets":1,"numoutlets":0,"patching_rect":[20,140,60,22]}},)"
    R"({"box":{"ruxclass":"comment","text":"a note","id":"e","numinlets":1,"numoutlets":0,"patching_rect":[120,140,80,20]}},)"
    R"({"box":{"ruxclass":"newobj","text":"int 5","id":"f","numinlets":2,"numoutlets":1,"patching_rect":[200,80,40,22]}}],)"
    R"("lines":[{"patchline":{"source":["a",0],"destination":["b",0]}},)"
    R"({"patchline":{"source":["c",0],"destination":["b",1]}},)"
    R"({"patchline":{"source":["b",0],"destination":["d",0]}},)"
    R"({"patchline":{"source":["f",0],"destination":["d",0]}}]}})";

// Bounds that keep every input quick: boxes stop the input past kMostBoxes (a duplicate or a paste
// at most doubles them), text and coordinates are clipped.
constexpr long kMostBoxes = 48;
constexpr size_t kMostTyped = 24;
constexpr long kMostAdded = 12;
constexpr int kFar = 2000;

t_symbol *sym(const char *s) { return gensym(s); }

int clamp(long v, int lo, int hi) { return static_cast<int>(std::max<long>(lo, std::min<long>(hi, v))); }

long number(const std::vector<std::string> &w, size_t i, long otherwise = 0) {
    if (i >= w.size()) return otherwise;
    return std::max(-100000L, std::min(100000L, ruxfuzz::number_of(w[i], otherwise)));
}

// Characters that may be typed: no letter of "d e o q v w x" (every word that reaches outside, and
// the control object's name, has one), no "#" or ";" (no reserved name, no message to a receiver).
bool typable(char c) {
    if (c >= 'a' && c <= 'z') return std::string("deoqvwx").find(c) == std::string::npos;
    return (c >= '0' && c <= '9') || std::string(" +-*/.,$").find(c) != std::string::npos;
}

juce::ModifierKeys modifiers_of(const std::string &letters, int *clicks) {
    int flags = 0;
    for (char c : letters) {
        if (c == 's') flags |= juce::ModifierKeys::shiftModifier;
        if (c == 'a') flags |= juce::ModifierKeys::altModifier;
        if (c == 'c') flags |= juce::ModifierKeys::commandModifier;
        if (c == 't') flags |= juce::ModifierKeys::ctrlModifier;
        if (c == 'r') flags |= juce::ModifierKeys::rightButtonModifier;
        if (c == '2' && clicks) *clicks = 2;
    }
    return juce::ModifierKeys(flags);
}

void settle() {
    for (int i = 0; i < 3; ++i) juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
    rux::sched_runqueue();
}

// One patcher with its view and canvas, and the state of the pointer over it.
class Session {
public:
    Session() {
        patcher = static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(kPatcher, sizeof(kPatcher) - 1));
        if (!patcher) std::abort();
        t_atom a;
        atom_setobj(&a, patcher);
        view = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), 1, &a));
        pc = view ? patchercomponent_of_view(view) : nullptr;
        if (!pc) std::abort();
        pc->setSize(400, 300);
        object_attr_setlong(&patcher->ob, sym("locked"), 0);
    }
    ~Session() {
        // The patcher takes its views with it.
        freeobject(&patcher->ob);
        settle();
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    long boxCount() const { return static_cast<long>(linklist_getsize(patcher->boxes)); }

    // Runs one line; false when the input should stop (too many boxes).
    bool run(const std::string &line) {
        if (line.empty()) return true;
        const std::vector<std::string> w = ruxfuzz::words_of(line.substr(1), 16).words;
        switch (line[0]) {
            case 'p': press(w, 0, kAfterPoint); break;
            case 'd': dragTo(point(w, 0)); break;
            case 'u': release(point(w, 0)); break;
            case 'c': {
                press(w, 0, kAfterPoint);
                release(lastPoint);
                break;
            }
            case 'g': {
                size_t next = 0;
                point(w, 0, &next);
                const juce::Point<float> to = point(w, next, &next);
                press(w, 0, next);
                const juce::Point<float> from = lastPoint;
                dragTo((from + to) / 2.0f);
                dragTo(to);
                release(to);
                break;
            }
            case 'h': hover(point(w, 0)); break;
            case 't': typeText(line.size() > 2 ? line.substr(2) : std::string()); break;
            case 'k': key(w); break;
            case 'x': command(w.empty() ? std::string() : w[0]); break;
            case 'z': object_attr_setfloat(view, sym("zoomfactor"), clamp(number(w, 0, 100), 25, 400) / 100.0); break;
            case 'w': wheel(number(w, 0), number(w, 1)); break;
            case 'v': pc->scrollToPoint(clamp(number(w, 0), -kFar, kFar), clamp(number(w, 1), -kFar, kFar), false); break;
            case 's': pc->setSize(clamp(number(w, 0, 400), 1, 1200), clamp(number(w, 1, 300), 1, 1200)); break;
            case 'n': addBox(w); break;
            case 'r': removeBox(number(w, 0)); break;
            case 'o': join(number(w, 0), number(w, 1)); break;
            case '.': settle(); break;
            default: break;
        }
        pc->keyStateChanged(false);
        return boxCount() <= kMostBoxes;
    }

private:
    t_jbox *boxAt(long i) const {
        const long n = boxCount();
        if (n == 0) return nullptr;
        return static_cast<t_jbox *>(linklist_getindex(patcher->boxes, ((i % n) + n) % n));
    }

    // The content pixel of the point that starts at word i; *next is the word after it.
    juce::Point<float> point(const std::vector<std::string> &w, size_t i, size_t *next = nullptr) {
        double x = 0, y = 0;
        if (i < w.size() && w[i][0] == '@') {
            const std::string &anchor = w[i];
            char *end = nullptr;
            const long index = std::strtol(anchor.c_str() + 1, &end, 10);
            if (t_jbox *b = boxAt(index)) {
                const t_rect r = pc->isPresentation() && b->presentation ? b->presentation_rect : b->patching_rect;
                const char a = *end;
                x = r.x + (a == 'r' || a == 'e' ? r.width : a == 'c' ? r.width / 2 : 0);
                y = r.y + (a == 'b' || a == 'e' ? r.height : a == 'c' ? r.height / 2 : 0);
            }
            x += number(w, i + 1);
            y += number(w, i + 2);
        } else {
            x = number(w, i);
            y = number(w, i + 1);
        }
        if (next) *next = i + (i < w.size() && w[i][0] == '@' ? 3 : 2);
        x = std::max<double>(-kFar, std::min<double>(kFar, x));
        y = std::max<double>(-kFar, std::min<double>(kFar, y));
        const juce::Point<int> world = pc->patcherToWorld(x, y);
        return pc->getContent()->getLocalPoint(pc->getWorld(), world).toFloat();
    }

    // The component the toolkit would give a pointer event at a content pixel.
    juce::Component *under(juce::Point<float> p) const {
        juce::Component *content = pc->getContent();
        juce::Component *c = content->getComponentAt(p.roundToInt());
        return c ? c : content;
    }

    juce::MouseEvent event(juce::Component *c, juce::Point<float> contentPoint, juce::ModifierKeys mods,
                           bool dragged = false) const {
        juce::Component *content = pc->getContent();
        const juce::Point<float> at = c->getLocalPoint(content, contentPoint);
        const juce::Point<float> down = pressed ? c->getLocalPoint(content, downPoint) : at;
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0, 0, 0, 0, c, c,
                                now, down, now, clicks, dragged);
    }

    // A press at the point of the words from i, with the modifiers of word `mods` (kAfterPoint: the
    // word after the point).
    static constexpr size_t kAfterPoint = ~size_t{0};
    void press(const std::vector<std::string> &w, size_t i, size_t mods) {
        size_t next = 0;
        const juce::Point<float> p = point(w, i, &next);
        if (mods == kAfterPoint) mods = next;
        clicks = 1;
        juce::ModifierKeys m = modifiers_of(mods < w.size() ? w[mods] : std::string(), &clicks);
        if (!m.isRightButtonDown()) m = m.withFlags(juce::ModifierKeys::leftButtonModifier);
        if (pressed) release(lastPoint);
        hover(p);
        if (clicks == 2) {
            // The first click of a double click.
            clicks = 1;
            pressAt(p, m);
            release(p);
            clicks = 2;
        }
        pressAt(p, m);
    }

    void pressAt(juce::Point<float> p, juce::ModifierKeys mods) {
        juce::Component *c = under(p);
        pressed = c;
        downPoint = lastPoint = p;
        pressMods = mods;
        dragged = false;
        c->mouseDown(event(c, p, mods));
    }

    void dragTo(juce::Point<float> p) {
        if (!pressed) {
            hover(p);
            return;
        }
        lastPoint = p;
        dragged = dragged || p.getDistanceFrom(downPoint) > 2;
        pressed->mouseDrag(event(pressed, p, pressMods, dragged));
    }

    void release(juce::Point<float> p) {
        juce::Component::SafePointer<juce::Component> c = pressed.getComponent();
        if (!c) {
            pressed = nullptr;
            return;
        }
        lastPoint = p;
        const juce::MouseEvent e = event(c, p, pressMods, dragged);
        c->mouseUp(e);
        if (c && clicks >= 2) c->mouseDoubleClick(event(c, p, pressMods, dragged));
        pressed = nullptr;
        clicks = 1;
    }

    void hover(juce::Point<float> p) {
        lastPoint = p;
        if (pressed) return;
        // Leaving a view may take overlays with it, the one under the pointer among them.
        juce::Component::SafePointer<juce::Component> c = under(p);
        if (c != hovered) {
            if (hovered) hovered->mouseExit(event(hovered, p, {}));
            hovered = c;
            if (c) c->mouseEnter(event(c, p, {}));
        }
        if (hovered) hovered->mouseMove(event(hovered, p, {}));
    }

    void wheel(long dx, long dy) {
        juce::Component *c = under(lastPoint);
        juce::MouseWheelDetails d{};
        d.deltaX = static_cast<float>(clamp(dx, -4, 4)) / 4.0f;
        d.deltaY = static_cast<float>(clamp(dy, -4, 4)) / 4.0f;
        c->mouseWheelMove(event(c, lastPoint, {}), d);
    }

    // The text editor of the box being edited, else the canvas; the key climbs the parents until one
    // takes it, as the toolkit hands a key on.
    void deliver(const juce::KeyPress &k) {
        juce::Component *target = pc;
        if (auto *bv = dynamic_cast<BoxComponent *>(pc->getEditBox()))
            if (TextfieldComponent *field = bv->getTextfieldComponent())
                if (field->getEditor()) target = field->getEditor();
        for (juce::Component::SafePointer<juce::Component> c = target; c;) {
            if (c->keyPressed(k) || !c) return;
            c = c->getParentComponent();
        }
    }

    void typeText(const std::string &text) {
        size_t typed = 0;
        for (char ch : text) {
            if (!typable(ch) || typed++ == kMostTyped) continue;
            deliver(juce::KeyPress(ch, {}, static_cast<juce::juce_wchar>(ch)));
        }
        settle();
    }

    void key(const std::vector<std::string> &w) {
        if (w.empty()) return;
        const juce::ModifierKeys mods = modifiers_of(w.size() > 1 ? w[1] : std::string(), nullptr);
        static const struct {
            const char *name;
            int code;
        } named[] = {{"ret", juce::KeyPress::returnKey},  {"esc", juce::KeyPress::escapeKey},
                     {"tab", juce::KeyPress::tabKey},     {"bs", juce::KeyPress::backspaceKey},
                     {"del", juce::KeyPress::deleteKey},  {"left", juce::KeyPress::leftKey},
                     {"right", juce::KeyPress::rightKey}, {"up", juce::KeyPress::upKey},
                     {"down", juce::KeyPress::downKey},   {"home", juce::KeyPress::homeKey},
                     {"end", juce::KeyPress::endKey}};
        for (const auto &n : named)
            if (w[0] == n.name) {
                deliver(juce::KeyPress(n.code, mods, 0));
                settle();
                return;
            }
        if (w[0].size() == 1 && typable(w[0][0])) {
            const char ch = w[0][0];
            deliver(juce::KeyPress(ch, mods, mods.isCommandDown() ? 0 : static_cast<juce::juce_wchar>(ch)));
            settle();
        }
    }

    void viewCommand(const char *name) {
        t_atom rv;
        atom_setlong(&rv, 0);
        object_method_typed(view, sym(name), 0, nullptr, &rv);
    }

    // The selected boxes as object atoms.
    std::vector<t_atom> selectedAtoms() {
        std::vector<t_atom> av;
        SelectedComponentSet &set = pc->getSelectedBoxes();
        for (int i = 0; i < set.getNumSelected(); ++i) {
            t_atom a;
            atom_setobj(&a, set.getSelectedItem(i)->getModelObject());
            av.push_back(a);
        }
        return av;
    }

    // The controller's message of a menu command that sets a flag of the selected boxes.
    static const char *flagCommand(const std::string &c) {
        static const struct {
            const char *command, *message;
        } flags[] = {{"addpres", "addtopresentation"}, {"rempres", "removefrompresentation"},
                     {"hide", "hide"},                 {"show", "show"},
                     {"ignore", "ignoreclick"},        {"respond", "respondtoclick"}};
        for (const auto &f : flags)
            if (c == f.command) return f.message;
        return nullptr;
    }

    void command(const std::string &c) {
        t_object *controller = object_attr_getobj(&patcher->ob, sym("controller"));
        if (c == "cut" || c == "copy" || c == "paste" || c == "clr" || c == "dup") {
            viewCommand(c.c_str());
        } else if (c == "pasteat") {
            viewCommand("contextualpaste");
        } else if (c == "selectall") {
            if (!pc->isLocked())
                for (SelectableComponent *v : std::vector<SelectableComponent *>(pc->getBoxViews()))
                    pc->getSelectedBoxes().addToSelection(v);
        } else if (c == "align" && controller) {
            std::vector<t_atom> av = selectedAtoms();
            t_atom attr;
            atom_setsym(&attr, sym(pc->isPresentation() ? "presentation_rect" : "patching_rect"));
            av.insert(av.begin(), attr);
            object_method_typed(controller, sym("alignboxes"), static_cast<long>(av.size()), av.data(), nullptr);
        } else if (const char *flag = flagCommand(c); flag && controller) {
            std::vector<t_atom> av = selectedAtoms();
            if (!av.empty()) object_method_typed(controller, sym(flag), static_cast<long>(av.size()), av.data(), nullptr);
        } else if ((c == "undo" || c == "redo") && controller) {
            object_method(controller, sym(c.c_str()));
        } else if (c == "lock" || c == "unlock") {
            object_attr_setlong(view, sym("locked"), c == "lock");
        } else if (c == "pres" || c == "nopres") {
            object_attr_setlong(view, sym("presentation"), c == "pres");
        } else if (c == "end") {
            pc->endEditBox();
        }
        settle();
    }

    void addBox(const std::vector<std::string> &w) {
        if (w.empty() || added == kMostAdded) return;
        ++added;
        const char *cls = w[0] == "msg" ? "message" : w[0] == "comment" ? "comment" : "newobj";
        std::string text;
        for (size_t i = 3; i < w.size(); ++i)
            for (char ch : w[i] + (i + 1 < w.size() ? " " : ""))
                if (typable(ch) && ch != '$' && text.size() < kMostTyped) text += ch;
        t_dictionary *d = dictionary_sprintf("@ruxclass %s @patching_rect %d %d 50 22 @text \"%s\"", cls,
                                             clamp(number(w, 1), -kFar, kFar), clamp(number(w, 2), -kFar, kFar),
                                             text.c_str());
        if (!d) return;
        t_atom entry, rv;
        atom_setobj(&entry, d);
        atom_setobj(&rv, nullptr);
        rux::jpatcher_newobject(patcher, sym("newobject"), 1, &entry, &rv);
        freeobject(reinterpret_cast<t_object *>(d));
    }

    void removeBox(long i) {
        if (t_jbox *b = boxAt(i)) rux::jpatcher_deleteobj(patcher, b);
    }

    void join(long i, long j) {
        t_jbox *from = boxAt(i), *to = boxAt(j);
        if (from && to) rux::jpatcher_connectboxes(from, 0, to, 0, patcher, 0, 0);
    }

    rux::t_jpatcher *patcher = nullptr;
    t_object *view = nullptr;
    PatcherComponent *pc = nullptr;
    juce::Component::SafePointer<juce::Component> pressed, hovered;
    juce::Point<float> downPoint, lastPoint;
    juce::ModifierKeys pressMods;
    int clicks = 1;
    bool dragged = false;
    long added = 0;
};

plat::MemoryClipboard &clipboard() {
    static plat::MemoryClipboard c;
    return c;
}

// Runs the input's lines on a fresh patcher and frees it.
void run_once(const std::vector<std::string> &lines) {
    // Nothing carries over from the input before: the clipboard is empty, no key is held.
    plat::clipboard_clear();
    canvas_clearheldkeys();
    {
        Session session;
        for (const std::string &line : lines)
            if (!session.run(line)) break;
    }
    rux::console_pending_clear();
}

// The objects registered by name in the namespaces that boxes, views and their parts use.
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // No window system: the canvas lives off screen, menus answer at once, the clipboard is the
    // process's own.
    unsetenv("DISPLAY");
    ruxfuzz::start();
    rux::ui_setviewswithoutdisplay(true);
    plat::clipboard_setbackend(&clipboard());
    canvas_setkeydownquery([](int) { return false; });
    boxcomponent_install(nullptr);
    patchlinecomponent_install();
    // The console's window is made once, by the first double click on a print object.
    jruxwindow_show();
    // Whatever the first gestures make once per process is made here.
    run_once({"g @1c 0 0 @1c 30 20", "c @0b 2 -1", "x selectall", "x copy", "x paste", "x undo", "c 300 250 2",
              "t int 3", "k ret", "x lock", "c @2c 0 0", "x unlock"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    const std::vector<std::string> lines = ruxfuzz::lines_of(data, size, 64);
    const ruxfuzz::Leftovers leftovers;
    run_once(lines);
    leftovers.check();
    return 0;
}
