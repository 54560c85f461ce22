// Box and cord views that only stand where their objects are.
#include "view/canvas/least_views.h"

#include "rux_jbox.h"
#include "rux_symbol.h"
#include "view/canvas/patcher_component.h"

namespace {

// The view stores no geometry of its own, so each bounds query reads the box as it stands at that
// moment. Canvas and box are borrowed pointers that the view does not delete, and both must stay
// valid while its bounds can be asked for.
class LeastBoxView : public SelectableComponent {
public:
    LeastBoxView(PatcherComponent *canvas, t_object *box) : SelectableComponent(canvas->getZoomState()), canvas(canvas), box(box) {
        setInterceptsMouseClicks(false, false);
    }
    t_object *getModelObject() override { return box; }
    t_symbol *getKind() override { return gensym("box"); }
    bool isSelectable() override { return true; }
    void getCanvasBounds(double *x, double *y, double *w, double *h) override {
        const auto *b = reinterpret_cast<const t_jbox *>(box);
        // Both conditions must hold for the presentation rectangle: a box without the presentation
        // flag reports its patching rectangle even while the canvas shows the presentation.
        const t_rect r = canvas->isPresentation() && b->presentation ? b->presentation_rect : b->patching_rect;
        *x = r.x;
        *y = r.y;
        *w = r.width;
        *h = r.height;
    }

private:
    PatcherComponent *canvas;
    t_object *box;
};

class LeastCordView : public SelectableComponent {
public:
    LeastCordView(PatcherComponent *canvas, t_object *cord) : SelectableComponent(canvas->getZoomState()), cord(cord) {
        setInterceptsMouseClicks(false, false);
    }
    t_object *getModelObject() override { return cord; }
    t_symbol *getKind() override { return gensym("patchline"); }
    bool isSelectable() override { return true; }
    // A cord gives an empty rectangle at the origin, so code that works from view bounds gets no
    // extent for it.
    void getCanvasBounds(double *x, double *y, double *w, double *h) override { *x = *y = *w = *h = 0; }

private:
    t_object *cord;
};

}  // namespace

SelectableComponent *make_least_box_view(PatcherComponent *canvas, t_object *box) {
    return new LeastBoxView(canvas, box);
}

SelectableComponent *make_least_cord_view(PatcherComponent *canvas, t_object *cord) {
    return new LeastCordView(canvas, cord);
}
