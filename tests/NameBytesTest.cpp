// The name scans against the plain rule: the characters before the first NUL
// among the count, for every count up to past two blocks and a NUL at every
// place, or none, with the bytes after the name zero (as the next entry's
// usually are) or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "NameBytes.h"

namespace {

TEST(NameScan, EveryCountAndNulPlaceGivesTheCharactersBeforeTheFirstNul) {
    constexpr std::size_t kLongest = 80;
    for (const std::uint8_t after : {std::uint8_t{0x00}, std::uint8_t{'x'}}) {
        for (std::size_t count = 0; count <= kLongest; ++count) {
            for (std::size_t nul = 0; nul <= count; ++nul) { // at count: none
                std::vector<std::uint8_t> bytes(count + marlock::kShortName, after);
                std::fill(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count), 'n');
                if (nul < count)
                    bytes[nul] = 0;
                SCOPED_TRACE(testing::Message() << "count " << count << ", NUL at " << nul
                                                << ", then " << int{after});
                EXPECT_EQ(marlock::lengthBeforeNul(bytes.data(), count), nul);
                EXPECT_EQ(marlock::lengthBeforeNulPadded(bytes.data(), count), nul);
            }
        }
    }
}

} // namespace
