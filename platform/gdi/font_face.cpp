#include "gdi/font_face.h"

#include "gdi/cairo_handles.h"
#include "gdi/font_matching_load.h"
#include "gdi/recent_cache.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace gdi {
namespace {

// Fonts that differ only in size or escapement share a face; a few dozen
// requests cover any real program, and an endless stream of new names cannot
// grow the cache without bound.
constexpr std::size_t kFaceCacheSize = 64;

// Kept matches of warmed faces not yet asked for: the faces of a program's
// first fonts, a few at most.
constexpr std::size_t kKeptMatches = 8;

// Plain data, so that a match made on a warming thread can be handed over.
struct FontMatch {
    std::string file;
    int index = 0;
    std::string family;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
};

FcPatternPtr RequestPattern(const FaceRequest& request) {
    FcPatternPtr pattern(FcPatternCreate());
    if (!pattern) {
        return nullptr;
    }
    FcPatternAddString(pattern.get(), FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(request.family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, request.weight);
    FcPatternAddInteger(pattern.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

// Fontconfig's best match with a file behind it; an empty file when the
// configuration knows no font at all.
FontMatch MatchFont(const FaceRequest& request) {
    FontMatch match;
    FcPatternPtr pattern = RequestPattern(request);
    if (!pattern) {
        return match;
    }
    FcResult result = FcResultNoMatch;
    const FcPatternPtr found(FcFontMatch(nullptr, pattern.get(), &result));
    if (!found) {
        return match;
    }
    FcChar8* text = nullptr;
    if (FcPatternGetString(found.get(), FC_FILE, 0, &text) == FcResultMatch && text) {
        match.file = reinterpret_cast<const char*>(text);
    }
    if (FcPatternGetString(found.get(), FC_FAMILY, 0, &text) == FcResultMatch && text) {
        match.family = reinterpret_cast<const char*>(text);
    }
    FcPatternGetInteger(found.get(), FC_INDEX, 0, &match.index);
    FcPatternGetInteger(found.get(), FC_WEIGHT, 0, &match.weight);
    FcPatternGetInteger(found.get(), FC_SLANT, 0, &match.slant);
    return match;
}

struct KeptMatch {
    FaceRequest request;
    FontMatch match;
};

// Under the matching lock (LockFontMatching).
std::vector<KeptMatch>& KeptMatches() {
    // Never destroyed, like the face cache.
    static auto& kept = *new std::vector<KeptMatch>;
    return kept;
}

void KeepMatch(const FaceRequest& request, FontMatch match) {
    std::vector<KeptMatch>& kept = KeptMatches();
    if (std::ranges::any_of(kept, [&](const KeptMatch& k) { return k.request == request; })) {
        return;
    }
    if (kept.size() >= kKeptMatches) {
        kept.erase(kept.begin());
    }
    kept.push_back({request, std::move(match)});
}

std::optional<FontMatch> TakeKeptMatch(const FaceRequest& request) {
    std::vector<KeptMatch>& kept = KeptMatches();
    const auto at =
        std::ranges::find_if(kept, [&](const KeptMatch& k) { return k.request == request; });
    if (at == kept.end()) {
        return std::nullopt;
    }
    FontMatch match = std::move(at->match);
    kept.erase(at);
    return match;
}

// A cairo face for the file alone: rendering options come from
// TextFontOptions, not from whatever the user's fontconfig set up, so text
// looks the same on every surface. Bold and italic that the file lacks are
// synthesised.
CairoFontFace MakeCairoFace(const FontMatch& match, const FaceRequest& request) {
    FcPatternPtr filePattern(FcPatternCreate());
    if (!filePattern) {
        return nullptr;
    }
    FcPatternAddString(filePattern.get(), FC_FILE,
                       reinterpret_cast<const FcChar8*>(match.file.c_str()));
    FcPatternAddInteger(filePattern.get(), FC_INDEX, match.index);
    CairoFontFace face(cairo_ft_font_face_create_for_pattern(filePattern.get()));
    if (!face || cairo_font_face_status(face.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    unsigned int synthesis = 0;
    if (request.weight >= FC_WEIGHT_DEMIBOLD && match.weight < FC_WEIGHT_DEMIBOLD) {
        synthesis |= CAIRO_FT_SYNTHESIZE_BOLD;
    }
    if (request.italic && match.slant == FC_SLANT_ROMAN) {
        synthesis |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
    }
    cairo_ft_font_face_set_synthesize(face.get(), synthesis);
    return face;
}

FaceDesignMetrics ReadDesignMetrics(FT_Face ft) {
    FaceDesignMetrics m;
    m.unitsPerEm = ft->units_per_EM;
    m.ascent = ft->ascender;
    m.descent = -double(ft->descender);
    m.underlinePosition = -double(ft->underline_position);
    m.underlineThickness = ft->underline_thickness;
    m.maxAdvance = ft->max_advance_width;
    m.averageWidth = m.unitsPerEm / 2;
    m.strikeoutPosition = m.unitsPerEm / 4;
    m.strikeoutThickness = m.underlineThickness;
    const double lineSpacing = ft->height;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            m.ascent = os2->usWinAscent;
            m.descent = os2->usWinDescent;
        }
        if (os2->xAvgCharWidth > 0) {
            m.averageWidth = os2->xAvgCharWidth;
        }
        if (os2->yStrikeoutSize > 0) {
            m.strikeoutPosition = os2->yStrikeoutPosition;
            m.strikeoutThickness = os2->yStrikeoutSize;
        }
    }
    m.externalLeading = std::max(0.0, lineSpacing - (m.ascent + m.descent));
    if (m.underlineThickness <= 0) {
        m.underlineThickness = m.unitsPerEm / 20;
    }
    return m;
}

// The design metrics of a scalable face; false for a face cairo cannot open
// or one without outlines, which is then treated as no font at all.
bool LoadDesignMetrics(cairo_font_face_t* face, FaceDesignMetrics& metrics) {
    cairo_matrix_t unit;
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&unit);
    cairo_matrix_init_identity(&identity);
    CairoScaledFont scaled(cairo_scaled_font_create(face, &unit, &identity, TextFontOptions()));
    if (cairo_scaled_font_status(scaled.get()) != CAIRO_STATUS_SUCCESS) {
        return false;
    }
    FT_Face ft = cairo_ft_scaled_font_lock_face(scaled.get());
    if (!ft) {
        return false;
    }
    const bool usable = FT_IS_SCALABLE(ft) && ft->units_per_EM > 0;
    if (usable) {
        metrics = ReadDesignMetrics(ft);
    }
    cairo_ft_scaled_font_unlock_face(scaled.get());
    return usable && metrics.ascent + metrics.descent > 0;
}

std::shared_ptr<const FontFace> ResolveFontFace(const FaceRequest& request) {
    const FontMatch match = [&] {
        const std::unique_lock<std::mutex> held = LockFontMatchingFor(request);
        if (std::optional<FontMatch> warmed = TakeKeptMatch(request)) {
            return std::move(*warmed);
        }
        return MatchFont(request);
    }();
    if (match.file.empty()) {
        return std::make_shared<const FontFace>();
    }
    CairoFontFace face = MakeCairoFace(match, request);
    FaceDesignMetrics metrics;
    if (!face || !LoadDesignMetrics(face.get(), metrics)) {
        return std::make_shared<const FontFace>();
    }
    return std::make_shared<const FontFace>(std::move(face), metrics, match.family);
}

} // namespace

FontFace::FontFace(CairoFontFace face, const FaceDesignMetrics& metrics, std::string family)
    : face_(std::move(face)), metrics_(metrics), family_(std::move(family)) {}

std::shared_ptr<const FontFace> FindFontFace(const FaceRequest& request) {
    // Never destroyed, like the handle table whose fonts use it.
    static auto& cache =
        *new RecentCache<FaceRequest, std::shared_ptr<const FontFace>, kFaceCacheSize>;
    if (auto* face = cache.Find(request)) {
        return *face;
    }
    return cache.Insert(request, ResolveFontFace(request));
}

void WarmFaceLookup(const FaceRequest& request) noexcept {
    try {
        AwaitFontMatchingLoads();
        FontMatch match = MatchFont(request);
        const std::string file = match.file;
        {
            const std::unique_lock<std::mutex> held = LockFontMatching();
            KeepMatch(request, std::move(match));
        }
        if (file.empty()) {
            return;
        }
        // FreeType maps the file when the face is made; on a cold start its
        // pages then come from the disk one fault at a time.
        if (const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
            close(fd);
        }
    } catch (...) {
        // Only time is lost: FindFontFace matches again.
    }
}

void ReleaseFontMatching() noexcept {
    // fontconfig drops the current configuration when its last reference
    // goes, and loads one anew when it is next asked with none given.
    {
        const std::unique_lock<std::mutex> held = LockFontMatchingWhenWarmed();
        FcConfigDestroy(FcConfigGetCurrent());
    }
    malloc_trim(0);
}

const cairo_font_options_t* TextFontOptions() {
    // Never destroyed, like the handle table whose fonts use it.
    static cairo_font_options_t* const options = [] {
        cairo_font_options_t* made = cairo_font_options_create();
        cairo_font_options_set_antialias(made, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(made, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(made, CAIRO_HINT_METRICS_ON);
        return made;
    }();
    return options;
}

} // namespace gdi
