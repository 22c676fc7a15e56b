#include "Report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace cli {
namespace {

bool onTerminal() {
    static const bool terminal = isatty(fileno(stderr)) != 0;
    return terminal;
}

// A terminal that says it is "dumb" knows no escape sequences: lines are
// cleared by overwriting them with blanks.
bool dumbTerminal() {
    const char* term = std::getenv("TERM");
    return term && std::strcmp(term, "dumb") == 0;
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
    const std::string shown = printable(text);
    std::fprintf(stderr, "%s", shown.c_str());
    std::fflush(stderr);
    progressShown_ = shown.size() > 0 ? shown.size() : 1;
}

void Reporter::line(const std::string& text) const {
    endProgress();
    std::fprintf(stderr, "marlock: %s\n", text.c_str());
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

} // namespace cli
