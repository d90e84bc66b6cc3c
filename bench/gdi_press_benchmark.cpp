// One press of the rotated-text window, drawn through the graphics interface
// (read the font, make it turned, select it, delete the old one, the marker,
// the label), against the floor: the same marker and label drawn with plain
// cairo, a cached FreeType face and cairo_rotate. Both run through the same
// sequence of angles and points on a context of the window's client size.

#include "gdi/gdi.h"
#include "press_sequence.h"

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <numbers>

namespace {

using press_sequence::DesignFont;
using press_sequence::DrawPress;
using press_sequence::kHeight;
using press_sequence::kWidth;
using press_sequence::Press;
using press_sequence::Presses;

void GdiPress(benchmark::State& state) {
    const HDC dc = CreateMemoryDC(kWidth, kHeight);
    const LOGFONTA design = DesignFont();
    HFONT font = CreateFontIndirectA(&design);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    std::size_t i = 0;
    for (auto _ : state) {
        DrawPress(dc, font, Presses()[i++ % Presses().size()]);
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
