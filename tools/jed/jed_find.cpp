// Finding the find bar's text in the editor, ignoring case, character by character.
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <string>

#include "rux_class.h"
#include "rux_object.h"
#include "kernel/attributes/attr_defaults.h"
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

// The text in UTF-8 with every character lowered. Lowering maps one character to one, so the
// n-th character of the result is the lowered n-th character of the text (a zero byte included).
std::string folded(const std::string &s) {
    const locale_t loc = unicode_locale();
    const char *const end = s.data() + s.size();
    std::string out;
    out.reserve(s.size());
    for (juce::CharPointer_UTF8 c(s.data()); c.getAddress() < end;) {
        const unsigned char b = static_cast<unsigned char>(*c.getAddress());
        if (b < 0x80) {
            out.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b));
            ++c;
            continue;
        }
        const auto wc = static_cast<wint_t>(c.getAndAdvance());
        const auto lower = static_cast<juce::juce_wchar>(loc ? towlower_l(wc, loc) : towlower(wc));
        char bytes[8] = {};
        juce::CharPointer_UTF8 w(bytes);
        w.write(lower);
        out.append(bytes, static_cast<size_t>(w.getAddress() - bytes));
    }
    return out;
}

bool continuation(char b) { return (static_cast<unsigned char>(b) & 0xC0) == 0x80; }

// The byte where character `index` starts (the end for an index past it).
size_t byte_of(const std::string &text, long index) {
    size_t at = 0;
    for (long n = 0; at < text.size(); ++at) {
        if (continuation(text[at])) continue;
        if (n++ == index) return at;
    }
    return text.size();
}

// The number of characters in the first `bytes` bytes.
long chars_in(const std::string &text, size_t bytes) {
    long n = 0;
    for (size_t i = 0; i < bytes && i < text.size(); ++i)
        if (!continuation(text[i])) ++n;
    return n;
}

// The byte of the first match starting at or after byte `from`, or npos.
size_t first_match(const std::string &text, const std::string &what, size_t from) {
    return from > text.size() ? std::string::npos : text.find(what, from);
}

// The byte of the last match lying wholly within the first `end` bytes, or npos.
size_t last_match(const std::string &text, const std::string &what, size_t end) {
    end = std::min(end, text.size());
    return end < what.size() ? std::string::npos : text.rfind(what, end - what.size());
}

// The match found is selected; `focusText` gives the text the keyboard focus as well. Return in
// the find field leaves the focus there, so that the next Return finds the next match instead of
// typing over the selected one.
bool find(t_jed *x, bool forward, bool focusText = true) {
    if (!x || !x->editor || !x->frame) return false;
    const std::string what = folded(x->frame->findbar().getText().toStdString());
    if (what.empty()) return false;
    const std::string text = folded(x->editor->getTextUtf8());
    const long caret = x->editor->getCaretPosition();
    size_t at = std::string::npos;
    if (forward) {
        at = first_match(text, what, byte_of(text, std::max(0L, caret)));
        if (at == std::string::npos) at = first_match(text, what, 0);
    } else {
        // Before the character ahead of the caret, so that the match the caret ends is passed;
        // at the start of the text, the whole text from its end.
        if (caret - 1 > 0) at = last_match(text, what, byte_of(text, caret - 1));
        if (at == std::string::npos) at = last_match(text, what, text.size());
    }
    if (at == std::string::npos) return false;
    const int start = static_cast<int>(chars_in(text, at));
    const int end = start + static_cast<int>(chars_in(what, what.size()));
    x->editor->setCaretPosition(start);
    x->editor->setHighlightedRegion({start, end});
    if (focusText && x->editor->isShowing()) x->editor->grabKeyboardFocus();
    return true;
}

void *m_findnext(t_jed *x) {
    find(x, true);
    return nullptr;
}

void *m_findreturn(t_jed *x) {
    find(x, true, false);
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
    class_addmethod(c, as_method(m_findreturn), "findreturnkeypressed", A_CANT, 0);
    class_addmethod(c, as_method(m_findprev), "findprevclicked", A_CANT, 0);
    class_addmethod(c, as_method(m_finddone), "finddoneclicked", A_CANT, 0);
    for (const char *name : {"findselectallclicked", "findtextchanged", "findresults1clicked", "findresults2clicked"})
        class_addmethod(c, as_method(m_nothing), name, A_CANT, 0);
}

}  // namespace rux
