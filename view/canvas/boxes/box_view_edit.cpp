// Editing a box's text in place, as the box view starts, feeds and ends it.
#include <cstring>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_mess.h"
#include "rux_post.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "graphics/text/jtextlayout_longmeasure.h"
#include "box_component.h"
#include "box_edit_fit.h"
#include "box_owner.h"
#include "view/canvas/patcher_component.h"
#include "patcher/document/jpatcher.h"
#include "textfield_component.h"

namespace {

t_symbol *sym(const char *s) { return gensym(s); }

}  // namespace

bool BoxComponent::isEditing() const { return textfieldComponent && textfieldComponent->isEditing(); }

bool BoxComponent::beginEditing(const juce::KeyPress *key) {
    if (!textfieldComponent) return false;
    if (!isViewLocked() && !textfieldComponent->getEditWhenUnlocked()) return false;
    // The toolkit's editor lays out and keeps all of the text it edits, at many times its size
    // and, for a long word in a narrow box, for minutes on end: a text that long is only shown.
    if (!isEditing()) {
        const char *text = static_cast<const char *>(
            object_method(textfieldComponent->getTextfield(), sym("getptr_forview"), getView()));
        const size_t bytes = text ? std::strlen(text) : 0;
        if (bytes > rux::graphics::kLongTextBytes) {
            object_error(&box->header, "its text of %zu bytes is too long to be edited in its box", bytes);
            return false;
        }
    }
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    textfieldComponent->beginEditing(key);
    repaint();
    return true;
}

void BoxComponent::endEditing() {
    if (!textfieldComponent) return;
    const bool locked = isViewLocked();
    const bool wants = !locked || object_attr_getchar(&box->header, sym("canhilite"));
    setWantsKeyboardFocus(wants);
    setMouseClickGrabsKeyboardFocus(wants);
    const bool hadFocus = hasKeyboardFocus(true);
    juce::Component::SafePointer<BoxComponent> alive(this);
    textfieldComponent->endEditing();
    // The commit may have remade the box and deleted this view.
    if (!alive) return;
    if (hadFocus) {
        if (isShowing() && wants) grabKeyboardFocus();
    }
}

void BoxComponent::textChanged(const juce::String &text) {
    t_object *b = &box->header;
    juce::Component::SafePointer<BoxComponent> alive(this);
    if (zgetfn(b, sym("settext"))) object_method(b, sym("settext"), const_cast<char *>(text.toRawUTF8()));
    if (!alive || !textfieldComponent || !textfieldComponent->getEditWhenUnlocked()) return;
    t_object *tf = textfieldComponent->getTextfield();
    const bool fix = preferences_getchar("autofixwidth") && object_attr_getchar(tf, sym("autofixwidth"));
    const bool presentation = isViewInPresentation();
    t_symbol *rectName = presentation ? sym("presentation_rect") : sym("patching_rect");
    double v[4];
    if (object_attr_getdouble_array(b, rectName, 4, v) != 4) return;
    double visibleRight = v[0] + v[2];
    if (fix) {
        t_rect visible = {0, 0, 0, 0};
        if (t_object *view = getView()) object_method(view, sym("getvisiblecanvasrect"), &visible);
        visibleRight = visible.x + visible.width;
    }
    auto measure = [tf](double w, double h) {
        BoxTextLayout l;
        l.width = w;
        l.height = h;
        long lines = 0;
        object_method(tf, sym("getlayoutinfo"), reinterpret_cast<void *>(1), &l.width, &l.height, &lines, &l.minWidth,
                      &l.minHeight);
        return l;
    };
    const t_rect r = fitEditedBox({v[0], v[1], v[2], v[3]}, fix, visibleRight, measure);
    const double out[4] = {r.x, r.y, r.width, r.height};
    object_attr_setdouble_array(b, rectName, 4, out);
    if (!alive) return;
    updateZoomedBounds();
    if (clueShown) showClue();
}

void BoxComponent::selectText(int start, int count) {
    if (!isEditing()) return;
    TextfieldTextEditor *e = textfieldComponent->getEditor();
    // Callers give any numbers: the region is kept within the text.
    const int total = e->getTotalNumChars();
    start = juce::jlimit(0, total, start);
    const int end = count < 0 || count > total - start ? total : start + count;
    e->setHighlightedRegion(juce::Range<int>(start, end));
}

void BoxComponent::setCaretPosition(int position) {
    if (!isEditing()) return;
    TextfieldTextEditor *e = textfieldComponent->getEditor();
    e->setCaretPosition(juce::jlimit(0, e->getTotalNumChars(), position));
}

void BoxComponent::replaceText(const juce::String &text) {
    if (!isEditing()) return;
    TextfieldTextEditor *e = textfieldComponent->getEditor();
    e->clear();  // its undo history too
    e->insertTextAtCaret(text);
    e->moveCaretToEnd();
}

void BoxComponent::sendDeleteKey() {
    if (!isEditing()) return;
    textfieldComponent->getEditor()->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
}

void BoxComponent::leavingCanvas() {
    leaving = true;
    if (!isEditing()) return;
    auto *patcher = reinterpret_cast<rux::t_jpatcher *>(box->patcher);
    const bool patcherGoing = patcher && (patcher->freeing || patcher->freed);
    // While the canvas goes its view no longer finds it; otherwise the box itself is going.
    const bool canvasGoing = patchercomponent_of_view(getView()) != owner;
    if (!canvasGoing || patcherGoing) textfieldComponent->discardChanges();
    endEditing();
}
