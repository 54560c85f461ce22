// The layer cache of box views: "boxlayer" objects (one cached image each), the table of one box
// in one patcher view, and the view methods through which the exported layer functions reach
// that table.
#pragma once

#include <unordered_map>

#include "rux_jgraphics.h"
#include "rux_object.h"

// One cached layer.
struct t_boxlayer {
    t_object ob;
    double width;           // canvas units, when last begun
    double height;
    double zoom;            // the view's zoom when last begun
    double scale;           // pixel scale of the image: the zoom, at most 4
    t_jsurface *surface;    // the cached image (one reference), or null
    t_jgraphics *graphics;  // the context while the layer is drawn, or null
    int32_t invalid;        // 1: redraw before the next use
};

// Whether a layer of that size (canvas units) in a view of that zoom is kept as a picture: its
// sides within what a layer's picture may have and its pixels within what a kept picture may
// hold. A box whose layer is not is drawn where it is seen, each time.
bool boxlayer_keepable(double zoom, double width, double height);

// Registers "boxlayer" in "nobox" (once).
void boxlayer_initclass();
// A new layer: no size, no image, invalid; freed with object_free.
t_boxlayer *boxlayer_new();

// The layers of one box in one patcher view, by name; owns them. While it lives, the view's
// layer methods find it by view and box, so a box view keeps one as long as it shows its box.
class BoxLayerTable {
public:
    BoxLayerTable(t_object *view, t_object *box);
    ~BoxLayerTable();
    BoxLayerTable(const BoxLayerTable &) = delete;
    BoxLayerTable &operator=(const BoxLayerTable &) = delete;

    // The layer of that name; made when missing and create is set, else null.
    t_boxlayer *getLayer(t_symbol *name, bool create);
    // 0, or -1 when there is no such layer.
    long invalidateLayer(t_symbol *name);
    void invalidateAll();
    // Deletes the layer: 0, or -1 when there was none.
    long removeLayer(t_symbol *name);

    t_object *view() const { return view_; }
    t_object *box() const { return box_; }

    // The table of a box in a view, or null when the view shows no such box.
    static BoxLayerTable *find(t_object *view, t_object *box);

private:
    t_object *view_;
    t_object *box_;
    std::unordered_map<t_symbol *, t_boxlayer *> layers_;
};

extern "C" {
// Adds "getboxlayer", "invalidateboxlayer", "invalidateallboxlayers" and "removeboxlayer" to the
// patcher view class (once).
void boxlayer_addmethods(t_class *c);
}
