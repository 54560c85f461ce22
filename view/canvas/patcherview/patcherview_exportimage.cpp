// "doexportimage" of a patcher view: the picture of the canvas, or of a patcher rectangle, written
// as a PNG or JPEG file at the resolution of the preference "export_dpi". The file always
// carries the format's suffix, so that an export replaces no file of another kind, and is
// written beside its target and renamed over it.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstring>
#include <string>

#include "rux_class.h"
#include "rux_dialog.h"
#include "rux_jgraphics.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "system/paths/toolfile_save.h"
#include "view/canvas/patcher_component.h"
#include "patcherview.h"

namespace rux {

namespace {

constexpr long kMostSide = 16384;

bool ends_with(const std::string &name, const char *suffix) {
    const size_t n = std::strlen(suffix);
    return name.size() >= n && strcasecmp(name.c_str() + name.size() - n, suffix) == 0;
}

// The name with the format's suffix: ".png", or ".jpg" unless it ends in ".jpeg".
std::string with_suffix(std::string name, long format) {
    if (format == JGRAPHICS_FILEFORMAT_JPEG) {
        if (!ends_with(name, ".jpg") && !ends_with(name, ".jpeg")) name += ".jpg";
    } else if (!ends_with(name, ".png")) {
        name += ".png";
    }
    return name;
}

bool side_ok(double side) { return side >= 1 && side <= kMostSide; }

// The file asked for, or chosen in the save dialog when none was given: false when cancelled.
bool target_of(t_patcherview *x, t_symbol *file, long format, std::string &name, short &path) {
    path = 0;
    if (file && file->name[0]) {
        name = file->name;
        return true;
    }
    char chosen[MAX_FILENAME_CHARS];
    std::snprintf(chosen, sizeof(chosen), "%s", x->title && x->title->name[0] ? x->title->name : "Untitled");
    std::snprintf(chosen, sizeof(chosen), "%s", with_suffix(chosen, format).c_str());
    t_fourcc type = 0;
    if (saveasdialog_extended(chosen, &path, &type, nullptr, 0) != 0) return false;
    name = chosen;
    return true;
}

void *m_doexportimage(t_patcherview *x, t_symbol *file, long format, double rx, double ry, double rw, double rh) {
    PatcherComponent *canvas = x ? x->patchercomponent : nullptr;
    if (!canvas) return nullptr;
    if (format != JGRAPHICS_FILEFORMAT_PNG && format != JGRAPHICS_FILEFORMAT_JPEG) {
        error("exportimage: format %ld is neither PNG (0) nor JPEG (1)", format);
        return nullptr;
    }
    const bool whole = rx == 0 && ry == 0 && rw == 0 && rh == 0;
    if (!whole && (!side_ok(rw) || !side_ok(rh))) {
        error("exportimage: a rectangle of %g x %g: its sides must be from 1 to %ld", rw, rh, kMostSide);
        return nullptr;
    }
    const t_rect r{rx, ry, rw, rh};
    const long dpi = static_cast<long>(preferences_getlong("export_dpi"));
    const float scale = dpi > 0 ? static_cast<float>(dpi) / 96.0f : 1.0f;
    const juce::Rectangle<int> area = canvas->imageArea(whole ? nullptr : &r);
    const double width = std::round(area.getWidth() * scale), height = std::round(area.getHeight() * scale);
    if (!side_ok(width) || !side_ok(height)) {
        error("exportimage: a picture of %g x %g pixels: its sides must be from 1 to %ld", width, height, kMostSide);
        return nullptr;
    }
    std::string name;
    short path = 0;
    if (!target_of(x, file, format, name, path)) return nullptr;
    name = with_suffix(name, format);
    const juce::Image image = canvas->makeImage(whole ? nullptr : &r, scale);
    juce::MemoryOutputStream data;
    const bool encoded = image.isValid() && (format == JGRAPHICS_FILEFORMAT_JPEG
                                                 ? juce::JPEGImageFormat().writeImageToStream(image, data)
                                                 : juce::PNGImageFormat().writeImageToStream(image, data));
    SafeSave out;
    int err = encoded ? out.open(name.c_str(), path) : EIO;
    t_ptr_size count = data.getDataSize();
    if (!err)
        if (const t_rux_err wrote = sysfile_write(out.file(), &count, data.getData())) err = wrote > 0 ? static_cast<int>(wrote) : EIO;
    if (!err) err = out.commit();
    if (err)
        error("exportimage: could not write %s: %s", name.c_str(),
              encoded ? std::strerror(err) : "the picture could not be encoded");
    return nullptr;
}

}  // namespace

void patcherview_exportimage_addmethod(t_class *c) {
    class_addmethod(c, reinterpret_cast<t_method>(m_doexportimage), "doexportimage", A_CANT, 0);
}

}  // namespace rux
