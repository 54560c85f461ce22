// The frame that puts the find bar above the editor's text.
#include "rux_attr.h"
#include "rux_object.h"
#include "tools/jed/jed_internal.h"

namespace rux {

JedFrameComponent::JedFrameComponent(t_jed *jed)
    : text(std::make_unique<JedTextEditor>(jed)), find(std::make_unique<FindComponent>(false)) {
    find->setOwner(&jed->ob);
    find->setVisible(false);
    addChildComponent(*find);
    addAndMakeVisible(*text);
    // Comes last because setSize calls resized, which uses both children.
    setSize(640, 480);
}

JedFrameComponent::~JedFrameComponent() {
    // Clears the bar's pointer to the editor object before the children are detached.
    find->setOwner(nullptr);
    removeAllChildren();
}

void JedFrameComponent::resized() {
    const int w = getWidth(), h = getHeight();
    if (find->isVisible()) {
        find->setBounds(0, 0, w, FindComponent::kHeight);
        // A frame shorter than the bar gives the text height 0 instead of a negative one.
        text->setBounds(0, FindComponent::kHeight, w, juce::jmax(0, h - FindComponent::kHeight));
    } else {
        text->setBounds(0, 0, w, h);
    }
}

}  // namespace rux
