// Reading a window's pixels back from the screen.
#include "x_display.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <stdexcept>

namespace x11test {
namespace {

// XCB hands over replies allocated with malloc, which the caller must release with free. A null
// reply may be wrapped too, as unique_ptr skips the deleter for it.
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T> Reply<T> Own(T* reply) {
    return Reply<T>(reply, &std::free);
}

// How the server packs a pixel of one depth. bitsPerPixel can exceed the depth, as when depth 24
// is stored in 32 bits, and scanlinePad is in bits as well.
struct PixelLayout {
    int bitsPerPixel = 0;
    int scanlinePad = 0;
    bool lsbFirst = true;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
};

// Visuals are listed per depth and per screen, so all three levels are walked. The result points
// into the connection's setup data: it must not be freed and ends with the connection.
const xcb_visualtype_t* FindVisual(const xcb_setup_t* setup, xcb_visualid_t id) {
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem > 0; xcb_screen_next(&screen)) {
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem > 0;
             xcb_depth_next(&depth)) {
            for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0;
                 xcb_visualtype_next(&visual)) {
                if (visual.data->visual_id == id) {
                    return visual.data;
                }
            }
        }
    }
    return nullptr;
}

PixelLayout LayoutOf(xcb_connection_t* c, std::uint8_t depth, xcb_visualid_t visualId) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    PixelLayout layout;
    layout.lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    // A depth the server does not list leaves bitsPerPixel at 0, which the check below turns into
    // an exception.
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f)) {
        if (f.data->depth == depth) {
            layout.bitsPerPixel = f.data->bits_per_pixel;
            layout.scanlinePad = f.data->scanline_pad;
        }
    }
    const xcb_visualtype_t* visual = FindVisual(setup, visualId);
    // Whole pixels of 3 or 4 bytes are what PixelValue can gather into its 32-bit result.
    if (!visual || (layout.bitsPerPixel != 24 && layout.bitsPerPixel != 32)) {
        throw std::runtime_error("window pixels of depth " + std::to_string(depth) +
                                 " cannot be read back");
    }
    layout.redMask = visual->red_mask;
    layout.greenMask = visual->green_mask;
    layout.blueMask = visual->blue_mask;
    return layout;
}

std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask) {
    // countr_zero of 0 is 32, and shifting a 32-bit value that far is undefined.
    if (mask == 0) {
        return 0;
    }
    const std::uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    const std::uint32_t max = mask >> std::countr_zero(mask);
    // Scales the channel to 0..255. With mask 0xf800 the maximum is 31, so a value of 16 becomes
    // 16 * 255 / 31 = 131; an 8-bit channel is unchanged.
    return static_cast<std::uint8_t>(value * 255 / max);
}

std::uint32_t PixelValue(const std::uint8_t* p, int bytes, bool lsbFirst) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        // The bytes 1, 2, 3 give 0x030201 when the least significant comes first and 0x010203
        // otherwise, whatever this machine's own byte order is.
        const int shift = lsbFirst ? 8 * i : 8 * (bytes - 1 - i);
        value |= std::uint32_t{p[i]} << shift;
    }
    return value;
}

// Copies an image reply of width x height into the target at (left, top).
void CopyImage(const xcb_get_image_reply_t& reply, const PixelLayout& layout, int width, int height,
               int left, int top, RgbImage& target) {
    const int bytesPerPixel = layout.bitsPerPixel / 8;
    const int padBits = layout.scanlinePad;
    // Rows are padded to a multiple of padBits. Three pixels of 24 bits are 72 bits, rounded up to
    // 96 with a pad of 32, so a row takes 12 bytes.
    const int stride = ((width * layout.bitsPerPixel + padBits - 1) / padBits) * padBits / 8;
    const std::uint8_t* data = xcb_get_image_data(&reply);
    const int length = xcb_get_image_data_length(&reply);
    // Checked before the loops, which read the data without further bounds checks.
    if (length < stride * height) {
        throw std::runtime_error("the X server sent a short image");
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel =
                PixelValue(data + y * stride + x * bytesPerPixel, bytesPerPixel, layout.lsbFirst);
            target.SetPixel(left + x, top + y,
                            Rgb{Channel(pixel, layout.redMask), Channel(pixel, layout.greenMask),
                                Channel(pixel, layout.blueMask)});
        }
    }
}

} // namespace

RgbImage XDisplay::Capture(xcb_window_t window) const {
    const WindowGeometry where = Geometry(window);
    // Made at the window's full size and black, so parts that lie off the screen stay black and
    // coordinates stay those of the window.
    RgbImage image(where.width, where.height);
    // The part of the client area on the screen, in window coordinates.
    const int left = std::max(0, -where.x);
    // The X server refuses an image request that reaches beyond the screen, so the rectangle is
    // clipped first. A window at x = -10 starts at column 10; one 100 wide at x = 1000 on a
    // 1024-pixel screen ends at column 24.
    const int top = std::max(0, -where.y);
    const int right = std::min(where.width, screen_->width_in_pixels - where.x);
    const int bottom = std::min(where.height, screen_->height_in_pixels - where.y);
    // A window wholly off the screen is no error: the black image is returned without asking for
    // pixels.
    if (right <= left || bottom <= top) {
        return image;
    }
    // Needed for the window's visual, whose masks say where each colour lies in a pixel.
    auto attributes = Own(xcb_get_window_attributes_reply(
        Connection(), xcb_get_window_attributes(Connection(), window), nullptr));
    xcb_generic_error_t* error = nullptr;
    auto reply = Own(xcb_get_image_reply(
        Connection(),
        xcb_get_image(Connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, window,
                      static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                      static_cast<std::uint16_t>(right - left),
                      static_cast<std::uint16_t>(bottom - top), ~0u),
        &error));
    if (!reply || !attributes) {
        // error is set only when the image request itself failed with an X error. If just the
        // attributes are missing, or the connection broke, the code is told as 0.
        const int code = error ? error->error_code : 0;
        // The error is allocated by XCB and not held by Own, so it is released before the throw;
        // free accepts null.
        std::free(error);
        throw std::runtime_error("cannot read the pixels of window " + std::to_string(window) +
                                 " (X error " + std::to_string(code) + "; is it viewable?)");
    }
    const PixelLayout layout = LayoutOf(Connection(), reply->depth, attributes->visual);
    // The reply starts at the clipped corner, so left and top shift its pixels back to their place
    // in the window.
    CopyImage(*reply, layout, right - left, bottom - top, left, top, image);
    return image;
}

} // namespace x11test
