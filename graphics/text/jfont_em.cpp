// The ratio of a typeface's line height to its em, read from the font file. A font size names
// the em, as every program reads a size; the toolkit's Linux typefaces scale their outlines by
// the line height (ascender less descender) and report the ascent as the size, which makes
// every text several per cent too large. The file behind a toolkit typeface is found as the
// toolkit finds it: the same folders (JUCE_FONT_PATH, else the font configuration's folders),
// the faces in the same order, matched by family and style (the style, else "Regular", else
// any); the folders are read once, when the first font is sized.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "graphics/text/jfont.h"
#include "platform/plat_text.h"

namespace rux::graphics {

namespace {

struct KnownFace {
    juce::String family, style, file;
    int index = 0;
    bool sans = false, mono = false;
    double ascender = 0, descender = 0, em = 0;
};

// The folders the toolkit reads its fonts from.
juce::StringArray font_folders() {
    juce::StringArray folders;
    folders.addTokens(plat::juce_text(std::getenv("JUCE_FONT_PATH") ? std::getenv("JUCE_FONT_PATH") : ""), ";,", "");
    folders.removeEmptyStrings(true);
    if (folders.isEmpty()) {
        for (const char *conf : {"/etc/fonts/fonts.conf", "/usr/share/fonts/fonts.conf", "/usr/local/etc/fonts/fonts.conf",
                                 "/usr/share/defaults/fonts/fonts.conf"}) {
            std::unique_ptr<juce::XmlElement> xml = juce::parseXML(juce::File(conf));
            if (!xml) continue;
            for (auto *e : xml->getChildWithTagNameIterator("dir")) {
                juce::String folder = e->getAllSubText().trim();
                if (folder.isEmpty()) continue;
                if (e->getStringAttribute("prefix") == "xdg") {
                    juce::String data = juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});
                    if (data.trimStart().isEmpty()) data = "~/.local/share";
                    folder = juce::File(data).getChildFile(folder).getFullPathName();
                }
                folders.add(folder);
            }
            break;
        }
    }
    if (folders.isEmpty()) folders.add("/usr/X11R6/lib/X11/fonts");
    folders.removeDuplicates(false);
    return folders;
}

bool sans_family(const juce::String &family) {
    for (const char *name : {"Sans", "Verdana", "Arial", "Ubuntu"})
        if (family.containsIgnoreCase(name)) return true;
    return false;
}

int style_normalcy(const juce::String &style) {
    if (style == "Regular") return 0;
    if (style == "Roman") return 1;
    if (style == "Book") return 2;
    if (style.containsIgnoreCase("Bold")) return 3;
    if (style.containsIgnoreCase("Italic")) return 4;
    return 5;
}

void scan_file(FT_Library lib, const juce::File &file, std::vector<KnownFace> &faces) {
    const juce::String path = file.getFullPathName();
    int count = 1;
    for (int index = 0; index < count; ++index) {
        FT_Face face = nullptr;
        if (FT_New_Face(lib, path.toRawUTF8(), index, &face) != 0) continue;
        if (index == 0) count = static_cast<int>(face->num_faces);
        if (FT_IS_SCALABLE(face)) {
            KnownFace k;
            k.family = plat::juce_text(face->family_name ? face->family_name : "");
            k.style = plat::juce_text(face->style_name ? face->style_name : "");
            k.file = path;
            k.index = index;
            k.sans = sans_family(k.family);
            k.mono = FT_IS_FIXED_WIDTH(face);
            k.ascender = face->ascender;
            k.descender = face->descender;
            k.em = face->units_per_EM;
            faces.push_back(std::move(k));
        }
        FT_Done_Face(face);
    }
}

// Every scalable face of the folders, in the toolkit's order: by family, plain styles first.
std::vector<KnownFace> scan_faces() {
    std::vector<KnownFace> faces;
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return faces;
    for (const juce::String &folder : font_folders())
        for (const auto &entry : juce::RangedDirectoryIterator(juce::File::getCurrentWorkingDirectory().getChildFile(folder), true))
            if (entry.getFile().hasFileExtension("ttf;pfb;pcf;otf")) scan_file(lib, entry.getFile(), faces);
    FT_Done_FreeType(lib);
    std::sort(faces.begin(), faces.end(), [](const KnownFace &a, const KnownFace &b) {
        const auto tie = [](const KnownFace &t) {
            return std::make_tuple(t.family, style_normalcy(t.style), t.style, t.sans, t.mono, t.index, t.file);
        };
        return tie(a) < tie(b);
    });
    return faces;
}

const std::vector<KnownFace> &known_faces() {
    static const std::vector<KnownFace> faces = scan_faces();
    return faces;
}

const KnownFace *match(const std::vector<KnownFace> &faces, const juce::String &family, const juce::String &style) {
    for (const KnownFace &f : faces)
        if (f.family == family && (style.isEmpty() || f.style.equalsIgnoreCase(style))) return &f;
    return nullptr;
}

// The line height in ems of the face the toolkit reads for the family and style; 0 when none.
double find_ratio(const std::vector<KnownFace> &faces, const juce::String &family, const juce::String &style) {
    const KnownFace *f = match(faces, family, style);
    if (!f) f = match(faces, family, "Regular");
    if (!f) f = match(faces, family, {});
    if (!f || !(f->em > 0)) return 0;
    return (f->ascender - f->descender) / f->em;
}

}  // namespace

void installed_line_heights_read() { known_faces(); }

double line_height_in_ems(const juce::Font &font) {
    fonts_wait();
    static std::mutex mutex;
    static std::map<std::pair<juce::String, juce::String>, double> known;
    const juce::Typeface::Ptr typeface = font.getTypefacePtr();
    if (!typeface) return 1.0;
    std::pair<juce::String, juce::String> key(typeface->getName(), typeface->getStyle());
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = known.find(key);
        if (it != known.end()) return it->second;
    }
    double ratio = find_ratio(known_faces(), key.first, key.second);
    if (!(ratio > 0) || !std::isfinite(ratio)) {
        // A typeface of no file found here (one made from memory): the toolkit's own ratio.
        const double points = typeface->getHeightToPointsFactor();
        ratio = points > 0 && std::isfinite(points) ? 1.0 / points : 1.0;
    }
    std::lock_guard<std::mutex> lock(mutex);
    known.emplace(std::move(key), ratio);
    return ratio;
}

}  // namespace rux::graphics
