// Image pixels that live in memory the caller owns.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include "rux_jgraphics.h"

namespace rux::graphics {

// Toolkit pixel data over caller memory: never frees the memory itself, but calls the free
// function (when one was given) when it is destroyed.
class ExternalDataImage : public juce::ImagePixelData {
public:
    ExternalDataImage(juce::Image::PixelFormat format, int width, int height, unsigned char *data, int lineStride,
                      t_jsurface_freefun freefun, void *freearg);
    ~ExternalDataImage() override;

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    Ptr clone() override;
    std::unique_ptr<juce::ImageType> createType() const override;
    void initialiseBitmapData(juce::Image::BitmapData &bitmap, int x, int y,
                              juce::Image::BitmapData::ReadWriteMode mode) override;

    // Bytes per pixel of the interface's formats: 3 for RGB, 4 for ARGB and alpha-only.
    static int pixelStrideFor(juce::Image::PixelFormat format);

private:
    unsigned char *data_;
    const int lineStride_;
    const int pixelStride_;
    t_jsurface_freefun freefun_;
    void *freearg_;
};

}  // namespace rux::graphics
