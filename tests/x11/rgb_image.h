#pragma once
// Pixels read back from the X server, for checks and failure pictures.

#include <cstdint>
#include <string>
#include <vector>

namespace x11test {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// "#rrggbb", for failure messages.
std::string ToString(const Rgb& colour);

class RgbImage {
public:
    RgbImage() = default;
    // Black, width x height; negative sizes count as 0.
    RgbImage(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Throws std::out_of_range outside the image.
    Rgb PixelAt(int x, int y) const;
    void SetPixel(int x, int y, Rgb colour);
    // How many pixels have exactly this colour.
    int Count(Rgb colour) const;
    // Writes a PNG, for looking at a failure; false when it cannot.
    bool WritePng(const std::string& path) const;
    friend bool operator==(const RgbImage&, const RgbImage&) = default;

private:
    std::size_t IndexOf(int x, int y) const;

    int width_ = 0;
    int height_ = 0;
    std::vector<Rgb> pixels_;
};

} // namespace x11test
