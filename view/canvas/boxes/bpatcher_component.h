// The component a bpatcher shows in one view of its parent patcher: a full patcher view of the
// shown patcher, scrolled by the box's offset, zoomed like the parent view, with a frame.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux_object.h"
#include "patcher/document/bpatcher.h"

class BPatcherComponent : public juce::Component {
public:
    BPatcherComponent(rux::t_bpatcher *box, t_object *parentview);
    ~BPatcherComponent() override;

    bool hitTest(int x, int y) override;
    void paintOverChildren(juce::Graphics &g) override;
    void resized() override;

    // A new inner view of the patcher (none for null); the old one goes.
    void attach(rux::t_jpatcher *p);
    // The box's offset: the patcher point (-offset) at the top-left corner.
    void applyOffset();
    void applyZoom();
    void applyScroll(bool h, bool v);
    // The box leaves: its inner view goes and nothing asks the box again.
    void orphan();

    rux::t_bpatcher *getBox() const { return box; }
    t_object *getInnerView() const { return innerView; }
    t_object *getParentView() const { return parentView; }
    // The inner view's patcher component, or null.
    juce::Component *getInnerComponent() const;

    // The frame colour the component draws now (0: none), as 0xAARRGGBB.
    uint32_t frameColour() const;

private:
    void freeInnerView();

    rux::t_bpatcher *box;
    t_object *innerView = nullptr;
    t_object *parentView;
};

namespace bpatcherview {
// The dragging hand the content drag shows: drawn here, not the toolkit's picture.
juce::MouseCursor draggingHand();
}  // namespace bpatcherview
