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

// The sections that hold an interruption off, counted, with what came
// meanwhile: the signal to end with (POSIX) and whether the process is
// ending, in one word that the handler and the threads change together.
std::atomic<unsigned> holdOff{0};
constexpr unsigned kHolders = 0xFFFF;     // how many sections are open
constexpr unsigned kPendingShift = 16;    // the signal that waits for them
constexpr unsigned kEnding = 1u << 31;    // the process is ending

static_assert(std::atomic<unsigned>::is_always_lock_free, "the handler must not wait on a lock");

unsigned holders(unsigned word) { return word & kHolders; }

// Takes the word to "ending" when no section is open; true if it did.
bool startEnding() {
    unsigned word = holdOff.load();
    while (holders(word) == 0 && !(word & kEnding))
        if (holdOff.compare_exchange_weak(word, word | kEnding))
            return true;
    return false;
}

#if defined(_WIN32)
void installHandlers() {
    static const bool installed = SetConsoleCtrlHandler(endOnConsoleEvent, TRUE) != 0;
    (void)installed;
}
#else
// The signal raised again is taken as if no handler had been there: at
// once on a thread, once the handler returns in a handler.
void removeAndEnd(int signal) {
    removeEveryFile();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}

// While sections are open, the signal is noted (the first one only) and
// the last section to close ends the process with it.
extern "C" void onSignal(int signal) {
    for (;;) {
        if (startEnding()) {
            removeAndEnd(signal);
            return;
        }
        unsigned word = holdOff.load();
        if ((word & kEnding) || (word >> kPendingShift) != 0)
            return; // ending already, or another signal waits
        if (holders(word) > 0 &&
            holdOff.compare_exchange_strong(
                word, word | (static_cast<unsigned>(signal) << kPendingShift)))
            return;
    }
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
            action.sa_handler = onSignal;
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

InterruptionHeldOff::InterruptionHeldOff() {
    installHandlers();
    unsigned word = holdOff.load();
    for (;;) {
        // The process is ending: this thread waits for the end.
        while (word & kEnding) {
#if defined(_WIN32)
            Sleep(INFINITE);
#else
            pause();
#endif
            word = holdOff.load();
        }
        if (holdOff.compare_exchange_weak(word, word + 1))
            return;
    }
}

InterruptionHeldOff::~InterruptionHeldOff() {
    unsigned word = holdOff.load();
    unsigned next;
    do {
        next = word - 1;
        if (holders(next) == 0 && (next >> kPendingShift) != 0)
            next |= kEnding;
    } while (!holdOff.compare_exchange_weak(word, next));
#if !defined(_WIN32)
    if (next & kEnding)
        removeAndEnd(static_cast<int>((next & ~kEnding) >> kPendingShift));
#endif
}

#if defined(_WIN32)
// The file is deleted although the conversion still has it open (it was
// opened for that); it goes when the process ends. The system calls this on
// a thread of its own, which can wait for the sections that hold it off.
BOOL WINAPI endOnConsoleEvent(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        while (!startEnding() && !(holdOff.load() & kEnding))
            Sleep(10);
        removeEveryFile();
    }
    return FALSE;
}
#endif

} // namespace cli
