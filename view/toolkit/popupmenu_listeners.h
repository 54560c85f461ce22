// Listeners of a popup menu's highlighted item: every menu keeps a small array of them, sorted
// by address and holding each listener once. The runtime has one listener, shared by every menu
// the popup-menu interface makes.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class PopupMenuListener {
public:
    virtual ~PopupMenuListener() = default;
    // The highlighted item changed; an empty text, id 0 and no flags when none is any more.
    virtual void itemHighlighted(const void *menu, const juce::String &text, int id, bool enabled, bool ticked,
                                 bool separator) = 0;
    // Asked on every tick of an open menu; the answer changes nothing in the menu.
    virtual bool poll(const void *menu) { return false; }
};

class PopupMenuListeners {
public:
    // Adds a listener unless it is null or already there.
    void add(PopupMenuListener *listener);
    // Removes it; the storage shrinks when it is less than half used.
    void remove(PopupMenuListener *listener);
    // Tells every listener, from the last to the first.
    void notifyItemHighlighted(const void *menu, const juce::String &text, int id, bool enabled, bool ticked,
                               bool separator) const;
    // Polls every listener from the last to the first; the first listener's answer (false when
    // there is none).
    bool pollListeners(const void *menu) const;

    int size() const { return static_cast<int>(listeners.size()); }
    int capacity() const { return static_cast<int>(listeners.capacity()); }
    bool contains(const PopupMenuListener *listener) const;

private:
    std::vector<PopupMenuListener *> listeners;
};
