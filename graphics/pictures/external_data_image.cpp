// Toolkit pixel data over caller memory.
#include "graphics/pictures/external_data_image.h"

#include <cstring>

namespace rux::graphics {

// Wraps the pixels in place without copying, so `data` must stay valid until this object is
// destroyed. `lineStride` is the distance in bytes between row starts.
ExternalDataImage::ExternalDataImage(juce::Image::PixelFormat format, int width, int height, unsigned char *data,
                                     int lineStride, t_jsurface_freefun freefun, void *freearg)
    : juce::ImagePixelData(format, width, height),
      data_(data),
      lineStride_(lineStride),
      pixelStride_(pixelStrideFor(format)),
      freefun_(freefun),
      freearg_(freearg) {}

ExternalDataImage::~ExternalDataImage() {
    // The callback receives `freearg_`, not the pixel pointer.
    if (freefun_) freefun_(freearg_);
}

int ExternalDataImage::pixelStrideFor(juce::Image::PixelFormat format) {
    return format == juce::Image::RGB ? 3 : 4;
}

std::unique_ptr<juce::LowLevelGraphicsContext> ExternalDataImage::createLowLevelContext() {
    // Announced before any drawing happens, so listeners holding something derived from the old
    // pixels can drop it.
    sendDataChangeMessage();
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer>(juce::Image(this));
}

// A copy owns its pixels: it is an ordinary software image.
juce::ImagePixelData::Ptr ExternalDataImage::clone() {
    // Left uncleared, because the loop below writes every pixel.
    juce::Image copy(pixelFormat, width, height, false, juce::SoftwareImageType());
    juce::Image::BitmapData dst(copy, juce::Image::BitmapData::writeOnly);
    // Copied pixel by pixel because the two images may differ in row and pixel stride; the smaller
    // pixel stride bounds each copy, so a 4-byte pixel going into a 1-byte one passes on just its
    // first byte.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(dst.getPixelPointer(x, y), data_ + static_cast<size_t>(y) * static_cast<size_t>(lineStride_) +
                                                       static_cast<size_t>(x) * static_cast<size_t>(pixelStride_),
                        static_cast<size_t>(juce::jmin(dst.pixelStride, pixelStride_)));
    return copy.getPixelData();
}

std::unique_ptr<juce::ImageType> ExternalDataImage::createType() const {
    return std::make_unique<juce::SoftwareImageType>();
}

void ExternalDataImage::initialiseBitmapData(juce::Image::BitmapData &bitmap, int x, int y,
                                             juce::Image::BitmapData::ReadWriteMode mode) {
    // With 4-byte pixels and 64-byte rows, x = 2 and y = 1 give 8 + 64 = 72.
    const size_t offset = static_cast<size_t>(x) * static_cast<size_t>(pixelStride_) +
                          static_cast<size_t>(y) * static_cast<size_t>(lineStride_);
    bitmap.data = data_ + offset;
    // What remains from that pixel to the end of the last row: for ten such rows, 640 - 72 = 568
    // bytes.
    bitmap.size = static_cast<size_t>(height) * static_cast<size_t>(lineStride_) - offset;
    bitmap.pixelFormat = pixelFormat;
    bitmap.lineStride = lineStride_;
    bitmap.pixelStride = pixelStride_;
    // Sent when access is granted, before the caller has written anything; read-only access leaves
    // listeners undisturbed.
    if (mode != juce::Image::BitmapData::readOnly) sendDataChangeMessage();
}

}  // namespace rux::graphics
