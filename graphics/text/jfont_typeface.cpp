#include "graphics/text/jfont_typeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>
#include <functional>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/fonts/plat_font_watch.h"

namespace juce {
// The toolkit's hook for making the typeface of a font, which its look-and-feels set to
// themselves when they are made.
using GetTypefaceForFont = Typeface::Ptr (*)(const Font &);
extern GetTypefaceForFont juce_getTypefaceForFont;
}  // namespace juce

namespace rux::graphics {

namespace {

// What the toolkit's hook was before ours: its look-and-feel's, or none.
std::atomic<juce::GetTypefaceForFont> g_toolkit_hook{nullptr};

// A glyph's outline, in font units, as a path normalised to a height of 1 with y going down.
// Each contour starts on its first on-curve point, or on the midpoint its first and last
// control points imply; two control points in a row imply the on-curve point between them.
// Implied points are taken between the scaled coordinates, as the toolkit's own reader takes
// them, so that glyphs come out the same to the last bit of antialiasing.
bool outline_path(const FT_Outline &outline, float scale, juce::Path &path) {
    auto at = [&](int i) { return juce::Point<float>(scale * static_cast<float>(outline.points[i].x),
                                                     -scale * static_cast<float>(outline.points[i].y)); };
    auto tag = [&](int i) { return FT_CURVE_TAG(outline.tags[i]); };
    auto mid = [](juce::Point<float> a, juce::Point<float> b) { return (a + b) * 0.5f; };
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        const int last = outline.contours[c];
        if (last < first || last >= outline.n_points) return false;
        for (int i = first; i <= last; ++i) {
            const juce::Point<float> p = at(i);
            if (i == first) {
                if (tag(i) == FT_CURVE_TAG_CONIC)
                    path.startNewSubPath(tag(last) == FT_CURVE_TAG_ON ? at(last) : mid(p, at(last)));
                else
                    path.startNewSubPath(p);
            }
            if (tag(i) == FT_CURVE_TAG_ON) {
                if (i != first) path.lineTo(p);
            } else if (tag(i) == FT_CURVE_TAG_CONIC) {
                const int next = i == last ? first : i + 1;
                juce::Point<float> to = at(next);
                if (tag(next) == FT_CURVE_TAG_CONIC) to = mid(p, to);
                else ++i;  // the on-curve point ends this curve
                path.quadraticTo(p, to);
            } else {
                // A cubic curve: two control points, then an on-curve point (the contour's first
                // when this is its end).
                const int c2 = i + 1, end = i == last - 1 ? first : i + 2;
                if (i >= last || tag(c2) != FT_CURVE_TAG_CUBIC || tag(end) != FT_CURVE_TAG_ON) return false;
                path.cubicTo(p, at(c2), at(end));
                i += 2;
            }
        }
        path.closeSubPath();
        first = last + 1;
    }
    return true;
}

class KernedTypeface final : public juce::CustomTypeface {
public:
    // The face belongs to the toolkit's typeface, which this one keeps alive and never asks for
    // a glyph.
    KernedTypeface(juce::Typeface::Ptr chosen, FT_Face face) : chosen_(std::move(chosen)), face_(face) {
        height_ = static_cast<float>(face->ascender - face->descender);
        setCharacteristics(chosen_->getName(), chosen_->getStyle(), static_cast<float>(face->ascender) / height_, L' ');
        kerned_ = (face->face_flags & FT_FACE_FLAG_KERNING) != 0;
    }

    float getStringWidth(const juce::String &text) override {
        load_all(text);
        return CustomTypeface::getStringWidth(text);
    }

    void getGlyphPositions(const juce::String &text, juce::Array<int> &glyphs, juce::Array<float> &offsets) override {
        load_all(text);
        CustomTypeface::getGlyphPositions(text, glyphs, offsets);
    }

protected:
    bool loadGlyphIfPossible(juce::juce_wchar c) override {
        tried(c);
        const FT_UInt glyph = FT_Get_Char_Index(face_, static_cast<FT_ULong>(c));
        const FT_Int32 flags = FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING;
        if (FT_Load_Glyph(face_, glyph, flags) != 0 || face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
        const float scale = 1.0f / height_;
        juce::Path shape;
        if (!outline_path(face_->glyph->outline, scale, shape)) return false;
        addGlyph(c, shape, static_cast<float>(face_->glyph->metrics.horiAdvance) * scale);
        if (kerned_) kern(c, glyph);
        loaded_.emplace_back(c, glyph);
        return true;
    }

private:
    float kerning(FT_UInt left, FT_UInt right) const {
        FT_Vector k{};
        if (FT_Get_Kerning(face_, left, right, FT_KERNING_UNSCALED, &k) != 0) return 0;
        return static_cast<float>(k.x) / height_;
    }

    // The pairs of the new glyph with itself and with every glyph loaded before it, both ways:
    // together with the pairs added when later glyphs load, each loaded glyph holds its pair
    // with every other loaded glyph, which is all that measuring ever asks for. A character the
    // face does not map (glyph 0) is never the second of a pair.
    void kern(juce::juce_wchar c, FT_UInt glyph) {
        for (const auto &[other, other_glyph] : loaded_) {
            if (other_glyph != 0)
                if (const float k = kerning(glyph, other_glyph); k != 0) addKerningPair(c, other, k);
            if (glyph != 0)
                if (const float k = kerning(other_glyph, glyph); k != 0) addKerningPair(other, c, k);
        }
        if (glyph != 0)
            if (const float k = kerning(glyph, glyph); k != 0) addKerningPair(c, c, k);
    }

    void tried(juce::juce_wchar c) {
        if (c >= 0 && c < 128) ascii_tried_[c] = true;
        else tried_.insert(c);
    }
    bool was_tried(juce::juce_wchar c) const {
        return c >= 0 && c < 128 ? ascii_tried_[c] : tried_.count(c) != 0;
    }

    // Every character of the text loaded before its spacing is read, so that the pair of a
    // character with the one after it exists when the first one's spacing is asked.
    void load_all(const juce::String &text) {
        for (auto p = text.getCharPointer(); !p.isEmpty();) {
            const juce::juce_wchar c = p.getAndAdvance();
            if (!was_tried(c)) loadGlyphIfPossible(c);
        }
    }

    juce::Typeface::Ptr chosen_;
    FT_Face face_;
    float height_ = 1;
    bool kerned_ = false;
    std::vector<std::pair<juce::juce_wchar, FT_UInt>> loaded_;  // with their glyphs, 0 for none
    bool ascii_tried_[128] = {};
    std::unordered_set<juce::juce_wchar> tried_;
};

}  // namespace

juce::Typeface::Ptr kerned_typeface_from(const std::function<juce::Typeface::Ptr()> &choose) {
    plat::FontOpenWatch watch;
    juce::Typeface::Ptr chosen = choose();
    FT_Face face = watch.face();
    // A typeface the toolkit found no face file for, or made from memory, stays the toolkit's;
    // one already ours (the hook asked the default look-and-feel) is not wrapped again.
    if (!chosen || !face || face->ascender - face->descender <= 0 || dynamic_cast<KernedTypeface *>(chosen.get()))
        return chosen;
    return new KernedTypeface(chosen, face);
}

juce::Typeface::Ptr kerned_typeface_for(const juce::Font &font) {
    juce::Typeface::Ptr made = kerned_typeface_from([&font] {
        const juce::GetTypefaceForFont toolkit = g_toolkit_hook.load(std::memory_order_acquire);
        return toolkit ? toolkit(font) : juce::Font::getDefaultTypefaceForFont(font);
    });
    // The toolkit's default look-and-feel may have been made just now, taking the hook back.
    typefaces_install();
    return made;
}

void typefaces_install() {
    // Fonts are made on more than one thread; the toolkit's own writers of the hook are its
    // look-and-feels, made on the main thread.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    const juce::GetTypefaceForFont now = juce::juce_getTypefaceForFont;
    if (now == kerned_typeface_for) return;
    g_toolkit_hook.store(now, std::memory_order_release);
    juce::juce_getTypefaceForFont = kerned_typeface_for;
}

}  // namespace rux::graphics
