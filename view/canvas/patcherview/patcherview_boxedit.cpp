// Text editing of boxes by message: begin and end editing a box, insert a text, select part of
// the edited text and move its caret. Numbers from callers are kept within the text.
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "rux_class.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "kernel/attributes/attr_defaults.h"
#include "kernel/messages/msgstack.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/files/jpatcher_document.h"
#include "rux_patcher.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/patcher_component.h"
#include "patcherview.h"
#include "patcherview_endedit.h"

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

// Ending one edit may make boxes, windows and subpatchers, or free them (a "p" box retyped):
// the views are taken first and each is asked only while it lives.
void end_editing_in(const std::vector<t_jpatcher *> &patchers) {
    std::vector<t_object *> views;
    for (t_jpatcher *p : patchers)
        for (t_object *v : jpatcher_items<t_object>(p->views)) views.push_back(v);
    for (t_object *v : views)
        if (rux_object_isalive(v)) m_endeditbox(reinterpret_cast<View *>(v));
}

void *m_enddocumentedit(View *x) {
    t_jpatcher *p = patcherview_livepatcher(x);
    if (!p) return m_endeditbox(x);
    patcherview_enddocumentediting(&p->ob);
    return nullptr;
}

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

void patcherview_enddocumentediting(t_object *patcher) {
    if (!patcher || !ispatcher(patcher)) return;
    end_editing_in(jpatcher_documentpatchers(jpatcher_document(reinterpret_cast<t_jpatcher *>(patcher))));
}

void patcherview_endeditingbelow(t_object *box) {
    auto *b = static_cast<t_jbox *>(static_cast<void *>(box));
    t_object *o = b && b->object ? b->object : box;
    if (!o) return;
    std::vector<t_jpatcher *> patchers;
    long index = 0;
    while (void *sub = object_subpatcher(o, &index, nullptr))
        if (ispatcher(static_cast<t_object *>(sub)))
            for (t_jpatcher *p : jpatcher_documentpatchers(static_cast<t_jpatcher *>(sub))) patchers.push_back(p);
    end_editing_in(patchers);
}

void patcherview_addboxeditmethods(t_class *c) {
    class_addmethod(c, as_method(m_begineditbox), "begineditbox", A_CANT, 0);
    class_addmethod(c, as_method(m_endeditbox), "endeditbox", A_CANT, 0);
    class_addmethod(c, as_method(m_enddocumentedit), "enddocumentedit", A_CANT, 0);
    class_addmethod(c, as_method(m_seteditboxhighlightedregion), "seteditboxhighlightedregion", A_CANT, 0);
    class_addmethod(c, as_method(m_seteditboxcaretposition), "seteditboxcaretposition", A_CANT, 0);
    class_addmethod(c, as_method(m_insertboxtext), "insertboxtext", A_CANT, 0);
}

}  // namespace rux
