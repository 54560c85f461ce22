// A picture of 200 filled and stroked curves drawn into 512 x 512: through jsvg_render (the
// renderer draws into an image over the covered part of the clip, which is then composited),
// beside the same renderer drawing the document straight onto a bare surface of its own, and
// beside the toolkit's own SVG drawable. The goal is within 1.5 times the bare renderer.
// Loading the same picture from a file, and from a text, shows what opening and checking a
// document costs beside parsing it; the look the document gets before the renderer parses it is
// measured alone as well, on this picture and on one of 200 text labels.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux.h"
#include "rux_jsvg.h"
#include "graphics/pictures/jsvg_vet.h"
#include "platform/plat_file.h"

// Text labels are laid out through the system's font configuration and 2-D library, whose
// process-wide caches of font descriptions and glyphs are never freed.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libcairo.so\n"; }

namespace {

constexpr int kSize = 512;

// 200 closed curves spread over the picture, filled half-transparent and outlined.
const std::string &document() {
    static const std::string text = [] {
        std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\">";
        unsigned state = 12345;
        auto next = [&state](int range) {
            state = state * 1103515245u + 12345u;
            return static_cast<int>((state >> 8) % static_cast<unsigned>(range));
        };
        char path[256];
        for (int i = 0; i < 200; ++i) {
            const int x = next(460), y = next(460);
            std::snprintf(path, sizeof path,
                          "<path d=\"M%d %d C %d %d %d %d %d %d S %d %d %d %d Z\" fill=\"#%02x%02x%02x\" "
                          "fill-opacity=\"0.6\" stroke=\"#203040\" stroke-width=\"%d\"/>",
                          x, y, x + next(80), y - next(40), x + next(90), y + next(90), x + 40, y + 50, x - next(30),
                          y + next(60), x, y, next(256), next(256), next(256), 1 + next(3));
            s += path;
        }
        return s + "</svg>";
    }();
    return text;
}

void BM_JsvgRender(benchmark::State &state) {
    t_jsvg *svg = jsvg_create_from_xmlstring(document().c_str());
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, kSize, kSize);
    t_jgraphics *g = jgraphics_create(s);
    if (!svg) state.SkipWithError("the picture did not load");
    for (auto _ : state) jsvg_render(svg, g);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
    jsvg_destroy(svg);
}
BENCHMARK(BM_JsvgRender)->Unit(benchmark::kMillisecond);

void BM_JsvgLoadFile(benchmark::State &state) {
    const std::string folder = plat::private_temp_folder("rux-bench");
    const std::string file = folder + "/curves.svg";
    if (std::FILE *f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(document().data(), 1, document().size(), f);
        std::fclose(f);
    }
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    if (path_frompathname(file.c_str(), &path, name) != 0) state.SkipWithError("no path for the picture");
    for (auto _ : state) {
        t_jsvg *svg = jsvg_create_from_file(name, path);
        if (!svg) {
            state.SkipWithError("the picture did not load");
            break;
        }
        jsvg_destroy(svg);
    }
    plat::folder_remove_all(folder);
}
BENCHMARK(BM_JsvgLoadFile)->Unit(benchmark::kMicrosecond);

void BM_JsvgLoadText(benchmark::State &state) {
    for (auto _ : state) jsvg_destroy(jsvg_create_from_xmlstring(document().c_str()));
}
BENCHMARK(BM_JsvgLoadText)->Unit(benchmark::kMicrosecond);

// 200 labels in two sizes under a group's transform.
const std::string &labels() {
    static const std::string text = [] {
        std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\"><g transform=\"scale(1.5)\">";
        for (int i = 0; i < 200; ++i)
            s += "<text x=\"" + std::to_string(i % 20 * 25) + "\" y=\"" + std::to_string(i / 20 * 30 + 20) +
                 "\" font-size=\"" + (i % 2 ? "12" : "14") + "\">label " + std::to_string(i) + "</text>";
        return s + "</g></svg>";
    }();
    return text;
}

void BM_SvgLook(benchmark::State &state) {
    const std::string &text = state.range(0) ? labels() : document();
    rux::graphics::SvgVetting vet;
    for (auto _ : state) benchmark::DoNotOptimize(rux::graphics::svg_vet(text.data(), text.size(), nullptr, vet));
}
BENCHMARK(BM_SvgLook)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_JsvgLoadLabels(benchmark::State &state) {
    for (auto _ : state) jsvg_destroy(jsvg_create_from_xmlstring(labels().c_str()));
}
BENCHMARK(BM_JsvgLoadLabels)->Unit(benchmark::kMicrosecond);

void BM_RendererOnABareSurface(benchmark::State &state) {
    GError *err = nullptr;
    RsvgHandle *h = rsvg_handle_new_from_data(reinterpret_cast<const guint8 *>(document().data()), document().size(), &err);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t *cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, kSize, kSize};
    for (auto _ : state) {
        rsvg_handle_render_document(h, cr, &viewport, nullptr);
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(h);
}
BENCHMARK(BM_RendererOnABareSurface)->Unit(benchmark::kMillisecond);

void BM_ToolkitDrawable(benchmark::State &state) {
    std::unique_ptr<juce::Drawable> drawable;
    if (auto xml = juce::parseXML(juce::String(document()))) drawable = juce::Drawable::createFromSVG(*xml);
    juce::Image image(juce::Image::ARGB, kSize, kSize, true);
    juce::Graphics g(image);
    if (!drawable) state.SkipWithError("the toolkit did not read the picture");
    for (auto _ : state) drawable->draw(g, 1.0f);
}
BENCHMARK(BM_ToolkitDrawable)->Unit(benchmark::kMillisecond);

}  // namespace
