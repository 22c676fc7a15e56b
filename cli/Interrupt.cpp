#include "Interrupt.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include "SystemPath.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace cli {
namespace {

// Read by the handler, which may run at any moment: the name is written
// while `armed` is 0, and `armed` is set only once it is whole. Windows
// takes it as its wide calls do, of any length.
#if defined(_WIN32)
wchar_t pendingPath[4096];
#else
char pendingPath[4096];
#endif
volatile std::sig_atomic_t armed = 0;

#if defined(_WIN32)
void installHandlers() {
    static const bool installed = SetConsoleCtrlHandler(endOnConsoleEvent, TRUE) != 0;
    (void)installed;
}
#else
// Installed with SA_RESETHAND: the signal raised again is taken as if no
// handler had been there, once this one returns.
extern "C" void removeAndEnd(int signal) {
    if (armed)
        unlink(pendingPath);
    raise(signal);
}

void installHandlers() {
    static const bool installed = [] {
        // Every signal that ends a process by default, save those that
        // report a fault of the program itself (SIGSEGV...), after which
        // nothing it holds can be trusted.
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                           SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF}) {
            struct sigaction previous;
            if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
                continue;
            struct sigaction action {};
            action.sa_handler = removeAndEnd;
            action.sa_flags = SA_RESETHAND;
            sigemptyset(&action.sa_mask);
            sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
}
#endif

} // namespace

void removeOnInterrupt(const std::string& path) {
    installHandlers();
    armed = 0;
#if defined(_WIN32)
    const std::wstring name = systemPath(path);
#else
    const std::string& name = path;
#endif
    if (name.size() >= sizeof pendingPath / sizeof pendingPath[0])
        return; // a path the handler could not hold is not promised
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(pendingPath, name.c_str(), (name.size() + 1) * sizeof pendingPath[0]);
    std::atomic_signal_fence(std::memory_order_seq_cst); // whole before it is armed
    armed = 1;
}

void removeNothingOnInterrupt() { armed = 0; }

#if defined(_WIN32)
// The file is deleted although the conversion still has it open (it was
// opened for that); it goes when the process ends.
BOOL WINAPI endOnConsoleEvent(DWORD event) {
    if (armed && (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT))
        DeleteFileW(pendingPath);
    return FALSE;
}
#endif

} // namespace cli
