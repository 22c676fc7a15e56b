// Shared by the tests: a temporary directory, whole-file reads and writes,
// and a conversion of in-memory input through the internal entry. The
// records 0xFF and 0x04 of these conversions carry the path C:\t.abs,
// whatever file the bytes go to, so their bytes are known by hand.
#ifndef MARLOCK_TESTS_TEST_SUPPORT_H
#define MARLOCK_TESTS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "Conversion.h"
#include "Marlock.h"
#include "RecordBuilder.h"

namespace support {

using aomf::Bytes;
namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        path_ = fs::temp_directory_path() / ("marlock-test-" + uniqueName());
        fs::create_directories(path_);
    }
    ~TempDir() {
#if defined(_WIN32)
        removeTree(L"\\\\?\\" + fs::absolute(path_).wstring());
#else
        std::error_code ignored;
        fs::remove_all(path_, ignored);
#endif
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
#if defined(_WIN32)
    // Through \\?\, which takes paths longer than MAX_PATH as the tool
    // makes them (the standard library's remove_all does not take it).
    static void removeTree(const std::wstring& path) {
        WIN32_FIND_DATAW entry;
        HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = entry.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    removeTree(path + L"\\" + name);
                else
                    DeleteFileW((path + L"\\" + name).c_str());
            } while (FindNextFileW(search, &entry));
            FindClose(search);
        }
        RemoveDirectoryW(path.c_str());
    }

    // A death test on Windows runs its test again in a new process, which
    // must find the files of the same test run in the same places: the name
    // carries the run's first process id (handed on through the
    // environment), the test's name and the count of directories within it.
    static std::string uniqueName() {
        static const std::string run = [] {
            const char* inherited = std::getenv("MARLOCK_TEST_RUN");
            const std::string id = inherited ? inherited : std::to_string(::getpid());
            _putenv_s("MARLOCK_TEST_RUN", id.c_str());
            return id;
        }();
        static std::string lastTest;
        static int serial = 0;
        std::string test = "none";
        if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
            test = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : test)
            if (c == '/')
                c = '_';
        if (test != lastTest) {
            lastTest = test;
            serial = 0;
        }
        return run + "-" + test + "-" + std::to_string(serial++);
    }
#else
    static std::string uniqueName() {
        static int serial = 0;
        return std::to_string(::getpid()) + "-" + std::to_string(serial++);
    }
#endif

    fs::path path_;
};

inline void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The destination path written into records 0xFF and 0x04 by convert().
inline const std::string kDestination = "C:\\t.abs";

// Record 0xFF for C:\t.abs.
inline const Bytes kFileHeader = {0xFF, 0x0C, 0x00, 0x01, 0x01, 0x08, 0x43, 0x3A,
                                  0x5C, 0x74, 0x2E, 0x61, 0x62, 0x73, 0xC6};
// Record 0x04 for C:\t.abs.
inline const Bytes kFileEnd = {0x04, 0x0A, 0x00, 0x08, 0x43, 0x3A, 0x5C,
                               0x74, 0x2E, 0x61, 0x62, 0x73, 0xC7};
// Record 0x37, the same in every output file: 68 bytes.
inline Bytes banner() {
    const std::string text = "From Raisonance AOMF format to Brelvorth OMF Ostrelle v.2.3";
    Bytes b = {0x37, 0x41, 0x00, 0x01, 0x22, 0x02, 0x41, 0x3B};
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0x5A);
    return b;
}

struct Converted {
    marlock::ConversionReport report;
    Bytes output;
    Bytes sourceAfter; // the source file as the conversion left it
};

// Converts `input` through the internal entry.
inline Converted convert(const Bytes& input) {
    TempDir dir;
    const std::string source = dir.file("in.aof");
    const std::string output = dir.file("out.abs");
    writeFile(source, input);
    Converted c;
    c.report = marlock::convertFile(source, kDestination, output);
    c.output = readFile(output);
    c.sourceAfter = readFile(source);
    return c;
}

// The records a conversion wrote between its banner and its end record. The
// output must begin with the header and banner and end with the end record.
inline Bytes convertedRecords(const Converted& c) {
    const Bytes head = aomf::cat({kFileHeader, banner()});
    EXPECT_GE(c.output.size(), head.size() + kFileEnd.size());
    if (c.output.size() < head.size() + kFileEnd.size())
        return {};
    EXPECT_EQ(Bytes(c.output.begin(), c.output.begin() + head.size()), head);
    EXPECT_EQ(Bytes(c.output.end() - kFileEnd.size(), c.output.end()), kFileEnd);
    return Bytes(c.output.begin() + head.size(), c.output.end() - kFileEnd.size());
}

// Converts an input that must convert fully and returns its records.
inline Bytes convertOk(const Bytes& input) {
    Converted c = convert(input);
    EXPECT_FALSE(c.report.error.has_value())
        << marlock::internalErrorMessage(*c.report.error);
    EXPECT_EQ(c.report.result, CONVERT_OK);
    return convertedRecords(c);
}

// Converts an input that must stop with `error`.
inline void expectInternalError(const Bytes& input, marlock::InternalError error) {
    Converted c = convert(input);
    ASSERT_TRUE(c.report.error.has_value()) << "result " << c.report.result;
    EXPECT_EQ(*c.report.error, error) << marlock::internalErrorMessage(*c.report.error);
}

// The ends of a pipe as streams: the reading end, and a thread that writes
// `bytes` into the other and closes it.
class Pipe {
public:
    explicit Pipe(const Bytes& bytes) {
        int ends[2] = {-1, -1};
#if defined(_WIN32)
        EXPECT_EQ(_pipe(ends, 1 << 16, _O_BINARY), 0);
#else
        EXPECT_EQ(pipe(ends), 0);
#endif
        reading_ = fdopen(ends[0], "rb");
        writer_ = std::thread([bytes, end = ends[1]] {
            std::size_t done = 0;
            while (done < bytes.size()) {
                const auto wrote = write(end, bytes.data() + done,
                                         static_cast<unsigned>(bytes.size() - done));
                if (wrote <= 0)
                    break;
                done += static_cast<std::size_t>(wrote);
            }
            close(end);
        });
    }
    // What a conversion stopped early has not read is read here, so that
    // the writer can finish.
    ~Pipe() {
        char rest[4096];
        while (reading_ && std::fread(rest, 1, sizeof rest, reading_) > 0) {
        }
        writer_.join();
        if (reading_)
            std::fclose(reading_);
    }
    std::FILE* reading() const { return reading_; }

private:
    std::FILE* reading_ = nullptr;
    std::thread writer_;
};

} // namespace support

#endif
