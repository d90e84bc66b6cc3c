// The backend's pure parts, without a server.
#include "x11/event_translation.h"
#include "x11/placement.h"
#include "x11/startup_notification.h"
#include "x11/window_properties.h"
#include "x11/xresources.h"

#include <gtest/gtest.h>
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

TEST(EventTranslationTest, ButtonsByNumber) {
    EXPECT_EQ(ButtonFromDetail(1), PointerButton::Left);
    EXPECT_EQ(ButtonFromDetail(2), PointerButton::Middle);
    EXPECT_EQ(ButtonFromDetail(3), PointerButton::Right);
    for (std::uint8_t wheelOrExtra : {0, 4, 5, 6, 7, 8, 9, 255}) {
        EXPECT_EQ(ButtonFromDetail(wheelOrExtra), PointerButton::Other) << int{wheelOrExtra};
    }
}

TEST(EventTranslationTest, StateMaskBits) {
    struct Case {
        std::uint16_t state;
        forms::Modifiers expected;
    };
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
    EXPECT_FALSE(FrameLeavesClientArea({0, 0, -2147483647 - 1, 10}, {0, 0, 0, 0}));
}

TEST(WindowPropertiesTest, ClassHintIsInstanceAndTheProgramFilesCapitalisedName) {
    using namespace std::string_literals;
    struct Case {
        std::string_view instance, programFile;
        std::string value;
    };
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
    EXPECT_EQ(IconPropertyValue(forms::IconImage{2, 1, {0xff112233, 0x00445566}}),
              (std::vector<std::uint32_t>{2, 1, 0xff112233, 0x00445566}));
    EXPECT_TRUE(IconPropertyValue(forms::IconImage{}).empty());
    EXPECT_TRUE(IconPropertyValue(forms::IconImage{0, 5, {}}).empty());
    EXPECT_THROW(IconPropertyValue(forms::IconImage{2, 2, {1}}), std::invalid_argument);
    EXPECT_THROW(IconPropertyValue(forms::IconImage{0, 0, {1}}), std::invalid_argument);
    EXPECT_THROW(IconPropertyValue(forms::IconImage{-2, -2, {1, 2, 3, 4}}), std::invalid_argument);
}

// A request may carry only so much: the sizes go in pieces, each a whole
// number of sizes, so that the property is a valid list after every piece.
TEST(WindowPropertiesTest, IconPiecesEndBetweenSizes) {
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
    const Case cases[] = {
        {"AllInOne", 20, {20}},     {"OneWordShort", 19, {9, 11}}, {"EachAlone", 11, {9, 11}},
        {"LastSizeTooLong", 9, {}}, // the first two fit, nine alone does not: refused
        {"TooSmallForAny", 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
    EXPECT_TRUE(IconPropertyPieces(std::vector{empty, empty}, 100).empty());
    EXPECT_THROW(IconPropertyPieces(std::vector{one, forms::IconImage{2, 2, {1}}}, 100),
                 std::invalid_argument)
        << "a malformed size refuses the whole icon";
}

} // namespace
} // namespace x11
