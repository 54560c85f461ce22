// What the window of examples/hello.ruxpat shows, read from the file itself: its rectangle, its
// boxes and its cords. The picture is compared with the reference in tests/view/data, and each
// box's edges and each cord's midpoint must show drawing over the background.
//
// Fonts are pinned: the programs of this folder (and the program they run) see one font file,
// the face the file's "Arial" maps to, so that text draws alike on every machine.
//
// To make the reference again after a deliberate change of the picture:
//   scripts/update-window-reference
// (it runs the display test with RUX_UPDATE_WINDOW_REFERENCE=1, which writes the window it
// took over the reference instead of comparing).
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <stdlib.h>
#include <unistd.h>

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace windowtest {

// A private folder holding only the pinned font, made before anything draws text.
inline std::string pin_font() {
    static const std::string folder = [] {
        char name[] = "/tmp/rux-font-XXXXXX";
        if (!mkdtemp(name)) return std::string();
        const std::string f(name);
        const std::string file(RUX_PINNED_FONT);
        if (symlink(file.c_str(), (f + file.substr(file.find_last_of('/'))).c_str()) != 0) return std::string();
        setenv("JUCE_FONT_PATH", f.c_str(), 1);
        std::atexit([] {
            if (const char *p = getenv("JUCE_FONT_PATH")) std::system(("rm -rf '" + std::string(p) + "'").c_str());
        });
        return f;
    }();
    return folder;
}
inline const std::string g_font_folder = pin_font();

inline const char *hello_file() { return RUX_EXAMPLES_DIR "/hello.ruxpat"; }
inline const char *reference_file() { return RUX_VIEW_TEST_DATA "/hello_window.png"; }

// Pixels that may differ from the reference (ImageMagick's count of pixels further apart than
// 10 %): room for a few antialiased text edges, not for a missing box or cord.
constexpr long kPixelBudget = 60;
// The height of the toolbar a patcher window shows under the patcher.
constexpr int kToolbarHeight = 26;

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
};
struct Box {
    std::string id;
    Rect rect;
    int inlets = 0, outlets = 0;
};
struct Cord {
    int from = -1, outlet = 0, to = -1, inlet = 0;  // box indices
};
struct PatchFile {
    Rect rect;
    std::vector<Box> boxes;
    std::vector<Cord> cords;
};

inline Rect rect_of(const rapidjson::Value &v) {
    Rect r;
    if (v.IsArray() && v.Size() == 4) r = {v[0].GetDouble(), v[1].GetDouble(), v[2].GetDouble(), v[3].GetDouble()};
    return r;
}

inline PatchFile read_patch(const std::string &file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    PatchFile out;
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("patcher")) return out;
    const auto &p = doc["patcher"];
    out.rect = rect_of(p["rect"]);
    for (const auto &entry : p["boxes"].GetArray()) {
        const auto &b = entry["box"];
        out.boxes.push_back({b["id"].GetString(), rect_of(b["patching_rect"]), b["numinlets"].GetInt(),
                             b["numoutlets"].GetInt()});
    }
    auto index = [&out](const std::string &id) {
        for (size_t i = 0; i < out.boxes.size(); ++i)
            if (out.boxes[i].id == id) return static_cast<int>(i);
        return -1;
    };
    for (const auto &entry : p["lines"].GetArray()) {
        const auto &l = entry["patchline"];
        out.cords.push_back({index(l["source"][0].GetString()), l["source"][1].GetInt(),
                             index(l["destination"][0].GetString()), l["destination"][1].GetInt()});
    }
    return out;
}

// Inlets and outlets are spread over the box's width, the first at the left edge and the last
// at the right one; a cord joins the middle of its outlet at the bottom edge to the middle of its
// inlet at the top edge. `iowidth` is about the width of an inlet.
inline double io_x(const Box &b, int index, int count, double iowidth = 7) {
    const double step = count > 1 ? (b.rect.width - iowidth) / (count - 1) : 0;
    return b.rect.x + index * step + iowidth / 2;
}

inline bool drawn(juce::Colour c, juce::Colour background) {
    const int d = std::abs(c.getRed() - background.getRed()) + std::abs(c.getGreen() - background.getGreen()) +
                  std::abs(c.getBlue() - background.getBlue());
    return d > 60;
}

// Whether any pixel within `radius` of (x, y) is drawn over the background.
inline bool drawn_near(const juce::Image &image, double x, double y, int radius, juce::Colour background) {
    const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
    for (int py = cy - radius; py <= cy + radius; ++py)
        for (int px = cx - radius; px <= cx + radius; ++px)
            if (px >= 0 && py >= 0 && px < image.getWidth() && py < image.getHeight() &&
                drawn(image.getPixelAt(px, py), background))
                return true;
    return false;
}

// Whether the picture shows the patcher painted: a background that is not an unpainted window's
// black, and each box's left edge drawn over it.
inline bool boxes_painted(const juce::Image &image, const PatchFile &file) {
    if (!image.isValid()) return false;
    const juce::Colour background = image.getPixelAt(image.getWidth() - 2, image.getHeight() - 2);
    if (background.getBrightness() < 0.05f) return false;
    for (const Box &b : file.boxes)
        if (!drawn_near(image, b.rect.x, b.rect.y + b.rect.height / 2, 1, background)) return false;
    return true;
}

// Each box's frame shows at the middle of its four edges, each cord at its midpoint, and the
// middle of the space between two boxes stays background. `image` shows the patcher from (0, 0).
inline void expect_boxes_and_cords(const juce::Image &image, const PatchFile &file) {
    ASSERT_TRUE(image.isValid());
    const juce::Colour background = image.getPixelAt(image.getWidth() - 2, image.getHeight() - 2);
    for (const Box &b : file.boxes) {
        SCOPED_TRACE(b.id);
        const Rect &r = b.rect;
        const struct {
            const char *edge;
            double x, y;
        } edges[] = {{"left", r.x, r.y + r.height / 2},
                     {"right", r.x + r.width - 1, r.y + r.height / 2},
                     {"top", r.x + r.width / 2, r.y}};
        for (const auto &e : edges) EXPECT_TRUE(drawn_near(image, e.x, e.y, 1, background)) << e.edge << " edge";
        // A text box is as high as its text: one that wraps grows below the file's height.
        bool bottom = false;
        for (int dy = 0; dy <= 20 && !bottom; ++dy) bottom = drawn_near(image, r.x + r.width / 2, r.y + r.height - 1 + dy, 0, background);
        EXPECT_TRUE(bottom) << "bottom edge";
        // Clear of everything: to the right of the box, beyond any text.
        EXPECT_FALSE(drawn_near(image, r.x + r.width + 40, r.y + r.height / 2, 2, background)) << "beside the box";
    }
    for (const Cord &c : file.cords) {
        ASSERT_GE(c.from, 0);
        ASSERT_GE(c.to, 0);
        const Box &a = file.boxes[static_cast<size_t>(c.from)], &b = file.boxes[static_cast<size_t>(c.to)];
        SCOPED_TRACE(a.id + " -> " + b.id);
        const double x = (io_x(a, c.outlet, a.outlets) + io_x(b, c.inlet, b.inlets)) / 2;
        const double y = (a.rect.y + a.rect.height + b.rect.y) / 2;
        // Inlets and outlets keep clear of the rounded corners: the cord may lie a few pixels
        // to the side of this estimate, never above or below it.
        bool found = false;
        for (int dx = -8; dx <= 8 && !found; ++dx) found = drawn_near(image, x + dx, y, 0, background);
        EXPECT_TRUE(found) << "cord midpoint " << x << ", " << y;
    }
}

// ImageMagick's count of pixels that differ by more than 10 % between two pictures of one size,
// or -1 when it could not compare them.
inline long differing_pixels(const std::string &a, const std::string &b, std::string *message = nullptr) {
    const std::string command = "compare -metric AE -fuzz 10% '" + a + "' '" + b + "' null: 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    if (message) *message = out;
    char *end = nullptr;
    const double n = std::strtod(out.c_str(), &end);
    return end == out.c_str() ? -1 : static_cast<long>(n);
}

inline bool write_png(const juce::Image &image, const std::string &file) {
    juce::File f(file);
    f.deleteFile();
    juce::FileOutputStream out(f);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream(image, out);
}

inline juce::Image read_png(const std::string &file) {
    return juce::ImageFileFormat::loadFrom(juce::File(file));
}

}  // namespace windowtest
