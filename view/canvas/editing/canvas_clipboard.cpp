// The clipboard commands of the canvas: in the locked display they go to the object of the box
// view holding the keyboard focus, while a box's text is edited to its editor, otherwise the
// selection goes to the patcher's controller (one undoable step each). Duplicating, moving the
// copies and duplicating again repeats the user's offset.
#include <vector>

#include "rux_atom.h"
#include "rux_jpatchercontroller.h"
#include "rux_mess.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxlist.h"
#include "patcher/editing/jpatchercontroller.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/patcherview/patcherview_endedit.h"
#include "canvas_edit_util.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/boxes/textfield_component.h"

namespace {

t_symbol *sym(const char *s) { return gensym(s); }

// The controller's current view for the span of one call.
class AsCurrentView {
public:
    AsCurrentView(rux::t_jpatchercontroller *ctl, t_object *view) : ctl(ctl), before(ctl ? ctl->view : nullptr) {
        if (ctl) ctl->view = view;
    }
    ~AsCurrentView() {
        if (ctl) ctl->view = before;
    }
    AsCurrentView(const AsCurrentView &) = delete;
    AsCurrentView &operator=(const AsCurrentView &) = delete;

private:
    rux::t_jpatchercontroller *ctl;
    t_object *before;
};

juce::TextEditor *edit_editor(SelectableComponent *editBox) {
    auto *bv = dynamic_cast<BoxComponent *>(editBox);
    TextfieldComponent *field = bv ? bv->getTextfieldComponent() : nullptr;
    return field ? field->getEditor() : nullptr;
}

enum class Clip { cut, copy, paste, clear };

// Text still typed into a box of the subpatchers of boxes that are copied or go becomes that box
// first, so the copy holds what their windows show.
void end_typing_below(const std::vector<t_atom> &boxes) {
    for (const t_atom &a : boxes) rux::patcherview_endeditingbelow(static_cast<t_object *>(atom_getobj(&a)));
}

}  // namespace

// Who takes a clipboard command: the focused box's object (locked), the text editor, or nobody
// here (the caller hands the selection to the controller). True when it was taken.
static bool clip_elsewhere(PatcherComponent &pc, Clip what) {
    if (SelectableComponent *edit = pc.getEditBox()) {
        if (juce::TextEditor *ed = edit_editor(edit)) {
            switch (what) {
                case Clip::cut: ed->cut(); break;
                case Clip::copy: ed->copy(); break;
                case Clip::paste: ed->paste(); break;
                case Clip::clear: ed->deleteForwards(false); break;
            }
        }
        return true;
    }
    if (!pc.isLocked()) return false;
    SelectableComponent *focused = pc.focusedBoxView();
    t_jbox *b = canvasedit::box(focused);
    if (!b) return true;
    static const char *const names[] = {"bcut", "bcopy", "bpaste", "bclear"};
    t_object *target = b->object ? b->object : &b->header;
    if (zgetfn(target, sym(names[static_cast<int>(what)])))
        object_method(target, sym(names[static_cast<int>(what)]), pc.getView());
    return true;
}

void PatcherComponent::cut() {
    if (clip_elsewhere(*this, Clip::cut)) return;
    std::vector<t_atom> boxes = canvasedit::boxAtoms(selectedBoxes);
    if (boxes.empty() || !controller) return;
    end_typing_below(boxes);
    AsCurrentView current(canvasedit::controller(controller), view);
    jpatchercontroller_cut(controller, sym("cut"), static_cast<long>(boxes.size()), boxes.data());
}

void PatcherComponent::copy(bool compressed) {
    if (clip_elsewhere(*this, Clip::copy)) return;
    std::vector<t_atom> boxes = canvasedit::boxAtoms(selectedBoxes);
    if (boxes.empty() || !controller) return;
    end_typing_below(boxes);
    jpatchercontroller_copy(controller, static_cast<long>(boxes.size()), boxes.data(), compressed ? 1 : 0);
}

void PatcherComponent::paste(bool atPoint) {
    if (clip_elsewhere(*this, Clip::paste)) return;
    if (!controller) return;
    deselectAll();
    AsCurrentView current(canvasedit::controller(controller), view);
    if (atPoint) {
        double x = 0, y = 0;
        worldToPatcher({gesture.downX, gesture.downY}, &x, &y);
        long out = 0;
        jpatchercontroller_pasteat(x, y, controller, &out);
    } else {
        jpatchercontroller_paste(controller);
    }
}

void PatcherComponent::clear() {
    if (clip_elsewhere(*this, Clip::clear)) return;
    deleteSelection();
}

void PatcherComponent::duplicate() {
    if (isLocked()) return;
    rux::t_jpatchercontroller *ctl = canvasedit::controller(controller);
    auto *p = reinterpret_cast<rux::t_jpatcher *>(patcher);
    if (!ctl || !p) return;
    if (editBox)
        if (SelectableComponent *left = endEditBox()) selectedBoxes.addToSelection(left);
    std::vector<t_atom> boxes = canvasedit::boxAtoms(selectedBoxes);
    if (boxes.empty()) return;
    end_typing_below(boxes);
    t_rect r = {0, 0, 0, 0};
    rux::jpatcher_getboxesrect(view, p, static_cast<long>(boxes.size()), boxes.data(), &r);
    double *last = gesture.lastDuplicate;
    AsCurrentView current(ctl, view);
    const int32_t savedFlag = ctl->pasteat;
    // After a duplicate was moved, the next one repeats that offset.
    if (last[2] != 0 || last[3] != 0) {
        p->pasteoffset = {r.x - last[0], r.y - last[1]};
        ctl->pasteat = 1;
    }
    deselectAll();
    rux::jpatchercontroller_duplicate(ctl, sym("duplicate"), static_cast<long>(boxes.size()), boxes.data());
    ctl->pasteat = savedFlag;
    last[0] = r.x;
    last[1] = r.y;
    last[2] = r.width;
    last[3] = r.height;
}
