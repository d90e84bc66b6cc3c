/*
 * Works out from a LOGFONTA the family, weight and slant to look up, the em size in pixels and the
 * turn angle. FaceRequestFor ties the lookup part together: the weight goes through
 * EffectiveWeight and then onto fontconfig's scale, and the family comes from the face name or,
 * when that is empty, from the pitch-and-family byte. EmPixelsFor stands apart, as it needs the
 * metrics of a face already found.
 */
#include "gdi/font_request.h"

#include "runtime/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <string_view>

namespace gdi {
namespace {

// The family bits of lfPitchAndFamily.
constexpr BYTE kFamilyMask = 0xF0;
constexpr BYTE kFamilyRoman = 0x10;
constexpr BYTE kFamilyModern = 0x30;

std::string GenericFamily(BYTE pitchAndFamily) {
    switch (pitchAndFamily & kFamilyMask) {
    case kFamilyRoman:
        return "serif";
    case kFamilyModern:
        return "monospace";
    default:
        return "sans-serif";
    }
}

std::string_view RawFaceName(const LOGFONTA& lf) {
    const char* name = lf.lfFaceName;
    const void* nul = std::memchr(name, '\0', LF_FACESIZE);
    return std::string_view(
        name, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - name) : LF_FACESIZE);
}

// "System" in any letter case; ASCII reads the same in every code page.
bool IsSystemFace(const LOGFONTA& lf) {
    constexpr std::string_view kSystem = "system";
    return std::ranges::equal(RawFaceName(lf), kSystem, [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
    });
}

// fontconfig has a weight scale of its own: 400 becomes 80 and 700 becomes 200. Adding 0.5 before
// the cast rounds to the nearest whole weight.
int FontconfigWeight(LONG weight) {
    return static_cast<int>(FcWeightFromOpenTypeDouble(weight) + 0.5);
}

} // namespace

LONG EffectiveWeight(const LOGFONTA& lf) {
    const LONG weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min<LONG>(lf.lfWeight, 1000);
    return IsSystemFace(lf) ? std::max(weight, FW_BOLD) : weight;
}

std::string FaceNameOf(const LOGFONTA& lf) {
    return runtime::AnsiToUtf8(RawFaceName(lf));
}

FaceRequest FaceRequestFor(const LOGFONTA& lf) {
    FaceRequest request;
    request.weight = FontconfigWeight(EffectiveWeight(lf));
    request.italic = lf.lfItalic != 0;
    if (IsSystemFace(lf)) {
        request.family = "sans-serif";
    } else {
        request.family = FaceNameOf(lf);
    }
    if (request.family.empty()) {
        request.family = GenericFamily(lf.lfPitchAndFamily);
    }
    return request;
}

double EmPixelsFor(LONG lfHeight, const FaceDesignMetrics& metrics) {
    // Widened first: -INT_MIN does not fit a LONG.
    const std::int64_t height = lfHeight == 0 ? kDefaultCellHeight : lfHeight;
    if (height < 0) {
        return std::clamp(double(-height), kMinEmPixels, kMaxEmPixels);
    }
    const double cell = std::clamp(double(height), kMinEmPixels, kMaxEmPixels);
    // Scales the cell so that ascent plus descent fill it: with 2048 units per em, ascent 1854 and
    // descent 434, a cell of 16 gives 16 * 2048 / 2288, about 14.3 pixels.
    const double em = cell * metrics.unitsPerEm / (metrics.ascent + metrics.descent);
    return std::clamp(em, kMinEmPixels, kMaxEmPixels);
}

int NormalizedEscapement(LONG escapement) {
    // In C++ the remainder takes the dividend's sign, so -900 stays -900 here and becomes 2700
    // below.
    const std::int64_t remainder = std::int64_t(escapement) % 3600;
    return static_cast<int>(remainder < 0 ? remainder + 3600 : remainder);
}

} // namespace gdi
