// Micro benchmarks: the reader and writer primitives, the whole-entry fast
// paths beside the field-by-field ones, the name copies, and each record
// handler through whole conversions of files made of that one record kind,
// from a mapped file and through a pipe.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "AomfGenerator.h"
#include "Conversion.h"
#include "Converter.h"
#include "NameBytes.h"

namespace fs = std::filesystem;

namespace {

// A file in the temporary directory, removed when the program ends.
class ScratchFile {
public:
    ScratchFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
        : path_((fs::temp_directory_path() /
                 ("marlock-micro-" + std::to_string(::getpid()) + "-" + name))
                    .string()) {
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    ~ScratchFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// ---- Reader primitives, over 4 MiB of varied bytes ----

constexpr std::size_t kReaderFile = 4 << 20;
constexpr int kCallsPerIteration = 4096;

const ScratchFile& readerFile() {
    static const ScratchFile file("reader", [] {
        bench::Random random(1);
        std::vector<std::uint8_t> bytes(kReaderFile);
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(random.next() % 64); // short names
        return bytes;
    }());
    return file;
}

// Runs `read` kCallsPerIteration times per iteration, starting over before
// the end of the file so that the end rule never stops it.
template <typename Read>
void readerBenchmark(benchmark::State& state, std::size_t bytesPerCall, Read read) {
    CInputReader reader;
    reader.open(readerFile().path());
    const std::size_t perIteration = bytesPerCall * kCallsPerIteration;
    for (auto _ : state) {
        if (reader.tellInput() + perIteration > kReaderFile)
            reader.seekInput(0);
        for (int i = 0; i < kCallsPerIteration; ++i)
            read(reader);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * perIteration));
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

void BM_ReadByte(benchmark::State& state) {
    readerBenchmark(state, 1, [](CInputReader& r) { benchmark::DoNotOptimize(r.readByte()); });
}
void BM_ReadWordLE(benchmark::State& state) {
    readerBenchmark(state, 2, [](CInputReader& r) { benchmark::DoNotOptimize(r.readWordLE()); });
}
void BM_ReadDwordBE(benchmark::State& state) {
    readerBenchmark(state, 4, [](CInputReader& r) { benchmark::DoNotOptimize(r.readDwordBE()); });
}
// Names of up to 63 characters: at most 64 bytes a call.
void BM_ReadName(benchmark::State& state) {
    readerBenchmark(state, 64, [](CInputReader& r) { benchmark::DoNotOptimize(r.readName()); });
}
void BM_SkipBytes(benchmark::State& state) {
    readerBenchmark(state, 16, [](CInputReader& r) { r.skipBytes(16); });
}
BENCHMARK(BM_ReadByte);
BENCHMARK(BM_ReadWordLE);
BENCHMARK(BM_ReadDwordBE);
BENCHMARK(BM_ReadName);
BENCHMARK(BM_SkipBytes);

// A member entry of 9 fixed bytes and a name of 8, field by field (the
// path where the entry runs past the end of the input) and whole from the
// window with one bounds check.
constexpr std::size_t kEntry = 9 + 8;
void entryByFields(CInputReader& r) {
    r.skipWord();
    benchmark::DoNotOptimize(r.readWordLE());
    benchmark::DoNotOptimize(r.readDwordBE());
    r.skipBytes(1 + 8);
}
void BM_EntryByFields(benchmark::State& state) { readerBenchmark(state, kEntry, entryByFields); }
void BM_EntryWhole(benchmark::State& state) {
    readerBenchmark(state, kEntry, [](CInputReader& r) {
        const std::uint8_t* entry = r.lookAt(kEntry);
        if (!entry) // across the edge of a window
            return entryByFields(r);
        benchmark::DoNotOptimize(entry[2] | entry[3] << 8);
        benchmark::DoNotOptimize(std::uint32_t{entry[4]} << 24 | std::uint32_t{entry[5]} << 16 |
                                 std::uint32_t{entry[6]} << 8 | entry[7]);
        r.advance(kEntry);
    });
}
BENCHMARK(BM_EntryByFields);
BENCHMARK(BM_EntryWhole);

// The name copies of the whole-entry paths, by the name's length.
void BM_NameLengthAndCopy(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> from(count, 'n'), to(256);
    for (auto _ : state) {
        benchmark::DoNotOptimize(from.data());
        const std::size_t length = marlock::lengthBeforeNul(from.data(), count);
        marlock::copyBytes(to.data(), from.data(), length);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
// The same where the bytes after the name may be read: whole blocks, and a
// short name copied as one block.
void BM_NameLengthAndCopyPadded(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> from(count + marlock::kShortName, 'n'), to(256 + marlock::kShortName);
    for (auto _ : state) {
        benchmark::DoNotOptimize(from.data());
        const std::size_t length = marlock::lengthBeforeNulPadded(from.data(), count);
        if (length <= marlock::kShortName)
            std::memcpy(to.data(), from.data(), marlock::kShortName);
        else
            marlock::copyBytes(to.data(), from.data(), length);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_NameLengthAndCopy)->Arg(3)->Arg(6)->Arg(12)->Arg(40)->Arg(255);
BENCHMARK(BM_NameLengthAndCopyPadded)->Arg(3)->Arg(6)->Arg(12)->Arg(40)->Arg(255);

// ---- Writer primitives: one nearly full record per iteration ----

constexpr std::size_t kRecordBytes = 60000;

template <typename Put>
void writerBenchmark(benchmark::State& state, std::size_t bytesPerCall, Put put) {
    COutputStream out;
    out.open("/dev/null");
    COutputRecord record(out);
    const std::size_t calls = kRecordBytes / bytesPerCall;
    for (auto _ : state) {
        record.beginRecord(OmfRecord::Code);
        for (std::size_t i = 0; i < calls; ++i)
            put(record, i);
        record.endRecord();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * calls * bytesPerCall));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * calls));
}

void BM_PutByte(benchmark::State& state) {
    writerBenchmark(state, 1, [](COutputRecord& r, std::size_t i) { r.putByte(i); });
}
void BM_PutWordLE(benchmark::State& state) {
    writerBenchmark(state, 2, [](COutputRecord& r, std::size_t i) { r.putWordLE(i); });
}
void BM_PutDwordBE(benchmark::State& state) {
    writerBenchmark(state, 4, [](COutputRecord& r, std::size_t i) { r.putDwordBE(i); });
}
void BM_PutName(benchmark::State& state) {
    const std::string name = "_uart_tx_buffer";
    writerBenchmark(state, 1 + name.size(),
                    [&](COutputRecord& r, std::size_t) { r.putName(name); });
}
// endRecord alone: the checksum over a record assembled in the block, and
// the blocks written to the null device.
void BM_EndRecord(benchmark::State& state) {
    COutputStream out;
    out.open("/dev/null");
    COutputRecord record(out);
    for (auto _ : state) {
        record.beginRecord(OmfRecord::Code);
        record.extend(kRecordBytes);
        record.endRecord();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecordBytes));
}
BENCHMARK(BM_PutByte);
BENCHMARK(BM_PutWordLE);
BENCHMARK(BM_PutDwordBE);
BENCHMARK(BM_PutName);
BENCHMARK(BM_EndRecord);

// ---- Record handlers: whole conversions of about 4 MiB of one part ----

using Part = void (bench::AomfGenerator::*)(bench::RecordBuffer&);
constexpr std::size_t kPartFile = 4 << 20;
constexpr int kPartsPerModule = 1000; // keeps each module's type indices in range

// A file of `part` repeated, in modules; `parts` counts the repeats.
const ScratchFile& partFile(const std::string& name, Part part, std::int64_t& parts) {
    bench::AomfGenerator generator(bench::Profile::Mixed, 7);
    bench::RecordBuffer out;
    generator.fileStart(out);
    generator.moduleStart(out);
    parts = 0;
    for (int n = 1; out.bytes.size() < kPartFile; ++n) {
        (generator.*part)(out);
        ++parts;
        if (n % kPartsPerModule == 0) {
            generator.moduleEnd(out);
            generator.moduleStart(out);
        }
    }
    generator.moduleEnd(out);
    static std::vector<std::unique_ptr<ScratchFile>> files;
    files.push_back(std::make_unique<ScratchFile>(name, out.bytes));
    return *files.back();
}

void BM_Handler(benchmark::State& state, const std::string& name, Part part) {
    std::int64_t parts = 0;
    const ScratchFile& file = partFile(name, part, parts);
    const std::int64_t size = static_cast<std::int64_t>(fs::file_size(file.path()));
    for (auto _ : state) {
        const marlock::ConversionReport report =
            marlock::convertFile(file.path(), "C:\\t.abs", "/dev/null");
        if (report.error || report.result != 0) {
            state.SkipWithError("the conversion failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.SetItemsProcessed(state.iterations() * parts);
}

// The same through a pipe, which cannot be mapped: the source is read in
// blocks, and entries that cross a block take the field-by-field path.
void BM_HandlerPiped(benchmark::State& state, const std::string& name, Part part) {
    std::int64_t parts = 0;
    const ScratchFile& file = partFile(name + "-piped", part, parts);
    const std::int64_t size = static_cast<std::int64_t>(fs::file_size(file.path()));
    const std::string fifo = file.path() + ".fifo";
    ::mkfifo(fifo.c_str(), 0600);
    for (auto _ : state) {
        std::thread feeder([&] {
            std::ifstream in(file.path(), std::ios::binary);
            std::ofstream(fifo, std::ios::binary) << in.rdbuf();
        });
        const marlock::ConversionReport report =
            marlock::convertFile(fifo, "C:\\t.abs", "/dev/null");
        feeder.join();
        if (report.error || report.result != 0) {
            state.SkipWithError("the conversion failed");
            break;
        }
    }
    std::remove(fifo.c_str());
    state.SetBytesProcessed(state.iterations() * size);
    state.SetItemsProcessed(state.iterations() * parts);
}

using bench::AomfGenerator;
// Timed by the clock: the feeding thread's copy is part of the work.
BENCHMARK_CAPTURE(BM_HandlerPiped, code_0x66, "code", &AomfGenerator::codeRecord)->UseRealTime();
BENCHMARK_CAPTURE(BM_HandlerPiped, members_0x20_and_0x23_or_0x25, "members",
                  &AomfGenerator::memberListWithUser)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Handler, code_0x66, "code", &AomfGenerator::codeRecord);
BENCHMARK_CAPTURE(BM_Handler, named_symbols_0x72, "named", &AomfGenerator::namedSymbols);
BENCHMARK_CAPTURE(BM_Handler, numbered_symbols_0x72, "numbered", &AomfGenerator::numberedSymbols);
BENCHMARK_CAPTURE(BM_Handler, members_0x20_and_0x23_or_0x25, "members",
                  &AomfGenerator::memberListWithUser);
BENCHMARK_CAPTURE(BM_Handler, space_typed_0x21, "t21", &AomfGenerator::spaceTyped);
BENCHMARK_CAPTURE(BM_Handler, value_chain_0x22, "t22", &AomfGenerator::valueChain);
BENCHMARK_CAPTURE(BM_Handler, with_parameters_0x26, "t26", &AomfGenerator::typeWithParameters);
BENCHMARK_CAPTURE(BM_Handler, scope_0x70_0x71, "scope", &AomfGenerator::scope);
BENCHMARK_CAPTURE(BM_Handler, passed_over, "passed", &AomfGenerator::passedOver);

} // namespace

BENCHMARK_MAIN();
