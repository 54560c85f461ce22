// Finding the find bar's text in the editor, ignoring case, character by character.
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <string>

#include "rux_class.h"
#include "rux_object.h"
#include "kernel/attr_defaults.h"
#include "tools/jed/jed.h"
#include "tools/jed/jed_internal.h"

namespace rux {

namespace {

// Lower case by the Unicode tables of a UTF-8 locale, whatever the program's own locale is (the
// C locale lowers only ASCII).
locale_t unicode_locale() {
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

std::u32string folded(const juce::String &s) {
    const locale_t loc = unicode_locale();
    std::u32string out;
    out.reserve(static_cast<size_t>(s.length()));
    for (auto p = s.getCharPointer(); !p.isEmpty();) {
        const juce::juce_wchar c = p.getAndAdvance();
        if (c < 0x80) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char32_t>(c + 32) : static_cast<char32_t>(c));
        else out.push_back(static_cast<char32_t>(loc ? towlower_l(static_cast<wint_t>(c), loc) : towlower(static_cast<wint_t>(c))));
    }
    return out;
}

// The first match at or after `from`, or -1.
long first_match(const std::u32string &text, const std::u32string &what, size_t from) {
    if (from > text.size()) return -1;
    auto it = std::search(text.begin() + static_cast<long>(from), text.end(), what.begin(), what.end());
    return it == text.end() ? -1 : static_cast<long>(it - text.begin());
}

// The last match lying wholly within the first `end` characters, or -1.
long last_match(const std::u32string &text, const std::u32string &what, size_t end) {
    end = std::min(end, text.size());
    auto stop = text.begin() + static_cast<long>(end);
    auto it = std::find_end(text.begin(), stop, what.begin(), what.end());
    return it == stop ? -1 : static_cast<long>(it - text.begin());
}

bool find(t_jed *x, bool forward) {
    if (!x || !x->editor || !x->frame) return false;
    const std::u32string what = folded(x->frame->findbar().getText());
    if (what.empty()) return false;
    const std::u32string text = folded(x->editor->getText());
    const long caret = x->editor->getCaretPosition();
    long at = -1;
    if (forward) {
        at = first_match(text, what, static_cast<size_t>(std::max(0L, caret)));
        if (at < 0) at = first_match(text, what, 0);
    } else {
        // Before the character ahead of the caret, so that the match the caret ends is passed;
        // at the start of the text, the whole text from its end.
        if (caret - 1 > 0) at = last_match(text, what, static_cast<size_t>(caret - 1));
        if (at < 0) at = last_match(text, what, text.size());
    }
    if (at < 0) return false;
    const int start = static_cast<int>(at), end = static_cast<int>(at + static_cast<long>(what.size()));
    x->editor->setCaretPosition(start);
    x->editor->setHighlightedRegion({start, end});
    if (x->editor->isShowing()) x->editor->grabKeyboardFocus();
    return true;
}

void *m_findnext(t_jed *x) {
    find(x, true);
    return nullptr;
}

void *m_findprev(t_jed *x) {
    find(x, false);
    return nullptr;
}

void *m_finddone(t_jed *x) {
    if (!x->frame) return nullptr;
    x->frame->findbar().setVisible(false);
    x->frame->resized();
    if (x->editor->isShowing()) x->editor->grabKeyboardFocus();
    return nullptr;
}

void *m_nothing(t_jed *) { return nullptr; }

}  // namespace

bool jed_findnext(t_jed *x) { return find(x, true); }
bool jed_findprev(t_jed *x) { return find(x, false); }

void jed_showfindbar(t_jed *x) {
    if (!x->frame) return;
    x->frame->findbar().setVisible(true);
    x->frame->resized();
    x->frame->findbar().focusSearchField();
}

bool jed_find(t_object *editor, bool forward) { return find(jed_cast(editor), forward); }

void jed_addfindmethods(t_class *c) {
    class_addmethod(c, as_method(m_findnext), "findnextclicked", A_CANT, 0);
    class_addmethod(c, as_method(m_findnext), "findreturnkeypressed", A_CANT, 0);
    class_addmethod(c, as_method(m_findprev), "findprevclicked", A_CANT, 0);
    class_addmethod(c, as_method(m_finddone), "finddoneclicked", A_CANT, 0);
    for (const char *name : {"findselectallclicked", "findtextchanged", "findresults1clicked", "findresults2clicked"})
        class_addmethod(c, as_method(m_nothing), name, A_CANT, 0);
}

}  // namespace rux
