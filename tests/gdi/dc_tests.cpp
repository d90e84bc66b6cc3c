// Device contexts over surfaces the caller makes: the context holds its own
// reference, reads pixels back only from images, and saves PNGs.

#include "gdi_test_support.h"

#include <cairo.h>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

TEST(SurfaceDC, KeepsTheSurfaceAliveAndDrawsOntoIt) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
    const HDC dc = CreateSurfaceDC(image);
    ASSERT_TRUE(dc);
    EXPECT_EQ(GetDCSurface(dc), image);
    cairo_surface_destroy(image);                // the context's reference remains
    // Pixel (5, 5) is read before and after drawing; it lies inside the rectangle from 2 to 8, so
    // the brush's fill is what changes it.
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 0)); // fully transparent reads as black
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(dc, red);
    ASSERT_TRUE(Rectangle(dc, 2, 2, 8, 8));
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));
    // The brush is still selected into the context, so the context is deleted first.
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(red));
}

TEST(SurfaceDC, OnASurfaceThatIsNoImageDrawsButReadsNothingBack) {
    // A recording surface keeps drawing operations instead of pixels; null extents leave it
    // unbounded.
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    const HDC dc = CreateSurfaceDC(recording);
    cairo_surface_destroy(recording);
    ASSERT_TRUE(dc);
    EXPECT_TRUE(Rectangle(dc, 10, 20, 30, 40));
    EXPECT_TRUE(TextOutA(dc, 100, 100, "Abc", 3));
    // The point lies inside the rectangle just drawn, so the failure comes from the kind of
    // surface, not from the position.
    EXPECT_EQ(GetPixel(dc, 15, 25), CLR_INVALID);
    EXPECT_FALSE(SaveDCToPng(dc, "/dev/null"));
    double x = 0, y = 0, width = 0, height = 0;
    // The ink extents show what was drawn without reading pixels: left and top are the rectangle's
    // corner, and as it ends at x = 30, only the text can reach past 100.
    cairo_recording_surface_ink_extents(GetDCSurface(dc), &x, &y, &width, &height);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_GT(x + width, 100); // the text went there too
    DeleteDC(dc);
}

TEST(SurfaceDC, RefusesSurfacesInError) {
    // For a negative size cairo returns a surface in an error state, not a null pointer.
    cairo_surface_t* broken = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, -1);
    EXPECT_FALSE(CreateSurfaceDC(broken));
    cairo_surface_destroy(broken);
}

TEST(SaveDCToPng, WritesAPngOfTheContext) {
    gdi_test::MemoryDC dc(8, 8);
    Rectangle(dc, 0, 0, 4, 4);
    // The process id keeps test processes running at once from sharing a file.
    const std::string path = "/tmp/gdi-tests-" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(SaveDCToPng(dc, path.c_str()));
    std::ifstream file(path, std::ios::binary);
    std::string signature(8, '\0');
    file.read(signature.data(), 8);
    EXPECT_EQ(signature, "\x89PNG\r\n\x1a\n");
    std::remove(path.c_str());
    EXPECT_FALSE(SaveDCToPng(dc, "/nonexistent-directory/x.png"));
}

} // namespace
