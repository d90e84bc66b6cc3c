// The backend's pure parts, without a server.
#include "x11/event_translation.h"
#include "x11/placement.h"
#include "x11/startup_notification.h"
#include "x11/window_properties.h"
#include "x11/xresources.h"
#include "x11/xsettings.h"
#include "xsettings_blob.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace x11 {
namespace {

using forms::Key;
using forms::PointerButton;
using Kind = forms::WindowParams::Kind;

TEST(XftDpiTest, ReadsTheResourceOrNothing) {
    struct Case {
        std::string resources;
        std::optional<int> dpi;
    };
    // The last definition decides even when it is bad: 100 followed by "big" gives nothing, not
    // 100. Fractions are rounded, so 96.5 becomes 97, and blanks are allowed around the name and
    // the value. The case with an embedded NUL passes its length of 13, since a plain literal
    // would end at the NUL; its literal is split so that the digit 6 does not join the escape
    // before it. A carriage return at the end of the line is tolerated, other trailing text is
    // not.
    const Case cases[] = {
        {"Xft.dpi:\t96\n", 96},
        {"Xft.dpi:120", 120},
        {"  Xft.dpi :  144  \n", 144},
        {"Xft.dpi: 96.5\n", 97},
        {"Xft.antialias: 1\nXft.dpi:\t192\nXft.rgba: rgb\n", 192},
        {"Xft.dpi: 100\nXft.dpi: 110\n", 110},
        {"Xft.dpi: 100\nXft.dpi: big\n", std::nullopt},
        {"", std::nullopt},
        {"Xft.dpi:\n", std::nullopt},
        {"Xft.dpi: 0\n", std::nullopt},
        {"Xft.dpi: -96\n", std::nullopt},
        {"Xft.dpi: 1e9\n", std::nullopt},
        {"Xft.dpi: 99999999999999999999999\n", std::nullopt},
        {"Xft.dpi: 96 dots\n", std::nullopt},
        {"Xft.dpix: 96\n", std::nullopt},
        {"*dpi: 96\n", std::nullopt},
        {"Xft.dpi 96\n", std::nullopt},
        {std::string("Xft.dpi: 9\0"
                     "6\n",
                     13),
         std::nullopt},
        {"Xft.dpi: 120\r\n", 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resources);
        EXPECT_EQ(ParseXftDpi(c.resources), c.dpi);
    }
}

// The bounds apply to the value before rounding: 47.9 would round to 48 and 960.1 to 960, yet both
// are refused, while 959.6 is inside and comes out as 960.
TEST(XftDpiTest, TakesOnlyResolutionsFrom48To960) {
    struct Case {
        const char* value;
        std::optional<int> dpi;
    };
    const Case cases[] = {
        {"1", std::nullopt},
        {"2", std::nullopt},
        {"47", std::nullopt},
        {"47.9", std::nullopt},
        {"48", 48},
        {"48.4", 48},
        {"959.6", 960},
        {"960", 960},
        {"960.1", std::nullopt},
        {"961", std::nullopt},
        {"10000", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ParseXftDpi(std::string("Xft.dpi:\t") + c.value + "\n"), c.dpi);
    }
}

using x11test::Setting;
using x11test::XColor16;
using x11test::XSettingsBlob;

// The setting counts 1024ths of a dot per inch, so 144 is stored as 147456.
constexpr std::int32_t kDpi144 = 144 * 1024;

// What a blob read gives: the resolution, and whether a line is told (with a
// word of it, to show that the line names the right fault).
struct XSettingsCase {
    // Shown by SCOPED_TRACE when a check of this case fails.
    const char* name;
    std::vector<std::byte> blob;
    std::optional<int> dpi;
    const char* problemWord; // null: no problem told
};

TEST(XSettingsTest, ReadsXftDpiFromWellFormedBlobs) {
    // As with the resource, rounding comes after the range check: 48 * 1024 - 1 would round to 48
    // but is refused. -1 is an accepted way to say "no resolution" and tells no problem, whereas
    // -2 is out of range and does. The names A, AB, ABC and ABCD need 3, 2, 1 and 0 bytes of
    // padding to reach a multiple of four, so a wrong padding rule would misplace the Xft/DPI
    // after them. In the last case a later good value also clears the problem of the earlier bad
    // one.
    const XSettingsCase cases[] = {
        {"little endian", XSettingsBlob().Build({{"Xft/DPI", kDpi144}}), 144, nullptr},
        {"big endian", XSettingsBlob(true).Build({{"Xft/DPI", kDpi144}}), 144, nullptr},
        {"rounded to a whole dot", XSettingsBlob().Build({{"Xft/DPI", 96 * 1024 + 512}}), 97,
         nullptr},
        {"after settings of every type",
         XSettingsBlob().Build({{"Net/ThemeName", std::string("Adwaita")},
                                {"Gtk/CursorThemeSize", 24},
                                {"Net/Color", XColor16{1, 2, 3, 4}},
                                {"Xft/DPI", kDpi144}}),
         144, nullptr},
        {"names of every padding",
         XSettingsBlob().Build(
             {{"A", 1}, {"AB", 2}, {"ABC", 3}, {"ABCD", std::string("xyz")}, {"Xft/DPI", kDpi144}}),
         144, nullptr},
        {"the last definition wins",
         XSettingsBlob().Build({{"Xft/DPI", 120 * 1024}, {"Xft/DPI", kDpi144}}), 144, nullptr},
        {"no Xft/DPI", XSettingsBlob().Build({{"Xft/Antialias", 1}}), std::nullopt, nullptr},
        {"no settings at all", XSettingsBlob().Build({}), std::nullopt, nullptr},
        {"-1 means the default", XSettingsBlob().Build({{"Xft/DPI", -1}}), std::nullopt, nullptr},
        {"a name that only starts alike", XSettingsBlob().Build({{"Xft/DPIx", kDpi144}}),
         std::nullopt, nullptr},
        {"the lowest taken", XSettingsBlob().Build({{"Xft/DPI", 48 * 1024}}), 48, nullptr},
        {"the highest taken", XSettingsBlob().Build({{"Xft/DPI", 960 * 1024}}), 960, nullptr},
        {"too low", XSettingsBlob().Build({{"Xft/DPI", 48 * 1024 - 1}}), std::nullopt, "48..960"},
        {"too high", XSettingsBlob().Build({{"Xft/DPI", 960 * 1024 + 1}}), std::nullopt, "48..960"},
        {"zero", XSettingsBlob().Build({{"Xft/DPI", 0}}), std::nullopt, "48..960"},
        {"negative", XSettingsBlob().Build({{"Xft/DPI", -2}}), std::nullopt, "48..960"},
        {"a string", XSettingsBlob().Build({{"Xft/DPI", std::string("144")}}), std::nullopt,
         "not an integer"},
        {"a colour", XSettingsBlob().Build({{"Xft/DPI", XColor16{}}}), std::nullopt,
         "not an integer"},
        {"a bad value replaced by a good one",
         XSettingsBlob().Build({{"Xft/DPI", 0}, {"Xft/DPI", kDpi144}}), 144, nullptr},
    };
    for (const XSettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const XSettingsDpi read = ReadXSettingsDpi(c.blob);
        EXPECT_EQ(read.dpi, c.dpi);
        if (c.problemWord) {
            // The whole text goes to the failure output, since only one word of it is fixed by the
            // case.
            EXPECT_NE(read.problem.find(c.problemWord), std::string::npos) << read.problem;
        } else {
            EXPECT_EQ(read.problem, "");
        }
    }
}

// std::byte does not convert implicitly from int, so a braced list of numbers needs this. Values
// should be 0 to 255, as the cast keeps only the low eight bits.
std::vector<std::byte> Bytes(std::initializer_list<int> values) {
    std::vector<std::byte> bytes;
    for (int v : values) {
        bytes.push_back(static_cast<std::byte>(v));
    }
    return bytes;
}

TEST(XSettingsTest, MalformedBlobsAreToldAndGiveNothing) {
    // The cases below change this blob by offset. It is little endian and 32 bytes long: byte
    // order at 0, setting count at 8 to 11, then the setting with its type at 12, name length at
    // 14 and 15, the seven-letter name from 16 with one byte of padding, a serial at 24 and the
    // value at 28. Changing the writer's layout or the name's length moves these offsets.
    const std::vector<std::byte> good = XSettingsBlob().Build({{"Xft/DPI", kDpi144}});
    // Works on a copy, so every case starts from the same good blob. For example, 0xff at 11 is
    // the count's high byte and turns 1 into 0xff000001, and 0x40 at 15 turns the name length 7
    // into 0x4007.
    auto with = [&](std::size_t at, int value) {
        std::vector<std::byte> blob = good;
        blob[at] = static_cast<std::byte>(value);
        return blob;
    };
    const XSettingsCase cases[] = {
        {"empty", {}, std::nullopt, "empty"},
        {"unknown byte order", with(0, 2), std::nullopt, "byte order"},
        {"header cut short", Bytes({0, 0, 0, 0, 1, 0, 0, 0, 1, 0}), std::nullopt, "header"},
        {"more settings counted than there are", with(8, 2), std::nullopt, "setting 2 of 2"},
        {"a count of four thousand million", with(11, 0xff), std::nullopt, "cut short"},
        {"unknown type", with(12, 3), std::nullopt, "unknown type 3"},
        {"a name longer than the blob", with(15, 0x40), std::nullopt, "name"},
        {"an integer cut off", std::vector<std::byte>(good.begin(), good.end() - 1), std::nullopt,
         "integer"},
        {"a string longer than the blob",
         [] {
             // The 13-letter name is padded to 16 bytes and ends at 32; the serial follows, so the
             // string's length is at 36 to 39.
             auto blob = XSettingsBlob().Build({{"Net/ThemeName", std::string("Adwaita")}});
             blob[39] = std::byte{0xff}; // the length's high byte
             return blob;
         }(),
         std::nullopt, "string"},
        {"a string length that wraps around",
         [] {
             // With a one-letter name the string's length sits at 24 to 27. Set to 0xffffffff, it
             // would wrap to a small number when rounded up to a multiple of four in 32 bits, so a
             // reader that pads first and compares later would accept it.
             auto blob = XSettingsBlob().Build({{"N", std::string("x")}});
             for (std::size_t i = 24; i < 28; ++i) {
                 blob[i] = std::byte{0xff};
             }
             return blob;
         }(),
         std::nullopt, "string"},
        {"a colour cut off",
         [] {
             auto blob = XSettingsBlob().Build({{"C", XColor16{}}});
             // Two bytes are one 16-bit channel, so the colour's last channel is missing.
             blob.resize(blob.size() - 2);
             return blob;
         }(),
         std::nullopt, "colour"},
    };
    for (const XSettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const XSettingsDpi read = ReadXSettingsDpi(c.blob);
        EXPECT_EQ(read.dpi, c.dpi);
        EXPECT_NE(read.problem.find("malformed"), std::string::npos) << read.problem;
        // Unlike in the test above, problemWord is used without a null check, so every case here
        // must have one.
        EXPECT_NE(read.problem.find(c.problemWord), std::string::npos) << read.problem;
    }
}

// Every cut and every changed byte of real blobs: the reader stays inside the
// blob (the sanitizers watch) and always gives a resolution in bounds or a
// reason, never both.
TEST(XSettingsTest, AnyCutOrChangedByteGivesADpiInBoundsOrAReason) {
    // Between them the seeds cover both byte orders and all three kinds of value, with Xft/DPI
    // once last and once first.
    const std::vector<std::vector<std::byte>> seeds = {
        XSettingsBlob().Build({{"Net/ThemeName", std::string("Adwaita")},
                               {"Net/Color", XColor16{1, 2, 3, 4}},
                               {"Xft/DPI", kDpi144}}),
        XSettingsBlob(true).Build({{"Xft/DPI", kDpi144}, {"Gtk/FontName", std::string("Sans 10")}}),
    };
    std::mt19937 random(20261225); // fixed, so a failure repeats
    for (const auto& seed : seeds) {
        std::vector<std::vector<std::byte>> blobs;
        // Runs up to and including the full size, so both the empty blob and the unchanged seed
        // are read.
        for (std::size_t n = 0; n <= seed.size(); ++n) {
            // Each cut becomes a vector of its own instead of a view into the seed; a read past
            // its end would otherwise still hit valid bytes and go unnoticed.
            blobs.emplace_back(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(n));
        }
        for (std::size_t at = 0; at < seed.size(); ++at) {
            // The extremes of a byte, signed and unsigned. In the high byte of a count or length
            // they give huge or negative-looking numbers.
            for (int value : {0x00, 0x01, 0x7f, 0x80, 0xff}) {
                blobs.push_back(seed);
                blobs.back()[at] = static_cast<std::byte>(value);
            }
        }
        for (int i = 0; i < 2000; ++i) {
            blobs.push_back(seed);
            // Three bytes are replaced together, to reach faults that need more than one field
            // changed. The same position may be drawn twice, so fewer than three may differ.
            for (int flips = 0; flips < 3; ++flips) {
                blobs.back()[random() % seed.size()] = static_cast<std::byte>(random() & 0xff);
            }
        }
        for (const auto& blob : blobs) {
            const XSettingsDpi read = ReadXSettingsDpi(blob);
            if (read.dpi) {
                EXPECT_GE(*read.dpi, 48);
                EXPECT_LE(*read.dpi, 960);
                EXPECT_EQ(read.problem, "");
            }
        }
    }
}

TEST(EventTranslationTest, ButtonsByNumber) {
    EXPECT_EQ(ButtonFromDetail(1), PointerButton::Left);
    EXPECT_EQ(ButtonFromDetail(2), PointerButton::Middle);
    EXPECT_EQ(ButtonFromDetail(3), PointerButton::Right);
    // Every other number still maps to a value, Other, instead of being refused; 0 and 255 are the
    // ends of the type's range.
    for (std::uint8_t wheelOrExtra : {0, 4, 5, 6, 7, 8, 9, 255}) {
        // A std::uint8_t would be printed as a character, so it is widened to show the number.
        EXPECT_EQ(ButtonFromDetail(wheelOrExtra), PointerButton::Other) << int{wheelOrExtra};
    }
}

TEST(EventTranslationTest, StateMaskBits) {
    struct Case {
        std::uint16_t state;
        forms::Modifiers expected;
    };
    // The last case sets every recognised bit at once: 0x0700 is the three buttons, and 0x0d is
    // shift (1), ctrl (4) and alt (8). Its initialiser is positional, but being all true it does
    // not depend on the order of the fields.
    const Case cases[] = {
        {0x0000, {}},
        {0x0001, {.shift = true}},
        {0x0002, {}}, // Caps Lock is no modifier here
        {0x0004, {.ctrl = true}},
        {0x0008, {.alt = true}},
        {0x0010, {}}, // Num Lock neither
        {0x0100, {.leftButton = true}},
        {0x0200, {.middleButton = true}},
        {0x0400, {.rightButton = true}},
        {0x0800, {}}, // wheel "buttons" are never held
        {0x070d, {true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        const forms::Modifiers m = ModifiersFromState(c.state);
        // Comparing field by field makes a failure name the modifier that is wrong.
        EXPECT_EQ(m.shift, c.expected.shift);
        EXPECT_EQ(m.ctrl, c.expected.ctrl);
        EXPECT_EQ(m.alt, c.expected.alt);
        EXPECT_EQ(m.leftButton, c.expected.leftButton);
        EXPECT_EQ(m.middleButton, c.expected.middleButton);
        EXPECT_EQ(m.rightButton, c.expected.rightButton);
    }
}

TEST(PlacementTest, BoundsToXWindows) {
    const RECT frame = forms::kDefaultFrame;
    struct Case {
        const char* name;
        Kind kind;
        RECT bounds;
        Placement expected;
    };
    // Bounds are edges, while the expected placement is x, y, width and height. The default frame
    // takes 8 pixels at the left, 31 at the top, and 16 and 39 in all, so the first window's 435 x
    // 300 leaves 419 x 261 at (254, 227). A size that would be zero or negative becomes 1: 10 - 16
    // gives 1, but the origin still moves by the frame. Popups may lie off the screen and are not
    // moved. In the last case the width does not fit in an int, so it has to be computed wider
    // before it is limited to 32767.
    const Case cases[] = {
        {"top-level inside its frame", Kind::TopLevel, {246, 196, 681, 496}, {254, 227, 419, 261}},
        {"child as given", Kind::Child, {8, 8, 83, 33}, {8, 8, 75, 25}},
        {"popup as given", Kind::Popup, {-5, 900, 95, 940}, {-5, 900, 100, 40}},
        {"top-level smaller than its frame", Kind::TopLevel, {0, 0, 10, 10}, {8, 31, 1, 1}},
        {"inverted bounds", Kind::Child, {50, 50, 10, 10}, {50, 50, 1, 1}},
        {"beyond the protocol",
         Kind::Popup,
         {-2147483647 - 1, 0, 2147483647, 100000},
         {-32768, 0, 32767, 32767}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlaceWindow(c.kind, c.bounds, frame), c.expected);
    }
}

// PlaceWindow raises an empty client area to one pixel, but this check refuses it. Frames are
// left, top, right, bottom: 217 + 217 leaves 1 of the 435 columns, 218 + 217 leaves none, and 150
// + 150 uses up all 300 rows.
TEST(PlacementTest, AFrameMustLeaveAClientArea) {
    const RECT design{246, 196, 681, 496}; // 435 x 300
    struct Case {
        RECT frame;
        bool fits;
    };
    const Case cases[] = {
        {forms::kDefaultFrame, true}, {{217, 0, 217, 0}, true}, // 1 pixel wide
        {{218, 0, 217, 0}, false},                              // none
        {{0, 150, 0, 149}, true},     {{0, 150, 0, 150}, false}, {{1000, 1000, 1000, 1000}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.left << "," << c.frame.top << ","
                                        << c.frame.right << "," << c.frame.bottom);
        EXPECT_EQ(FrameLeavesClientArea(design, c.frame), c.fits);
    }
    // An inverted rectangle has no client area even without a frame; its width here is the lowest
    // int.
    EXPECT_FALSE(FrameLeavesClientArea({0, 0, -2147483647 - 1, 10}, {0, 0, 0, 0}));
}

TEST(WindowPropertiesTest, ClassHintIsInstanceAndTheProgramFilesCapitalisedName) {
    using namespace std::string_literals;
    struct Case {
        std::string_view instance, programFile;
        std::string value;
    };
    // The value is two strings, each with its own NUL. The s suffix keeps those NULs, which a
    // conversion from a plain literal would cut at. Only the second string gets a capital, and a
    // name starting with a digit stays as it is. An empty instance or program file is filled in
    // from the other, and "program" stands in when both are empty.
    const Case cases[] = {
        {"Swivlet", "Swivlet", "Swivlet\0Swivlet\0"s},
        {"capsotta", "capsotta", "capsotta\0Capsotta\0"s},
        {"probe", "Capsotta", "probe\0Capsotta\0"s}, // RESOURCE_NAME or a link
        {"9lives", "9lives", "9lives\09lives\0"s},
        {"", "Swivlet", "Swivlet\0Swivlet\0"s}, // started with an empty argv[0]
        {"swivlet", "", "swivlet\0Swivlet\0"s},
        {"", "", "program\0Program\0"s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassHintValue(c.instance, c.programFile), c.value)
            << c.instance << " / " << c.programFile;
    }
}

TEST(StartupNotificationTest, RemoveMessageQuotesTheId) {
    struct Case {
        std::string_view id, message;
    };
    // Only quotes and backslashes get a backslash before them. A space needs none because the id
    // is always quoted, even when it is empty.
    const Case cases[] = {
        {"plain_TIME42", R"(remove: ID="plain_TIME42")"},
        {"with space", R"(remove: ID="with space")"},
        {R"(a"b\c)", R"(remove: ID="a\"b\\c")"},
        {"", R"(remove: ID="")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartupRemoveMessage(c.id), c.message);
    }
}

TEST(StartupNotificationTest, ChunksEndWithTheTerminatingNul) {
    using namespace std::string_literals;
    const std::string twenty(20, 'x');
    struct Case {
        std::string message;
        std::vector<std::string> chunks;
    };
    // Each chunk is exactly 20 bytes, the data of one X client message, with zeros after the text.
    // A message of n bytes takes n / 20 + 1 chunks: 19 bytes and the NUL fill one, while 20 need
    // two.
    const Case cases[] = {
        {"", {std::string(20, '\0')}},
        {"abc", {"abc"s + std::string(17, '\0')}},
        {std::string(19, 'x'), {std::string(19, 'x') + '\0'}},
        {twenty, {twenty, std::string(20, '\0')}}, // the NUL needs a chunk of its own
        {twenty + "y", {twenty, "y"s + std::string(19, '\0')}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XMessageChunks(c.message), c.chunks) << c.message.size() << " bytes";
    }
}

TEST(WindowPropertiesTest, IconValueIsSizeThenPixels) {
    // Width and height come first, then the pixels row by row as unchanged 32-bit words.
    EXPECT_EQ(IconPropertyValue(forms::IconImage{2, 1, {0xff112233, 0x00445566}}),
              (std::vector<std::uint32_t>{2, 1, 0xff112233, 0x00445566}));
    // An icon with no area and no pixels is not an error; it adds nothing, not even its two size
    // words.
    EXPECT_TRUE(IconPropertyValue(forms::IconImage{}).empty());
    EXPECT_TRUE(IconPropertyValue(forms::IconImage{0, 5, {}}).empty());
    EXPECT_THROW(IconPropertyValue(forms::IconImage{2, 2, {1}}), std::invalid_argument);
    EXPECT_THROW(IconPropertyValue(forms::IconImage{0, 0, {1}}), std::invalid_argument);
    // -2 times -2 is 4, which matches the pixel count, so the signs must be checked and not just
    // the product.
    EXPECT_THROW(IconPropertyValue(forms::IconImage{-2, -2, {1, 2, 3, 4}}), std::invalid_argument);
}

// A request may carry only so much: the sizes go in pieces, each a whole
// number of sizes, so that the property is a valid list after every piece.
TEST(WindowPropertiesTest, IconPiecesEndBetweenSizes) {
    // A size takes two words for width and height and one per pixel, so the three real sizes make
    // 3 + 6 + 11 = 20 words.
    const forms::IconImage one{1, 1, {0xff000001}};                               // 3 words
    const forms::IconImage four{2, 2, {0xa, 0xb, 0xc, 0xd}};                      // 6 words
    const forms::IconImage nine{3, 3, std::vector<std::uint32_t>(9, 0xff00ff00)}; // 11 words
    const forms::IconImage empty{};
    const std::vector<forms::IconImage> sizes{one, empty, four, nine};
    struct Case {
        const char* name;
        std::size_t maxWords;
        std::vector<std::size_t> pieceWords;
    };
    // Sizes are packed in order for as long as they fit. With 19 words the first two make 9, and
    // adding 11 would give 20, so the last starts a new piece. The empty size counts for nothing.
    // A size that exceeds the limit alone cannot be split, so the whole icon is refused, even if
    // earlier sizes would fit.
    const Case cases[] = {
        {"AllInOne", 20, {20}},     {"OneWordShort", 19, {9, 11}}, {"EachAlone", 11, {9, 11}},
        {"LastSizeTooLong", 9, {}}, // the first two fit, nine alone does not: refused
        {"TooSmallForAny", 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty list marks a case that must throw.
        if (c.pieceWords.empty()) {
            EXPECT_THROW(IconPropertyPieces(sizes, c.maxWords), std::invalid_argument);
            continue;
        }
        const auto pieces = IconPropertyPieces(sizes, c.maxWords);
        std::vector<std::size_t> words;
        std::vector<std::uint32_t> joined;
        for (const auto& piece : pieces) {
            words.push_back(piece.size());
            joined.insert(joined.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(words, c.pieceWords);
        EXPECT_EQ(joined, IconPropertyValue(sizes)) << "the pieces make the whole value";
    }
    const std::vector<std::uint32_t> expected{1, 1, 0xff000001, 2, 2, 0xa, 0xb, 0xc, 0xd};
    EXPECT_EQ(IconPropertyValue(std::vector{one, four}), expected) << "in the order given";
    // Nothing to send gives no pieces at all, not one empty piece.
    EXPECT_TRUE(IconPropertyPieces(std::vector{empty, empty}, 100).empty());
    EXPECT_THROW(IconPropertyPieces(std::vector{one, forms::IconImage{2, 2, {1}}}, 100),
                 std::invalid_argument)
        << "a malformed size refuses the whole icon";
}

} // namespace
} // namespace x11
