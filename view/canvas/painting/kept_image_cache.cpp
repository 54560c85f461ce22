/*
 * Paints a component from an image kept between paints and redraws only what is no longer valid in
 * it. Invalidations shrink the valid region; the next paint fills the gaps and marks the whole
 * bounds valid. A counter shared by all these caches, above 0 while a KeptImagesWhileHidden lives,
 * stops the image from being released and lets a whole invalidation be undone by the
 * keptimage_moved that follows it.
 */
#include "kept_image_cache.h"

namespace {

// A count, not a flag, so that guards may nest.
int g_keeping = 0;  // on the message thread only

class KeptImageCache : public juce::CachedComponentImage {
public:
    explicit KeptImageCache(juce::Component &c) : owner(c) {}

    void paint(juce::Graphics &g) override {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const juce::Rectangle<int> bounds = owner.getLocalBounds();
        const juce::Rectangle<int> pixels = bounds * scale;
        if (!keptimage_fits(pixels.getWidth(), pixels.getHeight())) {
            image = juce::Image();
            valid.clear();
            owner.paintEntireComponent(g, false);
            return;
        }
        // Pixels of another size or scale are of no use: 100 by 20 units at scale 1.5 need an
        // image of 150 by 30.
        if (!image.isValid() || image.getBounds() != pixels || scale != imageScale) {
            image = juce::Image(owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, std::max(1, pixels.getWidth()),
                                std::max(1, pixels.getHeight()), !owner.isOpaque());
            imageScale = scale;
            valid.clear();
        }
        if (!valid.containsRectangle(bounds)) {
            juce::Graphics ig(image);
            auto &context = ig.getInternalContext();
            context.addTransform(juce::AffineTransform::scale(scale));
            // What is still valid is clipped away, so neither the clearing nor the painting below
            // touches it.
            for (const auto &r : valid) context.excludeClipRectangle(r);
            if (!owner.isOpaque()) {
                context.setFill(juce::Colours::transparentBlack);
                // Replaces the pixels instead of blending, or the old picture would show through.
                context.fillRect(bounds, true);
                context.setFill(juce::Colours::black);
            }
            // Painted without the component's alpha, which is applied once, when the image is
            // drawn.
            owner.paintEntireComponent(ig, true);
        }
        valid = bounds;
        mayRestore = false;
        g.setColour(juce::Colours::black.withAlpha(owner.getAlpha()));
        g.drawImageTransformed(image,
                               juce::AffineTransform::scale(static_cast<float>(bounds.getWidth()) / static_cast<float>(image.getWidth()),
                                                            static_cast<float>(bounds.getHeight()) / static_cast<float>(image.getHeight())),
                               false);
    }

    bool invalidateAll() override {
        // While the canvas is hidden the toolkit calls this for a move as well as for a
        // repaint; the move callback that follows at once tells which it was.
        mayRestore = g_keeping > 0;
        // Must be copied before the clear, for moved() to put back.
        if (mayRestore) beforeMove = valid;
        valid.clear();
        return true;
    }

    bool invalidate(const juce::Rectangle<int> &area) override {
        // Content has changed, so a later move must not bring the old region back.
        mayRestore = false;
        valid.subtract(area);
        return true;
    }

    // The component moved without changing its size: what it painted still holds.
    void moved() {
        // At another size the saved region would not match the image.
        if (mayRestore && image.isValid() && image.getBounds() == owner.getLocalBounds() * imageScale) valid = beforeMove;
        mayRestore = false;
    }

    void releaseResources() override {
        if (g_keeping == 0) image = juce::Image();
    }

private:
    juce::Component &owner;
    juce::Image image;
    float imageScale = 1.0f;
    juce::RectangleList<int> valid;
    juce::RectangleList<int> beforeMove;  // what was valid before the last hidden invalidation
    bool mayRestore = false;
};

}  // namespace

void keptimage_setbuffered(juce::Component &c, bool buffered) {
    if (!buffered) {
        c.setCachedComponentImage(nullptr);
    } else if (!c.getCachedComponentImage()) {
        // The component owns the cache and deletes it when it is replaced.
        c.setCachedComponentImage(new KeptImageCache(c));
    }
}

void keptimage_moved(juce::Component &c) {
    if (auto *kept = dynamic_cast<KeptImageCache *>(c.getCachedComponentImage())) kept->moved();
}

KeptImagesWhileHidden::KeptImagesWhileHidden() { ++g_keeping; }

KeptImagesWhileHidden::~KeptImagesWhileHidden() { --g_keeping; }
