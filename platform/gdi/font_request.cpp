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

bool IsSystemFace(std::string_view name) {
    constexpr std::string_view kSystem = "system";
    return std::ranges::equal(name, kSystem, [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
    });
}

int FontconfigWeight(LONG lfWeight) {
    if (lfWeight <= 0) {
        return FC_WEIGHT_REGULAR;
    }
    const double openType = std::min<LONG>(lfWeight, 1000);
    return static_cast<int>(FcWeightFromOpenTypeDouble(openType) + 0.5);
}

} // namespace

std::string FaceNameOf(const LOGFONTA& lf) {
    const char* name = lf.lfFaceName;
    const void* nul = std::memchr(name, '\0', LF_FACESIZE);
    const std::size_t length =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - name) : LF_FACESIZE;
    return runtime::AnsiToUtf8(std::string_view(name, length));
}

FaceRequest FaceRequestFor(const LOGFONTA& lf) {
    FaceRequest request;
    request.family = FaceNameOf(lf);
    request.weight = FontconfigWeight(lf.lfWeight);
    request.italic = lf.lfItalic != 0;
    if (request.family.empty()) {
        request.family = GenericFamily(lf.lfPitchAndFamily);
    } else if (IsSystemFace(request.family)) {
        request.family = "sans-serif";
        request.weight = std::max(request.weight, int(FC_WEIGHT_BOLD));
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
    const double em = cell * metrics.unitsPerEm / (metrics.ascent + metrics.descent);
    return std::clamp(em, kMinEmPixels, kMaxEmPixels);
}

int NormalizedEscapement(LONG escapement) {
    const std::int64_t remainder = std::int64_t(escapement) % 3600;
    return static_cast<int>(remainder < 0 ? remainder + 3600 : remainder);
}

} // namespace gdi
