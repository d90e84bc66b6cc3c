// Font realisation: which face fontconfig gives, the size rules, whole-pixel
// metrics and the face cache.

#include "gdi/font_face.h"
#include "gdi/font_request.h"
#include "gdi/sized_font.h"
#include "gdi_test_support.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using gdi_test::Describe;
using gdi_test::Font;
using gdi_test::MemoryDC;

// Selects the font into a small throwaway context and reads its metrics back, so the checks go
// through handles as a caller's would. Nothing is drawn, so 4 x 4 is enough. The check is an
// EXPECT because an ASSERT cannot be used in a function that returns a value; tm starts at zero,
// so a failed call does not hand back stray numbers.
TEXTMETRICA MetricsOf(const LOGFONTA& lf) {
    MemoryDC dc(4, 4);
    Font font(lf);
    SelectObject(dc, font);
    TEXTMETRICA tm{};
    EXPECT_TRUE(GetTextMetricsA(dc, &tm));
    return tm;
}

TEST(FontFace, ArialIsItsMetricTwin) {
    const auto font = gdi::RealizeFont(Describe("Arial", -16));
    EXPECT_EQ(font->Face().Family(), "Liberation Sans");
    EXPECT_TRUE(font->CanDraw());
}

TEST(FontFace, SystemIsABoldSansSerif) {
    const auto system = gdi::RealizeFont(Describe("System", -13));
    const auto boldSans = gdi::RealizeFont(Describe("sans-serif", -13, 0, FW_BOLD));
    // Compares addresses, not names: both requests must end at one and the same face object, not
    // at two loads of one family.
    EXPECT_EQ(&system->Face(), &boldSans->Face());
    // The capitals check that the alias is matched whatever its case. This looks at the request
    // alone, so it does not depend on which fonts are installed.
    const gdi::FaceRequest request = gdi::FaceRequestFor(Describe("SYSTEM", -13));
    EXPECT_EQ(request.family, "sans-serif");
    EXPECT_GE(request.weight, 200); // FC_WEIGHT_BOLD
}

TEST(FontFace, AnUnknownNameFallsBackToTheDefaultFaceAndDraws) {
    const auto font = gdi::RealizeFont(Describe("No Such Face Anywhere", -16));
    // The default family differs between desktops, so the expected name is asked for here instead
    // of being written down.
    const auto fallback = gdi::RealizeFont(Describe("sans-serif", -16));
    EXPECT_TRUE(font->CanDraw());
    EXPECT_EQ(font->Face().Family(), fallback->Face().Family());
    MemoryDC dc(60, 30);
    // The same unknown name again, this time through a handle and a context, to show that the
    // fallback leaves ink and not just a face object.
    Font handle(Describe("No Such Face Anywhere", -16));
    SelectObject(dc, handle);
    EXPECT_TRUE(TextOutA(dc, 2, 2, "Abc", 3));
    EXPECT_TRUE(gdi_test::InkBox(dc, 60, 30));
}

TEST(FontFace, FontsOfOneFaceShareItWhateverTheirSizeAndEscapement) {
    const auto a = gdi::RealizeFont(Describe("Arial", -16, 0));
    const auto b = gdi::RealizeFont(Describe("Arial", -16, 1234));
    const auto c = gdi::RealizeFont(Describe("Arial", 40, 900));
    EXPECT_EQ(a, b); // same size: the very same sized font
    // c differs from a in size as well as angle (a cell of 40 against an em of 16), so only the
    // face underneath can be common to both.
    EXPECT_EQ(&a->Face(), &c->Face());
    const auto bold = gdi::RealizeFont(Describe("Arial", -16, 0, FW_BOLD));
    EXPECT_NE(&a->Face(), &bold->Face());
    LOGFONTA italic = Describe("Arial", -16);
    italic.lfItalic = 1;
    EXPECT_NE(&a->Face(), &gdi::RealizeFont(italic)->Face());
}

// Once fontconfig is let go, a face made before draws what it drew, and one
// never asked for is found through a configuration loaded anew.
TEST(FontFace, FacesKeepDrawingAndNewOnesAreFoundAfterFontMatchingIsLetGo) {
    struct Case {
        const char* face;
        const char* family; // as fontconfig names the match
        LONG escapement;
    };
    const Case before[] = {{"Arial", "Liberation Sans", 0}, {"Arial", "Liberation Sans", 1234}};
    // Neither face may be asked for earlier in this test: one already in the cache would be found
    // without the configuration being loaded again.
    const Case after[] = {{"Times New Roman", "Liberation Serif", 0},
                          {"Courier New", "Liberation Mono", 2345}};
    constexpr int kWidth = 90, kHeight = 90;
    // Starts near the middle of the image so that turned text has room on every side. The old font
    // goes back before the local Font deletes its handle, so the context is not left holding a
    // deleted font.
    const auto draw = [&](const Case& c, HDC dc) {
        Font font(Describe(c.face, -16, c.escapement));
        const HGDIOBJ old = SelectObject(dc, font);
        EXPECT_TRUE(TextOutA(dc, 40, 40, "12.5", 4)) << c.face;
        SelectObject(dc, old);
    };
    // Held by pointer because a MemoryDC can be neither copied nor moved. The contexts must
    // outlive the release below, since their pixels are what the second drawing is compared with.
    std::vector<std::unique_ptr<MemoryDC>> drawnBefore;
    for (const Case& c : before) {
        drawnBefore.push_back(std::make_unique<MemoryDC>(kWidth, kHeight));
        draw(c, *drawnBefore.back());
    }
    gdi::ReleaseFontMatching();
    for (std::size_t i = 0; i < std::size(before); ++i) {
        MemoryDC again(kWidth, kHeight);
        draw(before[i], again);
        // Every pixel has to agree, so a face that came back with another outline or other hinting
        // would show up even if its ink box were the same.
        EXPECT_EQ(gdi_test::DifferingPixels(*drawnBefore[i], again, kWidth, kHeight), 0)
            << before[i].face << " at " << before[i].escapement;
    }
    for (const Case& c : after) {
        EXPECT_EQ(gdi::RealizeFont(Describe(c.face, -16))->Face().Family(), c.family);
        MemoryDC dc(kWidth, kHeight);
        draw(c, dc);
        EXPECT_TRUE(gdi_test::InkBox(dc, kWidth, kHeight)) << c.face;
    }
}

TEST(FontFace, FaceNameIsReadUpToThirtyTwoBytesWithoutATerminator) {
    // On the heap, so the sanitizer build sees a read past the name's end.
    auto lf = std::make_unique<LOGFONTA>(Describe("", -16));
    std::memset(lf->lfFaceName, 'A', LF_FACESIZE); // no NUL anywhere
    EXPECT_EQ(gdi::FaceNameOf(*lf), std::string(32, 'A'));
    // The 32 letters name no installed face, so this also takes the unterminated name through
    // matching and fallback to drawing.
    MemoryDC dc(40, 30);
    Font font(*lf);
    SelectObject(dc, font);
    EXPECT_TRUE(TextOutA(dc, 1, 1, "x", 1));
    LOGFONTA back{};
    // 60 is the size of LOGFONTA: five 4-byte fields make 20, eight single bytes make 28, and the
    // 32-byte name makes 60.
    EXPECT_EQ(GetObjectA(font, sizeof back, &back), 60);
    // Compared by length, since a string comparison would run on past a name that has no
    // terminator.
    EXPECT_EQ(std::memcmp(back.lfFaceName, lf->lfFaceName, LF_FACESIZE), 0);
    // Writes five letters and a NUL; the bytes from index 6 on are still 'A'. The name must
    // therefore end at the first NUL, not at the end of the field.
    std::strcpy(lf->lfFaceName, "Arial");
    EXPECT_EQ(gdi::FaceNameOf(*lf), "Arial");
}

TEST(FontFace, AnEmptyNamePicksAGenericFamilyByPitchAndFamily) {
    LOGFONTA lf = Describe("", -16);
    // The family is in the high four bits of this field and the pitch in the low two, so 0x31
    // below is family 0x30 with pitch 1.
    lf.lfPitchAndFamily = 0x10; // roman
    EXPECT_EQ(gdi::FaceRequestFor(lf).family, "serif");
    lf.lfPitchAndFamily = 0x31; // modern, fixed pitch
    EXPECT_EQ(gdi::FaceRequestFor(lf).family, "monospace");
    lf.lfPitchAndFamily = 0;
    EXPECT_EQ(gdi::FaceRequestFor(lf).family, "sans-serif");
}

TEST(FontFace, WeightsMapOntoFontconfigsScale) {
    EXPECT_EQ(gdi::FaceRequestFor(Describe("x", 0, 0, 0)).weight, 80); // regular
    // A negative weight counts as "don't care", just as 0 does, and gives regular.
    EXPECT_EQ(gdi::FaceRequestFor(Describe("x", 0, 0, -5)).weight, 80);
    EXPECT_EQ(gdi::FaceRequestFor(Describe("x", 0, 0, FW_NORMAL)).weight, 80);
    EXPECT_EQ(gdi::FaceRequestFor(Describe("x", 0, 0, FW_BOLD)).weight, 200);
    // Checks the upper limit without fixing its value: whatever 1000 maps to, INT_MAX must map to
    // the same.
    EXPECT_EQ(gdi::FaceRequestFor(Describe("x", 0, 0, INT_MAX)).weight,
              gdi::FaceRequestFor(Describe("x", 0, 0, 1000)).weight);
}

// The height is the sum 15 + 3 = 18, and the internal leading is what the cell has beyond the em:
// 18 - 16 = 2. Layouts that count on an 18-pixel line break if the rounding of either part
// changes.
TEST(TextMetrics, ArialMinusSixteenHasTheEighteenPixelCellWindowDesignsAssume) {
    const TEXTMETRICA tm = MetricsOf(Describe("Arial", -16));
    EXPECT_EQ(tm.tmHeight, 18);
    EXPECT_EQ(tm.tmAscent, 15);
    EXPECT_EQ(tm.tmDescent, 3);
    EXPECT_EQ(tm.tmInternalLeading, 2);
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
}

// "System" is the desktop's bold sans-serif, whichever family that is here;
// a negative height is the em, so -13 of a family with Arial's metrics is
// about sixteen high.
TEST(TextMetrics, SystemIsTheBoldSansSerifAndMinusThirteenIsTheEm) {
    const TEXTMETRICA system = MetricsOf(Describe("System", -13));
    LOGFONTA boldSans = Describe("sans-serif", -13);
    boldSans.lfWeight = FW_BOLD;
    // Compared with the bold sans-serif's own height, because the family, and so the number,
    // depends on the desktop.
    EXPECT_EQ(system.tmHeight, MetricsOf(boldSans).tmHeight);
    EXPECT_EQ(system.tmWeight, FW_BOLD);
    const TEXTMETRICA arial = MetricsOf(Describe("Arial", -13));
    EXPECT_GE(arial.tmHeight, 15);
    EXPECT_LE(arial.tmHeight, 17);
}

TEST(TextMetrics, APositiveHeightIsTheCellHeight) {
    for (const LONG cell : {12, 16, 18, 24, 40}) {
        // One pixel of slack, because ascent and descent are whole pixels and their sum cannot
        // always hit the cell asked for. So 16 gives 15 to 17 here, while -16, an em, gives 18.
        EXPECT_NEAR(MetricsOf(Describe("Arial", cell)).tmHeight, cell, 1) << cell;
    }
    // 0 is the default: a cell of 16.
    EXPECT_EQ(MetricsOf(Describe("Arial", 0)).tmHeight, MetricsOf(Describe("Arial", 16)).tmHeight);
}

TEST(TextMetrics, AbsurdHeightsAreClampedWithoutOverflow) {
    struct Case {
        LONG height;
        // The largest em allowed for the height; the smallest is 1 in every case.
        double em;
    };
    // INT_MIN is the awkward one, as its negation does not fit an int. A height of 1 is a cell,
    // for which Arial's proportions would give an em a little below 1; the lower limit lifts it to
    // 1.
    const Case cases[] = {{INT_MIN, 4096}, {INT_MAX, 4096}, {-100000, 4096}, {-1, 1}, {1, 1}};
    for (const Case& c : cases) {
        const auto font = gdi::RealizeFont(Describe("Arial", c.height));
        EXPECT_LE(font->EmPixels(), c.em + 1e-9) << c.height;
        EXPECT_GE(font->EmPixels(), 1) << c.height;
        EXPECT_GT(MetricsOf(Describe("Arial", c.height)).tmHeight, 0) << c.height;
    }
    EXPECT_EQ(gdi::RealizeFont(Describe("Arial", INT_MIN))->EmPixels(), 4096);
}

TEST(TextExtent, IsTheAdvanceAndTheCellHeight) {
    MemoryDC dc(4, 4);
    Font font(Describe("Arial", -16));
    SelectObject(dc, font);
    SIZE one{}, two{}, none{};
    // ASSERT, since the checks below read the sizes these calls fill in.
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "0", 1, &one));
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "00", 2, &two));
    // Null text is accepted with a length of 0. The width is then 0, but the height is still that
    // of the cell.
    ASSERT_TRUE(GetTextExtentPoint32A(dc, nullptr, 0, &none));
    EXPECT_EQ(one.cy, 18);
    // Holds only if each advance is rounded before adding. With fractions summed first, an advance
    // of 8.4 would measure 8 for one digit and 17 for two.
    EXPECT_EQ(two.cx, 2 * one.cx); // whole-pixel advances
    EXPECT_EQ(none.cx, 0);
    EXPECT_EQ(none.cy, 18);
}

// Turned text is filled into a mask no larger than its glyphs' ink boxes: a
// box too small would clip the label.
TEST(TurnedGlyph, AllItsCoverageLiesInItsInkBox) {
    const LOGFONTA fonts[] = {Describe("Arial", -16), Describe("Arial", -40, 0, FW_BOLD),
                              Describe("Liberation Serif", -13)};
    // Tenths of a degree, so 450 is 45 degrees. None is a multiple of 900, and 1 and 3599 lie just
    // beside upright, where a box is most easily a pixel short.
    const int tenths[] = {1, 123, 450, 1337, 2255, 3599};
    // With the origin in the middle there are 80 pixels on each side, twice the largest em of 40.
    // Ink beyond the mask could not be counted, so the mask has to be roomy.
    constexpr int kSize = 160;
    constexpr double kOrigin = kSize / 2.0;
    std::vector<unsigned char> pixels(kSize * kSize);
    for (const LOGFONTA& lf : fonts) {
        const auto font = gdi::RealizeFont(lf);
        for (const int angle : tenths) {
            const double radians = angle * 3.14159265358979323846 / 1800;
            const double cosine = std::cos(radians), sine = std::sin(radians);
            // Counted in an int because an unsigned char can never reach 256, and the loop would
            // not end. The control bytes and the space are skipped.
            for (int byte = 33; byte < 256; ++byte) {
                const auto b = static_cast<unsigned char>(byte);
                // The buffer is shared by all glyphs; without clearing, what the last one left
                // would be counted against this one's box.
                std::fill(pixels.begin(), pixels.end(), 0);
                font->FillTurnedGlyph(b, cosine, sine, kOrigin, kOrigin,
                                      gdi::CoverageMask{pixels.data(), kSize, kSize, kSize});
                // Must be given the same byte, angle and origin as the fill above, or the two
                // would describe different places.
                const gdi::PixelBox box = font->TurnedGlyphBox(b, cosine, sine, kOrigin, kOrigin);
                int outside = 0;
                for (int y = 0; y < kSize; ++y) {
                    for (int x = 0; x < kSize; ++x) {
                        const bool inBox =
                            x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                        // Any coverage counts, however faint. The check works one way only: a box
                        // larger than needed passes, and so does a glyph with no ink.
                        outside += pixels[y * kSize + x] != 0 && !inBox;
                    }
                }
                EXPECT_EQ(outside, 0) << lf.lfHeight << " byte " << byte << " at " << angle;
            }
        }
    }
}

} // namespace
