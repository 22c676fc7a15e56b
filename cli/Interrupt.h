// The file to remove when the process is interrupted: an unfinished output
// must not stay behind when the user presses Ctrl-C. On POSIX systems
// SIGINT, SIGTERM, SIGHUP and the other signals that end a process from
// outside (SIGQUIT, a CPU or file size limit reached, ...) remove it and
// then end the process as the signal would have; on Windows Ctrl-C,
// Ctrl-Break and closing the console do. A signal that was ignored when the
// tool started (nohup) stays ignored.
#ifndef MARLOCK_CLI_INTERRUPT_H
#define MARLOCK_CLI_INTERRUPT_H

#include <string>

namespace cli {

// Names the file that an interruption removes from now on, one at a time.
void removeOnInterrupt(const std::string& path);
// From now on, an interruption removes nothing.
void removeNothingOnInterrupt();

#if defined(_WIN32)
// The handler of the console's events, which the system calls on a thread
// of its own; returns false, so that the system ends the process.
int __stdcall endOnConsoleEvent(unsigned long event);
#endif

} // namespace cli

#endif
