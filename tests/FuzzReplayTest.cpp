// Replays the fuzzer's inputs in the ordinary build: the seed corpus
// (fuzz/corpus) and every input with which the fuzzer once found a fault
// (fuzz/regressions). Each is converted through the internal entry and
// checked exactly as the fuzzer checks it (fuzz/OutputChecks.h), so a fault
// fixed once stays fixed even where no fuzzer runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "OutputChecks.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The inputs of a directory, in name order; names beginning with a dot
// (such as the placeholder that keeps an empty directory) are not inputs.
std::vector<fs::path> inputsIn(const fs::path& directory) {
    std::vector<fs::path> inputs;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

void replay(const fs::path& directory) {
    for (const fs::path& path : inputsIn(directory)) {
        const support::Bytes input = support::readFile(path.string());
        const support::Converted c = support::convert(input);
        EXPECT_EQ(fuzzcheck::checkConversion(input, c.report, c.output,
                                             support::kDestination.size(), c.sourceAfter),
                  "")
            << path;
        EXPECT_EQ(fuzzcheck::decodeEveryRecord(input), "") << path;
        EXPECT_EQ(fuzzcheck::decodeEveryRecord(c.output), "") << path;
        EXPECT_EQ(fuzzcheck::inspectEveryWay(input), "") << path;
        EXPECT_EQ(fuzzcheck::inspectEveryWay(c.output), "") << path;
    }
}

TEST(FuzzReplay, SeedCorpus) {
    // The seeds start from the example and every kind of record; an empty
    // corpus would make this test pass without testing anything.
    ASSERT_GE(inputsIn(MARLOCK_FUZZ_CORPUS).size(), 10u);
    replay(MARLOCK_FUZZ_CORPUS);
}

// Where the fuzzer has found nothing yet there is nothing to replay, and the
// test says so rather than passing.
TEST(FuzzReplay, Regressions) {
    if (inputsIn(MARLOCK_FUZZ_REGRESSIONS).empty())
        GTEST_SKIP() << "no regression inputs in " << MARLOCK_FUZZ_REGRESSIONS;
    replay(MARLOCK_FUZZ_REGRESSIONS);
}

} // namespace
