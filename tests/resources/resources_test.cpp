#include "resources/resources.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace resources {
namespace {

using test_support::ReadWholeFile;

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

TEST(ResourcesTest, EveryProgramCarriesTheSameVersionRecord) {
    const auto own = LoadVersionRecord();
    ASSERT_TRUE(own);
    EXPECT_EQ(own, LoadVersionRecord(RESOURCE_PROBE));
}

TEST(ResourcesTest, ExecutableWithoutResourcesGivesNothing) {
    // The library is a well-formed ELF file that carries no resources.
    EXPECT_EQ(LoadMainIcon(RESOURCES_LIBRARY), std::nullopt);
    EXPECT_EQ(LoadVersionRecord(RESOURCES_LIBRARY), std::nullopt);
    EXPECT_EQ(LoadMainIcon("/nonexistent/program"), std::nullopt);
}

} // namespace
} // namespace resources
