// What a box view draws around its box: the background and frame layers (fill, border, inlets
// and outlets, edit frame, presentation mark, drag highlight), the box's own "paint" between
// them, and over everything the annotation mark and the selection tint. The two layers are
// cached images, redrawn only when what they show changes (but for a box too large to keep them).
#pragma once

#include <juce_graphics/juce_graphics.h>

#include "rux_jgraphics.h"
#include "rux_jrgba.h"
#include "box_layer.h"

// The state of one box view that its drawing reads.
struct BoxPaintState {
    double zoom = 1;                 // the view's zoom factor
    int width = 0;                   // the box view's size in pixels (the box plus its margins)
    int height = 0;
    bool selected = false;           // the box view's "selected" property
    bool editingWithFocus = false;   // the box being edited, holding the keyboard focus
    bool filesDraggedOver = false;   // files are being dragged over the box view
};

class BoxDrawing {
public:
    BoxDrawing(t_object *view, t_object *box);
    ~BoxDrawing();
    BoxDrawing(const BoxDrawing &) = delete;
    BoxDrawing &operator=(const BoxDrawing &) = delete;

    // The two paint slots of a box view. The graphics' origin is the box view's top-left corner,
    // which lies the pixel margin round(zoom x 3) above and left of the box.
    void paintZoomed(juce::Graphics &g, const juce::AffineTransform &zoomTransform, const BoxPaintState &state);
    void paintOverChildrenZoomed(juce::Graphics &g, const juce::AffineTransform &zoomTransform,
                                 const BoxPaintState &state);
    // Marks the frame and background layers of this view for redrawing (focus, lock,
    // presentation, size, inlets or annotation changed).
    void invalidateLayers();

    BoxLayerTable &layers() { return layers_; }

    // The pixel margin a box view keeps around its box at a zoom.
    static int pixelMargin(double zoom);

private:
    struct Frame;
    Frame frameFor(const BoxPaintState &state);
    void checkBackgroundParams(const Frame &f);
    void checkFrameParams(const Frame &f);
    void drawFrame(t_jgraphics *g, const Frame &f, const BoxPaintState &state);
    // What a layer shows: the fill (the background layer) and the frame, drawn into g.
    void drawLayer(t_jgraphics *g, const Frame &f, bool background, const BoxPaintState &state);
    // A layer kept as an image and painted from it into g.
    void paintLayer(t_jgraphics *g, t_symbol *name, const Frame &f, bool background, const BoxPaintState &state);

    t_object *view_;
    t_object *box_;
    BoxLayerTable layers_;
    bool backgroundKnown_ = false;
    t_jrgba lastFill_{};
    double lastBackgroundCorner_ = 0;
    bool frameKnown_ = false;
    t_jrgba lastBorder_{};
    double lastBorderWidth_ = 0;
    double lastFrameCorner_ = 0;
    char lastDragHilite_ = 0;
    // The selection outline and what it was made for.
    t_jpath *selectionPath_ = nullptr;
    double pathBorder_ = 0, pathCorner_ = 0, pathWidth_ = 0, pathHeight_ = 0;
};
