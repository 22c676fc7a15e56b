#include "Report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace cli {
namespace {

bool onTerminal() {
    static const bool terminal = isatty(fileno(stderr)) != 0;
    return terminal;
}

// A terminal that says it is "dumb" knows no escape sequences: lines are
// cleared by overwriting them with blanks. So are those of a Windows
// console, which may not take them either.
bool dumbTerminal() {
#if defined(_WIN32)
    return true;
#else
    const char* term = std::getenv("TERM");
    return term && std::strcmp(term, "dumb") == 0;
#endif
}

// The columns of the terminal, when it says.
std::size_t terminalWidth() {
#if defined(_WIN32)
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
#else
    struct winsize size;
    if (ioctl(fileno(stderr), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
#endif
    return 0;
}

// A progress line longer than the terminal would wrap, and \r would then
// go back to its last row only: it is cut to fit, each byte taken for a
// column (no character is wider), and never inside a UTF-8 sequence.
std::string fitted(std::string line) {
    const std::size_t width = terminalWidth();
    if (width < 2 || line.size() < width)
        return line;
    std::size_t cut = width - 1;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
        --cut;
    line.resize(cut);
    return line;
}

} // namespace

std::string printable(const std::string& text) {
    std::string out;
    char escape[8];
    for (unsigned char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                std::snprintf(escape, sizeof escape, "\\x%02X", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

void Reporter::endProgress() const {
    if (progressShown_ == 0)
        return;
    if (dumbTerminal())
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(progressShown_), "");
    else
        std::fprintf(stderr, "\r\033[K");
    progressShown_ = 0;
}

void Reporter::progress(const std::string& text) const {
    if (verbosity == Verbosity::Quiet || !onTerminal())
        return;
    endProgress();
    const std::string shown = fitted(printable(text));
    std::fprintf(stderr, "%s", shown.c_str());
    std::fflush(stderr);
    progressShown_ = shown.size() > 0 ? shown.size() : 1;
}

void Reporter::line(const std::string& text) const {
    if (held_) {
        held_->push_back("marlock: " + text + "\n");
        return;
    }
    endProgress();
    std::fprintf(stderr, "marlock: %s\n", text.c_str());
}

Reporter Reporter::holdingIn(std::vector<std::string>& held) const {
    Reporter holding;
    holding.verbosity = verbosity;
    holding.held_ = &held;
    return holding;
}

void Reporter::show(const std::vector<std::string>& held) const {
    for (const std::string& text : held) {
        endProgress();
        std::fputs(text.c_str(), stderr);
    }
}

void Reporter::error(const std::string& file, const std::string& message) const {
    line(printable(file) + ": " + message);
}

void Reporter::warning(const std::string& file, const std::string& message) const {
    if (verbosity != Verbosity::Quiet)
        line(printable(file) + ": warning: " + message);
}

void Reporter::info(const std::string& message) const {
    if (verbosity == Verbosity::Verbose)
        line(message);
}

// Unless SIGPIPE is ignored, a write to a pipe whose reader has gone has
// ended the process before this on POSIX systems. Windows has no EPIPE: its
// C run time gives EINVAL for a write to a pipe that is closed.
bool closedPipe(int error) {
#if defined(_WIN32)
    return error == EINVAL && GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_PIPE;
#else
    return error == EPIPE;
#endif
}

void reportOutputFailure(const Reporter& report) {
    const int why = errno;
    if (!closedPipe(why))
        report.error("standard output", std::strerror(why));
}

} // namespace cli
