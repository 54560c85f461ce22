// Face names: the faces this system lacks map to metric-compatible ones right before a toolkit
// font is made, names the system does not have at all fall back to the toolkit's default face,
// and the fallback and default sans-serif faces of the interface reach the toolkit.
#include <cstring>
#include <string>
#include <unordered_map>

#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/text/jfont.h"

namespace {

// Faces named by older documents and by the interface, and their stand-ins.
const struct {
    const char *name;
    const char *face;
} kAliases[] = {
    {"Arial", "Liberation Sans"},     {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"}, {"Courier", "Liberation Mono"},
    {"Tahoma", "Liberation Sans"},    {"MS Shell Dlg", "Liberation Sans"},
    {"Lucida Grande", "DejaVu Sans"},
};

// The installed families by lower-case name, read once.
const std::unordered_map<std::string, juce::String> &installed_families() {
    static const std::unordered_map<std::string, juce::String> families = [] {
        std::unordered_map<std::string, juce::String> m;
        for (const juce::String &name : juce::Font::findAllTypefaceNames())
            m.emplace(name.toLowerCase().toStdString(), name);
        return m;
    }();
    return families;
}

char g_default_face[128] = "";
juce::String g_default_sans;  // as given; empty until set

}  // namespace

namespace rux::graphics {

void installed_faces_read() { installed_families(); }

juce::String toolkit_face(const juce::String &name) {
    fonts_wait();
    if (name.isEmpty() || name == juce::Font::getDefaultSansSerifFontName() ||
        name == juce::Font::getDefaultSerifFontName() || name == juce::Font::getDefaultMonospacedFontName())
        return name.isEmpty() ? juce::Font::getDefaultSansSerifFontName() : name;
    juce::String face = name;
    for (const auto &a : kAliases)
        if (name.equalsIgnoreCase(a.name)) face = a.face;
    const auto &families = installed_families();
    auto it = families.find(face.toLowerCase().toStdString());
    // A face the system does not have is drawn in the toolkit's default face.
    return it != families.end() ? it->second : juce::Font::getDefaultSansSerifFontName();
}

void set_fallback_face(const juce::String &name) {
    juce::Font::setFallbackFontName(name.isEmpty() ? juce::String() : toolkit_face(name));
}

void set_default_sans_serif(const juce::String &name) {
    g_default_sans = name;
    // The face first: finding it waits for the font threads, which may still be making the
    // toolkit's default look-and-feel.
    const juce::String face = toolkit_face(name);
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName(face);
}

}  // namespace rux::graphics

extern "C" {

void jfont_init_defaultface(void) {
    rux::graphics::fonts_wait();
    juce::String name = g_default_sans;
    if (name.isEmpty()) {
        // Nothing set: the face the toolkit draws its default sans-serif text in.
        juce::Font plain(juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain);
        if (auto typeface = plain.getTypefacePtr()) name = typeface->getName();
    }
    const std::string text = name.toStdString();
    std::strncpy(g_default_face, text.c_str(), sizeof(g_default_face) - 1);
    g_default_face[sizeof(g_default_face) - 1] = 0;
}

const char *jfont_get_defaultface(void) { return g_default_face; }

long jfont_name_is_arial(const char *name) { return name && std::strcmp(name, "Arial") == 0; }

}  // extern "C"
