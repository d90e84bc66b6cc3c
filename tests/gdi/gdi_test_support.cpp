/*
 * Reads contexts back through GetPixel alone, so tests judge a drawing by its pixels and not by
 * the library's inner state. Each helper walks its area row by row and changes nothing.
 */
#include "gdi_test_support.h"

#include <algorithm>
#include <cstdio>

namespace gdi_test {

std::optional<Box> InkBox(HDC dc, int width, int height, COLORREF background) {
    std::optional<Box> box;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Outside the image GetPixel gives CLR_INVALID, which would count as ink, so width and
            // height must not exceed the context's.
            if (GetPixel(dc, x, y) == background) {
                continue;
            }
            if (!box) {
                box = Box{x, y, x + 1, y + 1};
            }
            box->left = std::min(box->left, x);
            box->top = std::min(box->top, y);
            box->right = std::max(box->right, x + 1);
            box->bottom = std::max(box->bottom, y + 1);
        }
    }
    return box;
}

int DifferingPixels(HDC a, HDC b, int width, int height) {
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            differing += GetPixel(a, x, y) != GetPixel(b, x, y) ? 1 : 0;
        }
    }
    return differing;
}

std::string PixelsAround(HDC dc, int x, int y, int radius) {
    std::string text;
    for (int row = y - radius; row <= y + radius; ++row) {
        for (int column = x - radius; column <= x + radius; ++column) {
            // Room for a space, eight digits and the NUL: CLR_INVALID prints as FFFFFFFF, not six
            // digits.
            char cell[10];
            std::snprintf(cell, sizeof cell, " %06X", unsigned(GetPixel(dc, column, row)));
            text += cell;
        }
        text += '\n';
    }
    return text;
}

} // namespace gdi_test
