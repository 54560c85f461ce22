// Drop targets: from the toolkit's drag events to the messages of boxes and patchers.
#include "view/canvas/drag_recipient.h"

#include <string>

#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_mess.h"
#include "rux_symbol.h"
#include "platform/plat_text.h"
#include "tools/clue/jclue.h"
#include "view/jdrag.h"

namespace {

t_object *recover(const juce::DragAndDropTarget::SourceDetails &details) {
    return jdrag_fromstring(details.description.toString().toRawUTF8());
}

bool alt_held() { return juce::ModifierKeys::currentModifiers.isAltDown(); }

}  // namespace

namespace rux {

// A jpatcher target reads as "patcher", and a newobj box gives the class of the object inside it,
// or "newobj" while it holds none. The role comes from the first dragged item alone.
juce::String jdrag_cluetitle(t_object *jdrag, t_object *target) {
    t_object *first = jdrag_getobject(jdrag, 0);
    t_symbol *role = first ? object_attr_getsym(first, gensym("dragrole")) : nullptr;
    std::string cls = target ? object_classname(target)->name : "";
    if (cls == "jpatcher") {
        cls = "patcher";
    } else if (cls == "newobj") {
        t_object *object = reinterpret_cast<t_jbox *>(target)->object;
        if (object) cls = object_classname(object)->name;
    }
    return juce::String("Drag ") + plat::juce_text(role ? role->name : "") + " to " +
           plat::juce_text(cls.c_str());
}

juce::String jdrag_cluetext(t_object *jdrag) {
    const std::vector<t_dropaction *> actions = jdrag_actions(jdrag);
    if (actions.empty()) return {};
    const std::string name = jdrag_getitemstring(jdrag, 0, 0, 0);
    // Without alt the first action is described; with alt the second of two, and from three on the
    // text announces a menu. Alt is read on each call, so the clue follows the key at the next
    // drag move.
    if (!alt_held() || actions.size() == 1) return plat::juce_text(jdrag_describe(actions[0], name).c_str());
    if (actions.size() == 2) return plat::juce_text(jdrag_describe(actions[1], name).c_str());
    return "Multiple actions possible, menu will appear when item dropped";
}

}  // namespace rux

// The drag events run this first: it looks the target up until one is found and then keeps it,
// asks for the view each time, and turns the drag description back into its jdrag. On null the
// callers send the target nothing.
t_object *DragRecipient::prepare(const SourceDetails &details) {
    if (!target) target = getDropTarget();
    if (!target) return nullptr;
    view = getDropView();
    return recover(details);
}

bool DragRecipient::isInterestedInDragSource(const SourceDetails &details) {
    t_object *jdrag = prepare(details);
    if (!jdrag || !zgetfn(target, gensym("acceptsdrag"))) return false;
    // Actions left from a target asked earlier are dropped first, so that they are not taken for
    // this target's own in itemDragMove and the clue.
    rux::jdrag_clearactions(jdrag);
    return object_method(target, gensym("acceptsdrag"), jdrag, view) != nullptr;
}

void DragRecipient::itemDragEnter(const SourceDetails &details) {
    if (t_object *jdrag = prepare(details))
        object_method(target, gensym("dragenter"), jdrag, view, details.sourceComponent.get(),
                      static_cast<double>(details.localPosition.x), static_cast<double>(details.localPosition.y));
}

void DragRecipient::itemDragMove(const SourceDetails &details) {
    t_object *jdrag = prepare(details);
    // With no actions on the jdrag the target gets no dragmove and no clue is shown.
    if (!jdrag || rux::jdrag_actions(jdrag).empty()) return;
    object_method(target, gensym("dragmove"), jdrag, view, details.sourceComponent.get(),
                  static_cast<double>(details.localPosition.x), static_cast<double>(details.localPosition.y));
    // Built after dragmove, so the clue reflects the actions as that message left them.
    jclue_show(rux::jdrag_cluetitle(jdrag, target).toRawUTF8(), 0, rux::jdrag_cluetext(jdrag).toRawUTF8());
}

void DragRecipient::itemDragExit(const SourceDetails &details) {
    if (!prepare(details)) return;
    object_method(target, gensym("dragexit"));
    jclue_show("", 0, "");
}

void DragRecipient::itemDropped(const SourceDetails &details) {
    t_object *jdrag = prepare(details);
    if (!jdrag) return;
    if (ownerComponent) {
        const juce::Point<int> screen = ownerComponent->localPointToGlobal(details.localPosition);
        // Set before dragdrop is sent, so that the screen position is already on the jdrag when
        // the target handles the drop.
        object_method(jdrag, gensym("setglobalcoords"), static_cast<long>(screen.x), static_cast<long>(screen.y));
    }
    object_method(target, gensym("dragdrop"), jdrag, view, details.sourceComponent.get(),
                  static_cast<double>(details.localPosition.x), static_cast<double>(details.localPosition.y));
}
