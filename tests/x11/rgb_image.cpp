/*
 * Holds an image as one row-major array of colours and can save it as a PNG through cairo. Reads
 * and writes of single pixels go through one bounds-checked index calculation, so a bad coordinate
 * throws instead of touching a neighbouring row. Saving copies the pixels into a temporary cairo
 * surface and reports failure by its result, not by an exception of its own.
 */
#include "rgb_image.h"

#include <algorithm>
#include <cairo.h>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace x11test {

std::string ToString(const Rgb& colour) {
    // Seven characters and the terminating NUL: {1, 2, 255} gives "#0102ff".
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.r, colour.g, colour.b);
    return text;
}

// The pixel count uses the clamped members, not the parameters. That relies on width_ and height_
// being declared before pixels_, since members are initialised in declaration order.
RgbImage::RgbImage(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {}

std::size_t RgbImage::IndexOf(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") is outside the image of " + std::to_string(width_) + "x" +
                                std::to_string(height_));
    }
    // In an image 3 wide, (2, 1) is 1 * 3 + 2 = 5. The factors are widened first so that the
    // product is not computed in int.
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
}

Rgb RgbImage::PixelAt(int x, int y) const {
    return pixels_[IndexOf(x, y)];
}

void RgbImage::SetPixel(int x, int y, Rgb colour) {
    pixels_[IndexOf(x, y)] = colour;
}

int RgbImage::Count(Rgb colour) const {
    return static_cast<int>(std::ranges::count(pixels_, colour));
}

bool RgbImage::WritePng(const std::string& path) const {
    if (width_ == 0 || height_ == 0) {
        return false;
    }
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_), cairo_surface_destroy);
    // Cairo reports a failed creation through the surface's status, not by a null pointer, so this
    // has to be asked before the data is used.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return false;
    }
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    // Cairo chooses the row length in bytes, which may exceed width * 4, so each row start is
    // computed from the stride.
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height_; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width_; ++x) {
            const Rgb p = PixelAt(x, y);
            // CAIRO_FORMAT_RGB24 keeps a pixel in a native-endian 32-bit word with the top byte
            // unused: {1, 2, 3} becomes 0x00010203.
            row[x] = (std::uint32_t{p.r} << 16) | (std::uint32_t{p.g} << 8) | p.b;
        }
    }
    // Cairo must be told that the pixels were changed behind its back before it reads the surface
    // again.
    cairo_surface_mark_dirty(surface.get());
    return cairo_surface_write_to_png(surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

} // namespace x11test
