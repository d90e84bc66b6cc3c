// One press of the rotated-text window, drawn through the graphics interface
// (read the font, make it turned, select it, delete the old one, the marker,
// the label), against the floor: the same marker and label drawn with plain
// cairo, a cached FreeType face and cairo_rotate. Both run through the same
// sequence of angles and points on a context of the window's client size.

#include "gdi/gdi.h"

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 419;
constexpr int kHeight = 261;

struct Press {
    int x;
    int y;
    int escapement;
    std::string ansiLabel; // "123.4\xB0"
    std::string utf8Label; // "123.4°"
};

// Angles of 100.0 to 359.9 degrees, so every label is six bytes long.
const std::vector<Press>& Presses() {
    static const std::vector<Press> presses = [] {
        std::mt19937 random;
        std::uniform_int_distribution<int> angle(1000, 3599);
        std::uniform_int_distribution<int> x(0, kWidth - 1);
        std::uniform_int_distribution<int> y(0, kHeight - 1);
        std::vector<Press> made;
        for (int i = 0; i < 4096; ++i) {
            const int a = angle(random);
            char digits[24];
            std::snprintf(digits, sizeof digits, "%d.%d", a / 10, a % 10);
            made.push_back(Press{x(random), y(random), a, std::string(digits) + "\xB0",
                                 std::string(digits) + "\xC2\xB0"});
        }
        return made;
    }();
    return presses;
}

LOGFONTA DesignFont() {
    LOGFONTA lf{};
    lf.lfHeight = -16;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(lf.lfFaceName, "Arial");
    return lf;
}

void GdiPress(benchmark::State& state) {
    const HDC dc = CreateMemoryDC(kWidth, kHeight);
    const LOGFONTA design = DesignFont();
    HFONT font = CreateFontIndirectA(&design);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    std::size_t i = 0;
    for (auto _ : state) {
        const Press& press = Presses()[i++ % Presses().size()];
        LOGFONTA lf;
        GetObjectA(font, sizeof lf, &lf);
        lf.lfEscapement = press.escapement;
        const HFONT turned = CreateFontIndirectA(&lf);
        SelectObject(dc, turned);
        DeleteObject(font);
        font = turned;
        Rectangle(dc, press.x - 1, press.y - 1, press.x + 1, press.y + 1);
        TextOutA(dc, press.x, press.y, press.ansiLabel.data(), int(press.ansiLabel.size()));
    }
    DeleteObject(font);
    DeleteDC(dc);
}
BENCHMARK(GdiPress);

cairo_font_face_t* ArialFace() {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Arial"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return face;
}

void CairoFloor(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_font_face_t* face = ArialFace();
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, 16);
    cairo_set_font_options(cr, options);
    std::size_t i = 0;
    for (auto _ : state) {
        const Press& press = Presses()[i++ % Presses().size()];
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, press.x - 1, press.y - 1, 2, 2);
        cairo_fill(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        cairo_save(cr);
        cairo_translate(cr, press.x, press.y);
        cairo_rotate(cr, -press.escapement * std::numbers::pi / 1800);
        cairo_move_to(cr, 0, 15);
        cairo_show_text(cr, press.utf8Label.c_str());
        cairo_restore(cr);
        cairo_surface_flush(surface);
    }
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(face);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(CairoFloor);

} // namespace

BENCHMARK_MAIN();
