// Small copies: every length they take is copied exactly, and nothing
// around the destination is touched.
#include <gtest/gtest.h>

#include <string>

#include "base/copy.h"

using namespace trovix;

TEST(CopySmall, EveryLengthExactlyAndNothingAround)
{
    const std::string from = "0123456789abcdef";
    for (size_t n = 0; n < 16; n++) {
        std::string to(32, '.');
        copy_small(&to[8], from.data(), n);
        EXPECT_EQ(to, std::string(8, '.') + from.substr(0, n) + std::string(24 - n, '.')) << n;
    }
}
