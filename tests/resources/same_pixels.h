#pragma once
// Two icon pictures compared pixel by pixel, the first differing ones named
// by their place.

#include "resources/icon.h"

#include <cstddef>
#include <gtest/gtest.h>

namespace resources {

inline void ExpectSamePixels(const IconPixels& actual, const IconPixels& expected) {
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    ASSERT_EQ(actual.argb.size(), expected.argb.size());
    for (std::size_t i = 0; i < expected.argb.size(); ++i) {
        EXPECT_EQ(actual.argb[i], expected.argb[i])
            << "pixel x " << i % expected.width << ", y " << i / expected.width;
    }
}

} // namespace resources
