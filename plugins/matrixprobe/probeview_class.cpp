// The probe view box "matrixprobe": takes "pxm_matrix" with a matrix's name and shows the
// matrix's name, type, planes and dimensions and, when it can, its picture.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_jgraphics.h"
#include "rux_patcherview.h"
#include "pxm_matrix.h"
#include "pxm_object.h"
#include "probe_picture.h"
#include "probeview_class.h"

namespace ruxprobe {

namespace {

// The picture is held by pointer because object_alloc hands out raw memory on which no C++
// constructor runs: probeview_new makes it and probeview_free deletes it.
struct t_probeview {
    t_jbox box;
    Picture *shown;
};

t_class *g_class = nullptr;
std::vector<t_probeview *> g_views;  // every view, oldest first
constexpr double kLine = 15;

void *probeview_new(t_symbol *, long ac, t_atom *av) {
    t_dictionary *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(ac, av));
    if (!d || !g_class) return nullptr;
    auto *x = static_cast<t_probeview *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->shown = new Picture;
    // The left inlet takes the matrix names.
    jbox_new(&x->box, JBOX_DRAWFIRSTIN, ac, av);
    x->box.object = &x->box.header;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    // Listed only once it has its picture, so viewshown cannot meet a half-made view.
    g_views.push_back(x);
    return x;
}

void probeview_free(t_probeview *x) {
    // Leaves the list before its picture is deleted, so viewshown cannot answer a dead one.
    g_views.erase(std::remove(g_views.begin(), g_views.end(), x), g_views.end());
    jbox_free(&x->box);
    delete x->shown;
    x->shown = nullptr;
}

// "pxm_matrix" (name): reads the matrix registered under the name, when it is one.
void *probeview_matrix(t_probeview *x, t_symbol *name) {
    void *m = name ? pxm_object_findregistered(name) : nullptr;
    // When nothing is registered under the name, or the object answers null here, the view keeps
    // what it showed before and is not redrawn.
    if (!m || !pxm_object_method(m, gensym("class_pxm_matrix"))) return nullptr;
    // The lock covers both questions and the copying of the cells in picture_of. The state it
    // answers is put back afterwards, so a matrix that was already locked stays so.
    void *saved = pxm_object_method(m, gensym("lock"), reinterpret_cast<void *>(1));
    pxm_matrix_info info;
    // Zeroed so that an unanswered "getinfo" leaves no dimensions and picture_of makes no picture.
    std::memset(&info, 0, sizeof(info));
    char *data = nullptr;
    pxm_object_method(m, gensym("getinfo"), &info);
    pxm_object_method(m, gensym("getdata"), &data);
    *x->shown = picture_of(name->name, info, data);
    pxm_object_method(m, gensym("lock"), saved);
    jbox_redraw(&x->box);
    return nullptr;
}

void draw_picture(t_jgraphics *g, const Picture &p, double top, double width, double height) {
    // The height is zero or negative when the box has no room left below its text lines.
    if (!p.width || height <= 0 || width <= 0) return;
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, p.width, p.height);
    if (!s) return;
    int32_t line = 0, step = 0;
    if (unsigned char *px = jgraphics_image_surface_lockpixels(s, 0, 0, p.width, p.height, &line, &step)) {
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x) {
                const uint32_t c = p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)];
                unsigned char *o = px + static_cast<long>(y) * line + static_cast<long>(x) * step;
                // The bytes go in as blue, green, red, alpha: 0xff102030 is stored as 30 20 10 ff.
                // Rows and pixels are found by the line and step the lock answered, not by the
                // picture's width.
                o[0] = static_cast<unsigned char>(c);
                o[1] = static_cast<unsigned char>(c >> 8);
                o[2] = static_cast<unsigned char>(c >> 16);
                o[3] = 255;
            }
        jgraphics_image_surface_unlockpixels(s, px);
    }
    // The whole picture, as large as fits with its proportions.
    const double scale = std::min(width / p.width, height / p.height);
    const t_rect src = {0, 0, static_cast<double>(p.width), static_cast<double>(p.height)};
    // A 320 x 240 picture in a space of 200 x 90 gets the scale min(0.625, 0.375) = 0.375, so it
    // is drawn 120 x 90 with its left edge at (200 - 120) / 2 = 40.
    const t_rect dst = {(width - p.width * scale) / 2, top, p.width * scale, p.height * scale};
    jgraphics_image_surface_draw(g, s, src, dst);
    jgraphics_surface_destroy(s);
}

void *probeview_paint(t_probeview *x, t_object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r;
    if (!g || jbox_get_rect_for_view(&x->box.header, view, &r) != RUX_ERR_NONE) return nullptr;
    jgraphics_set_source_rgba(g, 0.15, 0.15, 0.15, 1);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 0.9, 0.9, 0.9, 1);
    jgraphics_select_font_face(g, "Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL);
    jgraphics_set_font_size(g, 11);
    double y = 4;
    if (x->shown->name.empty()) {
        jgraphics_move_to(g, 6, y + 11);
        jgraphics_show_text(g, "no matrix probed");
        return nullptr;
    }
    for (const std::string &line : picture_lines(*x->shown)) {
        jgraphics_move_to(g, 6, y + 11);
        jgraphics_show_text(g, line.c_str());
        y += kLine;
    }
    // Four lines bring y to 4 + 4 * 15 = 64. In a box 172 high the picture then starts at 68 and
    // may be 100 high, which leaves 4 below it.
    draw_picture(g, *x->shown, y + 4, r.width, r.height - y - 8);
    return nullptr;
}

}  // namespace

long viewcount() { return static_cast<long>(g_views.size()); }

// Answers null for an index out of range. The picture still belongs to the view: the next matrix
// overwrites it in place and freeing the view deletes it.
const Picture *viewshown(long index) {
    return index >= 0 && index < viewcount() ? g_views[static_cast<size_t>(index)]->shown : nullptr;
}

void initclass() {
    if (g_class) return;
    t_class *c = class_new("matrixprobe", reinterpret_cast<t_method>(probeview_new),
                           reinterpret_cast<t_method>(probeview_free), sizeof(t_probeview), nullptr, A_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, reinterpret_cast<t_method>(probeview_paint), "paint", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(probeview_matrix), "pxm_matrix", A_SYM, 0);
    class_register(gensym("box"), c);
    // Set last: until then probeview_new refuses to make a view, and from then on a further
    // initclass does nothing.
    g_class = c;
}

}  // namespace ruxprobe
