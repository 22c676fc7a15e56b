// The files to remove when the process is interrupted: an unfinished output
// must not stay behind when the user presses Ctrl-C. On POSIX systems
// SIGINT, SIGTERM, SIGHUP and the other signals that end a process from
// outside (SIGQUIT, a CPU or file size limit reached, ...) remove them and
// then end the process as the signal would have; on Windows Ctrl-C,
// Ctrl-Break and closing the console do. A signal that was ignored when the
// tool started (nohup) stays ignored. Conversions on several threads each
// name their own file.
#ifndef MARLOCK_CLI_INTERRUPT_H
#define MARLOCK_CLI_INTERRUPT_H

#include <string>

namespace cli {

// A file that an interruption removes while this names it.
class RemovedOnInterrupt {
public:
    RemovedOnInterrupt() = default;
    ~RemovedOnInterrupt() { release(); }
    RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
    RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;

    // From now on an interruption removes `path`, as long as there is room
    // for it (kMostFiles at once, of up to 4,095 characters).
    void name(const std::string& path);
    // From now on it removes nothing of this.
    void release();

    static constexpr int kMostFiles = 64;

private:
    int slot_ = -1;
};

// While one of these lives, an interruption waits: a file being written
// over in place is never left half written. The interruption takes effect
// (removing the files named, ending the process) when the last one goes.
// Keep them short.
class InterruptionHeldOff {
public:
    InterruptionHeldOff();
    ~InterruptionHeldOff();
    InterruptionHeldOff(const InterruptionHeldOff&) = delete;
    InterruptionHeldOff& operator=(const InterruptionHeldOff&) = delete;
};

#if defined(_WIN32)
// The handler of the console's events, which the system calls on a thread
// of its own; returns false, so that the system ends the process.
int __stdcall endOnConsoleEvent(unsigned long event);
#endif

} // namespace cli

#endif
