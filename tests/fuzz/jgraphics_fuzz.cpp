// Fuzz target: the 2-D drawing interface driven as a plug-in or a box view drives it, with
// whatever numbers the input holds (NaN, "inf", 1e30, the ends of the 32-bit range). Each input
// makes an image surface ("surface format width height" as its first line, else ARGB 64 x 48)
// and a context over it; each further line is one call:
//   paths       move x y, rmove, line x y, rline, curve x1 y1 x2 y2 x3 y3, rcurve, arc xc yc r a1 a2,
//               arcn ..., ovalarc xc yc rx ry a1 a2, rect x y w h, rrect x y w h ow oh,
//               ellipse x y w h, oval x y w h, close, newpath, copypath, appendpath,
//               roundcorners r, point
//   drawing     fill, fillp, stroke, strokep, paint, painta a, width w, cap n, join n, fillrule n,
//               dash offset d1 d2 ..., fillfast x y w h, drawfast x y w h b, linefast x1 y1 x2 y2 w
//   transforms  translate x y, scale x y, rotate a, identity, setmatrix, transform, getmatrix,
//               u2d x y, d2u x y; the records M and N: minit 6 numbers, mid, mtranslate x y,
//               mscale x y, mrotate a, minvert, mmul (M = M N), mswap, mpoint x y
//   states      save, restore (unbalanced too), push, pop, popsource (groups)
//   sources     rgba r g b a, rgb r g b, scalergba 4, translatergba 4, source (pattern P),
//               nosource, sourcesurface, shared n; P: solid r g b a, linear x0 y0 x1 y1,
//               radial 6 numbers, surfpattern, stop offset r g b a, extend n, pmatrix (from M),
//               pgetmatrix
//   text        face slant weight name, size s, underline n, extents, measure text,
//               measurew wrap ws text, show text; the font F: font slant weight size name,
//               ruxfont number size, fsize s, fextents, fmeasure text, fmeasurew wrap ws text,
//               selectfont; the layout L: layout x y w h justification flags text (in F, else
//               in the context's font), bglayout, lcolor r g b a, lmeasure start count ws, ldraw,
//               lchar i, lbox i
//   surfaces    a second surface S: image format w h, data format w h pad (over memory, rows
//               running down), datap w h pad (premultiplied),
//               encode format (S0 or S as file data, decoded into S), decode bytes, onsurface
//               (the context moves to a new one over S), onfirst; on the surface that "pick 0|1"
//               names: setpixel x y r g b a, getpixel x y, lock x y w h, lockro x y w h,
//               scroll x y w h dx dy wantpath, clear x y w h, offset x y; drawimage sx sy sw sh
//               dx dy dw dh and drawat draw S through the context
//   tests       infill x y, intersects x1 y1 x2 y2, fillextents, ptinrect px py x y w h,
//               ptinrrect px py x y w h ow oh, rectsect 8 numbers, hatch lw top scale extent
// Nothing may crash, overflow, or read or write outside a surface or the caller's memory. Sizes
// of surfaces stay at most 256 a side, a hatch at a few hundred lines and a line at 4 KB, so that
// an input is quick; every other number passes as it is.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "rux.h"
#include "rux_jfont.h"
#include "rux_jgraphics.h"
#include "rux_jtextlayout.h"

namespace {

constexpr int32_t kMostSide = 256;
constexpr int32_t kMostDataSide = 64;
constexpr int32_t kMostPad = 16;
constexpr double kMostHatchLines = 512;
constexpr size_t kMostLines = 128;

// One line: its words, and where each begins, so that a command can take the rest as text.
class Line {
public:
    explicit Line(const std::string &text) : text_(text) {
        for (size_t at = 0; at < text.size();) {
            at = text.find_first_not_of(" \t\r", at);
            if (at == std::string::npos) break;
            const size_t end = std::min(text.find_first_of(" \t\r", at), text.size());
            starts_.push_back(at);
            words_.push_back(text.substr(at, end - at));
            at = end;
        }
    }
    bool empty() const { return words_.empty(); }
    const std::string &word() const { return words_[0]; }
    // Argument i (from 1) as a double: anything strtod reads, else 0.
    double num(size_t i) const { return i < words_.size() ? std::strtod(words_[i].c_str(), nullptr) : 0; }
    // Argument i as a 32-bit integer, saturating (NaN gives 0).
    int32_t whole(size_t i) const {
        const double d = num(i);
        if (std::isnan(d)) return 0;
        if (d <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
        if (d >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
        return static_cast<int32_t>(d);
    }
    // The text from argument i to the end of the line.
    std::string rest(size_t i) const { return i < starts_.size() ? text_.substr(starts_[i]) : std::string(); }
    size_t count() const { return words_.size(); }

private:
    std::string text_;
    std::vector<std::string> words_;
    std::vector<size_t> starts_;
};

// Caller memory under a surface made over data: freed by the surface's free function.
struct Pixels {
    std::vector<unsigned char> bytes;
};

void free_pixels(void *arg) { delete static_cast<Pixels *>(arg); }

// Everything one input made, let go at its end.
struct Session {
    t_jsurface *first = nullptr;
    t_jsurface *second = nullptr;
    t_jgraphics *g = nullptr;
    t_jgraphics *first_g = nullptr;
    t_jpattern *pattern = nullptr;
    t_jpath *path = nullptr;
    t_jfont *font = nullptr;
    t_jtextlayout *layout = nullptr;
    t_jmatrix m{1, 0, 0, 1, 0, 0};
    t_jmatrix n{1, 0, 0, 1, 0, 0};
    int picked = 0;

    ~Session() {
        jtextlayout_destroy(layout);
        jfont_destroy(font);
        jgraphics_path_destroy(path);
        jgraphics_pattern_destroy(pattern);
        if (g != first_g) jgraphics_destroy(g);
        jgraphics_destroy(first_g);
        jgraphics_surface_destroy(second);
        jgraphics_surface_destroy(first);
    }

    t_jsurface *target() const { return picked ? second : first; }
    void set_second(t_jsurface *s) {
        jgraphics_surface_destroy(second);
        second = s;
    }
    void set_pattern(t_jpattern *p) {
        jgraphics_pattern_destroy(pattern);
        pattern = p;
    }
    void use_context(t_jgraphics *c) {
        if (g != first_g) jgraphics_destroy(g);
        g = c;
    }
};

// Calls an interface function as a caller in C does, with a plain int wherever it declares an
// enumeration: C++ cannot hold a number outside an enumeration in it, C passes any int (the
// calling convention is the same).
template <typename R, typename... P, typename... A>
R c_call(R (*f)(P...), A... args) {
    static_assert(sizeof...(P) == sizeof...(A), "one argument a parameter");
    return reinterpret_cast<R (*)(A...)>(f)(args...);
}

t_jmatrix matrix_of(const Line &l) { return {l.num(1), l.num(2), l.num(3), l.num(4), l.num(5), l.num(6)}; }

t_rect rect_of(const Line &l, size_t from) { return {l.num(from), l.num(from + 1), l.num(from + 2), l.num(from + 3)}; }

bool side_ok(int32_t side, int32_t most) { return side <= most; }

// A surface over memory of the caller: rows of the format's pixel size plus padding. Rows that
// run up through memory (a negative stride, as the clipboard's bottom-up images have) are shared
// with the caller as well, and the toolkit reaches them with unsigned row arithmetic that wraps
// round: the right addresses here, but a pointer overflow to the checker of undefined behaviour,
// so the target leaves them out.
t_jsurface *over_data(int32_t format, int32_t w, int32_t h, int32_t pad, bool premultiply) {
    if (w < 1 || h < 1 || w > kMostDataSide || h > kMostDataSide || pad < 0 || pad > kMostPad) return nullptr;
    const int32_t pixel = format == JGRAPHICS_FORMAT_RGB24 ? 3 : 4;
    const int32_t row = w * pixel + pad;
    auto *pixels = new Pixels;
    pixels->bytes.resize(static_cast<size_t>(row) * static_cast<size_t>(h));
    for (size_t i = 0; i < pixels->bytes.size(); ++i) pixels->bytes[i] = static_cast<unsigned char>(i * 37);
    unsigned char *start = pixels->bytes.data();
    const int32_t stride = row;
    t_jsurface *s = premultiply ? jgraphics_image_surface_create_for_data_premultiply(h, start, w, stride, free_pixels, pixels)
                                : c_call(jgraphics_image_surface_create_for_data, start, format, w, h, stride,
                                         t_jsurface_freefun{free_pixels}, static_cast<void *>(pixels));
    if (!s) delete pixels;
    return s;
}

// Reads and writes back every byte of a locked rectangle, so that a pointer or stride that
// reaches outside the pixels is caught.
void touch_locked(t_jsurface *s, const Line &l, bool writable) {
    const int32_t x = l.whole(1), y = l.whole(2), w = l.whole(3), h = l.whole(4);
    int32_t linestride = 0, pixelstride = 0;
    if (writable) {
        unsigned char *p = jgraphics_image_surface_lockpixels(s, x, y, w, h, &linestride, &pixelstride);
        if (!p) return;
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c)
                for (int32_t b = 0; b < pixelstride; ++b) {
                    unsigned char &v = p[static_cast<ptrdiff_t>(r) * linestride + static_cast<ptrdiff_t>(c) * pixelstride + b];
                    v = static_cast<unsigned char>(v ^ 0x5a);
                }
        jgraphics_image_surface_unlockpixels(s, p);
    } else {
        const unsigned char *p = jgraphics_image_surface_lockpixels_readonly(s, x, y, w, h, &linestride, &pixelstride);
        if (!p) return;
        unsigned sum = 0;
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c)
                for (int32_t b = 0; b < pixelstride; ++b)
                    sum += p[static_cast<ptrdiff_t>(r) * linestride + static_cast<ptrdiff_t>(c) * pixelstride + b];
        if (sum == 0xffffffffu) std::abort();  // keeps the reads
        jgraphics_image_surface_unlockpixels_readonly(s, p);
    }
}

// The encoded picture of a surface decoded into a new one.
t_jsurface *reencoded(t_jsurface *s, long format) {
    void *data = nullptr;
    long size = 0;
    jgraphics_write_image_surface_to_filedata(s, format, &data, &size);
    t_jsurface *out = jgraphics_image_surface_create_from_filedata(data, static_cast<unsigned long>(size));
    sysmem_freeptr(data);
    return out;
}

bool path_line(Session &s, const Line &l) {
    t_jgraphics *g = s.g;
    const std::string &w = l.word();
    if (w == "move") jgraphics_move_to(g, l.num(1), l.num(2));
    else if (w == "rmove") jgraphics_rel_move_to(g, l.num(1), l.num(2));
    else if (w == "line") jgraphics_line_to(g, l.num(1), l.num(2));
    else if (w == "rline") jgraphics_rel_line_to(g, l.num(1), l.num(2));
    else if (w == "curve") jgraphics_curve_to(g, l.num(1), l.num(2), l.num(3), l.num(4), l.num(5), l.num(6));
    else if (w == "rcurve") jgraphics_rel_curve_to(g, l.num(1), l.num(2), l.num(3), l.num(4), l.num(5), l.num(6));
    else if (w == "arc") jgraphics_arc(g, l.num(1), l.num(2), l.num(3), l.num(4), l.num(5));
    else if (w == "arcn") jgraphics_arc_negative(g, l.num(1), l.num(2), l.num(3), l.num(4), l.num(5));
    else if (w == "ovalarc") jgraphics_ovalarc(g, l.num(1), l.num(2), l.num(3), l.num(4), l.num(5), l.num(6));
    else if (w == "rect") jgraphics_rectangle(g, l.num(1), l.num(2), l.num(3), l.num(4));
    else if (w == "rrect") jgraphics_rectangle_rounded(g, l.num(1), l.num(2), l.num(3), l.num(4), l.num(5), l.num(6));
    else if (w == "ellipse") jgraphics_ellipse(g, l.num(1), l.num(2), l.num(3), l.num(4));
    else if (w == "oval") jgraphics_oval(g, l.num(1), l.num(2), l.num(3), l.num(4));
    else if (w == "close") jgraphics_close_path(g);
    else if (w == "newpath") jgraphics_new_path(g);
    else if (w == "copypath") {
        jgraphics_path_destroy(s.path);
        s.path = jgraphics_copy_path(g);
    } else if (w == "appendpath") jgraphics_append_path(g, s.path);
    else if (w == "roundcorners") jgraphics_path_roundcorners(g, l.num(1));
    else if (w == "point") {
        double x, y;
        jgraphics_get_current_point(g, &x, &y);
    } else return false;
    return true;
}

bool draw_line(Session &s, const Line &l) {
    t_jgraphics *g = s.g;
    const std::string &w = l.word();
    if (w == "fill") jgraphics_fill(g);
    else if (w == "fillp") jgraphics_fill_preserve(g);
    else if (w == "stroke") jgraphics_stroke(g);
    else if (w == "strokep") jgraphics_stroke_preserve(g);
    else if (w == "paint") jgraphics_paint(g);
    else if (w == "painta") jgraphics_paint_with_alpha(g, l.num(1));
    else if (w == "width") jgraphics_set_line_width(g, l.num(1));
    else if (w == "cap") c_call(jgraphics_set_line_cap, g, l.whole(1));
    else if (w == "join") c_call(jgraphics_set_line_join, g, l.whole(1));
    else if (w == "fillrule") c_call(jgraphics_set_fill_rule, g, l.whole(1));
    else if (w == "dash") {
        std::vector<double> d;
        for (size_t i = 2; i < l.count(); ++i) d.push_back(l.num(i));
        jgraphics_set_dash(g, d.empty() ? nullptr : d.data(), static_cast<int32_t>(d.size()), l.num(1));
    } else if (w == "fillfast") jgraphics_rectangle_fill_fast(g, l.num(1), l.num(2), l.num(3), l.num(4));
    else if (w == "drawfast") jgraphics_rectangle_draw_fast(g, l.num(1), l.num(2), l.num(3), l.num(4), l.num(5));
    else if (w == "linefast") jgraphics_line_draw_fast(g, l.num(1), l.num(2), l.num(3), l.num(4), l.num(5));
    else return false;
    return true;
}

bool transform_line(Session &s, const Line &l) {
    t_jgraphics *g = s.g;
    const std::string &w = l.word();
    if (w == "translate") jgraphics_translate(g, l.num(1), l.num(2));
    else if (w == "scale") jgraphics_scale(g, l.num(1), l.num(2));
    else if (w == "rotate") jgraphics_rotate(g, l.num(1));
    else if (w == "identity") jgraphics_identity_matrix(g);
    else if (w == "setmatrix") jgraphics_set_matrix(g, &s.m);
    else if (w == "transform") jgraphics_transform(g, &s.m);
    else if (w == "getmatrix") jgraphics_get_matrix(g, &s.m);
    else if (w == "u2d" || w == "d2u") {
        double x = l.num(1), y = l.num(2);
        (w == "u2d" ? jgraphics_user_to_device : jgraphics_device_to_user)(g, &x, &y);
    } else if (w == "minit") s.m = matrix_of(l);
    else if (w == "mid") jgraphics_matrix_init_identity(&s.m);
    else if (w == "mtranslate") jgraphics_matrix_translate(&s.m, l.num(1), l.num(2));
    else if (w == "mscale") jgraphics_matrix_scale(&s.m, l.num(1), l.num(2));
    else if (w == "mrotate") jgraphics_matrix_rotate(&s.m, l.num(1));
    else if (w == "minitrotate") jgraphics_matrix_init_rotate(&s.m, l.num(1));
    else if (w == "minvert") jgraphics_matrix_invert(&s.m);
    else if (w == "mmul") jgraphics_matrix_multiply(&s.m, &s.m, &s.n);
    else if (w == "mswap") std::swap(s.m, s.n);
    else if (w == "mpoint") {
        double x = l.num(1), y = l.num(2);
        jgraphics_matrix_transform_point(&s.m, &x, &y);
    } else if (w == "save") jgraphics_save(g);
    else if (w == "restore") jgraphics_restore(g);
    else if (w == "push") jgraphics_push_group(g);
    else if (w == "pop") s.set_pattern(jgraphics_pop_group(g));
    else if (w == "popsource") jgraphics_pop_group_to_source(g);
    else return false;
    return true;
}

bool source_line(Session &s, const Line &l) {
    t_jgraphics *g = s.g;
    const std::string &w = l.word();
    if (w == "rgba") jgraphics_set_source_rgba(g, l.num(1), l.num(2), l.num(3), l.num(4));
    else if (w == "rgb") jgraphics_set_source_rgb(g, l.num(1), l.num(2), l.num(3));
    else if (w == "scalergba") jgraphics_scale_source_rgba(g, l.num(1), l.num(2), l.num(3), l.num(4));
    else if (w == "translatergba") jgraphics_translate_source_rgba(g, l.num(1), l.num(2), l.num(3), l.num(4));
    else if (w == "source") jgraphics_set_source(g, s.pattern);
    else if (w == "nosource") jgraphics_set_source(g, nullptr);
    else if (w == "sourcesurface") jgraphics_set_source_surface(g, s.second);
    else if (w == "shared") jgraphics_set_source_shared(g, l.whole(1));
    else if (w == "solid") s.set_pattern(jgraphics_pattern_create_rgba(l.num(1), l.num(2), l.num(3), l.num(4)));
    else if (w == "linear") s.set_pattern(jgraphics_pattern_create_linear(l.num(1), l.num(2), l.num(3), l.num(4)));
    else if (w == "radial")
        s.set_pattern(jgraphics_pattern_create_radial(l.num(1), l.num(2), l.num(3), l.num(4), l.num(5), l.num(6)));
    else if (w == "surfpattern") s.set_pattern(jgraphics_pattern_create_for_surface(s.second ? s.second : s.first));
    else if (w == "stop") jgraphics_pattern_add_color_stop_rgba(s.pattern, l.num(1), l.num(2), l.num(3), l.num(4), l.num(5));
    else if (!s.pattern) return w == "extend" || w == "pmatrix" || w == "pgetmatrix";
    else if (w == "extend") {
        c_call(jgraphics_pattern_set_extend, s.pattern, l.whole(1));
        reinterpret_cast<int32_t (*)(t_jpattern *)>(jgraphics_pattern_get_extend)(s.pattern);  // read as C reads it
    } else if (w == "pmatrix") jgraphics_pattern_set_matrix(s.pattern, &s.m);
    else if (w == "pgetmatrix") jgraphics_pattern_get_matrix(s.pattern, &s.m);
    else return false;
    return true;
}

t_jfont *layout_font(Session &s) { return s.font ? s.font : &s.g->state->font; }

bool text_line(Session &s, const Line &l) {
    t_jgraphics *g = s.g;
    const std::string &w = l.word();
    double width = 0, height = 0;
    long lines = 0;
    t_jgraphics_font_extents extents;
    const int32_t slant = l.whole(1), weight = l.whole(2);
    if (w == "face") {
        ruxfuzz::Exact name(l.rest(3), true);
        c_call(jgraphics_select_font_face, g, static_cast<const char *>(name.data()), slant, weight);
    } else if (w == "size") jgraphics_set_font_size(g, l.num(1));
    else if (w == "underline") jgraphics_set_underline(g, static_cast<char>(l.whole(1)));
    else if (w == "extents") jgraphics_font_extents(g, &extents);
    else if (w == "measure") {
        ruxfuzz::Exact text(l.rest(1), true);
        jgraphics_text_measure(g, text.data(), &width, &height);
    } else if (w == "measurew") {
        ruxfuzz::Exact text(l.rest(3), true);
        jgraphics_text_measure_wrapped(g, text.data(), l.num(1), l.whole(2), &width, &height, &lines);
    } else if (w == "show") {
        ruxfuzz::Exact text(l.rest(1), true);
        jgraphics_show_text(g, text.data());
    } else if (w == "font") {
        ruxfuzz::Exact name(l.rest(4), true);
        jfont_destroy(s.font);
        s.font = c_call(jfont_create, static_cast<const char *>(name.data()), slant, weight, l.num(3));
    } else if (w == "ruxfont") {
        jfont_destroy(s.font);
        s.font = jfont_create_from_ruxfont(static_cast<short>(l.whole(1)), static_cast<short>(l.whole(2)));
    } else if (w == "fsize") jfont_set_font_size(s.font, l.num(1));
    else if (w == "fextents") {
        jfont_extents(s.font, &extents);
        jfont_get_heighttocharheightratio(s.font);
    } else if (w == "fmeasure") {
        ruxfuzz::Exact text(l.rest(1), true);
        jfont_text_measure(s.font, text.data(), &width, &height);
    } else if (w == "fmeasurew") {
        ruxfuzz::Exact text(l.rest(3), true);
        jfont_text_measure_wrapped(s.font, text.data(), l.num(1), l.whole(2), &width, &height, &lines);
    } else if (w == "selectfont") jgraphics_select_jfont(g, s.font);
    else return false;
    return true;
}

bool layout_line(Session &s, const Line &l) {
    const std::string &w = l.word();
    if (w == "layout" || w == "bglayout") {
        if (!s.layout) {
            const t_jrgba bg{1, 1, 1, 1};
            s.layout = w == "bglayout" ? jtextlayout_withbgcolor(s.g, &bg) : jtextlayout_create();
        }
        ruxfuzz::Exact text(l.rest(7), true);
        c_call(jtextlayout_set, s.layout, static_cast<const char *>(text.data()), layout_font(s), l.num(1), l.num(2),
               l.num(3), l.num(4), l.whole(5), l.whole(6));
        return true;
    }
    if (w == "lcolor") {
        const t_jrgba c{l.num(1), l.num(2), l.num(3), l.num(4)};
        jtextlayout_settextcolor(s.layout, &c);
    } else if (w == "lmeasure") {
        double width = 0, height = 0;
        long lines = 0;
        jtextlayout_measure(s.layout, l.whole(1), l.whole(2), l.whole(3), &width, &height, &lines);
    } else if (w == "ldraw") jtextlayout_draw(s.layout, s.g);
    else if (w == "lchar") {
        int32_t ch = 0;
        jtextlayout_getchar(s.layout, l.whole(1), &ch);
        jtextlayout_getnumchars(s.layout);
    } else if (w == "lbox") {
        t_rect r;
        jtextlayout_getcharbox(s.layout, l.whole(1), &r);
    } else return false;
    return true;
}

bool surface_line(Session &s, const Line &l) {
    const std::string &w = l.word();
    t_jsurface *t = s.target();
    if (w == "image") {
        if (!side_ok(l.whole(2), kMostSide) || !side_ok(l.whole(3), kMostSide)) return true;
        s.set_second(c_call(jgraphics_image_surface_create, l.whole(1), l.whole(2), l.whole(3)));
    } else if (w == "data") {
        const int32_t format = l.whole(1);
        if (format < JGRAPHICS_FORMAT_ARGB32 || format > JGRAPHICS_FORMAT_A8) return true;
        s.set_second(over_data(format, l.whole(2), l.whole(3), l.whole(4), false));
    } else if (w == "datap") {
        s.set_second(over_data(JGRAPHICS_FORMAT_ARGB32, l.whole(1), l.whole(2), l.whole(3), true));
    } else if (w == "encode") {
        s.set_second(reencoded(t, l.whole(1)));
    } else if (w == "decode") {
        const std::string bytes = l.rest(1);
        ruxfuzz::Exact exact(bytes);
        s.set_second(jgraphics_image_surface_create_from_filedata(exact.data(), static_cast<unsigned long>(exact.size())));
    } else if (w == "onsurface") {
        if (s.second) s.use_context(jgraphics_create(s.second));
    } else if (w == "onfirst") {
        s.use_context(s.first_g);
    } else if (w == "pick") {
        s.picked = l.whole(1) != 0 && s.second ? 1 : 0;
    } else if (w == "setpixel") {
        jgraphics_image_surface_set_pixel(t, l.whole(1), l.whole(2), t_jrgba{l.num(3), l.num(4), l.num(5), l.num(6)});
    } else if (w == "getpixel") {
        t_jrgba c;
        jgraphics_image_surface_get_pixel(t, l.whole(1), l.whole(2), &c);
    } else if (w == "lock" || w == "lockro") {
        touch_locked(t, l, w == "lock");
    } else if (w == "scroll") {
        t_jpath *uncovered = nullptr;
        jgraphics_image_surface_scroll(t, l.whole(1), l.whole(2), l.whole(3), l.whole(4), l.whole(5), l.whole(6),
                                       l.whole(7) ? &uncovered : nullptr);
        jgraphics_path_destroy(uncovered);
    } else if (w == "clear") {
        jgraphics_image_surface_clear(t, l.whole(1), l.whole(2), l.whole(3), l.whole(4));
    } else if (w == "offset") {
        jgraphics_surface_set_device_offset(t, l.num(1), l.num(2));
        double x, y;
        jgraphics_surface_get_device_offset(t, &x, &y);
    } else if (w == "drawimage") {
        jgraphics_image_surface_draw(s.g, s.second, rect_of(l, 1), rect_of(l, 5));
    } else if (w == "drawat") {
        if (s.second) jgraphics_image_surface_draw_at_origin(s.g, s.second);
    } else return false;
    return true;
}

bool test_line(Session &s, const Line &l) {
    t_jgraphics *g = s.g;
    const std::string &w = l.word();
    if (w == "infill") jgraphics_in_fill(g, l.num(1), l.num(2));
    else if (w == "intersects") jgraphics_path_intersects_line(g, l.num(1), l.num(2), l.num(3), l.num(4));
    else if (w == "fillextents") {
        double x1, y1, x2, y2;
        jgraphics_fill_extents(g, &x1, &y1, &x2, &y2);
    } else if (w == "ptinrect") jgraphics_ptinrect(t_pt{l.num(1), l.num(2)}, rect_of(l, 3));
    else if (w == "ptinrrect") jgraphics_ptinroundedrect(t_pt{l.num(1), l.num(2)}, rect_of(l, 3), l.num(7), l.num(8));
    else if (w == "rectsect") jgraphics_rectintersectsrect(rect_of(l, 1), rect_of(l, 5));
    else if (w == "round") jgraphics_round(l.num(1));
    else if (w == "hatch") {
        // As many lines as the hatch would draw: kept to a few hundred.
        const double lw = l.num(1), scale = l.num(3), extent = l.num(4);
        const double spacing = 2.5 * lw / scale, limit = std::fmax(2 * extent / scale, 2 * scale / extent);
        if (spacing > 0 && limit / spacing <= kMostHatchLines) jgraphics_diagonal_hatch(lw, l.num(2), scale, extent, g);
    } else return false;
    return true;
}

void run_line(Session &s, const Line &l) {
    if (l.empty()) return;
    path_line(s, l) || draw_line(s, l) || transform_line(s, l) || source_line(s, l) || text_line(s, l) ||
        layout_line(s, l) || surface_line(s, l) || test_line(s, l);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    const std::vector<std::string> lines = ruxfuzz::lines_of(data, size, kMostLines);
    Session s;
    size_t first = 0;
    int32_t format = JGRAPHICS_FORMAT_ARGB32, width = 64, height = 48;
    const Line head(lines[0]);
    if (!head.empty() && head.word() == "surface") {
        format = head.whole(1);
        width = head.whole(2);
        height = head.whole(3);
        first = 1;
        if (!side_ok(width, kMostSide) || !side_ok(height, kMostSide)) return 0;
    }
    s.first = c_call(jgraphics_image_surface_create, format, width, height);
    if (!s.first) return 0;
    s.first_g = s.g = jgraphics_create(s.first);
    if (!s.g) std::abort();
    for (size_t i = first; i < lines.size(); ++i) run_line(s, Line(lines[i]));
    rux::console_pending_clear();
    return 0;
}
