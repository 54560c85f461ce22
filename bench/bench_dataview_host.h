// A patcher view for data view benchmarks: it owns the component it is given, inside an
// 800 x 600 parent component.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux.h"

namespace benchtool {

// Owns both components: parent lives as long as the host, while contained may be null and is
// replaced through "setcontainedcomponent".
struct t_dvhost {
    t_object ob;
    juce::Component *parent;
    juce::Component *contained;
};

// Takes ownership of c and deletes the component held before; null just empties the host.
inline void dvhost_setcontainedcomponent(t_dvhost *x, t_object *, juce::Component *c) {
    delete x->contained;
    x->contained = c;
    if (c) x->parent->addAndMakeVisible(c);
}
inline void dvhost_patchercomponent(t_dvhost *x, juce::Component **out) { *out = x->parent; }
// The child goes first, while the parent it removes itself from still exists.
inline void dvhost_free(t_dvhost *x) {
    delete x->contained;
    delete x->parent;
}

inline t_dvhost *dvhost_new() {
    // Registered once, on first use. The class has no constructor, so hosts are made by
    // dvhost_new, which fills in the fields.
    static t_class *c = [] {
        t_class *k = class_new("bench_dvhost", nullptr, reinterpret_cast<t_method>(dvhost_free), sizeof(t_dvhost),
                               nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(dvhost_setcontainedcomponent), "setcontainedcomponent", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(dvhost_patchercomponent), "patchercomponent", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(dvhost_patchercomponent), "getcomponent", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<t_dvhost *>(object_alloc(c));
    x->parent = new juce::Component;
    x->parent->setSize(800, 600);
    // Must be null from the start, because both the setter and dvhost_free delete whatever it
    // points to.
    x->contained = nullptr;
    return x;
}

}  // namespace benchtool
