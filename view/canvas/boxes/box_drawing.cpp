// Box drawing with its two cached layers.
#include "box_drawing.h"

#include <algorithm>
#include <cmath>

#include "rux_attr.h"
#include "rux_boxlayer.h"
#include "rux_jbox.h"
#include "rux_mess.h"
#include "rux_patcherview.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher.h"
#include "view/canvas/boxes/box_layer.h"

namespace {

struct Symbols {
    t_symbol *bglayer = gensym("#bglayer");
    t_symbol *framelayer = gensym("#framelayer");
    t_symbol *locked = gensym("locked");
    t_symbol *presentation = gensym("presentation");
    t_symbol *paint = gensym("paint");
};
// The symbols are made at the first call rather than while the program loads, so gensym() is not
// run during static initialisation.
const Symbols &syms() {
    static const Symbols s;
    return s;
}

// A colour given as 0xAARRGGBB with another alpha.
t_jrgba hex_colour(uint32_t argb, double alpha) {
    // The top byte of argb is ignored in favour of the alpha argument: 0xff808080 with 0.5 gives
    // 128/255, about 0.502, in each channel and an alpha of 0.5.
    return {((argb >> 16) & 0xff) / 255.0, ((argb >> 8) & 0xff) / 255.0, (argb & 0xff) / 255.0, alpha};
}

// Exact comparison is enough here, since the remembered colours are plain copies of earlier
// parameters.
bool same(const t_jrgba &a, const t_jrgba &b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// Half-transparent grey stands unless the preference supplies at least three atoms. The atom array
// is freed even when it was too short to use.
t_jrgba selection_colour() {
    t_jrgba c = hex_colour(0xff808080, 0.5);
    long ac = 0;
    t_atom *av = nullptr;
    if (preferences_getatoms("box_selectioncolor", &ac, &av) == RUX_ERR_NONE && ac >= 3) atoms_to_jrgba(ac, av, &c);
    if (av) sysmem_freeptr(av);
    return c;
}

void stroke_rounded(t_jgraphics *g, double x, double y, double w, double h, double corner, const t_jrgba &colour,
                    double lineWidth) {
    // The stroke lies centred on this path, half its width to each side, so a caller that wants it
    // inside the box has to inset the rectangle.
    jgraphics_new_path(g);
    jgraphics_rectangle_rounded(g, x, y, w, h, corner, corner);
    jgraphics_set_source_jrgba(g, &colour);
    jgraphics_set_line_width(g, lineWidth);
    jgraphics_stroke(g);
}

// A context over the box view's graphics in canvas units relative to the box, and lent to the
// view while it lives.
class BoxContext {
public:
    BoxContext(juce::Graphics &g, const juce::AffineTransform &zoomTransform, double c, double width, double height,
               t_object *view)
        : view_(view) {
        // The shift by the margin is applied before the zoom, so it is given in canvas units and
        // puts (0, 0) at the box's corner, not the view's.
        context_ = jgraphics_create_for_graphics(g, juce::AffineTransform::translation(static_cast<float>(c),
                                                                                       static_cast<float>(c))
                                                        .followedBy(zoomTransform),
                                                 width, height);
        patcherview_set_jgraphics(view_, context_);
    }
    ~BoxContext() {
        // The view lets go of the context before it is freed, so it is not left with a dangling
        // pointer.
        patcherview_set_jgraphics(view_, nullptr);
        if (context_) jgraphics_free(context_);
    }
    // A copy would free the same context twice.
    BoxContext(const BoxContext &) = delete;
    BoxContext &operator=(const BoxContext &) = delete;
    t_jgraphics *get() const { return context_; }

private:
    t_object *view_;
    t_jgraphics *context_ = nullptr;
};

}  // namespace

// What one paint call reads of the box and the view.
struct BoxDrawing::Frame {
    t_jbox *box;
    t_rect rect;  // as the view shows the box
    t_jboxdrawparams params;
    bool locked;
    bool presentation;  // the view's
    int m;              // pixel margin
    double c;           // the margin in canvas units
    bool frameOnTop;
    bool fillBackground;
};

BoxDrawing::BoxDrawing(t_object *view, t_object *box) : view_(view), box_(box), layers_(view, box) {}

BoxDrawing::~BoxDrawing() {
    if (selectionPath_) jgraphics_path_destroy(selectionPath_);
}

// Reads the box and view anew for each paint call. The result points into the box and is meant to
// last no longer than that call.
BoxDrawing::Frame BoxDrawing::frameFor(const BoxPaintState &state) {
    Frame f{};
    f.box = reinterpret_cast<t_jbox *>(box_);
    f.locked = object_attr_getlong(view_, syms().locked) != 0;
    f.presentation = object_attr_getlong(view_, syms().presentation) != 0;
    f.rect = f.presentation && f.box->presentation ? f.box->presentation_rect : f.box->patching_rect;
    jbox_getdrawparams(f.box, view_, &f.params);
    f.m = pixelMargin(state.zoom);
    // Dividing the rounded margin by the zoom makes it land on whole pixels: at zoom 1.1 the
    // margin is round(3.3) = 3 pixels, so c is about 2.73 units.
    f.c = f.m / state.zoom;
    // In an unlocked view the frame lies over the box's own painting and its children. In a locked
    // one it goes into the background layer beneath them, unless drawinlast is set.
    f.frameOnTop = !f.locked || f.box->drawinlast;
    f.fillBackground = f.box->flag16 && f.params.fill_color.alpha > 0;
    return f;
}

int BoxDrawing::pixelMargin(double zoom) { return jgraphics_round(zoom * 3.0); }

void BoxDrawing::invalidateLayers() {
    jbox_invalidate_layer(box_, view_, syms().framelayer);
    jbox_invalidate_layer(box_, view_, syms().bglayer);
}

// Has to run before the background layer is painted, or a changed fill or corner would show the
// old image. The first call finds nothing remembered and invalidates too.
void BoxDrawing::checkBackgroundParams(const Frame &f) {
    if (backgroundKnown_ && same(lastFill_, f.params.fill_color) && lastBackgroundCorner_ == f.params.corner_radius)
        return;
    jbox_invalidate_layer(box_, view_, syms().bglayer);
    lastFill_ = f.params.fill_color;
    lastBackgroundCorner_ = f.params.corner_radius;
    backgroundKnown_ = true;
}

// Compares just the border, corner and drag highlight. Focus, lock and the other state that
// drawFrame() depends on are not checked here, so a change there needs a call to
// invalidateLayers().
void BoxDrawing::checkFrameParams(const Frame &f) {
    if (frameKnown_ && same(lastBorder_, f.params.border_color) && lastBorderWidth_ == f.params.border_thickness &&
        lastFrameCorner_ == f.params.corner_radius && lastDragHilite_ == f.box->draghilite)
        return;
    // The frame may sit in either layer, depending on frameOnTop, so both are dropped.
    invalidateLayers();
    lastBorder_ = f.params.border_color;
    lastBorderWidth_ = f.params.border_thickness;
    lastFrameCorner_ = f.params.corner_radius;
    lastDragHilite_ = f.box->draghilite;
    frameKnown_ = true;
}

void BoxDrawing::drawFrame(t_jgraphics *g, const Frame &f, const BoxPaintState &state) {
    const double w = f.params.border_thickness, corner = f.params.corner_radius;
    const double width = f.rect.width, height = f.rect.height;
    // The half-width inset keeps the border within the box: a border of 2 on a 100 by 20 box
    // strokes a path from 1 to 99 across, covering 0 to 100.
    if (w > 0 && f.params.border_color.alpha > 0)
        stroke_rounded(g, w / 2, w / 2, width - w, height - w, corner, f.params.border_color, w);
    auto *patcher = reinterpret_cast<rux::t_jpatcher *>(f.box->patcher);
    // Inlets and outlets belong to the patching view; a locked one shows them just for boxes with
    // iowhenlocked. The patcher is needed for their colours.
    if (!f.presentation && (!f.locked || f.box->iowhenlocked) && patcher) {
        const t_jrgba &io = f.locked ? patcher->locked_iocolor : patcher->unlocked_iocolor;
        jgraphics_set_source_jrgba(g, &io);
        // The first pass draws the inlets, the second the outlets. One that yields no rectangle is
        // skipped without ending the loop.
        for (long outlet = 0; outlet < 2; ++outlet) {
            const long count = outlet ? rux::jbox_outletcount(f.box) : rux::jbox_inletcount(f.box);
            for (long n = 0; n < count; ++n) {
                t_rect r;
                double radius = 0;
                if (jbox_getiorect(f.box, view_, n, outlet, &r, &radius) != RUX_ERR_NONE) continue;
                jgraphics_new_path(g);
                jgraphics_rectangle_rounded(g, r.x, r.y, r.width, r.height, radius, radius);
                jgraphics_fill(g);
            }
        }
    }
    // This stroke is centred on the box's edge, so 2.5 of its 5 units fall outside the box, into
    // the margin the layer carries.
    if (!f.locked && state.editingWithFocus && patcher)
        stroke_rounded(g, 0, 0, width, height, corner, patcher->edit_framecolor, 5.0);
    if (!f.locked && !f.presentation && f.box->presentation)
        stroke_rounded(g, 0, 0, width, height, corner, hex_colour(0xfffa8072, 0.25), 5.0);
    // Inset by 3 and 6 wide, the highlight covers the band from 0 to 6 inside the edge.
    if (f.box->draghilite)
        stroke_rounded(g, 3, 3, width - 6, height - 6, corner, hex_colour(0xff0000cd, 0.25), 6.0);
    jgraphics_new_path(g);
}

void BoxDrawing::drawLayer(t_jgraphics *g, const Frame &f, bool background, const BoxPaintState &state) {
    if (background && f.fillBackground) {
        const double b = f.params.border_thickness, corner = f.params.corner_radius;
        jgraphics_new_path(g);
        jgraphics_rectangle_rounded(g, b / 2, b / 2, f.rect.width - b, f.rect.height - b, corner, corner);
        jgraphics_set_source_jrgba(g, &f.params.fill_color);
        jgraphics_fill(g);
    }
    // The frame is drawn once per paint: with the background when it lies below, or by the frame
    // layer when it lies on top.
    if (!background || !f.frameOnTop) drawFrame(g, f, state);
}

void BoxDrawing::paintLayer(t_jgraphics *g, t_symbol *name, const Frame &f, bool background,
                            const BoxPaintState &state) {
    const double w = f.rect.width + 2 * f.c, h = f.rect.height + 2 * f.c;
    // A box too large for its layer to be kept (one as tall as a text of megabytes) is drawn
    // where it is seen, each time.
    if (!boxlayer_keepable(state.zoom, w, h)) {
        // An image kept from when the box was smaller is dropped, as it no longer serves.
        jbox_remove_layer(box_, view_, name);
        jgraphics_save(g);
        drawLayer(g, f, background, state);
        jgraphics_restore(g);
        return;
    }
    // A null answer skips the drawing, and the kept image is painted as it is. A new image starts
    // at its own corner, so drawing is shifted in by the margin and the image is later placed at
    // minus the margin.
    if (t_jgraphics *lg = jbox_start_layer(box_, view_, name, w, h)) {
        jgraphics_translate(lg, f.c, f.c);
        drawLayer(lg, f, background, state);
        jbox_end_layer(box_, view_, name);
    }
    jbox_paint_layer(box_, view_, name, -f.c, -f.c);
}

void BoxDrawing::paintZoomed(juce::Graphics &g, const juce::AffineTransform &zoomTransform,
                             const BoxPaintState &state) {
    const Frame f = frameFor(state);

    BoxContext context(g, zoomTransform, f.c, f.rect.width + 2 * f.c, f.rect.height + 2 * f.c, view_);
    if (!context.get()) return;
    // With neither a fill nor a frame to show below the box, the background layer is left out
    // altogether.
    if (!f.frameOnTop || f.fillBackground) {
        checkBackgroundParams(f);
        if (!f.frameOnTop) checkFrameParams(f);
        paintLayer(context.get(), syms().bglayer, f, true, state);
    }
    // A box whose class has no "paint" method gets just the layers.
    if (zgetfn(&f.box->header, syms().paint)) {
        g.saveState();
        // The box's method may change clip, colour or path, so both graphics states are saved
        // around it and restored in reverse order, and the path is emptied before and after.
        jgraphics_save(context.get());
        // The clip is in pixels and keeps the box out of its margin: a view of 106 by 26 with a
        // margin of 3 leaves 100 by 20.
        g.reduceClipRegion(f.m, f.m, state.width - 2 * f.m, state.height - 2 * f.m);
        jgraphics_new_path(context.get());
        object_method(box_, syms().paint, view_);
        jgraphics_new_path(context.get());
        jgraphics_restore(context.get());
        g.restoreState();
    }
    if (state.filesDraggedOver) {
        g.setColour(juce::Colour(0xffadd8e6).withAlpha(0.65f));
        g.drawRect(0, 0, state.width - 3, state.height - 3, 3);
    }
}

void BoxDrawing::paintOverChildrenZoomed(juce::Graphics &g, const juce::AffineTransform &zoomTransform,
                                         const BoxPaintState &state) {
    const Frame f = frameFor(state);

    BoxContext context(g, zoomTransform, f.c, f.rect.width + 2 * f.m, f.rect.height + 2 * f.m, view_);
    t_jgraphics *cg = context.get();
    if (!cg) return;
    if (f.frameOnTop) {
        checkFrameParams(f);
        paintLayer(cg, syms().framelayer, f, false, state);
    }
    // The annotation mark and the selection tint belong to editing, so a locked view stops here.
    if (f.locked) return;
    const double width = f.rect.width, height = f.rect.height;
    if (f.box->annotation && f.box->annotation[0]) {
        const t_jrgba mark = hex_colour(0xffeee8aa, 0.75), black = {0, 0, 0, 1};
        jgraphics_new_path(cg);
        // A small note in the top right corner: on a box 100 wide it spans 89 to 96, with its
        // three lines running from 90 to 95.
        jgraphics_rectangle(cg, width - 11, 3, 7, 9);
        jgraphics_set_source_jrgba(cg, &mark);
        jgraphics_fill(cg);
        jgraphics_set_source_jrgba(cg, &black);
        jgraphics_set_line_width(cg, 1.0);
        for (double y : {5.5, 7.5, 9.5}) {
            jgraphics_move_to(cg, width - 10, y);
            jgraphics_line_to(cg, width - 5, y);
        }
        jgraphics_stroke(cg);
    }
    if (!f.presentation && !f.box->editactive && state.selected) {
        const double w = f.params.border_thickness, corner = f.params.corner_radius;
        // The outline is kept between paints and rebuilt when the border, corner or size differs
        // from what it was made for. The old path is destroyed first, since this object owns the
        // copy.
        if (!selectionPath_ || pathBorder_ != w || pathCorner_ != corner || pathWidth_ != width ||
            pathHeight_ != height) {
            if (selectionPath_) jgraphics_path_destroy(selectionPath_);
            jgraphics_new_path(cg);
            jgraphics_rectangle_rounded(cg, w / 2, w / 2, width - w, height - w, corner, corner);
            selectionPath_ = jgraphics_copy_path(cg);
            pathBorder_ = w;
            pathCorner_ = corner;
            pathWidth_ = width;
            pathHeight_ = height;
        }
        jgraphics_new_path(cg);
        jgraphics_append_path(cg, selectionPath_);
        // The preference is read at each paint of a selected box, so a new colour shows with the
        // next repaint and no layer has to be invalidated.
        const t_jrgba tint = selection_colour();
        jgraphics_set_source_jrgba(cg, &tint);
        jgraphics_fill(cg);
    }
}
