// Keyboard focus traversal of the canvas: in a locked patcher the focus moves from a box to the
// box its "nextfocus" (or "prevfocus") names; otherwise it stays on the canvas.
#include "canvas_focus.h"

#include "rux_attr.h"
#include "rux_hashtab.h"
#include "rux_symbol.h"
#include "patcher/document/jpatcher.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/patcher_component.h"

namespace {

// Picks the component that takes the keyboard focus next on a canvas. Both directions share one
// lookup and differ only in the box attribute it reads; whatever cannot be resolved falls back to
// the canvas itself. The list of all components walks the patcher's boxes instead and does not ask
// whether the view is locked.
t_symbol *sym(const char *s) { return gensym(s); }

}  // namespace

juce::Component *PatcherKeyboardFocusTraverser::follow(juce::Component *current, const char *attr) const {
    if (!owner) return nullptr;
    if (!owner->isLocked()) return owner;
    auto *bv = dynamic_cast<BoxComponent *>(current);
    t_jbox *box = bv ? bv->getBox() : nullptr;
    if (!box) return owner;
    t_symbol *name = object_attr_getsym(&box->header, sym(attr));
    if (!name || !name->name[0]) return owner;
    auto *patcher = reinterpret_cast<rux::t_jpatcher *>(owner->getPatcher());
    if (!patcher) return owner;
    t_object *target = nullptr;
    // The scripting name wins over a box id of the same spelling. A failed lookup resets the
    // target, so that the search by id below still runs.
    if (!patcher->nametable || hashtab_lookup(patcher->nametable, name, &target) != RUX_ERR_NONE) target = nullptr;
    if (!target) target = reinterpret_cast<t_object *>(rux::jpatcher_boxwithid(patcher, name));
    juce::Component *v = target ? owner->boxViewFor<BoxComponent>(target) : nullptr;
    if (v && v->getWantsKeyboardFocus() && v->isEnabled()) return v;
    return owner;
}

juce::Component *PatcherKeyboardFocusTraverser::getNextComponent(juce::Component *current) {
    return follow(current, "nextfocus");
}

juce::Component *PatcherKeyboardFocusTraverser::getPreviousComponent(juce::Component *current) {
    return follow(current, "prevfocus");
}

std::vector<juce::Component *> PatcherKeyboardFocusTraverser::getAllComponents(juce::Component *) {
    std::vector<juce::Component *> out;
    if (!owner) return out;
    auto *patcher = reinterpret_cast<rux::t_jpatcher *>(owner->getPatcher());
    if (!patcher || !patcher->boxes) return out;
    for (t_object *box : rux::jpatcher_items<t_object>(patcher->boxes)) {
        juce::Component *v = box ? owner->findBoxView(box) : nullptr;
        // The same test as in follow(), so the list holds no box that a traversal step would
        // refuse; boxes without a view are left out too.
        if (v && v->getWantsKeyboardFocus() && v->isEnabled()) out.push_back(v);
    }
    return out;
}

std::unique_ptr<juce::ComponentTraverser> PatcherComponent::createFocusTraverser() {
    return std::make_unique<PatcherKeyboardFocusTraverser>(this);
}

// The toolkit asks for general and keyboard focus traversal separately; both get a traverser with
// the same rules.
std::unique_ptr<juce::ComponentTraverser> PatcherComponent::createKeyboardFocusTraverser() {
    return std::make_unique<PatcherKeyboardFocusTraverser>(this);
}

void PatcherComponent::lookAndFeelChanged() {
    if (view) object_method(view, sym("updatelookandfeel"));
}
