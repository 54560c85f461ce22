// The selections of a patcher canvas: marking views, announcing the change to the view's
// clients, the resize handles of selected boxes, and the selection as atoms.
#include <cstring>

#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxes.h"
#include "rux_attr.h"
#include "rux_sysmem.h"
#include "rux_jbox.h"
#include "rux_notify.h"
#include "rux_symbol.h"
#include "view/canvas/painting/canvas_overlays.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"

namespace {

// A null view counts as not a box. Symbols are unique per name, so comparing the pointers is
// enough.
bool is_box_view(SelectableComponent *v) { return v && v->getKind() == gensym("box"); }

// Null for a patch line as well as for a null view, so callers test the result before they read
// box fields.
t_jbox *box_of(SelectableComponent *v) {
    return is_box_view(v) ? reinterpret_cast<t_jbox *>(v->getModelObject()) : nullptr;
}

// The view's clients hear that the selection attribute changed.
void announce(PatcherComponent *canvas, SelectableComponent *item) {
    t_object *view = canvas->getView();
    if (!view) return;
    t_symbol *name = gensym(is_box_view(item) ? "selectedboxes" : "selectedlines");
    object_notify(view, gensym("attr_modified"), object_attr_get(view, name));
}

// Runs after a select and after a deselect, once the view's selection state is set, because
// refreshSizingHandles reads that state. Quiet holds back only the notification: handles, drag
// offsets and box scaling are brought up to date either way.
void after_change(PatcherComponent *canvas, SelectableComponent *item, bool quiet) {
    if (!canvas) return;
    if (!quiet) announce(canvas, item);
    // Only views that are not boxes are raised here; false keeps the keyboard focus where it is.
    if (!is_box_view(item) && item->getParentComponent()) item->toFront(false);
    refreshSizingHandles(canvas, item);
    for (double &d : canvas->gesture.dragOffsets) d = 0;
    if (canvas->gesture.buttonDown) canvas->gesture.selectionChangedDuringPress = 1;
    canvas->deleteBoxScaling();
}

}  // namespace

SelectedComponentSet::~SelectedComponentSet() = default;

void SelectedComponentSet::itemSelected(SelectableComponent *item) {
    // The item is already in the set at this point, so refusing it means taking it out again.
    // While refusing points at it, itemDeselected returns at once, so an item that was never shown
    // as selected causes no state change and no notification.
    if (!item->isSelectable()) {
        refusing = item;
        deselect(item);
        refusing = nullptr;
        return;
    }
    item->setSelectionState(true);
    // A new selection starts the duplicate offset afresh.
    if (owner)
        for (double &v : owner->gesture.lastDuplicate) v = 0;
    after_change(owner, item, quiet);
}

void SelectedComponentSet::itemDeselected(SelectableComponent *item) {
    if (item == refusing) return;
    item->setSelectionState(false);
    after_change(owner, item, quiet);
}

long SelectedComponentSet::toAtoms(long *count, t_atom **atoms) {
    // A count of 0 asks for a new block, which the caller then owns; any other count is the room
    // in the caller's own array. With three selected items, 0 allocates three atoms, 5 fills three
    // and sets the count to 3, and 2 answers -1 with nothing written.
    if (!count || !atoms) return -1;
    const long n = getNumSelected();
    if (*count == 0) {
        *count = n;
        *atoms = n ? reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<long>(sizeof(t_atom)) * n)) : nullptr;
        if (n && !*atoms) {
            *count = 0;
            return -1;
        }
    } else if (*count < n || !*atoms) {
        return -1;
    } else {
        *count = n;
    }
    for (long i = 0; i < n; ++i) atom_setobj(*atoms + i, getSelectedItem(static_cast<int>(i))->getModelObject());
    return 0;
}

long SelectedComponentSet::fromAtoms(long count, t_atom *atoms, bool announce) {
    const bool wasQuiet = quiet;
    // An outer quiet stays in force even when announce is true. Each exit below puts the old value
    // back.
    quiet = quiet || !announce;
    deselectAll();
    if (!owner || !atoms) {
        quiet = wasQuiet;
        return 0;
    }
    auto *patcher = reinterpret_cast<rux::t_jpatcher *>(owner->getPatcher());
    for (long i = 0; i < count; ++i) {
        t_object *o = nullptr;
        // A symbol picks the first box with that varname; an object atom goes through the
        // patcher's own resolving. Atoms that lead to no object or no view are skipped, and the
        // answer is still 0.
        if (atoms[i].a_type == A_SYM) {
            t_symbol *name = atom_getsym(atoms + i);
            if (patcher)
                for (auto *b : rux::jpatcher_items<t_jbox>(patcher->boxes))
                    if (b->varname == name) {
                        o = &b->header;
                        break;
                    }
        } else if (atoms[i].a_type == A_OBJ && patcher) {
            o = rux::jpatcher_resolveboxref(patcher, static_cast<t_object *>(atom_getobj(atoms + i)));
        }
        if (!o) continue;
        // Lines are looked up first, since the fallback asks for a box view.
        SelectableComponent *v = owner->findCordView(o);
        if (!v) v = owner->ensureBoxView(o);
        if (!v) continue;
        const t_jbox *b = box_of(v);
        // In presentation, a box that is not part of it cannot join the selection.
        if (b && owner->isPresentation() && !b->presentation) continue;
        addToSelection(v);
    }
    quiet = wasQuiet;
    return 0;
}

void SelectedComponentSet::refreshAfterModeChange() {
    if (owner && owner->isLocked()) {
        deselectAll();
    } else if (owner && owner->isPresentation()) {
        // Counts down because deselect removes the entry and moves the later ones forward.
        for (int i = getNumSelected(); --i >= 0;) {
            SelectableComponent *v = getSelectedItem(i);
            const t_jbox *b = box_of(v);
            if (b && !b->presentation) deselect(v);
        }
    }
    for (int i = 0; i < getNumSelected(); ++i) refreshSizingHandles(owner, getSelectedItem(i));
}

void refreshSizingHandles(PatcherComponent *canvas, SelectableComponent *view) {
    if (!canvas || !is_box_view(view)) return;
    juce::Component *editing = canvas->getLayer(kLayerEditing);
    // Handles of this box go first; a selected box in a presentation view gets eight new ones.
    for (int i = editing->getNumChildComponents(); --i >= 0;) {
        // Deleting a component takes it out of its parent, so this loop also runs from the end.
        // The canvas's sizingOverlay is spared even when it belongs to this box.
        juce::Component *c = editing->getChildComponent(i);
        if (!c->getProperties()["BoxSizingComponent"]) continue;
        auto *h = dynamic_cast<BoxSizingComponent *>(c);
        if (h && h->getBoxView() == view && h != canvas->sizingOverlay) delete h;
    }
    if (!view->isSelected() || !canvas->isPresentation()) return;
    const t_jbox *b = box_of(view);
    const bool nogrow = b && b->nogrow, growy = b && b->growy, growboth = b && b->growboth;
    // All eight handles are made; the flags decide which are active. With no flag set only 3 and 7
    // are, with growy only the even ones, and with growboth alone all eight. Nogrow turns off just
    // 3 and 7.
    const struct {
        int handle;
        bool active;
    } made[] = {{3, !nogrow && !growy}, {7, !nogrow && !growy}, {1, growboth},        {5, growboth},
                {0, growy || growboth}, {2, growy || growboth}, {4, growy || growboth}, {6, growy || growboth}};
    for (const auto &m : made) {
        // The layer does not own its children, so these live until a later refresh deletes them in
        // the loop above.
        auto *h = new BoxSizingComponent(m.handle, view, m.active);
        editing->addAndMakeVisible(h);
        h->updateZoomedBounds();
    }
}
