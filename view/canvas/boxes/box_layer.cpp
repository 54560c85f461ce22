// Cached box layers: the "boxlayer" class, the per-view tables and the exported layer functions.
#include "box_layer.h"

#include <cmath>
#include <functional>
#include <utility>

#include "rux_attr.h"
#include "rux_boxlayer.h"
#include "rux_class.h"
#include "rux_jbox.h"
#include "rux_patcherview.h"
#include "rux_symbol.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "kernel/attributes/attr_defaults.h"
#include "view/canvas/painting/kept_image_cache.h"

namespace {

using rux::as_method;

// The largest side of a layer image in pixels.
constexpr double kMaxLayerSide = 16384;
// Cached images are kept at this pixel scale at the most and stretched above it.
constexpr double kMaxLayerScale = 4.0;

// The pixel scale of a layer's picture in a view of that zoom, and the pixels of a side.
double layer_scale(double zoom) { return zoom > kMaxLayerScale ? kMaxLayerScale : zoom; }
// Pixels are cut, not rounded: at zoom 1.5 a side of 33 gives 49 (from 49.5). Above zoom 4 the
// scale stops growing, so a side of 100 is 400 pixels at zoom 5 and at zoom 6 alike.
double layer_pixels(double zoom, double side) { return std::trunc(layer_scale(zoom) * side); }

t_class *g_boxlayer = nullptr;

struct Symbols {
    t_symbol *getboxlayer = gensym("getboxlayer");
    t_symbol *invalidateboxlayer = gensym("invalidateboxlayer");
    t_symbol *invalidateallboxlayers = gensym("invalidateallboxlayers");
    t_symbol *removeboxlayer = gensym("removeboxlayer");
    t_symbol *zoomfactor = gensym("zoomfactor");
    t_symbol *presentation = gensym("presentation");
    t_symbol *firstview = gensym("firstview");
    t_symbol *nextview = gensym("nextview");
};
const Symbols &syms() {
    static const Symbols s;
    return s;
}

// The context goes before the surface it draws on. Either may be null, since a layer can be freed
// before its first drawing or in the middle of one.
void boxlayer_free(t_boxlayer *x) {
    if (x->graphics) jgraphics_destroy(x->graphics);
    x->graphics = nullptr;
    if (x->surface) jgraphics_surface_destroy(x->surface);
    x->surface = nullptr;
}

void *boxlayer_invalidate(t_boxlayer *x) {
    x->invalid = 1;
    return nullptr;
}

struct ViewBox {
    t_object *view;
    t_object *box;
    bool operator==(const ViewBox &o) const { return view == o.view && box == o.box; }
};
struct ViewBoxHash {
    size_t operator()(const ViewBox &k) const {
        return std::hash<const void *>()(k.view) * 31 + std::hash<const void *>()(k.box);
    }
};
// Tables by view and box, not owned: the BoxLayerTable constructor enters itself and the
// destructor takes itself out. This is how the view methods get from two bare pointers to the
// layers.
std::unordered_map<ViewBox, BoxLayerTable *, ViewBoxHash> &tables() {
    static std::unordered_map<ViewBox, BoxLayerTable *, ViewBoxHash> all;
    return all;
}

t_boxlayer *view_layer(t_object *view, t_object *box, t_symbol *name) {
    return static_cast<t_boxlayer *>(object_method(view, syms().getboxlayer, box, name));
}

double view_zoom(t_object *view) { return object_attr_getfloat(view, syms().zoomfactor); }

// The box's rectangle as the view shows it: the presentation rectangle only when both the box
// and the view are in presentation.
t_rect box_rect_in_view(t_object *box, t_object *view) {
    const auto *b = reinterpret_cast<const t_jbox *>(box);
    const bool presentation = b->presentation && object_attr_getlong(view, syms().presentation);
    return presentation ? b->presentation_rect : b->patching_rect;
}

bool usable(double v) { return std::isfinite(v) && v > 0; }

// The view methods, reached through object_method from the layer functions.
void *m_getboxlayer(t_object *view, t_object *box, t_symbol *name) {
    BoxLayerTable *t = BoxLayerTable::find(view, box);
    return t && name ? t->getLayer(name, true) : nullptr;
}
void *m_invalidateboxlayer(t_object *view, t_object *box, t_symbol *name) {
    BoxLayerTable *t = BoxLayerTable::find(view, box);
    // object_method returns a pointer, so the answer travels as an integer cast to one, and the
    // exported functions cast it back to long. -1 covers both a missing table and a missing layer.
    return reinterpret_cast<void *>(t ? t->invalidateLayer(name) : -1L);
}
void *m_invalidateallboxlayers(t_object *view, t_object *box) {
    BoxLayerTable *t = BoxLayerTable::find(view, box);
    if (!t) return reinterpret_cast<void *>(-1L);
    t->invalidateAll();
    return nullptr;
}
void *m_removeboxlayer(t_object *view, t_object *box, t_symbol *name) {
    BoxLayerTable *t = BoxLayerTable::find(view, box);
    return reinterpret_cast<void *>(t ? t->removeLayer(name) : -1L);
}

// Sends a layer message to the view given, or to every view of the box's patcher.
t_rux_err each_view(t_object *box, t_object *view, const std::function<long(t_object *)> &send) {
    // A given view is the only one asked. With null, the chain from firstview through nextview is
    // walked and the last view's answer is returned; a box without a patcher, or a patcher without
    // views, gives 0.
    t_object *v = view;
    if (!v) {
        t_object *patcher = reinterpret_cast<t_jbox *>(box)->patcher;
        v = patcher ? object_attr_getobj(patcher, syms().firstview) : nullptr;
    }
    long answer = 0;
    while (v) {
        answer = send(v);
        if (view) break;
        v = object_attr_getobj(v, syms().nextview);
    }
    return answer;
}

}  // namespace

void boxlayer_initclass() {
    // The class is remembered only after it is registered, so when class_new fails the next call
    // tries again.
    if (g_boxlayer) return;
    t_class *c = class_new("boxlayer", nullptr, as_method(boxlayer_free), sizeof(t_boxlayer), nullptr, 0);
    if (!c) return;
    class_addmethod(c, as_method(boxlayer_invalidate), "invalidate", 0);
    class_register(gensym("nobox"), c);
    g_boxlayer = c;
}

t_boxlayer *boxlayer_new() {
    boxlayer_initclass();
    auto *x = static_cast<t_boxlayer *>(object_alloc(g_boxlayer));
    if (!x) return nullptr;
    x->width = x->height = 0;
    x->zoom = x->scale = 1;
    x->surface = nullptr;
    x->graphics = nullptr;
    x->invalid = 1;
    return x;
}

// A second table for the same view and box takes over the entry; the first one lives on but is no
// longer found.
BoxLayerTable::BoxLayerTable(t_object *view, t_object *box) : view_(view), box_(box) { tables()[{view, box}] = this; }

BoxLayerTable::~BoxLayerTable() {
    // The entry is removed only if it still names this table, since a newer table for the same
    // pair may have replaced it.
    auto it = tables().find({view_, box_});
    if (it != tables().end() && it->second == this) tables().erase(it);
    for (auto &entry : layers_) object_free(entry.second);
}

t_boxlayer *BoxLayerTable::getLayer(t_symbol *name, bool create) {
    auto it = layers_.find(name);
    if (it != layers_.end()) return it->second;
    if (!create) return nullptr;
    t_boxlayer *layer = boxlayer_new();
    // A failed allocation is not stored, so the loops over layers_ need no null test.
    if (layer) layers_[name] = layer;
    return layer;
}

long BoxLayerTable::invalidateLayer(t_symbol *name) {
    t_boxlayer *layer = getLayer(name, false);
    if (!layer) return -1;
    object_method(layer, gensym("invalidate"));
    return 0;
}

void BoxLayerTable::invalidateAll() {
    for (auto &entry : layers_) entry.second->invalid = 1;
}

long BoxLayerTable::removeLayer(t_symbol *name) {
    auto it = layers_.find(name);
    if (it == layers_.end()) return -1;
    t_boxlayer *layer = it->second;
    // Erased before it is freed, so that nothing running during object_free can find the layer by
    // name.
    layers_.erase(it);
    object_free(layer);
    return 0;
}

BoxLayerTable *BoxLayerTable::find(t_object *view, t_object *box) {
    auto it = tables().find({view, box});
    return it == tables().end() ? nullptr : it->second;
}

extern "C" void boxlayer_addmethods(t_class *c) {
    // The presence of getboxlayer stands for all four methods, which are added together.
    if (!c || class_mess(c, syms().getboxlayer)) return;
    boxlayer_initclass();
    class_addmethod(c, as_method(m_getboxlayer), "getboxlayer", A_CANT, 0);
    class_addmethod(c, as_method(m_invalidateboxlayer), "invalidateboxlayer", A_CANT, 0);
    class_addmethod(c, as_method(m_invalidateallboxlayers), "invalidateallboxlayers", A_CANT, 0);
    class_addmethod(c, as_method(m_removeboxlayer), "removeboxlayer", A_CANT, 0);
}

bool boxlayer_keepable(double zoom, double width, double height) {
    // The limits apply to the scaled pixels: a width of 10000 passes the side test at zoom 1 but
    // is 20000 pixels at zoom 2, over 16384, and is refused. NaN fails the comparisons and gives
    // false.
    const double pw = layer_pixels(zoom, width), ph = layer_pixels(zoom, height);
    return pw <= kMaxLayerSide && ph <= kMaxLayerSide && keptimage_fits(pw, ph);
}

extern "C" {

RUX_API t_jgraphics *jbox_start_layer(t_object *box, t_object *view, t_symbol *name, double width, double height) {
    // A caller draws only when a context comes back, closes it with jbox_end_layer and then paints
    // with jbox_paint_layer. Null covers both an image that is still good and a size or zoom that
    // cannot be used.
    if (!box || !view || !name) return nullptr;
    t_boxlayer *layer = view_layer(view, box, name);
    if (!layer) return nullptr;
    // Each zero side is filled in by itself: a width of 50 with a height of 0 keeps the 50 and
    // takes the height of the box as this view shows it.
    if (width == 0 || height == 0) {
        const t_rect r = box_rect_in_view(box, view);
        if (width == 0) width = r.width;
        if (height == 0) height = r.height;
    }
    const double zoom = view_zoom(view);
    // Sizes come from objects and zooms from views: nothing unusable reaches the image.
    if (!usable(width) || !usable(height) || !usable(zoom)) return nullptr;
    const double scale = layer_scale(zoom);
    const double pw = layer_pixels(zoom, width), ph = layer_pixels(zoom, height);
    if (pw > kMaxLayerSide || ph > kMaxLayerSide) return nullptr;
    layer->zoom = zoom;
    // Comparing pixel sizes catches a changed size or zoom without an invalidation. A change from
    // zoom 5 to 6 gives the same pixels, so it keeps the image.
    if (!layer->invalid && layer->surface && jgraphics_image_surface_get_width(layer->surface) == pw &&
        jgraphics_image_surface_get_height(layer->surface) == ph)
        return nullptr;
    if (layer->graphics) jgraphics_destroy(layer->graphics);
    layer->graphics = nullptr;
    if (layer->surface) jgraphics_surface_destroy(layer->surface);
    layer->surface = nullptr;
    // A side under one pixel makes no image: at zoom 0.25 a width of 3 gives 0. The old image is
    // gone by then, so painting reports an error until a later start succeeds.
    if (pw >= 1 && ph >= 1)
        layer->surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, static_cast<int32_t>(pw),
                                                        static_cast<int32_t>(ph));
    if (!layer->surface) return nullptr;
    layer->width = width;
    layer->height = height;
    layer->scale = scale;
    // Cleared before the drawing begins, so an invalidation that arrives during it still counts at
    // the next start.
    layer->invalid = 0;
    layer->graphics = jgraphics_create_scaled(layer->surface, scale);
    return layer->graphics;
}

RUX_API t_rux_err jbox_end_layer(t_object *box, t_object *view, t_symbol *name) {
    if (!box || !view || !name) return RUX_ERR_GENERIC;
    t_boxlayer *layer = view_layer(view, box, name);
    // Ending twice in a row is an error, as no context is open the second time. Only the context
    // is destroyed; the surface keeps the picture for painting.
    if (!layer || !layer->graphics) return RUX_ERR_GENERIC;
    jgraphics_destroy(layer->graphics);
    layer->graphics = nullptr;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err jbox_paint_layer(t_object *box, t_object *view, t_symbol *name, double x, double y) {
    if (!box || !view || !name) return RUX_ERR_GENERIC;
    t_boxlayer *layer = view_layer(view, box, name);
    if (!layer || !layer->surface) return RUX_ERR_GENERIC;
    t_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g) return RUX_ERR_GENERIC;
    // An image at the view's own scale is drawn unstretched, and the opposite translation puts the
    // context back. Otherwise it is stretched: at zoom 8 a layer 100 wide is read as 400 pixels
    // and drawn into 100 canvas units.
    if (view_zoom(view) == layer->scale) {
        jgraphics_translate(g, x, y);
        jgraphics_image_surface_draw_at_origin(g, layer->surface);
        jgraphics_translate(g, -x, -y);
    } else {
        const t_rect source = {0, 0, layer->scale * layer->width, layer->scale * layer->height};
        jgraphics_image_surface_draw(g, layer->surface, source, {x, y, layer->width, layer->height});
    }
    return RUX_ERR_NONE;
}

RUX_API t_rux_err jbox_invalidate_layer(t_object *box, t_object *view, t_symbol *name) {
    if (!box) return RUX_ERR_NONE;
    return each_view(box, view, [&](t_object *v) {
        return reinterpret_cast<long>(name ? object_method(v, syms().invalidateboxlayer, box, name)
                                           : object_method(v, syms().invalidateallboxlayers, box));
    });
}

RUX_API t_rux_err jbox_remove_layer(t_object *box, t_object *view, t_symbol *name) {
    if (!box) return RUX_ERR_NONE;
    // Unlike in jbox_invalidate_layer, a null name does not mean all layers; it is looked up like
    // any other name.
    return each_view(box, view, [&](t_object *v) {
        return reinterpret_cast<long>(object_method(v, syms().removeboxlayer, box, name));
    });
}

}  // extern "C"
