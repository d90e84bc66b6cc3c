/*
 * Checks that programs carry the committed icon and a version record, by loading them back from
 * the test's own executable and from other files. The expected pictures come from the committed
 * icon file, decoded anew in each icon test, so the loaders are not compared with themselves
 * alone. A file that lacks a resource, holds a damaged icon or does not exist must give nullopt.
 */
#include "resources/resources.h"
#include "test_files.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <utility>
#include <vector>

namespace resources {
namespace {

using test_support::ReadWholeFile;

// The ASSERT leaves only this helper, so a caller with two icons still checks the second.
void ExpectSameIcon(const std::optional<IconPixels>& actual, const IconPixels& expected) {
    ASSERT_TRUE(actual);
    EXPECT_EQ(actual->width, expected.width);
    EXPECT_EQ(actual->height, expected.height);
    EXPECT_EQ(actual->argb, expected.argb);
}

TEST(ResourcesTest, MainIconIsTheCommittedIcon) {
    const auto committed = DecodeIcon(ReadWholeFile(MAINICON_ICO));
    ASSERT_TRUE(committed);
    ExpectSameIcon(LoadMainIcon(), *committed);
    ExpectSameIcon(LoadMainIcon(RESOURCE_PROBE), *committed);
}

// Sides alone, so that a mismatch prints a few numbers and not whole pixel arrays.
std::vector<std::pair<int, int>> SizesOf(const std::vector<IconPixels>& sizes) {
    std::vector<std::pair<int, int>> sides;
    for (const IconPixels& icon : sizes) {
        sides.emplace_back(icon.width, icon.height);
    }
    return sides;
}

// The window's sizes are made from the MAINICON the program carries; a
// program without one, or with it damaged, offers none.
TEST(ResourcesTest, WindowIconsAreMadeFromMainIconElseNone) {
    const auto mainIcon = DecodeIcon(ReadWholeFile(MAINICON_ICO));
    ASSERT_TRUE(mainIcon);
    const std::vector<IconPixels> made = IconSizesFrom(*mainIcon, kWindowIconSides);
    struct Case {
        const char* name;
        std::filesystem::path program;
        std::optional<std::vector<IconPixels>> expected;
    };
    const Case cases[] = {
        {"Own", kOwnExecutable, made},
        {"Probe", RESOURCE_PROBE, made},
        {"WithoutMainIcon", PROBE_WITHOUT_MAIN_ICON, std::nullopt},
        {"DamagedMainIcon", PROBE_DAMAGED_MAIN_ICON, std::nullopt},
        {"NoResources", RESOURCES_LIBRARY, std::nullopt},
        {"NoFile", "/nonexistent/program", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loaded = LoadWindowIcons(c.program);
        // Either both have icons or neither has, so *c.expected is valid below wherever loaded is.
        ASSERT_EQ(loaded.has_value(), c.expected.has_value());
        if (!loaded) {
            continue;
        }
        ASSERT_EQ(SizesOf(*loaded), SizesOf(*c.expected));
        for (std::size_t i = 0; i < loaded->size(); ++i) {
            // A plain == inside EXPECT_TRUE, as EXPECT_EQ would print the pixel arrays on a
            // mismatch; the size is named instead.
            EXPECT_TRUE((*loaded)[i].argb == (*c.expected)[i].argb)
                << "size " << (*loaded)[i].width;
        }
    }
}

TEST(ResourcesTest, EveryProgramCarriesTheSameVersionRecord) {
    const auto own = LoadVersionRecord();
    // Two missing records would compare equal, so the first must be known to exist.
    ASSERT_TRUE(own);
    EXPECT_EQ(own, LoadVersionRecord(RESOURCE_PROBE));
}

TEST(ResourcesTest, ExecutableWithoutResourcesGivesNothing) {
    // The library is a well-formed ELF file that carries no resources.
    EXPECT_EQ(LoadMainIcon(RESOURCES_LIBRARY), std::nullopt);
    EXPECT_EQ(LoadVersionRecord(RESOURCES_LIBRARY), std::nullopt);
    EXPECT_EQ(LoadMainIcon("/nonexistent/program"), std::nullopt);
    EXPECT_EQ(LoadWindowIcons(RESOURCES_LIBRARY), std::nullopt);
    EXPECT_EQ(LoadWindowIcons("/nonexistent/program"), std::nullopt);
}

} // namespace
} // namespace resources
