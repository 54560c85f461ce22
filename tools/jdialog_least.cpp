// The least form of the text dialog: no window exists yet to show it.
#include "tools/jdialog_least.h"

#include <cstring>
#include <string>

#include "rux_sysmem.h"
#include "view/windows/modal_editor_window.h"

namespace {
// Kept apart from the text, so that an empty string still counts as an answer: it confirms with an
// empty text, where null sets none.
bool g_hasanswer = false;
std::string g_answer;
bool g_haseditanswer = false;
std::string g_editanswer;

// The caller owns the copy. One byte more than the text's size carries the closing zero.
long copy_out(const std::string &text, char **out) {
    *out = sysmem_newptr(static_cast<t_ptr_size>(text.size() + 1));
    if (!*out) return 0;
    std::memcpy(*out, text.c_str(), text.size() + 1);
    return 1;
}
}  // namespace

namespace rux {
void jdialog_settestanswer(const char *answer) {
    g_hasanswer = answer != nullptr;
    g_answer = answer ? answer : "";
}
void jdialog_setedittestanswer(const char *answer) {
    g_haseditanswer = answer != nullptr;
    g_editanswer = answer ? answer : "";
}
}  // namespace rux

extern "C" long jdialog_showtext(const char *, const char *, long, char **text) {
    if (!text) return 0;
    *text = nullptr;
    if (!g_hasanswer) return 0;
    return copy_out(g_answer, text);
}

extern "C" long jdialog_edittext(t_object *, const char *text, char **result) {
    if (result) *result = nullptr;
    std::string edited;
    if (g_haseditanswer) {
        edited = g_editanswer;
    } else {
        juce::String shown = juce::String::fromUTF8(text ? text : "");
        // The editor changes the string in place, so it is read back only after a confirmed run.
        if (!ModalEditorWindow::run(nullptr, "menubar script", shown)) return -1;
        edited = shown.toStdString();
    }
    // A failed allocation answers -1 like a cancel; without a result pointer a confirmed edit
    // still answers 0.
    if (result && !copy_out(edited, result)) return -1;
    return 0;
}
