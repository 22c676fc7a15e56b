// The AOMF input reader: value encodings, names, skips, and above all the
// end-of-input rule (one read past the end yields 0xFF and sets the end
// flag; the read after it is the internal error "file reading"), also where
// the reader's block buffer has to be refilled or repositioned.
#include "TestSupport.h"

#include <functional>
#include <memory>

#include "InputReader.h"
#include "InternalError.h"

namespace {

using aomf::Bytes;
using marlock::InternalError;
using marlock::InternalFailure;

class ReaderTest : public ::testing::Test {
protected:
    // Opens the reader on a file holding exactly `bytes`.
    void open(const Bytes& bytes) {
        const std::string path = dir_.file("in.aof");
        support::writeFile(path, bytes);
        ASSERT_TRUE(reader.open(path));
    }

    // A read that must end the conversion with "Internal error 2".
    template <typename Read>
    void expectReadFailure(Read read) {
        try {
            read();
            ADD_FAILURE() << "the read after the end did not fail";
        } catch (const InternalFailure& failure) {
            EXPECT_EQ(failure.error, InternalError::FileReading);
        }
    }

    CInputReader reader;

private:
    support::TempDir dir_;
};

struct WordCase {
    Bytes bytes;
    std::uint16_t le;
    std::uint16_t be;
};

TEST_F(ReaderTest, WordsInBothByteOrders) {
    const WordCase cases[] = {
        {{0x34, 0x12}, 0x1234, 0x3412},
        {{0xFF, 0xFF}, 0xFFFF, 0xFFFF}, // no sign extension
        {{0x00, 0x00}, 0x0000, 0x0000},
    };
    for (const WordCase& c : cases) {
        open(aomf::cat({c.bytes, c.bytes}));
        EXPECT_EQ(reader.readWordLE(), c.le);
        EXPECT_EQ(reader.readWordBE(), c.be);
        EXPECT_EQ(reader.tellInput(), 4u);
        // All four bytes were there: no read has met the end yet.
        EXPECT_FALSE(reader.inputAtEnd());
    }
}

TEST_F(ReaderTest, DoubleWordsMostSignificantFirst) {
    const struct {
        Bytes bytes;
        std::uint32_t value;
    } cases[] = {
        {{0x80, 0x00, 0x00, 0x01}, 0x80000001u}, // 2^31 + 1, unsigned
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFFu},
        {{0x00, 0x00, 0x12, 0x34}, 0x00001234u},
    };
    for (const auto& c : cases) {
        open(c.bytes);
        EXPECT_EQ(reader.readDwordBE(), c.value);
        EXPECT_EQ(reader.tellInput(), 4u);
    }
}

TEST_F(ReaderTest, EmptyNameConsumesOnlyItsCount) {
    open({0x00, 0x77});
    EXPECT_EQ(reader.readName(), "");
    EXPECT_EQ(reader.tellInput(), 1u);
    EXPECT_EQ(reader.readByte(), 0x77);
}

// A NUL among the characters ends the name for every later use, but the
// count byte still says how many bytes belong to it.
TEST_F(ReaderTest, NameIsCutAtNulButConsumedWhole) {
    open({0x05, 'a', 'b', 0x00, 'c', 'd', 0x77});
    EXPECT_EQ(reader.readName(), "ab");
    EXPECT_EQ(reader.tellInput(), 6u);
    EXPECT_EQ(reader.readByte(), 0x77);
}

TEST_F(ReaderTest, NameAfterTwelveSkippedBytes) {
    open(aomf::cat({Bytes(12, 0xA5), {0x03, 'a', 'b', 'c', 0x77}}));
    EXPECT_EQ(reader.readNameAfter12(), "abc");
    EXPECT_EQ(reader.readByte(), 0x77);
}

TEST_F(ReaderTest, SkipsConsumeExactlyWhatTheySay) {
    open({0x00, 0x00, 0x03, 0x00, 0xA1, 0xA2, 0xA3, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
          0x77});
    reader.skipBytes(0);
    EXPECT_EQ(reader.tellInput(), 0u);
    reader.skipBlock(); // length 0: only the two length bytes
    EXPECT_EQ(reader.tellInput(), 2u);
    reader.skipBlock(); // length 3
    EXPECT_EQ(reader.tellInput(), 7u);
    reader.skipByte();
    reader.skipWord();
    EXPECT_EQ(reader.tellInput(), 10u);
    reader.skipDword();
    EXPECT_EQ(reader.tellInput(), 14u);
    EXPECT_FALSE(reader.inputAtEnd());
}

TEST_F(ReaderTest, PeekDoesNotConsume) {
    open({0xC4, 0x01});
    EXPECT_EQ(reader.peekByte(), 0xC4);
    EXPECT_EQ(reader.tellInput(), 0u);
    EXPECT_EQ(reader.readByte(), 0xC4);
    EXPECT_EQ(reader.readByte(), 0x01);
}

TEST_F(ReaderTest, FirstReadOfEmptyInputYieldsFFThenFails) {
    open({});
    EXPECT_FALSE(reader.inputAtEnd());
    EXPECT_EQ(reader.readByte(), 0xFF);
    EXPECT_TRUE(reader.inputAtEnd());
    reader.skipBytes(0); // reads nothing, so it cannot fail
    expectReadFailure([&] { reader.readByte(); });
}

// With one byte left, readWordLE's second read meets the end: tolerated,
// it yields 0xFF as the high byte.
TEST_F(ReaderTest, WordOverTheEndTakesFFAsHighByte) {
    open({0x34});
    EXPECT_EQ(reader.readWordLE(), 0xFF34);
    EXPECT_TRUE(reader.inputAtEnd());
    expectReadFailure([&] { reader.readByte(); });
}

// Once the end flag is set, every primitive that reads fails, whatever its
// kind, and seeking back does not clear the flag.
TEST_F(ReaderTest, EveryReadAfterTheEndFails) {
    const std::function<void(CInputReader&)> reads[] = {
        [](CInputReader& r) { r.readByte(); },
        [](CInputReader& r) { r.skipByte(); },
        [](CInputReader& r) { r.skipWord(); },
        [](CInputReader& r) { r.skipDword(); },
        [](CInputReader& r) { r.skipBytes(1); },
        [](CInputReader& r) { r.peekByte(); },
        [](CInputReader& r) { r.readWordBE(); },
        [](CInputReader& r) { r.readWordLE(); },
        [](CInputReader& r) { r.readDwordBE(); },
        [](CInputReader& r) { r.readName(); },
        [](CInputReader& r) { r.readNameAfter12(); },
        [](CInputReader& r) { r.skipBlock(); },
        [](CInputReader& r) {
            std::uint8_t b;
            r.readBytes(&b, 1);
        },
        [](CInputReader& r) {
            r.seekInput(0);
            r.readByte();
        },
    };
    for (const auto& read : reads) {
        open({0x01});
        reader.readByte();
        EXPECT_EQ(reader.readByte(), 0xFF);
        expectReadFailure([&] { read(reader); });
    }
}

TEST_F(ReaderTest, PeekAtTheEndKeepsTheEndFlag) {
    open({0x11});
    EXPECT_EQ(reader.readByte(), 0x11);
    EXPECT_EQ(reader.peekByte(), 0xFF);
    EXPECT_EQ(reader.tellInput(), 1u); // position restored ...
    EXPECT_TRUE(reader.inputAtEnd());  // ... but not the flag
    expectReadFailure([&] { reader.readByte(); });
}

// A length that reaches exactly one byte past the end only sets the flag;
// one that reaches further fails within the skip.
TEST_F(ReaderTest, SkipPastTheEnd) {
    open({0x02, 0x00, 0xAA});
    reader.skipBlock();
    EXPECT_TRUE(reader.inputAtEnd());
    expectReadFailure([&] { reader.readByte(); });

    open({0x01, 0x02, 0x03});
    reader.skipBytes(4);
    EXPECT_TRUE(reader.inputAtEnd());
    expectReadFailure([&] { reader.skipBytes(1); });

    open({0x01, 0x02, 0x03});
    expectReadFailure([&] { reader.skipBytes(5); });
}

TEST_F(ReaderTest, ReadBytesMeetsTheEndLikeSingleReads) {
    open({0x01, 0x02});
    std::uint8_t got[3] = {0, 0, 0};
    reader.readBytes(got, 3);
    EXPECT_EQ(Bytes(got, got + 3), (Bytes{0x01, 0x02, 0xFF}));
    EXPECT_TRUE(reader.inputAtEnd());
    expectReadFailure([&] { reader.readBytes(got, 1); });
}

// Inputs larger than what the reader has at hand at a time: a file is
// mapped a window at a time (read a block at a time where files are not
// mapped), a pipe is read a block at a time. Every byte must come out at its
// offset whether it is read one at a time, in runs, skipped, or peeked at
// after a seek into another window.
enum class Source { File, Pipe };

class ReaderBlockTest : public ::testing::TestWithParam<Source> {
protected:
    std::size_t step() const {
        return GetParam() == Source::File ? CInputReader::kFileStep : CInputReader::kBlockSize;
    }
    std::size_t size() const { return 2 * step() + 10; }

    // A byte that differs from its neighbours and from the same offset in
    // the next window or block.
    std::uint8_t at(std::size_t offset) const {
        return static_cast<std::uint8_t>((offset * 7 + offset / step() * 3) % 251);
    }

    void SetUp() override {
        Bytes bytes(size());
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = at(i);
        if (GetParam() == Source::File) {
            const std::string path = dir_.file("in.aof");
            support::writeFile(path, bytes);
            ASSERT_TRUE(reader.open(path));
        } else {
            pipe_ = std::make_unique<support::Pipe>(bytes);
            reader.attach(pipe_->reading());
        }
    }

    CInputReader reader;

private:
    support::TempDir dir_;
    std::unique_ptr<support::Pipe> pipe_;
};

TEST_P(ReaderBlockTest, SingleReadsCrossTheBoundary) {
    const std::size_t kBlock = step();
    reader.skipBytes(kBlock - 1);
    EXPECT_EQ(reader.tellInput(), kBlock - 1);
    EXPECT_EQ(reader.readWordLE(), at(kBlock - 1) | at(kBlock) << 8);
    EXPECT_EQ(reader.tellInput(), kBlock + 1);
    EXPECT_EQ(reader.readByte(), at(kBlock + 1));
    EXPECT_EQ(reader.lookAt(4) != nullptr, true); // well inside the next window or block
    EXPECT_EQ(reader.lookAt(4)[0], at(kBlock + 2));
}

// A whole entry is at hand where it lies in the window or block; across its
// end it is not, and it is read field by field.
TEST_P(ReaderBlockTest, EntriesAreAtHandWithinTheWindowOnly) {
    const std::size_t kBlock = step();
    reader.skipBytes(kBlock - 4);
    const std::uint8_t* whole = reader.lookAt(4);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole[3], at(kBlock - 1));
    EXPECT_EQ(reader.lookAt(5), nullptr);
    reader.advance(2);
    EXPECT_EQ(reader.tellInput(), kBlock - 2);
    EXPECT_EQ(reader.readDwordBE(), std::uint32_t(at(kBlock - 2)) << 24 |
                                        std::uint32_t(at(kBlock - 1)) << 16 |
                                        std::uint32_t(at(kBlock)) << 8 | at(kBlock + 1));
}

// A file can be read anywhere again; a pipe only within what it keeps.
TEST_P(ReaderBlockTest, PeekAndSeekAcrossBlocks) {
    const std::size_t kBlock = step();
    reader.skipBytes(kBlock - 1);
    EXPECT_EQ(reader.peekByte(), at(kBlock - 1));
    EXPECT_EQ(reader.tellInput(), kBlock - 1);
    reader.skipByte();
    EXPECT_EQ(reader.peekByte(), at(kBlock)); // the peek moves on to the next window
    EXPECT_EQ(reader.tellInput(), kBlock);
    reader.seekInput(kBlock - 5); // back across the boundary
    EXPECT_EQ(reader.readByte(), at(kBlock - 5));

    if (GetParam() == Source::Pipe)
        return;
    reader.seekInput(5); // back into the first window
    EXPECT_EQ(reader.tellInput(), 5u);
    EXPECT_EQ(reader.readByte(), at(5));
    reader.seekInput(2 * kBlock + 3); // forward into the last window
    EXPECT_EQ(reader.tellInput(), 2 * kBlock + 3);
    EXPECT_EQ(reader.readByte(), at(2 * kBlock + 3));
    EXPECT_FALSE(reader.inputAtEnd());
}

TEST_P(ReaderBlockTest, RunsCrossBlocksAndMeetTheEnd) {
    const std::size_t kBlock = step();
    Bytes got(size() + 1);
    reader.readBytes(got.data(), 100);
    reader.readBytes(got.data() + 100, kBlock + 7); // spans a whole block
    EXPECT_EQ(reader.tellInput(), kBlock + 107);
    reader.readBytes(got.data() + kBlock + 107, size() - (kBlock + 107) + 1);
    for (std::size_t i = 0; i < size(); ++i)
        ASSERT_EQ(got[i], at(i)) << "offset " << i;
    EXPECT_EQ(got[size()], 0xFF);
    EXPECT_TRUE(reader.inputAtEnd());
    EXPECT_EQ(reader.lookAt(1), nullptr);
}

TEST_P(ReaderBlockTest, LongSkipLandsAtItsOffset) {
    const std::size_t kBlock = step();
    reader.skipBytes(kBlock + 5);
    EXPECT_EQ(reader.tellInput(), kBlock + 5);
    EXPECT_EQ(reader.readByte(), at(kBlock + 5));
    reader.skipBytes(size() - (kBlock + 6));
    EXPECT_FALSE(reader.inputAtEnd());
    EXPECT_EQ(reader.readByte(), 0xFF);
    EXPECT_TRUE(reader.inputAtEnd());
}

INSTANTIATE_TEST_SUITE_P(Sources, ReaderBlockTest, ::testing::Values(Source::File, Source::Pipe),
                         [](const auto& info) {
                             return info.param == Source::File ? "File" : "Pipe";
                         });

TEST(ReaderOpenTest, MissingFileIsNotOpened) {
    support::TempDir dir;
    CInputReader reader;
    EXPECT_FALSE(reader.open(dir.file("missing.aof")));
}

} // namespace
