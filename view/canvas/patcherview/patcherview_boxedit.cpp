// Text editing of boxes by message: begin and end editing a box, insert a text, select part of
// the edited text and move its caret. Numbers from callers are kept within the text.
#include <juce_gui_basics/juce_gui_basics.h>

#include "rux_class.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "kernel/attributes/attr_defaults.h"
#include "kernel/messages/msgstack.h"
#include "patcher/document/jpatcher_boxes.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/patcher_component.h"
#include "patcherview.h"

namespace rux {

namespace {

using View = t_patcherview;

// A box given as an object (a box or the object in one) or as its scripting name, in the
// view's patcher. Callers pass either as one word: a word that is no live object is a name.
t_jbox *named_box(View *x, void *word) {
    t_jpatcher *p = patcherview_livepatcher(x);
    if (!p || !word) return nullptr;
    if (rux_object_isalive(word)) {
        t_atom a;
        atom_setobj(&a, word);
        return jpatcher_boxfromatom(p, &a);
    }
    auto *name = static_cast<t_symbol *>(word);
    for (t_jbox *b : jpatcher_items<t_jbox>(p->boxes))
        if (b->varname == name) return b;
    return nullptr;
}

BoxComponent *edited_box(View *x) {
    return x->patchercomponent ? dynamic_cast<BoxComponent *>(x->patchercomponent->getEditBox()) : nullptr;
}

void *m_begineditbox(View *x, void *box) {
    if (!x->patchercomponent || msgstack_flag(msgstack_hold)) return nullptr;
    t_jbox *b = named_box(x, box);
    if (auto *v = b ? x->patchercomponent->boxViewFor<BoxComponent>(&b->header) : nullptr) v->beginEditing(nullptr);
    return nullptr;
}

void *m_endeditbox(View *x) { return x->patchercomponent ? x->patchercomponent->endEditBox() : nullptr; }

// Any numbers are taken: each is kept within what a text position can be, then within the text.
int position(long v, long least) { return static_cast<int>(juce::jlimit<long>(least, INT32_MAX, v)); }

void *m_seteditboxhighlightedregion(View *x, long start, long count) {
    if (BoxComponent *v = edited_box(x)) v->selectText(position(start, 0), position(count, -1));
    return nullptr;
}

void *m_seteditboxcaretposition(View *x, long at) {
    if (BoxComponent *v = edited_box(x)) v->setCaretPosition(position(at, 0));
    return nullptr;
}

void *m_insertboxtext(View *x, t_object *box, const char *text) {
    if (x->patchercomponent && box) x->patchercomponent->insertBoxText(box, text);
    return nullptr;
}

}  // namespace

void patcherview_addboxeditmethods(t_class *c) {
    class_addmethod(c, as_method(m_begineditbox), "begineditbox", A_CANT, 0);
    class_addmethod(c, as_method(m_endeditbox), "endeditbox", A_CANT, 0);
    class_addmethod(c, as_method(m_seteditboxhighlightedregion), "seteditboxhighlightedregion", A_CANT, 0);
    class_addmethod(c, as_method(m_seteditboxcaretposition), "seteditboxcaretposition", A_CANT, 0);
    class_addmethod(c, as_method(m_insertboxtext), "insertboxtext", A_CANT, 0);
}

}  // namespace rux
