#pragma once
// What a font asks fontconfig for: a family, a weight and a slant.

#include <string>

namespace gdi {

struct FaceRequest {
    std::string family; // UTF-8, as fontconfig takes it
    int weight = 80;    // a fontconfig weight (FC_WEIGHT_REGULAR)
    bool italic = false;
    friend bool operator==(const FaceRequest&, const FaceRequest&) = default;
};

} // namespace gdi
