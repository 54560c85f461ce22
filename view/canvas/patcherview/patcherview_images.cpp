// Pictures a patcher view makes of its patcher: a canvas rectangle at a zoom, and one box at
// four times its size without selection marks. The view itself is left as it was: the pictures
// are drawn at their own scale instead of zooming the view, so nothing moves on screen.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <vector>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_sysmem.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "kernel/attributes/attr_defaults.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/patcher_component.h"
#include "patcherview.h"

namespace rux {

namespace {

using View = t_patcherview;

// Pictures larger than this on either side are refused, as for box layers.
constexpr double kMaxSide = 16384;

bool usable(double v) { return std::isfinite(v) && v > 0; }
bool fits(double side) { return usable(side) && std::lround(side) >= 1 && side <= kMaxSide; }

void *surface_of(const juce::Image &image) { return image.isValid() ? jsurface_new_for_image(image) : nullptr; }

// The rectangle (the whole canvas when null) at the zoom; null unless the sizes and the zoom are
// finite and positive and the picture stays within bounds on each side.
void *image_at(View *x, const t_rect *r, double zoom) {
    PatcherComponent *pc = x->patchercomponent;
    if (!pc || !usable(zoom)) return nullptr;
    if (r && !(usable(r->width) && usable(r->height) && std::isfinite(r->x) && std::isfinite(r->y))) return nullptr;
    const double current = pc->getZoom();
    if (!usable(current)) return nullptr;
    const juce::Rectangle<int> area = pc->imageArea(r);
    if (area.isEmpty()) return nullptr;
    const double scale = zoom / current;
    if (!fits(area.getWidth() * scale) || !fits(area.getHeight() * scale)) return nullptr;
    return surface_of(pc->makeImage(r, static_cast<float>(scale)));
}

void *m_getimage(View *x, t_rect *r) { return image_at(x, r, 1.0); }
void *m_getzoomedimage(View *x, t_rect *r, double zoom) { return image_at(x, r, zoom); }

// One box's view at four times the rectangle's size, drawn without the selection.
void *m_getboximage(View *x, t_object *box, t_rect *r) {
    PatcherComponent *pc = x->patchercomponent;
    if (!pc || !box || !r || !usable(r->width) || !usable(r->height)) return nullptr;
    constexpr double kScale = 4;
    if (!fits(r->width * kScale) || !fits(r->height * kScale)) return nullptr;
    auto *view = dynamic_cast<juce::Component *>(pc->findBoxView(box));
    const double zoom = pc->getZoom();
    if (!view || !usable(zoom)) return nullptr;
    // The selection marks stay out of the picture: the selection is put back afterwards.
    SelectedComponentSet &selected = pc->getSelectedBoxes();
    long count = 0;
    t_atom *atoms = nullptr;
    if (selected.getNumSelected() > 0) selected.toAtoms(&count, &atoms);
    if (count > 0) selected.fromAtoms(0, nullptr, false);
    const juce::Rectangle<int> area(0, 0, static_cast<int>(std::lround(r->width * zoom)),
                                    static_cast<int>(std::lround(r->height * zoom)));
    juce::Image image = view->createComponentSnapshot(area, false, static_cast<float>(kScale / zoom));
    if (count > 0) selected.fromAtoms(count, atoms, false);
    if (atoms) sysmem_freeptr(atoms);
    return surface_of(image);
}

}  // namespace

void patcherview_addimagemethods(t_class *c) {
    class_addmethod(c, as_method(m_getimage), "getimage", A_CANT, 0);
    class_addmethod(c, as_method(m_getzoomedimage), "getzoomedimage", A_CANT, 0);
    class_addmethod(c, as_method(m_getboximage), "getboximage", A_CANT, 0);
}

}  // namespace rux
