// Messages of the command-line tool, in the usual form
// "marlock: FILE: message" on standard error, and the progress line of a
// batch on a terminal.
#ifndef MARLOCK_CLI_REPORT_H
#define MARLOCK_CLI_REPORT_H

#include <cstddef>
#include <string>
#include <vector>

namespace cli {

enum class Verbosity { Quiet, Normal, Verbose };

class Reporter {
public:
    Verbosity verbosity = Verbosity::Normal;

    // A failure: always shown.
    void error(const std::string& file, const std::string& message) const;
    // A warning: hidden by -q.
    void warning(const std::string& file, const std::string& message) const;
    // What was done, shown with -v only.
    void info(const std::string& message) const;

    // A line saying how far a batch has come, on standard error when that
    // is a terminal (and not with -q). Each message first clears it.
    void progress(const std::string& text) const;
    void endProgress() const;

    // A reporter that keeps its messages in `held` instead of showing them:
    // for work done on another thread, whose messages are shown later, in
    // the order of the work.
    Reporter holdingIn(std::vector<std::string>& held) const;
    // Shows the messages that such a reporter kept.
    void show(const std::vector<std::string>& held) const;

private:
    void line(const std::string& text) const;

    mutable std::size_t progressShown_ = 0; // length of the progress line on the screen
    std::vector<std::string>* held_ = nullptr;
};

// Standard output could not be written (a full disk): says so once, in the
// system's words, unless its reader has gone away (a closed pipe), which
// needs no word.
void reportOutputFailure(const Reporter& report);
// Whether a write to standard output failed with `error` because its reader
// has gone away.
bool closedPipe(int error);

// `text` with its control characters escaped (\n, \t, \x1B, ...), so that a
// file name cannot break a message line or steer the terminal.
std::string printable(const std::string& text);

} // namespace cli

#endif
