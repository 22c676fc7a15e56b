// The marlock binary run as a build script runs it, for the tool's test
// suites: on files made in a temporary directory, with that directory as the
// working directory; its exit status, standard output, standard error and
// the files it leaves behind. And the files the suites convert, with the
// bytes they convert to, written out by hand.
#ifndef MARLOCK_TESTS_CLI_SUPPORT_H
#define MARLOCK_TESTS_CLI_SUPPORT_H

#include <gtest/gtest.h>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "RecordBuilder.h"
#include "TestSupport.h"

namespace clitest {
using aomf::Bytes;
using aomf::cat;
using support::TempDir;
namespace fs = std::filesystem;

// The separator that -d puts between the directory and the file name.
#if defined(_WIN32)
#define DIR_SEPARATOR "\\"
#else
#define DIR_SEPARATOR "/"
#endif

struct Outcome {
    int status = -1; // the exit status; -1 when the tool did not exit normally
    std::string out;
    std::string err;
};

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs `marlock ARGS` in `dir`, so that the paths in ARGS are the relative
// paths a user types; the tool writes them into its records as they stand.
// Its standard input is the file `input`, or empty.
#if defined(_WIN32)
// Windows has no POSIX shell to start the tool through: it is started
// directly, from beside the test program, with its standard streams on
// files, and its text lines (CR LF there) are read as lines ending in LF.
inline std::string asLines(std::string text) {
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lines += text[i];
    return lines;
}

// The command line as the system keeps it, in UTF-16: a user may type
// characters that the 8-bit code page lacks.
inline Outcome marlockWide(const fs::path& dir, const std::wstring& args,
                           const std::string& input = std::string()) {
    TempDir capture;
    const std::string out = capture.file("stdout");
    const std::string err = capture.file("stderr");
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const auto open = [&](const std::string& path, DWORD access, DWORD disposition) {
        return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE in = open(input.empty() ? "NUL" : input, GENERIC_READ, OPEN_EXISTING);
    HANDLE outFile = open(out, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE errFile = open(err, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = outFile;
    startup.hStdError = errFile;
    wchar_t self[MAX_PATH];
    const DWORD selfLength = GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path tool = fs::path(std::wstring(self, selfLength)).parent_path() / MARLOCK_BINARY;
    std::wstring command = L"\"" + tool.wstring() + L"\" " + args;
    PROCESS_INFORMATION process{};
    Outcome outcome;
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       dir.wstring().c_str(), &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD status = 0;
        if (GetExitCodeProcess(process.hProcess, &status))
            outcome.status = static_cast<int>(status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    for (HANDLE h : {in, outFile, errFile})
        CloseHandle(h);
    outcome.out = asLines(readText(out));
    outcome.err = asLines(readText(err));
    return outcome;
}

// ARGS in the system's code page, as a build script in a console gives them.
inline Outcome marlock(const fs::path& dir, const std::string& args,
                       const std::string& input = std::string()) {
    const int length = MultiByteToWideChar(CP_ACP, 0, args.data(), static_cast<int>(args.size()),
                                           nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, args.data(), static_cast<int>(args.size()), wide.data(), length);
    return marlockWide(dir, wide, input);
}
#else
inline Outcome marlock(const fs::path& dir, const std::string& args,
                       const std::string& input = std::string()) {
    TempDir capture; // outside `dir`, whose listing the tests look at
    const std::string out = capture.file("stdout");
    const std::string err = capture.file("stderr");
    const std::string command = "cd '" + dir.string() + "' && '" MARLOCK_BINARY "' " + args +
                                " <'" + (input.empty() ? "/dev/null" : input) + "' >'" + out +
                                "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    Outcome outcome;
    outcome.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = readText(out);
    outcome.err = readText(err);
    return outcome;
}
#endif

#if !defined(_WIN32)
// Runs a command line in the shell in `dir`, with $marlock naming the tool,
// where a test needs pipes, devices or other programs; returns the shell's
// exit status.
inline int shell(const fs::path& dir, const std::string& command) {
    const std::string line =
        "cd '" + dir.string() + "' && marlock='" MARLOCK_BINARY "' && " + command;
    const int raw = std::system(line.c_str());
    return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}
#endif

// Each of `lines` is a whole line of `text`, in this order.
inline void expectLinesInOrder(const std::string& text, const std::vector<std::string>& lines) {
    const std::string padded = "\n" + text;
    std::size_t from = 0;
    for (const std::string& line : lines) {
        const std::size_t at = padded.find("\n" + line + "\n", from);
        EXPECT_NE(at, std::string::npos) << "missing, or out of order: " << line << "\nin:\n"
                                         << text;
        if (at == std::string::npos)
            return;
        from = at + line.size() + 1;
    }
}

// An AOMF file of one module "m" with the code bytes AA BB at 0x00012345.
// Record offsets: 0xC4 at 0, 0xC0 at 12, 0x66 at 18, 0xC6 at 32.
inline Bytes goodInput() {
    return cat({aomf::fileStart(), aomf::moduleStart("m"),
                aomf::code(0x1234, 0x00012345, {0xAA, 0xBB}), aomf::moduleEnd()});
}

// goodInput() up to its code record, then a symbol record of kind 0x02 at
// offset 32, which stops the conversion with internal error 5.
inline Bytes inputWithInternalError() {
    return cat({aomf::fileStart(), aomf::moduleStart("m"),
                aomf::code(0x1234, 0x00012345, {0xAA, 0xBB}), aomf::symbols(0x02, {})});
}

inline const std::string kSymbolKindError =
    "Internal error 5: symbol description! (in the record of type 0x72 at offset 32)";

inline const Bytes kNotAomf = {0x4D, 0x5A, 0x90, 0x00};

// The records that goodInput() converts to, for the destination named t.abs.
// In the output file: header at 0, banner at 12, module start at 80, code at
// 89, module end at 102, end record at 111; 121 bytes in all.
inline const Bytes kHeaderT = {0xFF, 0x09, 0x00, 0x01, 0x01, 0x05, 0x74, 0x2E, 0x61, 0x62, 0x73, 0xE7};
inline const Bytes kModuleStartM = {0x0A, 0x06, 0x00, 0x02, 0x00, 0x01, 0x01, 0x6D, 0x81};
inline const Bytes kCode = {0x06, 0x0A, 0x00, 0x06, 0x34, 0x12, 0x00, 0x01, 0x23, 0x45, 0xAA, 0xBB, 0x2A};
inline const Bytes kModuleEndM = {0x0A, 0x06, 0x00, 0x02, 0x03, 0x01, 0x01, 0x6D, 0x84};
inline const Bytes kEndT = {0x04, 0x07, 0x00, 0x05, 0x74, 0x2E, 0x61, 0x62, 0x73, 0xE8};

inline Bytes expectedT() {
    return cat({kHeaderT, support::banner(), kModuleStartM, kCode, kModuleEndM, kEndT});
}

inline Bytes withByte(Bytes bytes, std::size_t index, std::uint8_t value) {
    bytes.at(index) = value;
    return bytes;
}

using Names = std::set<std::string>;

class MarlockTool : public ::testing::Test {
protected:
    Outcome run(const std::string& args, const std::string& input = std::string()) const {
        return marlock(dir_.path(), args, input);
    }

    void put(const std::string& name, const Bytes& bytes) const {
        fs::create_directories(fs::path(dir_.file(name)).parent_path());
        support::writeFile(dir_.file(name), bytes);
    }
    void makeDirectory(const std::string& name) const { fs::create_directories(dir_.file(name)); }
#if defined(MARLOCK_EXAMPLE_AOF)
    // The bundled example and its conversion: blink.aof and blink.abs.
    void putExample() const {
        put("blink.aof", support::readFile(MARLOCK_EXAMPLE_AOF));
        ASSERT_EQ(run("convert blink.aof").status, 0);
    }
#endif
    Bytes contents(const std::string& name) const { return support::readFile(dir_.file(name)); }
    bool exists(const std::string& name) const { return fs::exists(dir_.file(name)); }

    // Every name in the directory, hidden ones included, so that a
    // temporary file left behind shows.
    Names listing(const std::string& sub = ".") const {
        Names names;
        for (const fs::directory_entry& e : fs::directory_iterator(dir_.path() / sub))
            names.insert(e.path().filename().string());
        return names;
    }

    TempDir dir_;
};

} // namespace clitest

#endif
