// Display switching of the canvas and the images made of it.
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxlist.h"
#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/painting/kept_image_cache.h"
#include "view/canvas/painting/canvas_overlays.h"
#include "view/canvas/editing/canvas_preferences.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"

// Brings the screen in line with the patcher's lock and presentation state: box views and cords
// fade in or out, box views are placed and told whether they take clicks, then the layers, editing
// overlays and scroll position follow. Other methods here drop and remake cached images, make an
// image of the content, and scroll to the selection. Placement reads a shared animation time in
// the zoom state, so that time is set before the box views are placed and cleared afterwards.
void PatcherComponent::applyDisplay(bool animate) {
    const bool locked = isLocked();
    const bool presentation = isPresentation();
    int fade = static_cast<int>(canvas_boxfadetime());
    if (animate) {
        // Without a patcher the time is 0 and the switch is immediate. With Shift held, an
        // attribute value of 200 becomes 1400.
        fade = getPatcher() ? static_cast<int>(object_attr_getlong(getPatcher(), gensym("boxanimatetime"))) : 0;
        // Shift slows the switch down for a closer look.
        if (juce::ModifierKeys::currentModifiers.isShiftDown()) fade *= 7;
    }
    getViewport()->repaint();
    if (isShowing()) grabKeyboardFocus();
    getSelectedBoxes().refreshAfterModeChange();
    getSelectedCords().refreshAfterModeChange();

    if (animate) getZoomState()->animationTime = fade;
    // A box view's own update may end an edit, whose commit can remake boxes and their views.
    std::vector<juce::Component::SafePointer<SelectableComponent>> views(getBoxViews().begin(), getBoxViews().end());
    // Each view is tested again after every fade, since the calls in this loop may delete views
    // that were copied into the list.
    for (auto &v : views) {
        if (!v) continue;
        const auto *b = reinterpret_cast<const t_jbox *>(v->getModelObject());
        // A hidden box still shows while the patcher is unlocked, so it can be found there;
        // locking takes it away. In presentation a box also needs its presentation flag, locked or
        // not.
        const bool show = !(locked && b->hidden) && (!presentation || b->presentation);
        if (show) {
            fadeIn(v, fade);
            if (v) v->updateZoomedBounds();
        } else {
            fadeOut(v, fade);
            // A hidden view is placed at once: the toolkit would show it again to glide it.
            const int32_t time = getZoomState()->animationTime;
            // The time is put back after this one view, so the shown views later in the loop still
            // glide.
            getZoomState()->animationTime = 0;
            if (v) v->updateZoomedBounds();
            getZoomState()->animationTime = time;
        }
        // The ignoreclick flag counts only while locked; when unlocked, the box takes clicks
        // regardless of it.
        const bool clicks = !locked || !b->ignoreclick;
        if (v) v->setInterceptsMouseClicks(clicks, clicks);
    }
    // The box views follow the lock and the presentation (focus wishes, hosted components,
    // text editing, their objects' own news).
    boxcomponent_modechanged(this);
    if (animate) getZoomState()->animationTime = 0;

    getLayer(kLayerCords)->setVisible(true);
    getLayer(kLayerBadges)->setVisible(!presentation);
    getLayer(kLayerPresentation)->setVisible(presentation);
    for (SelectableComponent *c : getCordViews()) {
        if (cordShownInDisplay(c->getModelObject()))
            fadeIn(c, fade);
        else
            fadeOut(c, fade);
    }
    updateBackgroundClicks();
    if (locked || presentation) {
        // The inspector button and sizing overlay belong to unlocked editing outside presentation.
        // The pointers are cleared so that a second switch deletes nothing twice.
        delete inspectorButton;
        inspectorButton = nullptr;
        delete sizingOverlay;
        sizingOverlay = nullptr;
    }
    // The patcher point at the visible top-left stays there.
    const t_rect visible = getVisibleCanvasRect();
    // The visible rect is read before this jump to the origin, because the new bounds may shift
    // the position. The clamp comes last, for a canvas that has become too small to scroll that
    // far.
    scrollToPoint(0, 0, false);
    updateCanvasBounds();
    scrollToPoint(visible.x, visible.y, false);
    getViewport()->clampPosition();
    repaint();
}

void PatcherComponent::updateBackgroundClicks() {
    const bool bglocked = getPatcher() && object_attr_getlong(getPatcher(), gensym("bglocked")) != 0;
    // The layer itself lets clicks through and only its children may take them. Unlocked with
    // bglocked on gives false; locked gives true whatever bglocked says.
    getLayer(kLayerBackground)->setInterceptsMouseClicks(false, isLocked() || !bglocked);
}

void PatcherComponent::releaseImages() {
    for (SelectableComponent *v : getBoxViews()) {
        const auto *b = reinterpret_cast<const t_jbox *>(v->getModelObject());
        // Only views that hold an image now are touched, so this never switches buffering on for a
        // view that had none.
        if (dynamic_cast<BoxComponent *>(v) && b->useimagebuffer && v->getCachedComponentImage()) {
            // Dropped now, made again with the next paint.
            keptimage_setbuffered(*v, false);
            keptimage_setbuffered(*v, true);
        }
    }
    PatcherLayerComponent *cords = getLayer(kLayerCords);
    if (cords->isCached()) {
        cords->setCached(false);
        cords->setCached(true);
    }
}

// Maps a patcher rect to content pixels by its two opposite corners. A null rect, or one without a
// positive width and height, means the whole content. With a content of 1000 by 800, corners
// mapped to 900, 700 and 1100, 900 leave an area of 100 by 100.
juce::Rectangle<int> PatcherComponent::imageArea(const t_rect *r) const {
    juce::Rectangle<int> area = getContent()->getLocalBounds();
    if (r && r->width > 0 && r->height > 0) {
        const juce::Point<int> a = getContent()->getLocalPoint(getWorld(), patcherToWorld(r->x, r->y));
        const juce::Point<int> b =
            getContent()->getLocalPoint(getWorld(), patcherToWorld(r->x + r->width, r->y + r->height));
        area = juce::Rectangle<int>(a, b);
    }
    // Only what the canvas holds: an image never outgrows the content.
    return area.getIntersection(getContent()->getLocalBounds());
}

juce::Image PatcherComponent::makeImage(const t_rect *r, float scale) {
    const juce::Rectangle<int> area = imageArea(r);
    // A rect wholly outside the content gives a null image, which callers have to expect.
    if (area.isEmpty()) return {};
    PatcherLayerComponent *cords = getLayer(kLayerCords);
    // The earlier caching state is remembered, so a cords layer that was uncached stays uncached
    // after the image is made.
    const bool cached = cords->isCached();
    snapshot = 1;
    cords->setCached(false);
    juce::Image image = getContent()->createComponentSnapshot(area, false, scale);
    cords->setCached(cached);
    snapshot = 0;
    return image;
}

// Returns false with out untouched when nothing is selected. The atoms come from toAtoms and are
// freed here once the rect is known.
bool PatcherComponent::getSelectedBoxesRect(t_rect *out) {
    long count = 0;
    t_atom *boxes = nullptr;
    if (getSelectedBoxes().toAtoms(&count, &boxes) != 0 || count <= 0 || !boxes) return false;
    *out = {0, 0, 0, 0};
    rux::jpatcher_getboxesrect(view, reinterpret_cast<rux::t_jpatcher *>(patcher), count, boxes, out);
    sysmem_freeptr(boxes);
    return true;
}

void PatcherComponent::scrollSelectionIntoView(bool animate) {
    t_rect r;
    if (getSelectedBoxesRect(&r)) scrollToShow(r, animate);
}
