// The modal text dialogs: the prompt with one text field (the toolkit's alert window) and the
// script editor placed over a box.
#include "tools/jdialog.h"

#include <cstring>
#include <optional>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux_attr.h"
#include "rux_obex.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "rux_systhread.h"
#include "graphics/input/jview_services.h"
#include "kernel/text/utf8_cut.h"
#include "view/canvas/patcher_component.h"
#include "view/windows/modal_editor_window.h"

namespace {

// The text of jdialog_showtext: one buffer for the whole process that never moves, so a pointer
// given out earlier always points to the latest text.
constexpr size_t kBufferSize = 65536;
char g_buffer[kBufferSize];

std::optional<std::string> g_answer;
std::optional<std::string> g_editanswer;

char *keep(const std::string &text) {
    const size_t n = rux::utf8_cutlength(text.data(), text.size(), kBufferSize - 1);
    std::memcpy(g_buffer, text.data(), n);
    g_buffer[n] = 0;
    return g_buffer;
}

// Shows the alert; empty when cancelled.
std::optional<std::string> ask(const char *prompt, const char *proposed) {
    juce::AlertWindow w("", juce::String::fromUTF8(prompt ? prompt : ""), juce::MessageBoxIconType::NoIcon);
    w.addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    w.addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    w.addTextEditor("dialtext", juce::String::fromUTF8(proposed ? proposed : ""));
    // The field keeps the keyboard focus and answers the keys itself: Return (or Enter) is OK and
    // Escape is Cancel wherever the window system's focus events have put the toolkit's focus.
    // Left to the toolkit, the focus starts on the first button (Cancel), which Return presses.
    for (juce::Component *child : w.getChildren())
        if (auto *button = dynamic_cast<juce::Button *>(child)) button->setWantsKeyboardFocus(false);
    juce::TextEditor *field = w.getTextEditor("dialtext");
    field->setEscapeAndReturnKeysConsumed(true);
    field->onReturnKey = [&w] { w.exitModalState(1); };
    field->onEscapeKey = [&w] { w.exitModalState(0); };
    if (w.runModalLoop() != 1) return std::nullopt;
    return w.getTextEditorContents("dialtext").toStdString();
}

// The view component of the box in its patcher's first view, or null.
juce::Component *box_component(t_object *box) {
    // An object in a box (the menu-bar object asks for its own script) stands for its box.
    t_object *holder = nullptr;
    if (box && object_obex_lookup(box, gensym("#B"), &holder) == 0 && holder) box = holder;
    t_object *patcher = box ? object_attr_getobj(box, gensym("patcher")) : nullptr;
    t_object *view = patcher ? object_attr_getobj(patcher, gensym("firstview")) : nullptr;
    PatcherComponent *pc = view ? patchercomponent_of_view(view) : nullptr;
    return pc ? pc->findBoxView(box) : nullptr;
}

}  // namespace

namespace rux {

void jdialog_settestanswer(const char *answer) {
    g_answer = answer ? std::optional<std::string>(answer) : std::nullopt;
}

void jdialog_setedittestanswer(const char *answer) {
    g_editanswer = answer ? std::optional<std::string>(answer) : std::nullopt;
}

const char *jdialog_buffer() { return g_buffer; }

}  // namespace rux

extern "C" {

RUX_API long jdialog_showtext(const char *prompt, const char *proposed, long, char **text) {
    if (text) *text = nullptr;
    if (!systhread_ismainthread()) return 0;
    std::optional<std::string> answer = g_answer;
    if (!answer && rux::graphics::have_display()) answer = ask(prompt, proposed);
    if (!answer) return 0;
    char *kept = keep(*answer);
    if (text) *text = kept;
    return 1;
}

RUX_API long jdialog_edittext(t_object *box, const char *text, char **result) {
    if (result) *result = nullptr;
    if (!systhread_ismainthread()) return -1;
    std::string edited;
    if (g_editanswer) {
        // A test's answer stands for the whole exchange, the window's place included.
        edited = *g_editanswer;
    } else {
        juce::Component *component = box_component(box);
        if (!component) return -1;
        // The box may go while the editor runs (a script, a message from elsewhere): its view
        // goes with it.
        juce::Component::SafePointer<juce::Component> alive(component);
        juce::String shown = juce::String::fromUTF8(text ? text : "");
        const bool confirmed = ModalEditorWindow::run(component, "menubar script", shown);
        if (!confirmed || !alive) return -1;
        edited = shown.toStdString();
    }
    if (result) {
        *result = sysmem_newptr(static_cast<t_ptr_size>(edited.size() + 1));
        if (!*result) return -1;
        std::memcpy(*result, edited.c_str(), edited.size() + 1);
    }
    return 0;
}

}  // extern "C"
