/*
 * Binary search over the address order finds, adds and removes listeners, so an insertion must
 * keep that order. Both rounds of calls walk a copy backwards, so changes made by a listener count
 * from the next round.
 */
#include "view/toolkit/popupmenu_listeners.h"

#include <algorithm>

void PopupMenuListeners::add(PopupMenuListener *listener) {
    if (!listener) return;
    auto it = std::lower_bound(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end() && *it == listener) return;
    listeners.insert(it, listener);
}

void PopupMenuListeners::remove(PopupMenuListener *listener) {
    auto it = std::lower_bound(listeners.begin(), listeners.end(), listener);
    if (it == listeners.end() || *it != listener) return;
    listeners.erase(it);
    // With room for 8, four listeners keep the storage (4 * 2 is not below 8) and three give it
    // back.
    if (listeners.size() * 2 < listeners.capacity()) listeners.shrink_to_fit();
}

bool PopupMenuListeners::contains(const PopupMenuListener *listener) const {
    return std::binary_search(listeners.begin(), listeners.end(), const_cast<PopupMenuListener *>(listener));
}

void PopupMenuListeners::notifyItemHighlighted(const void *menu, const juce::String &text, int id, bool enabled,
                                               bool ticked, bool separator) const {
    // A copy: a listener may add or remove listeners while it is told.
    const std::vector<PopupMenuListener *> each = listeners;
    for (auto it = each.rbegin(); it != each.rend(); ++it) (*it)->itemHighlighted(menu, text, id, enabled, ticked, separator);
}

bool PopupMenuListeners::pollListeners(const void *menu) const {
    bool first = false;
    const std::vector<PopupMenuListener *> each = listeners;
    // The test reads i before lowering it, so index 0 is visited last and an empty list ends at
    // once, leaving false.
    for (size_t i = each.size(); i-- > 0;) {
        const bool answer = each[i]->poll(menu);
        if (i == 0) first = answer;
    }
    return first;
}
