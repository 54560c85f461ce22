// Mouse gestures on the slot grid: a click recalls a stored slot, a shift-click stores into a
// slot when the button comes up, a shift-alt-click empties it; the bubble under the mouse is
// ringed.
#include "objects/preset/preset.h"
#include "rux_object.h"
#include "rux_outlet.h"

namespace rux {

namespace {

constexpr long kShift = 2;
constexpr long kAlt = 8;

long slot_at(t_preset *x, t_object *view, t_pt pt) {
    const t_rect r = preset_box_rect(x, view);
    return preset_hittest(x, preset_grid(x, r.width, r.height), pt.x, pt.y);
}

}  // namespace

void *preset_mousedown(t_preset *x, t_object *view, t_pt pt, long modifiers) {
    const long slot = slot_at(x, view, pt);
    x->storearmed = 0;
    x->clicked = 0;
    if ((modifiers & kShift) && (modifiers & kAlt)) {
        if (slot > 0) preset_clearslot(x, slot);
    } else if (modifiers & kShift) {
        x->clicked = slot;
        x->storearmed = 1;
        jbox_redraw(&x->box);
    } else if (slot > 0 && preset_slot_used(x, slot)) {
        outlet_int(x->recalled, static_cast<t_atom_long>(slot));
        if (!rux_object_isalive(x)) return nullptr;  // what the outlet reached deleted the box
        preset_recall(x, slot);
        if (!rux_object_isalive(x)) return nullptr;
        x->clicked = slot;
    }
    return nullptr;
}

void *preset_mouseup(t_preset *x, t_object *, t_pt, long) {
    if (x->storearmed && x->clicked) {
        outlet_int(x->stored, static_cast<t_atom_long>(x->clicked));
        if (!rux_object_isalive(x)) return nullptr;
        preset_storeslot(x, x->clicked);
    }
    x->storearmed = 0;
    if (x->clicked) {
        x->clicked = 0;
        jbox_redraw(&x->box);
    }
    return nullptr;
}

void *preset_mousemove(t_preset *x, t_object *view, t_pt pt, long) {
    const long slot = slot_at(x, view, pt);
    if (slot != x->hover) {
        x->hover = slot;
        jbox_redraw(&x->box);
    }
    return nullptr;
}

void *preset_mouseleave(t_preset *x, t_object *, t_pt, long) {
    if (x->hover) {
        x->hover = 0;
        jbox_redraw(&x->box);
    }
    return nullptr;
}

}  // namespace rux
