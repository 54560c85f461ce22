// The device window container: shows a patcher view as a child window inside a native window
// that a host program supplies ("windowhandle", an X window id), clipped to the rectangle the
// host sets ("devicerects").
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

#include "rux_object.h"

struct t_livewind;

class LiveDeviceComponent : public juce::Component {
public:
    LiveDeviceComponent(t_livewind *container, t_object *view);
    ~LiveDeviceComponent() override;
    void paint(juce::Graphics &g) override;

    // Hides the component, takes it off the desktop and lets the content component go.
    void detachContent();

    t_livewind *const container;
    t_object *const view;
    juce::Component *content = nullptr;  // the view's component while shown
    void *spare = nullptr;
};

struct t_livewind {
    t_object ob;
    void *obex;
    LiveDeviceComponent *component;
    t_object *assoc;
    long devicerectcount;
    t_atom_long devicerects[8];
    uintptr_t windowhandle;
};

namespace rux {
// The container of a "livewind" object, or null for any other object.
t_livewind *livewind_cast(t_object *x);
}  // namespace rux
