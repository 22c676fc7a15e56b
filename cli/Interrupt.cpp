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

// A slot holds one file's name for the handler, which may run at any
// moment, on any thread, while other threads go on. A thread writes a name
// only into a slot it has taken (Free to Writing) and hands it to the
// handler whole (Armed); the handler takes it (Removing) before it reads
// it, and never gives it back: the process ends. Windows takes the name as
// its wide calls do, of any length.
enum State : int { Free, Writing, Armed, Removing };

struct Slot {
    std::atomic<int> state{Free};
#if defined(_WIN32)
    wchar_t path[4096];
#else
    char path[4096];
#endif
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler must not wait on a lock");

Slot slots[RemovedOnInterrupt::kMostFiles];

void removeEveryFile() {
    for (Slot& slot : slots) {
        int armed = Armed;
        if (slot.state.compare_exchange_strong(armed, Removing)) {
#if defined(_WIN32)
            DeleteFileW(slot.path);
#else
            unlink(slot.path);
#endif
        }
    }
}

#if defined(_WIN32)
void installHandlers() {
    static const bool installed = SetConsoleCtrlHandler(endOnConsoleEvent, TRUE) != 0;
    (void)installed;
}
#else
// Installed with SA_RESETHAND: the signal raised again is taken as if no
// handler had been there, once this one returns.
extern "C" void removeAndEnd(int signal) {
    removeEveryFile();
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

void RemovedOnInterrupt::name(const std::string& path) {
    installHandlers();
    release();
#if defined(_WIN32)
    const std::wstring name = systemPath(path);
#else
    const std::string& name = path;
#endif
    if (name.size() >= sizeof slots[0].path / sizeof slots[0].path[0])
        return; // a path the handler could not hold is not promised
    for (int i = 0; i < kMostFiles; ++i) {
        int free = Free;
        if (!slots[i].state.compare_exchange_strong(free, Writing))
            continue;
        std::memcpy(slots[i].path, name.c_str(), (name.size() + 1) * sizeof slots[i].path[0]);
        slots[i].state.store(Armed); // whole before it is armed
        slot_ = i;
        return;
    }
}

void RemovedOnInterrupt::release() {
    if (slot_ < 0)
        return;
    // Fails only when the handler has taken the slot: the process is ending.
    int armed = Armed;
    slots[slot_].state.compare_exchange_strong(armed, Free);
    slot_ = -1;
}

#if defined(_WIN32)
// The file is deleted although the conversion still has it open (it was
// opened for that); it goes when the process ends.
BOOL WINAPI endOnConsoleEvent(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT)
        removeEveryFile();
    return FALSE;
}
#endif

} // namespace cli
