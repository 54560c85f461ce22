// The drop-target base of box views and patcher components: it turns the toolkit's drag events
// into messages to the box or patcher under the mouse, shows in the clue window what a drop
// would do, and hands the drop to the target.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux_object.h"

class DragRecipient : public juce::DragAndDropTarget {
public:
    ~DragRecipient() override = default;

    bool isInterestedInDragSource(const SourceDetails &details) override;
    void itemDragEnter(const SourceDetails &details) override;
    void itemDragMove(const SourceDetails &details) override;
    void itemDragExit(const SourceDetails &details) override;
    void itemDropped(const SourceDetails &details) override;

    // The object that hears the drag messages (asked once, then kept) and the view passed with
    // them (asked on every event); none by default.
    virtual t_object *getDropTarget() { return nullptr; }
    virtual t_object *getDropView() { return nullptr; }
    // The component whose screen position converts a drop point.
    void setOwnerComponent(juce::Component *component) { ownerComponent = component; }

protected:
    t_object *target = nullptr;
    t_object *view = nullptr;
    juce::Component *ownerComponent = nullptr;

private:
    // Finds the target and view and recovers the drag object; null when the event is ignored.
    t_object *prepare(const SourceDetails &details);
};

namespace rux {
// The clue title of a drag over a target: "Drag <role> to <class>".
juce::String jdrag_cluetitle(t_object *jdrag, t_object *target);
// The clue text: the description of the action a drop would run.
juce::String jdrag_cluetext(t_object *jdrag);
}  // namespace rux
