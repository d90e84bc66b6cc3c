// fontconfig's configuration loaded ahead on a thread of its own: whatever
// asks fontconfig while the load or a warming queued after it is under way
// waits for it and gets what it would get without, and the release of
// fontconfig leaves no configuration behind. Each case lets fontconfig go
// first, so that its load has the whole configuration to read.

#include "gdi/font_face.h"
#include "gdi/font_matching_load.h"
#include "gdi/font_request.h"
#include "gdi_test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using gdi_test::Describe;

struct Expected {
    const char* face;
    LONG weight;
    const char* family; // as fontconfig names the match
};

// Faces asked for by no other case of a process, so that none comes from the
// face cache.
const Expected kFaces[] = {
    {"Arial", FW_NORMAL, "Liberation Sans"},
    {"Times New Roman", FW_BOLD, "Liberation Serif"},
    {"Courier New", FW_NORMAL, "Liberation Mono"},
};

gdi::FaceRequest RequestFor(const Expected& expected) {
    return gdi::FaceRequestFor(Describe(expected.face, -16, 0, expected.weight));
}

std::vector<gdi::FaceRequest> RequestsFor(std::initializer_list<Expected> faces) {
    std::vector<gdi::FaceRequest> requests;
    for (const Expected& face : faces) {
        requests.push_back(RequestFor(face));
    }
    return requests;
}

void ExpectFamilies() {
    for (const Expected& expected : kFaces) {
        const auto face = gdi::FindFontFace(RequestFor(expected));
        EXPECT_EQ(face->Family(), expected.family) << expected.face;
        EXPECT_NE(face->CairoFace(), nullptr) << expected.face;
    }
}

// fontconfig's cache files mapped into this process: there while a
// configuration is loaded, gone once it is let go.
int MappedFontCaches() {
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);) {
        if (line.find("fontconfig") != std::string::npos &&
            line.find(".cache-") != std::string::npos) {
            ++count;
        }
    }
    return count;
}

TEST(FontMatchingLoad, FacesAskedForWhileItLoadsAreTheOnesFoundWithout) {
    gdi::ReleaseFontMatching();
    const gdi::FontMatchingLoad load;
    ExpectFamilies();
}

TEST(FontMatchingLoad, FacesQueuedForWarmingAreFoundWhetherWarmedYetOrNot) {
    gdi::ReleaseFontMatching();
    gdi::FontMatchingLoad load;
    // Queued in another order than they are asked for; the last face is not
    // queued: it is matched where it is asked for. What the thread has ended
    // before it was asked (it has not, as a rule) is matched there too.
    load.WarmAfterLoad(RequestsFor({kFaces[1], kFaces[0]}));
    ExpectFamilies();
}

TEST(FontMatchingLoad, WarmingDroppedAsTheLoadGoesKeepsNoLookupWaiting) {
    gdi::ReleaseFontMatching();
    {
        gdi::FontMatchingLoad load;
        load.WarmAfterLoad(RequestsFor({kFaces[2], kFaces[1], kFaces[0]}));
    }
    ExpectFamilies();
}

TEST(FontMatchingLoad, FontMatchingLetGoWhileItLoadsLeavesNoConfigurationBehind) {
    gdi::ReleaseFontMatching();
    {
        gdi::FontMatchingLoad load;
        load.WarmAfterLoad(RequestsFor({kFaces[0]}));
        gdi::ReleaseFontMatching();
        EXPECT_EQ(MappedFontCaches(), 0);
    }
    EXPECT_EQ(MappedFontCaches(), 0);
    // A face asked for afterwards loads the configuration anew.
    ExpectFamilies();
    EXPECT_GT(MappedFontCaches(), 0);
}

} // namespace
